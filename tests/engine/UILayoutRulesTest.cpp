// The layout rules every screen is built with: the canvas's scale from the screen's
// size and density, the strip an overlay keeps, portrait rectangles, elements shown on
// one shape only, rows that wrap and shrink, panels that shrink to fit, and the input
// step hitting the layout that was drawn, touch screens told apart from a desktop window.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/platform/DesktopPlatform.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiScreen.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/HiddenWindow.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

struct Layout : tctest::TestEngine {
    SceneObject* root = nullptr;
    Layout() {
        UiSystem::reset();
        UiSystem::clearOverlays();
        UiSystem::install(engine);
        root = &scene->createObject("Canvas");
        root->addComponent<Canvas>();
        stretch(*root);
    }
    ~Layout() { UiSystem::clearOverlays(); }
    static UIRect& stretch(SceneObject& o) {
        auto& r = o.addComponent<UIRect>();
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.size = {0, 0};
        return r;
    }
    SceneObject& element(const std::string& name, Vec2 size, SceneObject* parent = nullptr, Vec2 anchor = {0.5f, 0.5f},
                         Vec2 pos = {0, 0}) {
        auto& o = scene->createObject(name, parent ? parent : root);
        auto& r = o.addComponent<UIRect>();
        r.anchorMin = r.anchorMax = r.pivot = anchor;
        r.position = pos;
        r.size = size;
        return o;
    }
    Rect at(const std::string& name, float w, float h) {
        UiLayout lay = UiLayout::build(*scene, w, h);
        for (auto& e : lay.elements())
            if (e.object->name() == name) return e.screenRect();
        return {-1, -1, -1, -1};
    }
};

void expectRect(const Rect& got, const Rect& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 0.01f) << what;
    EXPECT_NEAR(got.y, want.y, 0.01f) << what;
    EXPECT_NEAR(got.width, want.width, 0.01f) << what;
    EXPECT_NEAR(got.height, want.height, 0.01f) << what;
}

}  // namespace

// A desktop window (density unknown) keeps the size-matched scale; a phone's density
// raises it until 64 units are 9 mm; both give way where the least canvas would not fit.
TEST(UILayoutRules, CanvasScaleFollowsSizeDensityAndTheLeastCanvas) {
    const Canvas c;
    struct Case {
        float w, h, dpi;
        float bannerHeight;
        float scale;
        const char* why;
    } cases[] = {
        {960, 640, 0, 0, 1.0f, "the reference screen"},
        {1280, 720, 0, 0, std::sqrt(1280.0f / 960 * 720 / 640), "a desktop window as before"},
        {1280, 720, 96, 0, std::sqrt(1280.0f / 960 * 720 / 640), "a monitor's density asks for less"},
        {2000, 1125, 400, 0, 9 / 25.4f * 400 / 64, "a phone: 64 units measure 9 mm"},
        {2400, 1080, 400, 125, (1080 - 125) / 440.0f, "the least canvas above the banner caps it"},
        {1080, 2400, 400, 125, 9 / 25.4f * 400 / 64, "upright the least canvas is 440 wide"},
        {1600, 480, 0, 0, 480 / 440.0f, "a low window keeps 440 units of height"},
    };
    for (const Case& k : cases) {
        std::optional<Rect> strip;
        if (k.bannerHeight > 0) strip = Rect{0, k.h - k.bannerHeight, k.w, k.bannerHeight};
        const UiScreen s = UiScreen::make(k.w, k.h, k.dpi, {}, strip);
        EXPECT_NEAR(c.scaleFor(s), k.scale, 1e-4f) << k.why;
    }
    // The least canvas fits whatever the shape.
    for (const Case& k : cases) {
        const UiScreen s = UiScreen::make(k.w, k.h, k.dpi);
        const float scale = c.scaleFor(s);
        const bool upright = s.portrait();
        EXPECT_GE(s.safe.width / scale + 1e-3f, upright ? 440 : 720) << k.why;
        EXPECT_GE(s.safe.height / scale + 1e-3f, upright ? 720 : 440) << k.why;
    }
}

