// Every screen of the real menu and gameplay scenes, laid out on phones and windows of
// every shape with the banner showing: no control that a finger can reach is off the
// screen, under the banner's strip or on another control, no text is cut off or lies on
// a control, and the HUD's controls keep off the timer, the parking bar, the radar and
// the mini-map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Binding.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UiLayout.h"
#include "engine/ui/UiPointerTarget.h"
#include "engine/ui/UiSystem.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/hud/RadarSystem.h"
#include "game/scenarios/LevelsArchitecture.h"
#include "packages/ads/AdsOverlay.h"
#include "packages/ads/AdsService.h"
#include "tests/support/ShippedGame.h"
#include "packages/minimap/MiniMap.h"

using namespace tc;
using game::GameConstants;

namespace {

struct ScreenShape {
    int width, height;
    float dpi;        // 0: not told (a desktop window)
    float fingerMm;   // the least a control measures across its smaller side (0: not checked)
    ScreenInsets insets{};  // what the device covers (a notch, a home bar)
};

// From 4:3 to 21:9 held sideways, from 9:16 to 9:21 upright, phones with their density.
// Where the density is known a control is made for a finger: about 9 mm. The small
// 720x1280 phone cannot give every layout 9 mm controls and still hold it (the canvas
// keeps its least size there), so less is asked of it. Notched phones: the notch on
// either side held sideways, at the top upright.
const ScreenShape kLandscape[] = {
    {1280, 720, 0, 0},        {1920, 1080, 0, 0},       {1024, 768, 0, 0},   {2400, 1080, 400, 8.5f},
    {2520, 1080, 400, 8.5f},  {1280, 548, 0, 0},        {2048, 1536, 264, 8.5f}, {1600, 720, 270, 8.5f},
    {2400, 1080, 400, 8.5f, {132, 0, 0, 0}}, {2400, 1080, 400, 8.5f, {0, 0, 132, 48}},
};
const ScreenShape kPortrait[] = {
    {800, 1280, 0, 0}, {1080, 2400, 400, 8.5f}, {1080, 2520, 400, 8.5f}, {720, 1280, 320, 7.5f}, {1080, 1920, 0, 0},
    {1080, 2400, 400, 8.5f, {0, 132, 0, 48}},
};

bool inside(const Rect& a, const Rect& b, float slack = 1.0f) {
    return a.x >= b.x - slack && a.y >= b.y - slack && a.x + a.width <= b.x + b.width + slack &&
           a.y + a.height <= b.y + b.height + slack;
}

float overlap(const Rect& a, const Rect& b) {
    const float w = std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x);
    const float h = std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y);
    return w > 0 && h > 0 ? w * h : 0;
}

std::string str(const Rect& r) {
    std::ostringstream o;
    o << "[" << r.x << ", " << r.y << ", " << r.width << ", " << r.height << "]";
    return o.str();
}

bool isAncestor(const SceneObject* a, const SceneObject* b) {
    for (const SceneObject* p = b->parent(); p; p = p->parent())
        if (p == a) return true;
    return false;
}

bool insideControl(const SceneObject* o) {
    for (const SceneObject* p = o; p; p = p->parent())
        for (auto& c : p->components())
            if (c->enabled() && dynamic_cast<const UiPointerTarget*>(c.get())) return true;
    return false;
}

bool catchesPointers(const SceneObject& o) {
    if (auto* img = o.getComponent<UIImage>(); img && img->enabled() && img->raycastTarget) return true;
    for (auto& c : o.components())
        if (c->enabled() && dynamic_cast<const UiPointerTarget*>(c.get())) return true;
    return false;
}

struct Placed {
    const SceneObject* object;
    Rect rect;
    size_t order;
};

