/*
 * Drives the mission controller from scene creation through completion or failure to the next
 * scene, and reads the outcome from dialogs, audio sources, Prefs and recorded platform calls.
 * Most tests create a GameplayHarness, write Prefs, start the scene and accept the objective
 * through play, then request an end and step time until delayed ads are due. Prefs carry the
 * mission number, unlocks and experience across scene loads, so starting values must be written
 * before the start. Where a scene is replaced, a Ref to the old controller has to turn empty
 * before the new scene is examined.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UISlider.h"
#include "game/gameplay/GameConstants.h"
#include "game/services/OutsideServices.h"
#include "packages/ads/AdsService.h"
#include "tests/support/GameplayFixture.h"

using tctest::GameplayFixtureOptions;
using tctest::GameplayHarness;

namespace {

// Returns the index in the mission's object name, or nullopt when none is active. Two active
// missions record a failure here, so callers need not check for that themselves.
std::optional<int> activeMission(const GameplayHarness& h) {
    std::optional<int> found;
    for (int i = 0; i < h.options.missions; ++i)
        if (h.active("/Missions/Mission" + std::to_string(i))) {
            EXPECT_FALSE(found) << "two missions active: " << *found << " and " << i;
            found = i;
        }
    return found;
}

// Returns the index only when exactly one set is active. Otherwise the result is negative and
// tells the count: -1 for none, -3 for two. Callers can therefore just test for zero or more.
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
    // Thirteen missions are Mission0 to Mission12, so 12 has an object and stays off only because
    // of the upper limit of 11. An absent value counts as 1, while a stored 0 is used as it is and
    // activates Mission0.
    const Case cases[] = {{std::nullopt, 1}, {1, 1}, {5, 5}, {11, 11}, {12, std::nullopt},
                          {0, 0},            {-1, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "absent");
        GameplayHarness h(GameplayFixtureOptions{.missions = 13});
        if (c.stored) tc::Prefs::setInt("Selected_level", *c.stored);
        // Stands for a slowed clock left over from an earlier scene; the start has to bring it
        // back to 1.
        tc::Time::setTimeScale(0.5f);
        h.start();
        EXPECT_EQ(activeMission(h), c.active);
        EXPECT_EQ(h.controller().selectedLevel_Prefs, c.stored.value_or(1));
        EXPECT_FLOAT_EQ(tc::Time::timeScale(), 1.0f);
    }
}

TEST(GameplayCreation, MissionBeyondTheListActivatesNothing) {
    // Four missions end at Mission3. The stored 6 is within the limit of 11 but has no object, so
    // the controller has to cope with an index past its list.
    GameplayHarness h(GameplayFixtureOptions{.missions = 4});
    tc::Prefs::setInt("Selected_level", 6);
    h.start();
    h.frames(2);
    EXPECT_EQ(activeMission(h), std::nullopt);
    EXPECT_TRUE(h.source("/Sounds/Music").isPlaying()) << "the scene still runs with music";
}

TEST(GameplayCreation, ExactlyOnePropSetEachAboutEquallyOften) {
    std::map<int, int> seen;
    // With three sets, about 100 plays each are expected. The bounds of 70 and 130 leave more than
    // three standard deviations (about 8 plays) on each side, and the fixed seeds make every run
    // give the same counts.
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
    // Order counts as well as number: index 0 is the main view, then the second and third.
    ASSERT_EQ(c.audio.size(), 3u);
    EXPECT_EQ(c.audio[0].get(), h.obj("/Cameras/MainView").getComponent<tc::AudioListener>());
    EXPECT_EQ(c.audio[1].get(), h.obj("/Cameras/SecondView").getComponent<tc::AudioListener>());
    EXPECT_EQ(c.audio[2].get(), h.obj("/Cameras/ThirdView").getComponent<tc::AudioListener>());
    EXPECT_EQ(game::Gameplay_Script_Handler::instance.get(), &c);
}

TEST(GameplayCreation, GameplayMusicStartsWhenTheSceneStarts) {
    GameplayHarness h;
    h.start();
    // Start alone only creates the scene; the music begins with the first frame. Tests that look
    // at the music therefore step a frame first.
    EXPECT_FALSE(h.source("/Sounds/Music").isPlaying());
    h.frames(1);
    EXPECT_TRUE(h.source("/Sounds/Music").isPlaying());
    EXPECT_FLOAT_EQ(h.source("/Sounds/Music").volume, 0.8f);
}

TEST(GameplayCreation, EveryHandlerIsRegisteredForSceneBindings) {
    // The lookup is by text, so renaming a method or field in C++ without keeping its registered
    // name shows up here and not as a compile error.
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

// ---- completion and failure -----------------------------------------------------------------

namespace {

int vibrations() { return int(tc::Platform::callsTo("vibration").size()); }

// A started scene with the objective already accepted (truck released, timer running).
void play(GameplayHarness& h) {
    h.start();
    // Lets the scene's first-frame work run, such as starting the music, before the objective is
    // accepted.
    h.frames(1);
    h.call("Ok_dailoug_pressed");
}

}  // namespace

TEST(GameplayCompletion, FreshStoreFirstCompletion) {
    GameplayHarness h;
    play(h);
    ASSERT_FALSE(h.truckFrozen());
    // Taken after play, so clicks made while accepting the objective are not charged to the
    // completion.
    int clicks = h.source("/Sounds/Click").starts();
    h.controller().level_complete_dailoug();

    // The fallback of -1 tells a missing key from a stored number. On a fresh store experience
    // counts from 0, while unlockLevel and RateIt both count from 1, which gives 500, 2 and 2.
    EXPECT_EQ(tc::Prefs::getInt("XP", -1), 500);
    EXPECT_EQ(tc::Prefs::getInt("unlockLevel", -1), 2);
    EXPECT_EQ(tc::Prefs::getInt("RateIt", -1), 2);
    EXPECT_FALSE(h.active("/Canvas/RateUs"));
    EXPECT_TRUE(h.active("/Canvas/LevelComplete"));
    EXPECT_TRUE(h.truckFrozen());
    EXPECT_EQ(vibrations(), 1);
    EXPECT_EQ(h.source("/Sounds/Complete").starts(), 1);
    EXPECT_FLOAT_EQ(h.source("/Sounds/Complete").volume, 0.6f);
    EXPECT_EQ(h.source("/Sounds/Music").state(), tc::AudioSource::State::Paused);
    EXPECT_EQ(h.source("/Sounds/Click").starts(), clicks) << "completion plays no click";
    EXPECT_EQ(h.designEvents("Level_Complete_1"), 1);
    EXPECT_TRUE(h.controller().level_complete_or_fail_event);
    EXPECT_FALSE(h.controller().isCameraGet);

    auto native = tc::Platform::callsTo("ads");
    // Has to stop the test when the list is empty, because the next lines index its last element.
    ASSERT_FALSE(native.empty());
    EXPECT_EQ(native[native.size() - 1].call, "nativeAd");
    EXPECT_EQ(native.back().args["anchor"], "/GamePlay");
    EXPECT_EQ(native.back().args["placement"], 0);

    // The interstitial is due 2 s after the end: none may be out at 1.9 s, and exactly one at 2.1
    // s.
    h.seconds(1.9);
    EXPECT_EQ(h.interstitials(2), 0);
    h.seconds(0.2);
    EXPECT_EQ(h.interstitials(2), 1);
}

TEST(GameplayCompletion, UnlockRuleAndExperience) {
    struct Case {
        const char* what;
        int mission;
        std::optional<int> unlockedBefore;
        int unlockedAfter;
    };
    // The unlock moves up by one only when the finished mission equals the highest unlocked one: 3
    // with 3 gives 4. Mission 1 or 5 with 3 unlocked leaves 3, so neither a replay nor a play
    // ahead of the order changes progress. Experience grows by 500 in every case.
    const Case cases[] = {
        {"highest unlocked, fresh store", 1, std::nullopt, 2},
        {"highest unlocked", 3, 3, 4},
        {"earlier mission", 1, 3, 3},
        {"above the unlocked one (video reward)", 5, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameplayHarness h;
        tc::Prefs::setInt("Selected_level", c.mission);
        tc::Prefs::setInt("XP", 1200);
        if (c.unlockedBefore) tc::Prefs::setInt("unlockLevel", *c.unlockedBefore);
        play(h);
        h.controller().level_complete_dailoug();
        EXPECT_EQ(tc::Prefs::getInt("unlockLevel", -1), c.unlockedAfter);
        EXPECT_EQ(tc::Prefs::getInt("XP", -1), 1700);
        EXPECT_EQ(h.designEvents("Level_Complete_" + std::to_string(c.mission)), 1);
    }
}

TEST(GameplayCompletion, RatingPromptEverySecondCompletionHoldsBackTheResult) {
    GameplayHarness h;
    // Successive completions on one fresh store: odd counts show the result at once,
    // even counts ask for a rating first.
    for (int k = 1; k <= 4; ++k) {
        SCOPED_TRACE("completion " + std::to_string(k));
        if (k > 1) {
            // A Ref becomes empty once its object is destroyed, which proves the reload; a plain
            // pointer could not show this.
            tc::Ref<game::Gameplay_Script_Handler> old = &h.controller();
            h.call("restart_game_play");
            h.frames(1);
            ASSERT_TRUE(old.empty()) << "the scene was not reloaded";
        }
        play(h);
        // Drops the calls recorded so far, so vibrations, ads and opened links below are counted
        // for this completion alone.
        tc::Platform::clearCalls();
        int completeCues = h.source("/Sounds/Complete").starts();
        h.controller().level_complete_dailoug();
        EXPECT_EQ(tc::Prefs::getInt("RateIt", -1), k + 1);
        EXPECT_EQ(tc::Prefs::getInt("XP", -1), 500 * k);
        // The prompt depends on the counter found in the store. Completion 1 finds none and leaves
        // 2, completion 2 finds 2, asks, and leaves 3, completion 3 finds 3 and shows the result
        // at once.
        bool prompt = k % 2 == 0;
        EXPECT_EQ(h.active("/Canvas/RateUs"), prompt);
        EXPECT_EQ(h.active("/Canvas/LevelComplete"), !prompt);
        EXPECT_EQ(h.truckFrozen(), !prompt);
        EXPECT_EQ(vibrations(), prompt ? 0 : 1);
        EXPECT_EQ(h.source("/Sounds/Complete").starts(), completeCues + (prompt ? 0 : 1));
        // Expected in both cases: the music pauses before the prompt is answered, while the
        // freeze, the vibration, the cue and the ad belong to the held-back half.
        EXPECT_EQ(h.source("/Sounds/Music").state(), tc::AudioSource::State::Paused);
        // Longer than the 2 s ad delay, so an ad scheduled in spite of the open prompt would be
        // counted.
        h.seconds(3);
        EXPECT_EQ(h.interstitials(2), prompt ? 0 : 1);
        if (!prompt) continue;

        // The answer brings the second half: rate opens the store page, not now does not.
        if (k == 2)
            h.tap("/Canvas/RateUs/Rate");
        else
            h.tap("/Canvas/RateUs/NotNow");
        EXPECT_FALSE(h.active("/Canvas/RateUs"));
        EXPECT_TRUE(h.active("/Canvas/LevelComplete"));
        EXPECT_TRUE(h.truckFrozen());
        EXPECT_EQ(vibrations(), 1);
        EXPECT_EQ(h.source("/Sounds/Complete").starts(), completeCues + 1);
        EXPECT_EQ(h.count("link", "open"), k == 2 ? 1 : 0);
        EXPECT_EQ(h.count("link", "refused"), 0);
        // The 2 s delay runs from the answer, not from the completion, which is already more than
        // 3 s ago.
        h.seconds(1.9);
        EXPECT_EQ(h.interstitials(2), 0);
        h.seconds(0.2);
        EXPECT_EQ(h.interstitials(2), 1);
        EXPECT_EQ(tc::Prefs::getInt("RateUs", 0), 0) << "neither prompt button writes RateUs";
    }
}

TEST(GameplayCompletion, NeverAskAgainLeavesTheCounterAlone) {
    GameplayHarness h;
    tc::Prefs::setInt("RateUs", 1);
    // Two rounds are needed: the first completion on a fresh store never asks, so only the second
    // shows that RateUs = 1 switches the prompt off.
    for (int k = 0; k < 2; ++k) {
        if (k) {
            h.call("restart_game_play");
            h.frames(1);
        }
        play(h);
        h.controller().level_complete_dailoug();
        EXPECT_TRUE(h.active("/Canvas/LevelComplete"));
        EXPECT_FALSE(h.active("/Canvas/RateUs"));
        // With -7 as the fallback, getting -7 back means that no completion created the key.
        EXPECT_EQ(tc::Prefs::getInt("RateIt", -7), -7) << "RateIt is neither read nor written";
    }
}

TEST(GameplayCompletion, AnalyticsNameCarriesTheMissionNumber) {
    GameplayHarness h;
    tc::Prefs::setInt("Selected_level", 4);
    play(h);
    h.controller().level_complete_dailoug();
    EXPECT_EQ(h.designEvents("Level_Complete_4"), 1);
    EXPECT_EQ(h.designEvents("Level Complete 4"), 0);
}

TEST(GameplayFailure, FailShowsTheDialogAndAsksForTheResultAd) {
    GameplayHarness h;
    play(h);
    h.controller().level_fail_dailoug();
    EXPECT_TRUE(h.active("/Canvas/LevelFail"));
    EXPECT_FALSE(h.active("/Canvas/LevelComplete"));
    EXPECT_EQ(h.source("/Sounds/Music").state(), tc::AudioSource::State::Paused);
    EXPECT_EQ(h.source("/Sounds/Fail").starts(), 1);
    EXPECT_EQ(vibrations(), 1);
    EXPECT_TRUE(h.truckFrozen());
    EXPECT_EQ(h.designEvents("Level_Fail"), 1);
    EXPECT_EQ(h.count("ads", "nativeAd"), 1);
    // A failed mission must not even create the XP key.
    EXPECT_EQ(tc::Prefs::getInt("XP", -1), -1);
    h.seconds(1.9);
    EXPECT_EQ(h.interstitials(2), 0);
    h.seconds(0.2);
    EXPECT_EQ(h.interstitials(2), 1);
}

TEST(GameplayFailure, FirstEndRequestWins) {
    struct Case {
        const char* what;
        bool completeFirst;
    };
    // Each order ends by repeating the winning request, so a second request of the same kind has
    // to be ignored just like one of the other kind.
    for (const Case& c : {Case{"complete, then fail", true}, Case{"fail, then complete", false}}) {
        SCOPED_TRACE(c.what);
        GameplayHarness h;
        play(h);
        auto& ctl = h.controller();
        if (c.completeFirst) {
            ctl.level_complete_dailoug();
            ctl.level_fail_dailoug();
            ctl.level_complete_dailoug();
        } else {
            ctl.level_fail_dailoug();
            ctl.level_complete_dailoug();
            ctl.level_fail_dailoug();
        }
        // Past the 2 s delay, so a second scheduled interstitial would have come out and raised
        // the count.
        h.seconds(3);
        EXPECT_EQ(h.active("/Canvas/LevelComplete"), c.completeFirst);
        EXPECT_EQ(h.active("/Canvas/LevelFail"), !c.completeFirst);
        // Also shows that the repeated completion paid nothing: 500 and not 1000.
        EXPECT_EQ(tc::Prefs::getInt("XP", 0), c.completeFirst ? 500 : 0);
        EXPECT_EQ(vibrations(), 1);
        EXPECT_EQ(h.interstitials(2), 1);
        EXPECT_EQ(h.count("ads", "nativeAd"), 1);
        EXPECT_EQ(h.designEvents("Level_Fail"), c.completeFirst ? 0 : 1);
    }
}

TEST(GameplayFailure, TimerReachingZeroAfterCompletionChangesNothing) {
    GameplayHarness h(GameplayFixtureOptions{.timerVal = 3});
    play(h);
    h.controller().level_complete_dailoug();
    // Twice the 3 s on the timer. The check that TimerVal is negative proves zero was really
    // crossed, without which the missing fail dialog would mean nothing.
    h.seconds(6);
    EXPECT_LT(h.timer().TimerVal, 0.0f) << "the countdown goes on below zero";
    EXPECT_FALSE(h.active("/Canvas/LevelFail"));
    EXPECT_EQ(tc::Prefs::getInt("XP", 0), 500);
    EXPECT_EQ(h.designEvents("Level_Fail"), 0);
    EXPECT_EQ(h.source("/Sounds/Fail").starts(), 0);
}

TEST(GameplayFailure, TestSwitchesEndTheMissionInTheFirstFrame) {
    for (bool fail : {true, false}) {
        SCOPED_TRACE(fail ? "level_fail_test" : "level_complete_test");
        // Sets the switch on the controller through the fixture's extra hook, so it is already on
        // when the first frame runs.
        GameplayHarness h(GameplayFixtureOptions{.extra = [fail](tc::Scene& s) {
            auto* c = s.findByPath("/GamePlay")->getComponent<game::Gameplay_Script_Handler>();
            (fail ? c->level_fail_test : c->level_complete_test) = true;
        }});
        h.start();
        // The start by itself must not end the mission; the switches take effect in the frame that
        // follows.
        EXPECT_FALSE(h.active("/Canvas/LevelFail"));
        EXPECT_FALSE(h.active("/Canvas/LevelComplete"));
        h.frames(1);
        EXPECT_EQ(h.active("/Canvas/LevelFail"), fail);
        EXPECT_EQ(h.active("/Canvas/LevelComplete"), !fail);
        // Both switches have to be off again after use, so they act once and not in every frame.
        EXPECT_FALSE(h.controller().level_fail_test);
        EXPECT_FALSE(h.controller().level_complete_test);
    }
}

// ---- ways out of the scene ------------------------------------------------------------------

TEST(GameplayExit, NextAdvancesAndReloadsTheGameplayScene) {
    GameplayHarness h;
    tc::Prefs::setInt("Selected_level", 5);
    play(h);
    h.controller().level_complete_dailoug();
    tc::Ref<game::Gameplay_Script_Handler> old = &h.controller();
    h.tap("/Canvas/LevelComplete/Next");
    EXPECT_EQ(tc::Prefs::getInt("Selected_level", 0), 6);
    // The old controller still exists at this point: the new number is stored and copied to its
    // field first, and the scene is replaced in the frames that follow.
    EXPECT_EQ(old->selectedLevel_Prefs, 6);
    h.frames(2);
    ASSERT_TRUE(old.empty()) << "Level1 was not reloaded";
    EXPECT_EQ(h.sceneName(), "Level1");
    EXPECT_EQ(activeMission(h), 6);
}

TEST(GameplayExit, NextGoesToTheMenuAfterTheLastMissionOrAVideoRewardPlay) {
    struct Case {
        const char* what;
        int mission;
        bool videoReward;
        int storedAfter;
        int homeAds;  // interstitial 1 after 0.4 s (background load slower than that)
    };
    // Mission 11 is the last, so Next leaves it stored and goes to the menu, while 10 becomes 11
    // and stays in Level1. A video reward play returns to the menu from any number and keeps it.
    // Only that way out asks for the home ad.
    const Case cases[] = {
        {"mission 11", 11, false, 11, 0},
        {"mission 10 advances", 10, false, 11, 0},
        {"video reward play", 3, true, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameplayHarness h;
        // Longer than the 0.4 s delay of the home ad, so a count of 0 means that none was
        // requested, not that the scene ended too soon.
        h.engine.scenes().setBackgroundLoadSeconds(1.0);
        tc::Prefs::setInt("Selected_level", c.mission);
        game::GameConstants::isWatchVideoPlayLevel = c.videoReward;
        play(h);
        h.controller().level_complete_dailoug();
        tc::Ref<game::Gameplay_Script_Handler> old = &h.controller();
        h.call("next_button_pressed");
        EXPECT_EQ(tc::Prefs::getInt("Selected_level", 0), c.storedAfter);
        // Steps until the old scene is gone, since the reload and the background load of the menu
        // take different numbers of frames. The limit keeps a scene change that never comes from
        // hanging the test.
        for (int i = 0; i < 120 && old; ++i) h.frames(1);
        ASSERT_TRUE(old.empty()) << "the scene was not replaced";
        bool menu = c.mission > 10 || c.videoReward;
        ASSERT_EQ(h.sceneName(), menu ? "Main_Menu" : "Level1");
        if (!menu) {
            EXPECT_EQ(activeMission(h), 11);
        }
        EXPECT_EQ(h.interstitials(1), c.homeAds);
        EXPECT_EQ(h.designEvents("Back_to_Main_Manu"), c.homeAds);
    }
}

TEST(GameplayExit, NextPutsTheChaseCameraBackLifted) {
    GameplayHarness h;
    tc::Prefs::setInt("Selected_level", 2);
    play(h);
    // The chase camera is picked up about a second into play, and the mirroring into CamPos
    // checked below needs isCameraGet to be set.
    h.seconds(1.1);
    ASSERT_TRUE(h.controller().isCameraGet);
    h.obj("/ChaseCamera").transform().setLocalPosition({5, 6, 7});
    h.frames(1);
    EXPECT_EQ(h.obj("/CamPos").transform().localPosition(), tc::Vec3(5, 6, 7));
    h.controller().level_complete_dailoug();
    // Completion clears isCameraGet, so this later movement must not reach CamPos, which keeps the
    // last position from play.
    h.obj("/ChaseCamera").transform().setLocalPosition({9, 9, 9});
    h.frames(1);
    EXPECT_EQ(h.obj("/CamPos").transform().localPosition(), tc::Vec3(5, 6, 7)) << "the mirror stopped";
    // Read before the call because the lift is scaled by the current frame's delta: at 1/60 s, 70
    // * d is about 1.17 and y goes from 6 to about 7.17.
    float d = tc::Time::deltaTime();
    h.call("next_button_pressed");
    tc::Vec3 p = h.obj("/ChaseCamera").transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, 5);
    EXPECT_FLOAT_EQ(p.y, 6 + 70 * d);
    EXPECT_FLOAT_EQ(p.z, 7);
}

TEST(GameplayExit, NextWithoutAChaseCameraStillAdvances) {
    GameplayHarness h(GameplayFixtureOptions{.chaseCamera = false});
    tc::Prefs::setInt("Selected_level", 2);
    play(h);
    // Well past the time at which a chase camera would be picked up, so the flag stays false
    // because there is none and not because it is early.
    h.seconds(1.5);
    EXPECT_FALSE(h.controller().isCameraGet);
    // Called without a completion before it: Next advances the stored mission by itself and must
    // not depend on a camera having been found.
    h.call("next_button_pressed");
    EXPECT_EQ(tc::Prefs::getInt("Selected_level", 0), 3);
    h.frames(2);
    EXPECT_EQ(activeMission(h), 3);
}

TEST(GameplayExit, RestartReloadsTheSameMissionAtFullSpeed) {
    GameplayHarness h;
    tc::Prefs::setInt("Selected_level", 7);
    play(h);
    // The back key pauses by setting the time scale close to zero, not to zero. Restart has to
    // undo that.
    h.backKey();
    ASSERT_FLOAT_EQ(tc::Time::timeScale(), 0.00001f);
    tc::Ref<game::Gameplay_Script_Handler> old = &h.controller();
    h.tap("/Canvas/PauseDialog/Restart");
    EXPECT_FLOAT_EQ(tc::Time::timeScale(), 1.0f);
    h.frames(1);
    ASSERT_TRUE(old.empty());
    EXPECT_EQ(tc::Prefs::getInt("Selected_level", 0), 7);
    EXPECT_EQ(activeMission(h), 7);
}

TEST(GameplayExit, HomeAdDiesWithTheSceneWhenTheMenuComesSooner) {
    struct Case {
        double loadSeconds;
        int homeAds;
    };
    // The home ad waits 0.4 s in the old scene. Loads of 0 and 0.2 s destroy that scene first and
    // the ad with it; a load of 1 s leaves time for it. The analytics event shares the ad's fate.
    for (const Case& c : {Case{0.0, 0}, Case{0.2, 0}, Case{1.0, 1}}) {
        SCOPED_TRACE("menu ready after " + std::to_string(c.loadSeconds) + " s");
        GameplayHarness h;
        h.engine.scenes().setBackgroundLoadSeconds(c.loadSeconds);
        play(h);
        h.controller().level_fail_dailoug();
        h.backKey();
        double pressed = tc::Time::time();
        h.tap("/Canvas/LevelFail/Home");
        EXPECT_FLOAT_EQ(tc::Time::timeScale(), 1.0f);
        ASSERT_TRUE(h.runUntilScene("Main_Menu", 120));
        // Gives an ad that had wrongly outlived its scene time to show up in the menu.
        h.seconds(1);
        EXPECT_EQ(h.interstitials(1), c.homeAds);
        EXPECT_EQ(h.designEvents("Back_to_Main_Manu"), c.homeAds);
        for (auto& call : tc::Platform::callsTo("ads"))
            if (call.call == "interstitial" && call.args["placement"] == 1) {
                // The ad comes in the first frames after the delay: not before 0.4 s, with a
                // little room for rounding, and less than 1/30 s late.
                EXPECT_GE(call.time, pressed + 0.4 - 1e-6);
                EXPECT_LT(call.time, pressed + 0.4 + 1.0 / 30);
            }
    }
}

// ---- the same scene from its scene file --------------------------------------------------

TEST(GameplaySceneFile, MissionPlaysFromTheSceneFile) {
    GameplayHarness h;
    tc::SceneLoader loader(std::string(TC_SOURCE_DIR) + "/tests/fixtures/gameplay");
    std::vector<tc::SceneIssue> issues;
    // Loaded once on its own to collect problems in the file, each reported as a failure with its
    // text. The scene that is played comes from install and loadNow below.
    auto scene = loader.load("Level1", 2, issues);
    for (auto& i : issues) ADD_FAILURE() << i.text();
    ASSERT_NE(scene, nullptr);
    loader.install(h.engine.scenes());
    ASSERT_TRUE(h.engine.scenes().loadNow("Level1"));

    EXPECT_EQ(activeMission(h), 1);
    EXPECT_GE(activeProp(h), 0);
    ASSERT_EQ(h.controller().audio.size(), 3u);
    h.frames(1);
    EXPECT_TRUE(h.source("/Sounds/Music").isPlaying());
    // Before the objective is accepted the text is the plain number of seconds. Once the timer
    // runs it reads minutes and seconds, so one second off 300 shows as 04:59.
    EXPECT_EQ(h.timerText(), "300");
    h.controller().display_objective_dailoug();
    EXPECT_EQ(h.objectiveText(), "Drive The Multi Level Truck to the Police Station");
    h.tap("/Canvas/ObjectiveDialog/OK");
    h.seconds(1.1);
    EXPECT_TRUE(h.controller().isCameraGet);
    EXPECT_EQ(h.timerText(), "04:59");

    // Uses the buttons, not the controller's methods, so the bindings in the scene file are tested
    // too.
    h.tap("/Canvas/gp_1/Pause");
    EXPECT_TRUE(h.active("/Canvas/PauseDialog"));
    h.tap("/Canvas/PauseDialog/Resume");
    h.controller().level_complete_dailoug();
    EXPECT_TRUE(h.active("/Canvas/LevelComplete"));
    tc::Ref<game::Gameplay_Script_Handler> old = &h.controller();
    h.tap("/Canvas/LevelComplete/Next");
    h.frames(2);
    ASSERT_TRUE(old.empty());
    EXPECT_EQ(activeMission(h), 2);

    // Mission 2 was never accepted with OK here; a failure has to work from that state as well.
    h.controller().level_fail_dailoug();
    h.tap("/Canvas/LevelFail/Home");
    ASSERT_TRUE(h.runUntilScene("Main_Menu"));
    h.frames(1);
    EXPECT_FLOAT_EQ(h.obj("/Bars/Music").getComponent<tc::UISlider>()->value(), 0.8f);
    // Moving the slider has to reach the manager through the slider's own binding, which then
    // stores the value and applies it to the menu music.
    h.obj("/Bars/Music").getComponent<tc::UISlider>()->setValue(0.3f);
    EXPECT_FLOAT_EQ(tc::Prefs::getFloat("MusicValue", -1), 0.3f);
    EXPECT_FLOAT_EQ(h.source("/Sounds/MenuMusic").volume, 0.3f);
}
