#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/scene/Registry.h"
#include "game/gameplay/GameConstants.h"
#include "game/services/OutsideServices.h"
#include "packages/ads/AdsService.h"
#include "tests/support/GameplayFixture.h"

using tctest::GameplayFixtureOptions;
using tctest::GameplayHarness;

namespace {

std::optional<int> activeMission(const GameplayHarness& h) {
    std::optional<int> found;
    for (int i = 0; i < h.options.missions; ++i)
        if (h.active("/Missions/Mission" + std::to_string(i))) {
            EXPECT_FALSE(found) << "two missions active: " << *found << " and " << i;
            found = i;
        }
    return found;
}

int activeProp(const GameplayHarness& h) {
    int found = -1, count = 0;
    for (int i = 0; i < h.options.props; ++i)
        if (h.active("/Props/Set" + std::to_string(i))) {
            found = i;
            ++count;
        }
    return count == 1 ? found : -1 - count;
}

}  // namespace

// ---- creation -------------------------------------------------------------------------------

TEST(GameplayCreation, ActivatesTheStoredMissionUpToEleven) {
    struct Case {
        std::optional<int> stored;
        std::optional<int> active;
    };
    const Case cases[] = {{std::nullopt, 1}, {1, 1}, {5, 5}, {11, 11}, {12, std::nullopt},
                          {0, 0},            {-1, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        GameplayHarness h(GameplayFixtureOptions{.missions = 13});
        if (c.stored) tc::Prefs::setInt("Selected_level", *c.stored);
        tc::Time::setTimeScale(0.5f);
        h.start();
        EXPECT_EQ(activeMission(h), c.active);
        EXPECT_EQ(h.controller().selectedLevel_Prefs, c.stored.value_or(1));
        EXPECT_FLOAT_EQ(tc::Time::timeScale(), 1.0f);
    }
}

TEST(GameplayCreation, MissionBeyondTheListActivatesNothing) {
    GameplayHarness h(GameplayFixtureOptions{.missions = 4});
    tc::Prefs::setInt("Selected_level", 6);
    h.start();
    h.frames(2);
    EXPECT_EQ(activeMission(h), std::nullopt);
    EXPECT_TRUE(h.source("/Sounds/Music").isPlaying()) << "the scene still runs with music";
}

TEST(GameplayCreation, ExactlyOnePropSetEachAboutEquallyOften) {
    std::map<int, int> seen;
    const int plays = 300;
    for (int seed = 1; seed <= plays; ++seed) {
        GameplayHarness h({}, uint64_t(seed));
        h.start();
        int p = activeProp(h);
        ASSERT_GE(p, 0) << "seed " << seed << ": not exactly one prop set active";
        ++seen[p];
    }
    ASSERT_EQ(seen.size(), 3u);
    for (auto& [index, n] : seen) {
        EXPECT_GT(n, 70) << "prop set " << index;
        EXPECT_LT(n, 130) << "prop set " << index;
    }
}

TEST(GameplayCreation, NoPropsActivatesNothingAndListenersComeFromTheCameras) {
    GameplayHarness h(GameplayFixtureOptions{.props = 0});
    h.start();
    auto& c = h.controller();
    ASSERT_EQ(c.audio.size(), 3u);
    EXPECT_EQ(c.audio[0].get(), h.obj("/Cameras/MainView").getComponent<tc::AudioListener>());
    EXPECT_EQ(c.audio[1].get(), h.obj("/Cameras/SecondView").getComponent<tc::AudioListener>());
    EXPECT_EQ(c.audio[2].get(), h.obj("/Cameras/ThirdView").getComponent<tc::AudioListener>());
    EXPECT_EQ(game::Gameplay_Script_Handler::instance.get(), &c);
}

TEST(GameplayCreation, GameplayMusicStartsWhenTheSceneStarts) {
    GameplayHarness h;
    h.start();
    EXPECT_FALSE(h.source("/Sounds/Music").isPlaying());
    h.frames(1);
    EXPECT_TRUE(h.source("/Sounds/Music").isPlaying());
    EXPECT_FLOAT_EQ(h.source("/Sounds/Music").volume, 0.8f);
}

TEST(GameplayCreation, EveryHandlerIsRegisteredForSceneBindings) {
    const tc::TypeInfo* t = tc::Registry::find("Gameplay_Script_Handler");
    ASSERT_NE(t, nullptr);
    for (const char* m :
         {"level_fail_dailoug", "level_complete_dailoug", "display_objective_dailoug", "display_objective_dailoug_InGame",
          "objective_text", "objective_text_InGame", "Ok_dailoug_pressed", "next_button_pressed", "restart_game_play",
          "home", "RateUsClicked", "NotNowClicked", "pause_game_play", "resume_game_play", "resume_on_settings",
          "change_camera_prespective", "ResetJeep", "HornSoundClicked", "hide_all_game_play_buttons",
          "show_all_game_play_buttons", "Tail_CameraGet", "disable_game_play_buttons_on_start", "ShowAds",
          "DelayedHomeAdd"})
        EXPECT_NE(t->method(m), nullptr) << m;
    for (const char* f : {"skyboxrotation", "objective_dailoug", "gp_4", "totalLevels", "level_complete_test",
                          "level_fail_test", "audio", "totalCamerasUsed_MainCameras", "lts", "Truck", "camPos",
                          "LevelProps", "soundManagerGamePlayHandler", "RateUsDialogue", "Tail_maincamera"})
        EXPECT_NE(t->field(f), nullptr) << f;
}