// What the GUI pass drew with the given textures, as one box.
std::optional<Rect> guiBox(const std::vector<std::string>& textures) {
    std::optional<Rect> box;
    for (const GuiCommand& c : Gui::commands()) {
        if (c.kind != GuiCommand::Texture) continue;
        if (std::find(textures.begin(), textures.end(), c.textureName) == textures.end()) continue;
        Vec2 lo = c.corners[0], hi = c.corners[0];
        for (Vec2 p : c.corners) lo = glm::min(lo, p), hi = glm::max(hi, p);
        Rect r{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
        if (!box) {
            box = r;
        } else {
            const float x0 = std::min(box->x, r.x), y0 = std::min(box->y, r.y);
            const float x1 = std::max(box->x + box->width, r.x + r.width);
            const float y1 = std::max(box->y + box->height, r.y + r.height);
            box = Rect{x0, y0, x1 - x0, y1 - y0};
        }
    }
    return box;
}

// The checks on one laid-out screen; every problem is one line of the result.
std::vector<std::string> problems(Scene& scene, const std::vector<std::pair<std::string, Rect>>& obstacles,
                                  float fingerMm) {
    const UiLayout lay = UiSystem::layout(scene);
    const UiScreen& screen = lay.screen();
    std::vector<std::string> out;
    const auto& els = lay.elements();
    // Covered: a panel or shade drawn later (not a control, not around it) holds it whole.
    auto covered = [&](size_t i, const Rect& r) {
        for (size_t j = i + 1; j < els.size(); ++j) {
            const SceneObject* o = els[j].object;
            if (isAncestor(o, els[i].object) || insideControl(o) || !catchesPointers(*o)) continue;
            if (inside(r, els[j].screenRect(), 0.5f)) return true;
        }
        return false;
    };
    std::vector<Placed> controls, texts;
    for (size_t i = 0; i < els.size(); ++i) {
        const SceneObject* o = els[i].object;
        const Rect r = els[i].screenRect();
        bool control = false;
        for (auto& c : o->components())
            if (c->enabled() && dynamic_cast<const UiPointerTarget*>(c.get())) control = true;
        auto* t = o->getComponent<UIText>();
        const bool text = t && t->enabled() && !t->text.empty();
        if (!control && !text) continue;
        if (covered(i, r)) continue;
        (control ? controls : texts).push_back({o, r, i});
    }
    for (const Placed& c : controls) {
        if (fingerMm > 0 && screen.dpi > 0) {
            const float mm = std::min(c.rect.width, c.rect.height) / screen.dpi * 25.4f;
            if (mm < fingerMm)
                out.push_back(c.object->path() + " " + str(c.rect) + " is " + std::to_string(mm).substr(0, 4) +
                              " mm across, too small for a finger");
        }
        if (!inside(c.rect, screen.safe))
            out.push_back(c.object->path() + " " + str(c.rect) + " is not all on the safe screen " + str(screen.safe));
        if (screen.banner && overlap(c.rect, *screen.banner) > 0)
            out.push_back(c.object->path() + " " + str(c.rect) + " lies under the banner " + str(*screen.banner));
        for (const auto& [name, r] : obstacles)
            if (overlap(c.rect, r) > 1)
                out.push_back(c.object->path() + " " + str(c.rect) + " lies on the " + name + " " + str(r));
    }
    for (size_t a = 0; a < controls.size(); ++a)
        for (size_t b = a + 1; b < controls.size(); ++b) {
            const Placed &x = controls[a], &y = controls[b];
            if (isAncestor(x.object, y.object) || isAncestor(y.object, x.object)) continue;
            if (overlap(x.rect, y.rect) > 1)
                out.push_back(x.object->path() + " " + str(x.rect) + " and " + y.object->path() + " " + str(y.rect) +
                              " overlap");
        }
    for (const Placed& t : texts) {
        if (!inside(t.rect, screen.safe))
            out.push_back("text " + t.object->path() + " " + str(t.rect) + " is cut off " + str(screen.safe));
        if (insideControl(t.object)) continue;
        for (const Placed& c : controls)
            if (c.order < t.order || !isAncestor(c.object, t.object))
                if (overlap(t.rect, c.rect) > 1 && !isAncestor(t.object, c.object))
                    out.push_back("text " + t.object->path() + " " + str(t.rect) + " lies on " + c.object->path() +
                                  " " + str(c.rect));
    }
    return out;
}

struct ScreenRun {
    std::unique_ptr<Engine> engine;

    explicit ScreenRun(const std::string& first, int mission = 1) {
        engine = tctest::startShippedGame(first, [&] {
            Prefs::setInt("Selected_level", mission);
            Prefs::setInt("unlockLevel", 11);
        });
        // The radar sizes itself for the screen it starts on: kept to start it again on each.
        for (SceneObject* o : scene().allObjects())
            if (auto* r = o->getComponent<game::RadarSystem>()) radars.push_back({r, r->Size, r->Scale, r->PositionOffset});
    }
    struct RadarStart {
        game::RadarSystem* radar;
        float size, scale;
        Vec2 offset;
    };
    std::vector<RadarStart> radars;
    ~ScreenRun() { AdsService::reset(); }
    Scene& scene() { return *engine->scene(); }
    SceneObject& obj(const std::string& path) {
        SceneObject* o = scene().findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    void tap(const std::string& path) {
        SceneObject& o = obj(path);
        ASSERT_TRUE(o.activeInScene()) << path;
        o.getComponent<UIButton>()->tap();
        engine->runFrames(2);
    }
    // Taps the active button bound to the method, as a player would find it.
    bool tapBound(const std::string& method) {
        UIButton* found = nullptr;
        std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
            if (found || !o.activeInScene()) return;
            if (auto* b = o.getComponent<UIButton>())
                for (const Binding& bd : b->onClick)
                    if (bd.method == method) found = b;
            for (size_t i = 0; i < o.childCount(); ++i) walk(*o.child(int(i)));
        };
        for (SceneObject* r : scene().roots()) walk(*r);
        if (!found) return false;
        found->tap();
        engine->runFrames(2);
        return true;
    }

    // Every shape, one frame each (the GUI pass follows the screen); the problems found.
    std::vector<std::string> everyShape(const std::string& label, bool landscapeOnly = false) {
        std::vector<std::string> all;
        auto check = [&](const ScreenShape& s) {
            Platform::setScreenSize(s.width, s.height);
            Platform::setScreenDpi(s.dpi);
            Platform::setSafeInsets(s.insets);
            for (RadarStart& r : radars) {
                r.radar->Size = r.size;
                r.radar->Scale = r.scale;
                r.radar->PositionOffset = r.offset;
                r.radar->onStart();
            }
            engine->runFrames(1);
            std::vector<std::pair<std::string, Rect>> obstacles;
            const UiLayout layout = UiSystem::layout(scene());  // the elements found point into it
            for (const char* path : {"/UI/Timer", "/UI/ParkingBar"})
                if (SceneObject* o = scene().findByPath(path); o && o->activeInScene())
                    if (const UiElement* e = layout.find(o))
                        obstacles.emplace_back(path, e->screenRect());
            if (auto r = guiBox({"radar_bg"})) obstacles.emplace_back("radar", *r);
            if (auto r = guiBox({MiniMap::kFrame})) obstacles.emplace_back("mini-map", *r);
            std::vector<std::string> found = problems(scene(), obstacles, s.fingerMm);
            // The radar and the mini-map are drawn by the GUI pass, beside the banner
            // and clear of a notch like the rest.
            const Rect safe = layout.screen().safe;
            for (const auto& [name, r] : obstacles)
                if ((name == "radar" || name == "mini-map") && !inside(r, safe))
                    found.push_back("the " + name + " " + str(r) + " is not all on the safe screen " + str(safe));
            const ScreenInsets& in = s.insets;
            const bool notched = in.left > 0 || in.top > 0 || in.right > 0 || in.bottom > 0;
            for (const std::string& p : found)
                all.push_back(label + " at " + std::to_string(s.width) + "x" + std::to_string(s.height) +
                              (s.dpi > 0 ? " (" + std::to_string(int(s.dpi)) + " dpi)" : "") +
                              (notched ? " insets " + str(Rect{in.left, in.top, in.right, in.bottom}) : "") + ": " + p);
        };
        for (const ScreenShape& s : kLandscape) check(s);
        if (!landscapeOnly)
            for (const ScreenShape& s : kPortrait) check(s);
        Platform::setScreenSize(1280, 720);
        Platform::setScreenDpi(0);
        Platform::setSafeInsets({});
        return all;
    }
};

std::string joined(const std::vector<std::string>& lines) {
    std::string s;
    for (size_t i = 0; i < lines.size() && i < 40; ++i) s += lines[i] + "\n";
    if (lines.size() > 40) s += "... and " + std::to_string(lines.size() - 40) + " more\n";
    return s;
}

}  // namespace

