#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISlider.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiSystem.h"
#include "packages/joystick/Joystick.h"
#include "tests/support/TestEngine.h"
#include "tests/support/UiRects.h"

using namespace tc;

namespace {

struct UiFixture : tctest::TestEngine {
    SceneObject* canvas = nullptr;
    UiFixture() {
        UiSystem::reset();
        UiSystem::install(engine);
        canvas = &scene->createObject("Canvas");
        tctest::fillParent(*canvas);
    }
    SceneObject& element(const std::string& name, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size,
                         SceneObject* parent = nullptr) {
        auto& o = scene->createObject(name, parent ? parent : canvas);
        auto& r = o.addComponent<UIRect>();
        r.anchorMin = r.anchorMax = anchor;
        r.pivot = pivot;
        r.position = pos;
        r.size = size;
        return o;
    }
    SceneObject& button(const std::string& name, Vec2 anchor, Vec2 pivot, Vec2 pos, Vec2 size) {
        auto& o = element(name, anchor, pivot, pos, size);
        o.addComponent<UIImage>();
        o.addComponent<UIButton>();
        return o;
    }
    std::string hitName(Vec2 p) {
        UiHit h = UiSystem::layout(*scene).hitTest(p);
        return h.handler ? h.handler->object().name() : (h.object ? "blocked by " + h.object->name() : "");
    }
    void pointer(PointerEvent::Kind k, Vec2 p, int id = 0) { Input::pointer({k, id, p}); }
};

TEST(UICanvas, ScaleMatchesWidthHeightOrBetween) {
    struct Case {
        float w, h, match, scale;
    } cases[] = {
        {960, 640, 0.5f, 1.0f},
        {1920, 1280, 0.0f, 2.0f},
        {1920, 1080, 0.0f, 2.0f},
        {1920, 1080, 1.0f, 1080.0f / 640.0f},
        {1920, 1080, 0.5f, std::sqrt(2.0f * 1080.0f / 640.0f)},  // geometric mean
    };
    for (auto& c : cases)
        EXPECT_NEAR(Canvas::scaleFor(c.w, c.h, {960, 640}, c.match), c.scale, 1e-4f) << c.w << "x" << c.h << " " << c.match;
}

TEST(UICanvas, AnchorsAndPivotsPlaceElementsAtTwoScreenSizes) {
    UiFixture t;
    t.canvas->addComponent<Canvas>().matchWidthOrHeight = 0;
    // Top right corner, 10 units in; pivot at its own top right.
    t.button("Corner", {1, 1}, {1, 1}, {-10, -10}, {100, 50});
    // Centre anchor, pivot at the bottom left: the rectangle grows up and right of the centre.
    t.button("Centre", {0.5f, 0.5f}, {0, 0}, {0, 0}, {100, 50});
    t.start();

    struct Case {
        int w, h;
        Vec2 point;
        const char* hit;
    } cases[] = {
        {960, 640, {940, 15}, "Corner"},  {960, 640, {849, 15}, ""},       {960, 640, {940, 61}, ""},
        {960, 640, {485, 315}, "Centre"}, {960, 640, {475, 315}, ""},      {960, 640, {485, 325}, ""},
        // Twice the size, twice the scale: the same places in pixels doubled.
        {1920, 1280, {1880, 30}, "Corner"}, {1920, 1280, {1699, 30}, ""}, {1920, 1280, {1701, 119}, "Corner"},
        {1920, 1280, {970, 630}, "Centre"}, {1920, 1280, {1161, 630}, ""},
        // A wider screen at width matching: the canvas is taller than the reference.
        {1920, 1080, {1880, 30}, "Corner"}, {1920, 1080, {970, 530}, "Centre"}, {1920, 1080, {970, 545}, ""},
    };
    for (auto& c : cases) {
        Platform::setScreenSize(c.w, c.h);
        EXPECT_EQ(t.hitName(c.point), c.hit) << c.w << "x" << c.h << " at " << c.point.x << "," << c.point.y;
    }
}

TEST(UICanvas, StretchedAnchorsFollowTheParentAndRotationTurnsTheHitArea) {
    UiFixture t;
    Platform::setScreenSize(960, 640);
    // A bar along the bottom, inset 20 units at each side, 40 high.
    auto& bar = t.scene->createObject("Bar", t.canvas);
    auto& r = bar.addComponent<UIRect>();
    r.anchorMin = {0, 0};
    r.anchorMax = {1, 0};
    r.pivot = {0.5f, 0};
    r.size = {-40, 40};
    bar.addComponent<UIButton>();
    // A tall thin rectangle turned a quarter turn about its centre becomes wide.
    auto& turned = t.element("Turned", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 200});
    turned.getComponent<UIRect>()->rotation = 90;
    turned.addComponent<UIButton>();
    t.start();
    EXPECT_EQ(t.hitName({25, 630}), "Bar");
    EXPECT_EQ(t.hitName({15, 630}), "");
    EXPECT_EQ(t.hitName({935, 601}), "Bar");
    EXPECT_EQ(t.hitName({935, 599}), "");
    EXPECT_EQ(t.hitName({560, 320}), "Turned");
    EXPECT_EQ(t.hitName({480, 250}), "");
}