// A strip along the bottom or top takes the view's place; insets shrink the safe part.
TEST(UILayoutRules, ReservedStripAndInsetsMakeTheViewAndTheSafeRectangle) {
    struct Case {
        Rect strip;
        ScreenInsets insets;
        Rect view, safe;
    } cases[] = {
        {{0, 1000, 2400, 80}, {}, {0, 0, 2400, 1000}, {0, 0, 2400, 1000}},
        {{0, 0, 2400, 80}, {}, {0, 80, 2400, 1000}, {0, 80, 2400, 1000}},
        {{800, 400, 300, 100}, {}, {0, 0, 2400, 1080}, {0, 0, 2400, 1080}},  // floating: takes nothing
        {{0, 1000, 2400, 80}, {90, 0, 90, 0}, {0, 0, 2400, 1000}, {90, 0, 2220, 1000}},
        {{0, 1000, 2400, 80}, {0, 0, 0, 120}, {0, 0, 2400, 1000}, {0, 0, 2400, 960}},
    };
    for (const Case& c : cases) {
        const UiScreen s = UiScreen::make(2400, 1080, 0, c.insets, c.strip);
        expectRect(s.view, c.view, "view");
        expectRect(s.safe, c.safe, "safe");
    }
}

// The canvas is laid out inside the safe rectangle beside an overlay's strip, and
// follows the strip as it comes and goes.
TEST(UILayoutRules, TheCanvasSitsBesideAnOverlaysStrip) {
    Layout t;
    t.element("Bottom", {100, 50}, nullptr, {0.5f, 0}, {0, 0});
    t.start();
    Platform::setScreenSize(960, 640);
    bool strip = false;
    UiSystem::addOverlay({nullptr, nullptr, [&](float w, float h, float) -> std::optional<Rect> {
                              if (!strip) return std::nullopt;
                              return Rect{0, h - 40, w, 40};
                          }});
    auto bottom = [&] {
        UiLayout lay = UiSystem::layout(*t.scene);
        return lay.find(t.scene->findByPath("/Canvas/Bottom"))->screenRect();
    };
    EXPECT_NEAR(bottom().y + bottom().height, 640, 0.01f);
    strip = true;
    EXPECT_NEAR(bottom().y + bottom().height, 600, 0.01f) << "above the strip, not under it";
    Platform::setSafeInsets({0, 0, 0, 30});
    EXPECT_NEAR(bottom().y + bottom().height, 600, 0.01f) << "the strip already covers the inset";
    Platform::setSafeInsets({50, 0, 0, 0});
    EXPECT_NEAR(bottom().x, 50 + (910 - 100) / 2, 0.01f) << "centred in the safe part";
}

// A portrait rectangle replaces the landscape one on a tall screen; an element shown on
// one shape is neither laid out nor hit on the other.
TEST(UILayoutRules, PortraitRectsAndElementsForOneShape) {
    Layout t;
    SceneObject& title = t.element("Title", {600, 80}, nullptr, {0.5f, 1}, {0, -10});
    auto& p = title.addComponent<UIPortraitRect>();
    p.anchorMin = p.anchorMax = p.pivot = {0.5f, 1};
    p.position = {0, -30};
    p.size = {400, 140};
    SceneObject& turn = t.element("TurnPhone", {300, 300});
    turn.getComponent<UIRect>()->showIn = ShowIn::Portrait;
    turn.addComponent<UIImage>();
    SceneObject& pedal = t.element("Pedal", {300, 300});
    pedal.getComponent<UIRect>()->showIn = ShowIn::Landscape;
    pedal.addComponent<UIImage>();
    pedal.addComponent<UIButton>();
    t.start();

    // 960 x 640 and 640 x 960 are both scale 1 (the size match is symmetric).
    expectRect(t.at("Title", 960, 640), {180, 10, 600, 80}, "landscape title");
    expectRect(t.at("Title", 640, 960), {120, 30, 400, 140}, "portrait title");
    expectRect(t.at("TurnPhone", 960, 640), {-1, -1, -1, -1}, "no turn notice sideways");
    expectRect(t.at("Pedal", 640, 960), {-1, -1, -1, -1}, "no pedal upright");
    const UiHit upright = UiLayout::build(*t.scene, 640, 960).hitTest({320, 480});
    EXPECT_EQ(upright.object, &turn);
    const UiHit sideways = UiLayout::build(*t.scene, 960, 640).hitTest({480, 320});
    EXPECT_EQ(sideways.object, &pedal);
}