// The banner is requested 3 s after the first menu: every screen is looked at with it.
TEST(ScreenLayout, MenuScreensAndDialogsOnEveryShape) {
    ScreenRun run("Main_Menu");
    run.engine->runSeconds(3.5);
    ASSERT_TRUE(AdsService::state().banner);

    struct Step {
        const char* label;
        std::function<void()> open, close;
    };
    const Step steps[] = {
        {"main menu", [] {}, [] {}},
        {"settings", [&] { run.tap("/UI/MainMenu/Settings"); }, [&] { run.tap("/UI/Settings/Panel/Close"); }},
        // The controls page: a full page of rows and the last, shorter one.
        {"controls", [&] {
             run.tap("/UI/MainMenu/Settings");
             run.tap("/UI/Settings/Panel/Controls");
         }, [] {}},
        {"controls, last page", [&] {
             run.tap("/UI/Controls/Previous");
         }, [&] {
             run.tap("/UI/Controls/Back");
             run.tap("/UI/Settings/Panel/Close");
         }},
        {"about", [&] { run.tap("/UI/MainMenu/About"); }, [&] { run.tap("/UI/About/Panel/Close"); }},
        {"rate", [&] { run.tap("/UI/MainMenu/Rate"); }, [&] { run.tap("/UI/Rate/Panel/NotNow"); }},
        {"level list", [&] { run.tap("/UI/MainMenu/Play"); }, [&] { run.tap("/UI/LevelSelection/Back"); }},
        {"garage", [&] { run.tap("/UI/MainMenu/Garage"); }, [] {}},
        // The second truck is not owned: its price and the buy button show.
        {"garage, a locked truck", [&] {
             run.tap("/UI/Garage/Next");
             run.engine->runSeconds(2.2);
         }, [&] { run.tap("/UI/Garage/Back"); }},
    };
    std::vector<std::string> all;
    for (const Step& s : steps) {
        s.open();
        for (auto& p : run.everyShape(s.label)) all.push_back(p);
        s.close();
    }
    EXPECT_TRUE(all.empty()) << joined(all);
}