TEST(UICanvas, TopmostActiveControlTakesThePointer) {
    UiFixture t;
    Platform::setScreenSize(960, 640);
    t.button("Below", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    auto& above = t.button("Above", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    // An icon on the upper button: the press goes to the button it sits on.
    auto& icon = t.element("Icon", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {20, 20}, &above);
    icon.addComponent<UIImage>();
    t.start();
    EXPECT_EQ(t.hitName({480, 320}), "Above");
    EXPECT_EQ(t.hitName({500, 300}), "Above");
    EXPECT_EQ(t.hitName({400, 320}), "Below");

    above.setActive(false);
    EXPECT_EQ(t.hitName({480, 320}), "Below") << "an inactive control is no target";
    above.setActive(true);
    above.getComponent<UIButton>()->setEnabled(false);
    above.getComponent<UIImage>()->raycastTarget = false;
    icon.getComponent<UIImage>()->raycastTarget = false;
    EXPECT_EQ(t.hitName({480, 320}), "Below") << "a disabled control that catches nothing is no target";

    // A panel image over both keeps pointers from them.
    auto& panel = t.element("Panel", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 400});
    panel.addComponent<UIImage>();
    EXPECT_EQ(t.hitName({480, 320}), "blocked by Panel");
    panel.getComponent<UIImage>()->raycastTarget = false;
    EXPECT_EQ(t.hitName({480, 320}), "Below");
}

// Logs what it sees of a button in onFrame: pointer handlers ran before it.
std::vector<std::string> g_seen;
class ButtonWatcher : public Behaviour {
public:
    UIButton* button = nullptr;
    void onFrame() override { g_seen.push_back(button->pressed() ? "pressed" : "up"); }
};

TEST(UICanvas, PressReleaseAndClickRunBeforeOnFrame) {
    UiFixture t;
    Platform::setScreenSize(960, 640);
    auto& o = t.button("Go", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    auto& b = *o.getComponent<UIButton>();
    auto& w = t.scene->createObject("Watcher").addComponent<ButtonWatcher>();
    w.button = &b;
    t.start();
    t.frames(1);
    g_seen.clear();

    t.pointer(PointerEvent::Press, {480, 320});
    t.frames(1);
    EXPECT_EQ(g_seen, std::vector<std::string>{"pressed"});
    EXPECT_EQ(o.getComponent<UIImage>() ? b.lookColor().r : 0, b.pressedColor.r);

    // Released on the button: a click (the press was registered); the look returns.
    t.pointer(PointerEvent::Release, {490, 330});
    t.frames(1);
    EXPECT_EQ(g_seen.back(), "up");
    EXPECT_EQ(b.lookColor().r, b.normalColor.r);
}

// Counts a button's bindings through a registered method.
int g_clicks = 0, g_releases = 0, g_presses = 0;
float g_value = -1;
class Counter : public Behaviour {
public:
    void click() { ++g_clicks; }
    void up() { ++g_releases; }
    void down() { ++g_presses; }
    void value(float v) { g_value = v; }
};
TC_COMPONENT(Counter, {
    t.method("click", &Counter::click);
    t.method("up", &Counter::up);
    t.method("down", &Counter::down);
    t.method("value", &Counter::value);
})

Binding bind(SceneObject& target, const char* method) {
    Binding b;
    b.target = &target;
    b.component = "Counter";
    b.method = method;
    return b;
}

TEST(UICanvas, ClickOnlyWhenReleasedOverTheButtonAndNeverWhenNotInteractable) {
    UiFixture t;
    Platform::setScreenSize(960, 640);
    auto& counter = t.scene->createObject("Counter");
    counter.addComponent<Counter>();
    auto& o = t.button("Go", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100});
    auto& b = *o.getComponent<UIButton>();
    b.onClick = {bind(counter, "click")};
    b.onRelease = {bind(counter, "up")};
    b.onPress = {bind(counter, "down")};
    t.start();
    g_clicks = g_releases = g_presses = 0;

    struct Step {
        Vec2 press, release;
        bool interactable;
        int presses, releases, clicks;
    } steps[] = {
        {{480, 320}, {480, 320}, true, 1, 1, 1},  // tap
        {{480, 320}, {10, 10}, true, 1, 1, 0},    // slid off: released, no click
        {{10, 10}, {480, 320}, true, 0, 0, 0},    // pressed elsewhere
        {{480, 320}, {480, 320}, false, 0, 0, 0}, // not interactable
    };
    for (auto& s : steps) {
        g_clicks = g_releases = g_presses = 0;
        b.interactable = s.interactable;
        t.pointer(PointerEvent::Press, s.press);
        t.frames(1);
        t.pointer(PointerEvent::Move, (s.press + s.release) * 0.5f);
        t.pointer(PointerEvent::Release, s.release);
        t.frames(1);
        EXPECT_EQ(g_presses, s.presses);
        EXPECT_EQ(g_releases, s.releases);
        EXPECT_EQ(g_clicks, s.clicks);
        EXPECT_FALSE(b.pressed());
    }
    EXPECT_EQ(b.lookColor().a, b.disabledColor.a);

    // A key bound to the button holds it as a finger does.
    b.interactable = true;
    b.key = "space";
    g_clicks = g_presses = 0;
    Input::pressKey("space");
    t.frames(1);
    EXPECT_TRUE(b.pressed());
    Input::releaseKey("space");
    t.frames(1);
    EXPECT_FALSE(b.pressed());
    EXPECT_EQ(g_presses, 1);
    EXPECT_EQ(g_clicks, 1);
}

TEST(UICanvas, TwoFingersHoldTwoButtons) {
    UiFixture t;
    Platform::setScreenSize(960, 640);
    auto& gas = *t.button("Gas", {1, 0}, {1, 0}, {-10, 10}, {100, 100}).getComponent<UIButton>();
    auto& brake = *t.button("Brake", {0, 0}, {0, 0}, {10, 10}, {100, 100}).getComponent<UIButton>();
    t.start();
    t.pointer(PointerEvent::Press, {900, 580}, 1);
    t.pointer(PointerEvent::Press, {60, 580}, 2);
    t.frames(1);
    EXPECT_TRUE(gas.pressed());
    EXPECT_TRUE(brake.pressed());
    t.pointer(PointerEvent::Release, {60, 580}, 2);
    t.frames(1);
    EXPECT_TRUE(gas.pressed());
    EXPECT_FALSE(brake.pressed());
}

TEST(UICanvas, SliderFollowsTheDragAndMovesItsFill) {
    UiFixture t;
    Platform::setScreenSize(960, 640);
    auto& counter = t.scene->createObject("Counter");
    counter.addComponent<Counter>();
    auto& o = t.element("Volume", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 20});
    auto& s = o.addComponent<UISlider>();
    s.onValueChanged = {bind(counter, "value")};
    auto& fill = t.scene->createObject("Fill", &o);
    auto& fr = tctest::fillParent(fill);
    fill.addComponent<UIImage>();
    s.fillRect = &fill;
    t.start();

    t.pointer(PointerEvent::Press, {430, 320});  // a quarter along
    t.frames(1);
    EXPECT_FLOAT_EQ(s.value(), 0.25f);
    EXPECT_FLOAT_EQ(g_value, 0.25f);
    t.pointer(PointerEvent::Move, {1000, 0});  // dragged past the end: clamped
    t.frames(1);
    EXPECT_FLOAT_EQ(s.value(), 1.0f);
    t.pointer(PointerEvent::Move, {480, 100});  // the height of the pointer does not matter
    t.pointer(PointerEvent::Release, {480, 100});
    t.frames(1);
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    t.pointer(PointerEvent::Move, {380, 320});  // no longer held
    t.frames(1);
    EXPECT_FLOAT_EQ(s.value(), 0.5f);
    EXPECT_FLOAT_EQ(fr.anchorMax.x, 0.5f);
    // The fill now covers the left half of the slider.
    bool found = false;
    for (auto& item : UiSystem::drawList())
        if (item.name == "Fill") {
            found = true;
            EXPECT_NEAR(item.area(), 100 * 20, 1e-2);
        }
    EXPECT_TRUE(found);
}