// A touch screen's rect (finger-sized) holds only where the density is known; upright
// the portrait rect comes first and the touch rect stands in where there is none.
TEST(UILayoutRules, TouchRectsHoldOnTouchScreensOnly) {
    Layout t;
    SceneObject& key = t.element("Key", {100, 40});
    auto& kt = key.addComponent<UITouchRect>();
    kt.size = {120, 66};
    key.addComponent<UIImage>();
    key.addComponent<UIButton>();
    SceneObject& both = t.element("Both", {200, 50}, nullptr, {0.5f, 0.5f}, {0, 200});
    auto& bt = both.addComponent<UITouchRect>();
    bt.size = {240, 66};
    bt.position = {0, 200};
    auto& bp = both.addComponent<UIPortraitRect>();
    bp.size = {300, 80};
    bp.position = {0, -200};
    t.start();

    // Every screen here is scale 1 (160 dpi asks for less than the size match gives).
    struct Case {
        float w, h, dpi;
        Rect key, both;
        const char* why;
    } cases[] = {
        {960, 640, 0, {430, 300, 100, 40}, {380, 95, 200, 50}, "a desktop window keeps its own values"},
        {960, 640, 160, {420, 287, 120, 66}, {360, 87, 240, 66}, "a touch screen sideways"},
        {640, 960, 0, {270, 460, 100, 40}, {170, 640, 300, 80}, "an upright window: portrait, else its own"},
        {640, 960, 160, {260, 447, 120, 66}, {170, 640, 300, 80}, "an upright touch screen: portrait, else touch"},
    };
    for (const Case& k : cases) {
        const UiLayout lay = UiLayout::build(*t.scene, UiScreen::make(k.w, k.h, k.dpi));
        ASSERT_TRUE(lay.find(&key) && lay.find(&both)) << k.why;
        expectRect(lay.find(&key)->screenRect(), k.key, std::string(k.why) + ": key");
        expectRect(lay.find(&both)->screenRect(), k.both, std::string(k.why) + ": both");
        // Touched where it is drawn: just below the desktop key, inside the touch one.
        const UiHit hit = lay.hitTest({k.w / 2, k.h / 2 + 28});
        EXPECT_EQ(hit.object, k.dpi > 0 ? &key : nullptr) << k.why;
    }
}

// Under a window with no touch screen the platform reports no density, whatever the
// monitor's, so the window keeps its look; a density set (--dpi) simulates a phone.
TEST(UILayoutRules, ADesktopWindowIsNoTouchScreenUnlessOneIsSimulated) {
    Window window;
    if (auto why = tctest::openHiddenWindow(window, 64, 64); !why.empty()) GTEST_SKIP() << why;
    for (int i = 0; i < SDL_GetNumTouchDevices(); ++i)
        if (SDL_GetTouchDeviceType(SDL_GetTouchDevice(i)) == SDL_TOUCH_DEVICE_DIRECT)
            GTEST_SKIP() << "this display has a touch screen";
    Platform::reset();
    Platform::setBackend(std::make_unique<DesktopPlatform>(window.sdl(), window.glContext(), ""));
    Platform::setScreenSize(1280, 720);
    EXPECT_EQ(Platform::screenDpi(), 0.0f);
    const Canvas c;
    EXPECT_FALSE(UiScreen::current().touch());
    EXPECT_NEAR(c.scaleFor(UiScreen::current()), std::sqrt(1280.0f / 960 * 720 / 640), 1e-4f);
    Platform::setScreenSize(2400, 1080);
    Platform::setScreenDpi(400);
    EXPECT_TRUE(UiScreen::current().touch());
    EXPECT_NEAR(c.scaleFor(UiScreen::current()), 9 / 25.4f * 400 / 64, 1e-4f);
    Platform::reset();
}

// Rows fill from the top and wrap; hidden elements and those that keep their own place
// take no cell; objects without a rectangle are looked through.
TEST(UILayoutRules, FlowWrapsClosesUpAndLooksThroughGroups) {
    Layout t;
    SceneObject& row = t.element("Row", {230, 200}, nullptr, {0, 1}, {0, 0});
    auto& f = row.addComponent<UIFlow>();
    f.spacing = {10, 10};
    f.alignment = {0, 1};
    t.element("A", {60, 40}, &row);
    SceneObject& b = t.element("B", {60, 40}, &row);
    SceneObject& group = t.scene->createObject("Group", &row);
    t.element("C", {60, 40}, &group);
    t.element("D", {100, 60}, &group);
    SceneObject& title = t.element("Title", {230, 20}, &row, {0.5f, 0});
    title.getComponent<UIRect>()->ignoreFlow = true;
    t.start();
    // Row: x 0..230, y 0..200 from the top of a 960 x 640 canvas at scale 1.
    expectRect(t.at("A", 960, 640), {0, 0, 60, 40}, "A");
    expectRect(t.at("B", 960, 640), {70, 0, 60, 40}, "B");
    expectRect(t.at("C", 960, 640), {140, 0, 60, 40}, "C, through the group");
    expectRect(t.at("D", 960, 640), {0, 50, 100, 60}, "D wraps to the next row");
    expectRect(t.at("Title", 960, 640), {0, 180, 230, 20}, "the title keeps its own place");

    b.setActive(false);
    expectRect(t.at("C", 960, 640), {70, 0, 60, 40}, "C closes up where B was");
    expectRect(t.at("D", 960, 640), {0, 50, 100, 60}, "D still needs a row of its own");
    f.maxColumns = 1;
    expectRect(t.at("C", 960, 640), {0, 50, 60, 40}, "one to a row");
}