// The main menu as a desktop window has it (no density: one column down the left,
// today's sizes, the size-matched scale) and as a touch screen has it (finger-sized
// buttons, two columns sideways).
TEST(ScreenLayout, ADesktopWindowKeepsItsMenuATouchScreenGetsFingerSizedOne) {
    ScreenRun run("Main_Menu");
    run.engine->runFrames(2);
    const char* names[] = {"Play", "Garage", "Settings", "About", "Rate"};
    struct Case {
        int w, h;
        float dpi;
        float buttonUnits;  // the buttons' height in canvas units
        bool twoColumns;
    } cases[] = {
        {1280, 720, 0, 54, false}, {1920, 1080, 0, 54, false}, {1024, 768, 0, 54, false},
        {2400, 1080, 400, 66, true}, {1280, 800, 216, 66, true},
    };
    for (const Case& k : cases) {
        const std::string shape = std::to_string(k.w) + "x" + std::to_string(k.h) + " at " + std::to_string(int(k.dpi));
        Platform::setScreenSize(k.w, k.h);
        Platform::setScreenDpi(k.dpi);
        run.engine->runFrames(1);
        const UiLayout lay = UiSystem::layout(run.scene());
        std::vector<Rect> r;
        for (const char* n : names) {
            const UiElement* e = lay.find(&run.obj(std::string("/UI/MainMenu/") + n));
            ASSERT_TRUE(e) << n << " at " << shape;
            r.push_back(e->screenRect());
        }
        // A window's scale is the size match it always had; a touch screen's comes from its density.
        const float px = k.dpi > 0 ? Canvas().scaleFor(lay.screen()) : std::sqrt(k.w / 960.0f * k.h / 640.0f);
        for (size_t i = 0; i < r.size(); ++i)
            EXPECT_NEAR(r[i].height, k.buttonUnits * px, 0.5f) << names[i] << " at " << shape;
        // PLAY, GARAGE, SETTINGS down the left; ABOUT and RATE US under them or beside.
        for (size_t i = 1; i < 3; ++i) {
            EXPECT_NEAR(r[i].x, r[0].x, 0.5f) << names[i] << " at " << shape;
            EXPECT_GT(r[i].y, r[i - 1].y + r[i - 1].height) << names[i] << " at " << shape;
        }
        for (size_t i = 3; i < 5; ++i) {
            if (k.twoColumns) {
                EXPECT_GT(r[i].x, r[0].x + r[0].width) << names[i] << " at " << shape;
            } else {
                EXPECT_NEAR(r[i].x, r[0].x, 0.5f) << names[i] << " at " << shape;
            }
        }
        if (!k.twoColumns) {
            EXPECT_GT(r[3].y, r[2].y + r[2].height) << shape;
        }
    }
    Platform::setScreenSize(1280, 720);
    Platform::setScreenDpi(0);
}