TEST(UICanvas, JoystickDeflectionIsOffsetOverRangeClampedAndZeroOnRelease) {
    UiFixture t;
    Platform::setScreenSize(960, 640);
    auto& o = t.element("Stick", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 200});
    o.addComponent<UIImage>();
    auto& j = o.addComponent<Joystick>();
    j.movementRange = 60;
    t.start();
    struct Case {
        Vec2 to;
        float h, v;
    } cases[] = {
        {{510, 320}, 0.5f, 0},     {{480, 290}, 0, 0.5f},  // screen up is canvas up
        {{480 - 120, 320}, -1, 0}, {{600, 440}, 1, -1},     // beyond the range: clamped
    };
    t.pointer(PointerEvent::Press, {480, 320});
    t.frames(1);
    EXPECT_TRUE(j.held());
    for (auto& c : cases) {
        t.pointer(PointerEvent::Move, c.to);
        t.frames(1);
        EXPECT_FLOAT_EQ(j.horizontal(), c.h) << c.to.x << "," << c.to.y;
        EXPECT_FLOAT_EQ(j.vertical(), c.v) << c.to.x << "," << c.to.y;
    }
    // The knob is drawn moved by the deflection, the hit area stays; at a corner (1, -1)
    // it is drawn no farther than the range from the centre, inside its base.
    auto& item = UiSystem::drawList().back();
    EXPECT_FLOAT_EQ(item.points[3].x, 380 + 60 / std::sqrt(2.0f));
    t.pointer(PointerEvent::Release, {600, 440});
    t.frames(1);
    EXPECT_FALSE(j.held());
    EXPECT_EQ(j.horizontal(), 0);
    EXPECT_EQ(j.vertical(), 0);

    // Arrow keys move it while no finger does, and it rests again when they let go.
    Input::pressKey("left");
    t.frames(1);
    EXPECT_EQ(j.horizontal(), -1);
    Input::releaseKey("left");
    t.frames(1);
    EXPECT_EQ(j.horizontal(), 0);
    // A deflection a script set stays.
    j.setDeflection(0.3f, 0);
    t.frames(2);
    EXPECT_FLOAT_EQ(j.horizontal(), 0.3f);
}