// Too many cells for the rectangle: with shrinkToFit they get smaller (more to a row
// where they fit); without, they run out of it.
TEST(UILayoutRules, FlowShrinksToFitItsRectangle) {
    Layout t;
    SceneObject& grid = t.element("Grid", {400, 200});
    auto& f = grid.addComponent<UIFlow>();
    f.cellSize = {100, 100};
    f.spacing = {0, 0};
    for (int i = 0; i < 12; ++i) t.element("Cell" + std::to_string(i), {100, 100}, &grid);
    t.start();
    auto box = [&] {
        UiLayout lay = UiLayout::build(*t.scene, 960, 640);
        float top = 1e9f, bottom = -1e9f, left = 1e9f, right = -1e9f;
        for (auto& e : lay.elements()) {
            if (e.object->name().rfind("Cell", 0) != 0) continue;
            Rect r = e.screenRect();
            top = std::min(top, r.y), bottom = std::max(bottom, r.y + r.height);
            left = std::min(left, r.x), right = std::max(right, r.x + r.width);
        }
        return Rect{left, top, right - left, bottom - top};
    };
    const Rect g = t.at("Grid", 960, 640);
    EXPECT_GT(box().height, g.height + 50) << "3 rows of 100 in 200 run out";
    f.shrinkToFit = true;
    const Rect fitted = box();
    EXPECT_LE(fitted.height, g.height + 0.5f);
    EXPECT_LE(fitted.width, g.width + 0.5f);
    EXPECT_GE(fitted.y, g.y - 0.5f);
    // 12 cells in 400 x 200: at 2/3 size six fit a row, two rows; anything much smaller wastes room.
    EXPECT_GT(t.at("Cell0", 960, 640).width, 60.0f);
}

// A panel larger than its parent shrinks about its pivot, children and text with it,
// and is touched where it is drawn.
TEST(UILayoutRules, FitInParentShrinksAPanelAndItsContents) {
    Layout t;
    SceneObject& panel = t.element("Panel", {800, 400});
    panel.getComponent<UIRect>()->fitInParent = true;
    panel.getComponent<UIRect>()->fitMargin = 20;
    SceneObject& ok = t.element("OK", {200, 60}, &panel, {0.5f, 0}, {0, 20});
    ok.addComponent<UIImage>();
    ok.addComponent<UIButton>();
    t.start();
    expectRect(t.at("Panel", 960, 640), {80, 120, 800, 400}, "fits as it is");
    // 640 x 960 upright is scale 1 too: 600 units of room across.
    const float k = 600.0f / 800;
    expectRect(t.at("Panel", 640, 960), {20, 480 - 200 * k, 600, 400 * k}, "shrunk to the room");
    const Rect b = t.at("OK", 640, 960);
    EXPECT_NEAR(b.width, 200 * k, 0.01f);
    EXPECT_NEAR(b.y + b.height, 480 + 200 * k - 20 * k, 0.01f);
    const UiLayout lay = UiLayout::build(*t.scene, 640, 960);
    EXPECT_EQ(lay.hitTest({b.x + b.width / 2, b.y + b.height / 2}).object, &ok);
    EXPECT_NEAR(lay.find(&ok)->scale, k, 1e-4f) << "texts inside shrink too";
}

// The input step hits the layout drawn in the last frame, and sees a rectangle shown,
// hidden or moved since.
TEST(UILayoutRules, InputHitsWhatWasDrawnAndSeesRectanglesChangeBetweenFrames) {
    Layout t;
    SceneObject& b = t.element("B", {200, 200});
    b.addComponent<UIImage>();
    auto& button = b.addComponent<UIButton>();
    t.start();
    Platform::setScreenSize(960, 640);
    t.frames(1);
    auto pressAt = [&](Vec2 p) {
        Input::pointer({PointerEvent::Press, 0, p});
        t.frames(1);
        const bool pressed = button.pressed();
        Input::pointer({PointerEvent::Release, 0, p});
        t.frames(1);
        return pressed;
    };
    EXPECT_TRUE(pressAt({480, 320}));
    b.setActive(false);
    EXPECT_FALSE(pressAt({480, 320})) << "hidden since the last drawing";
    b.setActive(true);
    EXPECT_TRUE(pressAt({480, 320})) << "shown again";
    // Moved by code between frames and drawn there: the old place no longer takes it.
    b.getComponent<UIRect>()->position = {300, 0};
    t.frames(1);
    EXPECT_FALSE(pressAt({480, 320}));
    EXPECT_TRUE(pressAt({780, 320}));
}
