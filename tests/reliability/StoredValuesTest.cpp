// Stored values outside what the game ever writes, run through the real menu and
// gameplay scenes: the game behaves as designed, never crashes, saturates instead of
// overflowing, and leaves the stored value as it found it unless it writes it itself.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <variant>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshRenderer.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIText.h"
#include "game/frontend/TruckPaint.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/gameplay/TimeScript.h"
#include "game/services/OutsideServices.h"
#include "tests/reliability/Proc.h"
#include "tests/support/ShippedGame.h"

using namespace tc;

namespace {

const std::string kContent = TC_SOURCE_DIR "/content";
// NaN is unequal to everything, itself included, so a check that this value is still stored has to
// go through sameFloat().
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using Stored = std::variant<int, float>;

// A process-like start: fresh store holding the case's values, the real scene loaded.
struct SceneRun {
    std::unique_ptr<Engine> engine;
    // True when the active scene carries the requested name. Tests assert it first, because find()
    // returns nullptr when there is no scene and the later steps would then fail for a misleading
    // reason.
    bool loaded = false;

    // The values are written in the callback handed to startShippedGame(), not before the call.
    // The type held by the variant picks the setter, so the literal in a case decides how it is
    // stored: 1 goes through setInt, 5.0f through setFloat.
    SceneRun(const std::string& sceneName, const std::vector<std::pair<std::string, Stored>>& prefs) {
        engine = tctest::startShippedGame(sceneName, [&] {
            for (auto& [k, v] : prefs) {
                if (auto* i = std::get_if<int>(&v))
                    Prefs::setInt(k, *i);
                else
                    Prefs::setFloat(k, std::get<float>(v));
            }
        });
        loaded = engine->scene() && engine->scene()->name() == sceneName;
    }
    // The engine goes before the store is switched, so anything it still writes while shutting
    // down cannot end up in the store the next case starts from.
    ~SceneRun() {
        engine.reset();
        Prefs::useMemory();
    }
    SceneObject* find(const std::string& path) { return engine->scene() ? engine->scene()->findByPath(path) : nullptr; }
    // A failed ASSERT returns from tap() alone, so the calling test carries on after it with the
    // failure recorded. The two frames give the scene time to react before the caller looks at it.
    void tap(const std::string& path) {
        SceneObject* o = find(path);
        ASSERT_NE(o, nullptr) << path;
        auto* b = o->getComponent<UIButton>();
        ASSERT_NE(b, nullptr) << path;
        b->tap();
        engine->runFrames(2);
    }
    void seconds(double s) { engine->runSeconds(s); }
};

// Plain == would report a NaN that was kept as changed, so two NaNs count as equal here.
bool sameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

// ---- the menu scene ----------------------------------------------------------------------

TEST(StoredValues, LevelSelectionWithAnUnlockCountOutOfRange) {
    struct Case {
        int unlockLevel;
        int enabled;  // level buttons a player can press
    };
    // The expected count is the stored number held to the range 0 to 11: -1 and INT_MIN give 0, 1
    // gives 1, 1000 and INT_MAX give 11.
    for (const Case& c : std::vector<Case>{{-1, 0}, {0, 0}, {1, 1}, {1000, 11}, {INT_MAX, 11}, {INT_MIN, 0}}) {
        SCOPED_TRACE("unlockLevel " + std::to_string(c.unlockLevel));
        SceneRun run("Main_Menu", {{"unlockLevel", c.unlockLevel}});
        ASSERT_TRUE(run.loaded) << (Log::count() ? Log::lines().back() : "");
        run.seconds(1);
        run.tap("/UI/MainMenu/Play");
        run.seconds(1);
        int enabled = 0;
        for (int n = 1; n <= 11; ++n) {
            SceneObject* b = run.find("/UI/LevelSelection/Level" + std::to_string(n));
            ASSERT_NE(b, nullptr);
            if (b->getComponent<UIButton>()->interactable) {
                ++enabled;
                // Together with the total below, this pins down which buttons are enabled and not
                // just how many. With an unlock count of 1, button 1 must be the enabled one;
                // button 5 alone would give the right total but fail here.
                EXPECT_LE(n, c.enabled) << "button " << n << " enabled out of order";
            }
        }
        EXPECT_EQ(enabled, c.enabled);
        // The default of -12345 is none of the stored cases, so a key that was deleted shows up as
        // a mismatch too.
        EXPECT_EQ(Prefs::getInt("unlockLevel", -12345), c.unlockLevel);
    }
}

TEST(StoredValues, TheGarageShowsAndSpendsExtremeBalancesWithoutWrapping) {
    struct Case {
        int xp;
        std::string shown;
    };
    // INT_MIN has no positive counterpart in an int, so formatting that drops the sign by negating
    // the int would overflow. This case covers it along with the grouping of the digits.
    for (const Case& c : std::vector<Case>{{INT_MAX, "2,147,483,647"}, {INT_MIN, "-2,147,483,648"}, {-1, "-1"}}) {
        SCOPED_TRACE(c.shown);
        SceneRun run("Main_Menu", {{"XP", c.xp}});
        ASSERT_TRUE(run.loaded);
        run.seconds(1);
        run.tap("/UI/MainMenu/Garage");
        run.seconds(1);
        // Stays empty unless some text in the scene contains the formatted balance. The search
        // goes over the whole scene, so it does not depend on where the garage puts its balance
        // label.
        std::string shown;
        for (SceneObject* o : run.engine->scene()->allObjects())
            if (auto* t = o->getComponent<UIText>(); t && t->text.find(c.shown) != std::string::npos) shown = t->text;
        EXPECT_FALSE(shown.empty()) << "no text shows " << c.shown;
        // A negative balance buys nothing; the largest buys and goes down by the price.
        run.tap("/UI/Garage/Next");
        SceneObject* buy = run.find("/UI/Garage/Locked/Buy");
        // Buy is tapped when it is active in the scene. If it is hidden, the balance is left
        // alone, which passes for a negative balance and fails for the largest one, where a
        // purchase must lower it.
        if (buy && buy->activeInScene()) run.tap("/UI/Garage/Locked/Buy");
        int after = Prefs::getInt("XP", 0);
        if (c.xp < 0)
            EXPECT_EQ(after, c.xp);
        else
            EXPECT_LT(after, c.xp) << "the second truck was not bought";
        // Expected in each case, also where the balance was too low to buy anything.
        EXPECT_EQ(Prefs::getInt("unLockTruck1", 0), 1);
    }
}

// The rewarded video's 300 points on the largest balance stay at the largest.
TEST(StoredValues, TheGarageRewardSaturates) {
    // 300 points on top of INT_MAX - 100 would pass the limit by 200, so a plain int addition
    // would overflow.
    SceneRun run("Main_Menu", {{"XP", INT_MAX - 100}});
    ASSERT_TRUE(run.loaded);
    run.seconds(1);
    run.tap("/UI/MainMenu/Garage");
    run.seconds(1);
    run.tap("/UI/Garage/WatchVideo");
    // The ad service says the video was shown, as it does once the player watched it.
    game::OutsideServices::rewardedVideoShown.raise();
    run.engine->runFrames(2);
    EXPECT_EQ(Prefs::getInt("XP", 0), INT_MAX);
}

TEST(StoredValues, VolumesOutOfRangePlayClampedAndStayStored) {
    struct Case {
        const char* name;
        float stored;
        // The exact effective volume expected from a source that has been started: NaN and -1 are
        // heard as 0, 5 as 1.
        float heard;
    };
    const std::vector<Case> cases = {{"NaN", kNaN, 0.0f}, {"-1", -1.0f, 0.0f}, {"5", 5.0f, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRun run("Main_Menu", {{"MusicValue", c.stored}, {"FXValue", c.stored}});
        ASSERT_TRUE(run.loaded);
        run.seconds(1);
        run.tap("/UI/MainMenu/Settings");
        run.tap("/UI/MainMenu/Play");  // a click sound and the selection music
        run.seconds(1);
        // Counts the sources that have been started, so the exact check inside the loop cannot be
        // skipped for all three unnoticed.
        int playing = 0;
        for (const char* path : {"/Sound/MenuMusic", "/Sound/SelectionMusic", "/Sound/Click"}) {
            SceneObject* o = run.find(path);
            ASSERT_NE(o, nullptr) << path;
            auto* s = o->getComponent<AudioSource>();
            ASSERT_NE(s, nullptr) << path;
            float v = s->effectiveVolume();
            EXPECT_GE(v, 0.0f) << path;
            EXPECT_LE(v, 1.0f) << path;
            // A source that was never started is held to the range 0 to 1 but not to the exact
            // value.
            if (s->starts() > 0) {
                ++playing;
                EXPECT_EQ(v, c.heard) << path;
            }
        }
        EXPECT_GT(playing, 0);
        // The game clamps what it plays, not what is stored, so the odd value must still be there.
        // The default 0.123 matches none of the cases and exposes a missing key.
        EXPECT_TRUE(sameFloat(Prefs::getFloat("MusicValue", 0.123f), c.stored));
        EXPECT_TRUE(sameFloat(Prefs::getFloat("FXValue", 0.123f), c.stored));
    }
}

// ---- the gameplay scene ------------------------------------------------------------------

bool haveLevel1() { return reltest::fileExists(kContent + "/scenes/Level1.json"); }

// GTEST_SKIP returns from the function it stands in, so this has to be used directly in the test
// body, ahead of the first SceneRun. In a helper it would leave the helper and the test would go
// on.
#define REQUIRE_LEVEL1()                                                                                   \
    if (!haveLevel1()) GTEST_SKIP() << "content/scenes/Level1.json does not exist yet: the gameplay-scene " \
                                       "cases run once it is added"

TEST(StoredValues, AMissionNumberOutOfRangeStartsNoMission) {
    REQUIRE_LEVEL1();
    // The missions are numbered 1 to 11, so 0 and 12 are the nearest values outside on either
    // side, and the int limits catch arithmetic on the number that would wrap into the range.
    for (int level : {-5, 0, 12, INT_MAX, INT_MIN}) {
        SCOPED_TRACE("Selected_level " + std::to_string(level));
        SceneRun run("Level1", {{"Selected_level", level}});
        ASSERT_TRUE(run.loaded) << (Log::count() ? Log::lines().back() : "");
        run.seconds(5);
        for (int n = 1; n <= 11; ++n) {
            SceneObject* m = run.find("/Levels/Mission" + std::to_string(n));
            ASSERT_NE(m, nullptr) << n;
            EXPECT_FALSE(m->activeInScene()) << "mission " << n << " started";
        }
        EXPECT_EQ(Prefs::getInt("Selected_level", -12345), level);
    }
}

TEST(StoredValues, CompletingAMissionSaturatesInsteadOfOverflowing) {
    REQUIRE_LEVEL1();
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Stored>> prefs;
        // Lists the keys a case is about; other keys may change without failing it.
        std::vector<std::pair<std::string, int>> want;
    };
    // Completing a mission pays 500. From INT_MAX - 100 that would pass the limit by 400, so the
    // balance stops at INT_MAX, while INT_MIN has room and ends at exactly INT_MIN + 500. With
    // Selected_level at INT_MAX, adding one for the next unlock would overflow; the unlock count
    // must stay put and the 500 still be paid.
    const std::vector<Case> cases = {
        {"XP near the limit", {{"Selected_level", 1}, {"XP", INT_MAX - 100}}, {{"XP", INT_MAX}, {"unlockLevel", 2}}},
        {"XP at the limit", {{"Selected_level", 1}, {"XP", INT_MAX}}, {{"XP", INT_MAX}}},
        {"XP at the bottom", {{"Selected_level", 1}, {"XP", INT_MIN}}, {{"XP", INT_MIN + 500}}},
        {"unlock count at the limit",
         {{"Selected_level", INT_MAX}, {"unlockLevel", INT_MAX}},
         {{"unlockLevel", INT_MAX}, {"XP", 500}}},
        {"rating counter at the limit", {{"Selected_level", 1}, {"RateIt", INT_MAX}}, {{"RateIt", INT_MAX}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneRun run("Level1", c.prefs);
        ASSERT_TRUE(run.loaded) << (Log::count() ? Log::lines().back() : "");
        SceneObject* gp = run.find("/GamePlay");
        ASSERT_NE(gp, nullptr);
        // A number without a mission leaves the countdown at 0, which fails at once and
        // would shut out the completion measured here: give it time.
        if (auto* timer = gp->getComponent<game::TimeScript>(); timer && timer->TimerVal <= 0) timer->TimerVal = 60;
        run.seconds(1);
        auto* controller = gp->getComponent<game::Gameplay_Script_Handler>();
        ASSERT_NE(controller, nullptr);
        // The mission is completed by calling the controller directly, with no driving. The two
        // seconds that follow leave time for work spread over later frames before the stored
        // values are read.
        Scene::guarded(controller, "test", [&] { controller->level_complete_dailoug(); });
        run.seconds(2);
        for (auto& [key, value] : c.want) EXPECT_EQ(Prefs::getInt(key, -12345), value) << key;
    }
}

TEST(StoredValues, AnUnknownTruckChoicePaintsTheFirstColour) {
    REQUIRE_LEVEL1();
    for (int choice : {7, -1, INT_MAX}) {
        SCOPED_TRACE("TruckSelected " + std::to_string(choice));
        SceneRun run("Level1", {{"Selected_level", 1}, {"TruckSelected", choice}});
        ASSERT_TRUE(run.loaded);
        run.seconds(1);
        int painted = 0;
        for (SceneObject* o : run.engine->scene()->allObjects()) {
            for (auto* p : o->getComponents<game::TruckPaint>()) {
                auto* r = o->getComponent<MeshRenderer>();
                // Skips paint components with nothing to compare. The slot has to be checked
                // against the material count before it is used as an index below.
                if (!r || p->colors.empty() || p->slot() >= r->materials.size()) continue;
                EXPECT_EQ(r->materials[p->slot()], p->colors[0]) << o->path();
                ++painted;
            }
        }
        // Without this the test would pass when every component was skipped or none existed.
        EXPECT_GT(painted, 0) << "no paint component in the gameplay scene";
        EXPECT_EQ(Prefs::getInt("TruckSelected", 0), choice);
    }
}

TEST(StoredValues, GameplayVolumesOutOfRangePlayClampedAndStayStored) {
    REQUIRE_LEVEL1();
    for (float stored : {kNaN, -1.0f, 5.0f}) {
        SCOPED_TRACE(stored);
        SceneRun run("Level1", {{"Selected_level", 1}, {"MusicValue", stored}, {"FXValue", stored}});
        ASSERT_TRUE(run.loaded);
        run.seconds(3);
        int sources = 0;
        for (SceneObject* o : run.engine->scene()->allObjects())
            for (auto* s : o->getComponents<AudioSource>()) {
                float v = s->effectiveVolume();
                // NaN fails both comparisons, so a NaN volume that reached a source is caught here
                // as well. Every source in the scene is checked, whether or not it has started.
                EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << o->path() << " plays at " << v;
                ++sources;
            }
        EXPECT_GT(sources, 0);
        EXPECT_TRUE(sameFloat(Prefs::getFloat("MusicValue", 0.123f), stored));
        EXPECT_TRUE(sameFloat(Prefs::getFloat("FXValue", 0.123f), stored));
    }
}

}  // namespace