TEST(UICanvas, FillAmountDrawsThatPartOfTheImage) {
    UiFixture t;
    Platform::setScreenSize(960, 640);
    // 200 x 100 pixels, top left at (380, 270).
    auto& o = t.element("Bar", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
    auto& img = o.addComponent<UIImage>();
    img.filled = true;
    t.start();

    struct Case {
        FillMethod method;
        float fill;
        float area;
        Vec2 mustHave;  // a point of the shape (screen)
    } cases[] = {
        {FillMethod::Horizontal, 0.25f, 5000, {430, 370}},
        {FillMethod::Vertical, 0.25f, 5000, {580, 345}},   // from the bottom up
        {FillMethod::Radial, 0.25f, 5000, {580, 320}},     // top to the right side
        {FillMethod::Radial, 0.5f, 10000, {480, 370}},
        {FillMethod::Radial, 0.75f, 15000, {380, 320}},
        {FillMethod::Radial, 1.0f, 20000, {380, 270}},
    };
    for (auto& c : cases) {
        img.fillMethod = c.method;
        img.setFillAmount(c.fill);
        t.frames(1);
        ASSERT_EQ(UiSystem::drawList().size(), 1u);
        const UiDrawItem& item = UiSystem::drawList()[0];
        EXPECT_NEAR(item.area(), c.area, 0.5f) << int(c.method) << " " << c.fill;
        bool has = false;
        for (Vec2 p : item.points) has |= std::fabs(p.x - c.mustHave.x) < 0.01f && std::fabs(p.y - c.mustHave.y) < 0.01f;
        EXPECT_TRUE(has) << int(c.method) << " " << c.fill;
        ASSERT_EQ(item.uvs.size(), item.points.size());
    }
    // Radial fills start at the top centre and run clockwise.
    img.fillMethod = FillMethod::Radial;
    img.setFillAmount(0.1f);
    t.frames(1);
    const UiDrawItem& item = UiSystem::drawList()[0];
    EXPECT_NEAR(item.points[0].x, 480, 1e-3f);
    EXPECT_NEAR(item.points[1].x, 480, 1e-3f);
    EXPECT_NEAR(item.points[1].y, 270, 1e-3f);
    EXPECT_GT(item.points.back().x, 480);
    // A horizontal fill's texture is cut, not squeezed.
    img.fillMethod = FillMethod::Horizontal;
    img.setFillAmount(0.5f);
    t.frames(1);
    float maxU = 0;
    for (Vec2 uv : UiSystem::drawList()[0].uvs) maxU = std::max(maxU, uv.x);
    EXPECT_FLOAT_EQ(maxU, 0.5f);
    // Nothing at all for an empty fill.
    img.setFillAmount(0);
    t.frames(1);
    EXPECT_TRUE(UiSystem::drawList().empty());
}

TEST(UICanvas, TextIsRecordedWithItsRectangleAndScaledSize) {
    UiFixture t;
    Platform::setScreenSize(1920, 1280);
    auto& o = t.element("Title", {0.5f, 1}, {0.5f, 1}, {0, -20}, {400, 60});
    auto& txt = o.addComponent<UIText>();
    txt.text = "Transport Cadet";
    txt.fontSize = 30;
    t.start();
    t.frames(1);
    ASSERT_EQ(UiSystem::drawList().size(), 1u);
    auto& item = UiSystem::drawList()[0];
    EXPECT_EQ(item.kind, UiDrawItem::Text);
    EXPECT_EQ(item.text, "Transport Cadet");
    EXPECT_FLOAT_EQ(item.fontSize, 60);
    EXPECT_FLOAT_EQ(item.points[0].x, 960 - 400);
    EXPECT_FLOAT_EQ(item.points[0].y, 40);
    EXPECT_FLOAT_EQ(item.points[2].y, 40 + 120);
}

}  // namespace