namespace {

struct Leg {
    int mission;
    int parkings;  // intermediate parkings before the leg looked at
    const char* what;
};

// The first leg of every mission and each later leg with other controls.
const Leg kLegs[] = {
    {1, 0, "trailer truck"}, {2, 0, "car"}, {3, 0, "truck"}, {3, 1, "ship"}, {4, 0, "jet ski"},
    {4, 1, "carrier truck"}, {5, 0, "helicopter"}, {6, 0, "car"}, {6, 1, "trailer truck"},
    {7, 0, "trailer truck"}, {7, 1, "ship"}, {8, 0, "car"}, {8, 1, "helicopter"}, {9, 0, "ship"},
    {9, 1, "trailer truck"}, {10, 0, "truck"}, {10, 1, "truck, second zone"}, {11, 0, "army jeep"},
};

}  // namespace

class ScreenLayoutHud : public ::testing::TestWithParam<Leg> {};

// The play screen of each leg as the player has it (the parking bar showing), and the
// pause, objective, fail and complete dialogs over it.
TEST_P(ScreenLayoutHud, ControlsDialogsAndBanner) {
    const Leg& leg = GetParam();
    ScreenRun run("Level1", leg.mission);
    AdsService::requestBanner();
    auto& director = *run.obj("/Levels/Mission" + std::to_string(leg.mission)).getComponent<game::LevelsArchitecture>();
    auto& gp = *run.obj("/GamePlay").getComponent<game::Gameplay_Script_Handler>();
    const std::string label = "mission " + std::to_string(leg.mission) + " " + leg.what;

    std::vector<std::string> all;
    auto look = [&](const std::string& what, bool landscapeOnly = false) {
        for (auto& p : run.everyShape(label + ", " + what, landscapeOnly)) all.push_back(p);
    };
    auto untilObjective = [&] {
        for (int i = 0; i < 60 * 12 && !gp.objective_dailoug->activeInScene(); ++i) run.engine->runFrames(1);
        return gp.objective_dailoug->activeInScene();
    };
    ASSERT_TRUE(untilObjective()) << label;
    if (leg.parkings == 0) look("objective");
    ASSERT_TRUE(run.tapBound("Ok_dailoug_pressed"));
    run.engine->runSeconds(1.5);
    for (int p = 0; p < leg.parkings; ++p) {
        director.Parking_Done(false);
        run.engine->runSeconds(3.5);
        if (gp.objective_dailoug->activeInScene()) {
            if (p + 1 == leg.parkings) look("mid-mission objective");
            ASSERT_TRUE(run.tapBound("Ok_dailoug_pressed"));
        }
        run.engine->runSeconds(1.5);
    }
    run.obj("/UI/ParkingBar").setActive(true);
    look("driving");
    run.obj("/UI/ParkingBar").setActive(false);

    ASSERT_TRUE(run.tapBound("pause_game_play")) << label;
    look("pause");
    run.tap("/UI/Pause/Panel/Settings");
    look("settings");
    run.obj("/UI/Settings").setActive(false);
    gp.resume_game_play();
    run.engine->runFrames(2);
    if (leg.parkings == 0) {
        gp.level_fail_dailoug();
        run.engine->runSeconds(0.5);
        look("fail");
    }
    EXPECT_TRUE(all.empty()) << joined(all);
}