// A control's own rotation (the driving pedals tilt when pressed) shows in what is
// drawn: about x it is foreshortened in height, about y in width, about z it turns;
// where it can be touched does not change.
TEST(UICanvas, AnObjectsRotationTiltsItsDrawingButNotItsHitArea) {
    struct Case {
        Vec3 euler;
        float width, height;
    } cases[] = {
        {{0, 0, 0}, 200, 100}, {{60, 0, 0}, 200, 50}, {{0, 60, 0}, 100, 100}, {{0, 0, 90}, 100, 200},
    };
    for (const Case& c : cases) {
        UiFixture t;
        Platform::setScreenSize(960, 640);
        auto& pedal = t.button("Pedal", {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100});
        pedal.transform().setLocalEulerAngles(c.euler);
        t.start();
        t.frames(1);
        ASSERT_FALSE(UiSystem::drawList().empty());
        const auto& item = UiSystem::drawList().back();
        float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
        for (Vec2 p : item.points) {
            x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
        }
        SCOPED_TRACE(std::to_string(c.euler.x) + "," + std::to_string(c.euler.y) + "," + std::to_string(c.euler.z));
        EXPECT_NEAR(x1 - x0, c.width, 0.01f);
        EXPECT_NEAR(y1 - y0, c.height, 0.01f);
        EXPECT_NEAR((x0 + x1) / 2, 480, 0.01f);  // about its pivot
        EXPECT_NEAR((y0 + y1) / 2, 320, 0.01f);
        // The corner of the rect is still the pedal's to touch.
        EXPECT_EQ(t.hitName({385, 280}), "Pedal");
    }
}