INSTANTIATE_TEST_SUITE_P(Legs, ScreenLayoutHud, ::testing::ValuesIn(kLegs),
                         [](const ::testing::TestParamInfo<Leg>& i) {
                             return "Mission" + std::to_string(i.param.mission) + "Leg" +
                                    std::to_string(i.param.parkings + 1);
                         });

// The complete dialog and the rate dialog over it (every second completion asks).
TEST(ScreenLayout, CompleteAndRateDialogs) {
    ScreenRun run("Level1", 2);
    AdsService::requestBanner();
    auto& gp = *run.obj("/GamePlay").getComponent<game::Gameplay_Script_Handler>();
    run.engine->runSeconds(3);
    gp.level_complete_dailoug();
    run.engine->runSeconds(0.5);
    std::vector<std::string> all = run.everyShape("complete");
    run.obj("/UI/Rate").setActive(true);
    run.engine->runFrames(1);
    for (auto& p : run.everyShape("rate")) all.push_back(p);
    EXPECT_TRUE(all.empty()) << joined(all);
}

// Pausing brings a full-screen ad: it is drawn over everything (the pause dialog and the
// banner too) and takes every touch but its own Close; after Close the pause dialog is
// as it was and its buttons work.
TEST(ScreenLayout, FullScreenAdOverThePauseDialogAndTheScreenAfterIt) {
    ScreenRun run("Level1", 1);
    UiSystem::reset();
    UiSystem::install(*run.engine);
    Platform::setScreenSize(2400, 1080);
    Platform::setScreenDpi(400);
    AdsService::requestBanner();
    auto& gp = *run.obj("/GamePlay").getComponent<game::Gameplay_Script_Handler>();
    for (int i = 0; i < 60 * 12 && !gp.objective_dailoug->activeInScene(); ++i) run.engine->runFrames(1);
    ASSERT_TRUE(run.tapBound("Ok_dailoug_pressed"));
    run.engine->runSeconds(1.5);
    ASSERT_TRUE(run.tapBound("pause_game_play"));
    run.engine->runFrames(2);
    ASSERT_TRUE(AdsService::state().interstitial);

    auto indexOf = [](const std::string& name) {
        const auto& list = UiSystem::drawList();
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i].name == name) return long(i);
        return -1L;
    };
    ASSERT_GE(indexOf("Resume"), 0);
    EXPECT_GT(indexOf("ads.interstitial"), indexOf("Resume"));
    EXPECT_GT(indexOf("ads.interstitial"), indexOf("ads.banner"));
    EXPECT_EQ(UiSystem::drawList().back().name.rfind("ads.close", 0), 0u) << "its Close is the last thing drawn";
    EXPECT_EQ(UiSystem::drawList()[size_t(indexOf("ads.interstitial"))].color.a, 1.0f) << "nothing shows through";

    const UiLayout lay = UiSystem::layout(run.scene());
    const Rect resume = lay.find(run.scene().findByPath("/UI/Pause/Panel/Resume"))->screenRect();
    const Vec2 onResume{resume.x + resume.width / 2, resume.y + resume.height / 2};
    auto tapAt = [&](Vec2 p) {
        Input::pointer({PointerEvent::Press, 0, p});
        run.engine->runFrames(1);
        Input::pointer({PointerEvent::Release, 0, p});
        run.engine->runFrames(1);
    };
    tapAt(onResume);
    EXPECT_TRUE(gp.pause_dailoug->activeInScene()) << "the ad took the touch";
    EXPECT_TRUE(AdsService::state().interstitial);

    for (auto& b : AdsOverlay::buttons(AdsService::state(), 2400, 1080))
        if (b.name == "ads.close") tapAt({b.x + b.width / 2, b.y + b.height / 2});
    EXPECT_FALSE(AdsService::state().interstitial);
    EXPECT_TRUE(gp.pause_dailoug->activeInScene()) << "the screen below is as it was";
    EXPECT_EQ(indexOf("ads.interstitial"), -1L);
    tapAt(onResume);
    EXPECT_FALSE(gp.pause_dailoug->activeInScene()) << "and its buttons work";
    UiSystem::reset();
}
