/*
 * Checks pausing and resuming a mission, and the on-screen buttons for camera view, horn and
 * vehicle reset. Most pause tests get past the objective dialog with play, pause by key or by
 * call, and then compare time scale, listeners, truck, music, ads and camera with what resume
 * brings back. Pausing sets a tiny time scale instead of zero, so waits on scaled time all but
 * stand still. Leaving through Settings also lets the game run again, but without the camera
 * mirror and the hidden-button rule.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "packages/vehicle/CarController.h"
#include "tests/support/GameplayFixture.h"

using tctest::GameplayFixtureOptions;
using tctest::GameplayHarness;

namespace {

// Stores the mission before start and then accepts the objective, which begins the scaled waits
// that the tests below count from. The default, mission 2, is one where resume leaves gp_4
// visible.
void play(GameplayHarness& h, int mission = 2) {
    tc::Prefs::setInt("Selected_level", mission);
    h.start();
    h.frames(1);
    h.call("Ok_dailoug_pressed");
}

// With all starting true and any starting false, the two agree only if the listeners are all on or
// all off. A mixed list fails the check, and so does an empty one, so a scene without listeners
// cannot pass unnoticed.
bool listenersOn(const GameplayHarness& h) {
    bool all = true, any = false;
    for (auto& l : h.controller().audio) {
        all = all && l->enabled();
        any = any || l->enabled();
    }
    EXPECT_EQ(all, any) << "listeners switched unevenly";
    return all;
}

bool logHas(const std::string& part) {
    for (auto& line : tc::Log::lines())
        if (line.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(GameplayPause, BackKeyPausesEverythingAndResumeBringsItBack) {
    GameplayHarness h;
    play(h, 1);  // mission 1 hides gp_4 two seconds after OK
    // 1.5 s lies between the chase camera pickup at about one second and the hiding of gp_4 at
    // two, so the pause falls while that second wait is still open.
    h.seconds(1.5);
    ASSERT_TRUE(h.controller().isCameraGet);
    auto& music = h.source("/Sounds/Music");
    float musicAt = music.time();
    // Starting the scene already sends a dismissNativeAd, so the record is emptied to make the
    // counts below belong to this pause and resume alone.
    tc::Platform::clearCalls();

    h.backKey();
    EXPECT_TRUE(h.active("/Canvas/PauseDialog"));
    EXPECT_FLOAT_EQ(tc::Time::timeScale(), 0.00001f);
    EXPECT_FALSE(listenersOn(h));
    EXPECT_TRUE(h.truckFrozen());
    EXPECT_FALSE(h.controller().isCameraGet);
    EXPECT_EQ(music.state(), tc::AudioSource::State::Paused);
    EXPECT_EQ(h.interstitials(3), 1);
    EXPECT_EQ(h.count("ads", "nativeAd"), 1);
    float pausedAt = music.time();
    EXPECT_GE(pausedAt, musicAt);

    // Thirty seconds of real time: every scaled wait stands still.
    h.seconds(30);
    EXPECT_TRUE(h.active("/Canvas/gp_4"));
    EXPECT_FLOAT_EQ(music.time(), pausedAt);

    h.tap("/Canvas/PauseDialog/Resume");
    EXPECT_FALSE(h.active("/Canvas/PauseDialog"));
    EXPECT_FLOAT_EQ(tc::Time::timeScale(), 1.0f);
    EXPECT_TRUE(listenersOn(h));
    EXPECT_FALSE(h.truckFrozen());
    EXPECT_TRUE(h.controller().isCameraGet);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_FLOAT_EQ(music.time(), pausedAt) << "the music continues from where it was paused";
    // One start in total shows that resume continued the music and did not play it anew.
    EXPECT_EQ(music.starts(), 1);
    EXPECT_EQ(h.count("ads", "dismissNativeAd"), 1);

    EXPECT_FALSE(h.active("/Canvas/gp_4")) << "resume applies the hidden-button rule of mission 1";
}

TEST(GameplayPause, ScaledWaitsGoOnAfterResume) {
    GameplayHarness h;
    play(h);
    h.controller().level_fail_dailoug();
    h.seconds(1);
    h.call("pause_game_play");
    h.seconds(30);
    EXPECT_EQ(h.interstitials(2), 0);
    h.call("resume_game_play");
    h.seconds(0.9);
    EXPECT_EQ(h.interstitials(2), 0);
    h.seconds(0.2);
    EXPECT_EQ(h.interstitials(2), 1);
}

// The back key does not toggle: a second press neither resumes nor is ignored, but sends both ad
// requests and the click again while the time scale stays where it was.
TEST(GameplayPause, SecondBackPressRepeatsEveryRequest) {
    GameplayHarness h;
    play(h);
    tc::Platform::clearCalls();
    int clicks = h.source("/Sounds/Click").starts();
    h.backKey();
    h.backKey();
    EXPECT_EQ(h.interstitials(3), 2);
    EXPECT_EQ(h.count("ads", "nativeAd"), 2);
    EXPECT_EQ(h.source("/Sounds/Click").starts(), clicks + 2);
    EXPECT_FLOAT_EQ(tc::Time::timeScale(), 0.00001f);
}

// No time is run between OK and the check, so a hidden gp_4 comes from resume itself and not from
// the two-second wait that OK began.
TEST(GameplayPause, ResumeHidesTheFourthButtonsInTheirMissions) {
    struct Case {
        int mission;
        bool hidden;
    };
    for (const Case& c : {Case{1, true}, Case{8, true}, Case{2, false}, Case{11, false}}) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        GameplayHarness h;
        play(h, c.mission);
        h.call("pause_game_play");
        h.call("resume_game_play");
        EXPECT_EQ(h.active("/Canvas/gp_4"), !c.hidden);
    }
}

TEST(GameplayPause, ResumeFromSettingsLeavesTheMirrorOff) {
    GameplayHarness h;
    // Mission 1 is used because a normal resume would hide gp_4 there, which makes the missing
    // rule visible further down.
    play(h, 1);
    h.seconds(1.5);
    h.obj("/ChaseCamera").transform().setLocalPosition({4, 4, 4});
    h.frames(1);
    h.call("pause_game_play");
    // The camera is moved away from the mirrored position, so the two can be told apart: CamPos
    // has to keep (4, 4, 4) while the camera stays at (8, 8, 8).
    h.obj("/ChaseCamera").transform().setLocalPosition({8, 8, 8});
    tc::Platform::clearCalls();
    h.tap("/Canvas/PauseDialog/Settings");
    EXPECT_FALSE(h.active("/Canvas/PauseDialog"));
    EXPECT_FLOAT_EQ(tc::Time::timeScale(), 1.0f);
    EXPECT_TRUE(listenersOn(h));
    EXPECT_FALSE(h.truckFrozen());
    EXPECT_TRUE(h.source("/Sounds/Music").isPlaying());
    EXPECT_FALSE(h.controller().isCameraGet);
    EXPECT_TRUE(h.active("/Canvas/gp_4")) << "no hidden-button rule here";
    EXPECT_EQ(h.count("ads", "dismissNativeAd"), 1);
    h.frames(3);
    EXPECT_EQ(h.obj("/ChaseCamera").transform().localPosition(), tc::Vec3(8, 8, 8)) << "camera not moved";
    EXPECT_EQ(h.obj("/CamPos").transform().localPosition(), tc::Vec3(4, 4, 4)) << "mirror stays off";
}

TEST(GameplayPause, ResumeLiftsTheChaseCameraFromTheKeptPosition) {
    GameplayHarness h;
    play(h);
    h.seconds(1.5);
    h.obj("/ChaseCamera").transform().setLocalPosition({2, 3, 4});
    h.frames(1);
    h.call("pause_game_play");
    h.frames(1);  // a paused frame: its duration is tiny
    // Read before resume, which runs between frames and so uses the duration of this last, paused
    // frame. A frame of 1/60 s would give about 0.00000017 s, and 70 times that lifts the camera
    // by only about 0.000012.
    float d = tc::Time::deltaTime();
    // Moving the camera to the origin proves that resume starts from the position kept before the
    // pause and not from where the camera is now.
    h.obj("/ChaseCamera").transform().setLocalPosition({0, 0, 0});
    h.call("resume_game_play");
    tc::Vec3 p = h.obj("/ChaseCamera").transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, 2);
    EXPECT_FLOAT_EQ(p.y, 3 + 70 * d);
    EXPECT_FLOAT_EQ(p.z, 4);
}

// An open fail dialog does not block the back key. The pause dialog opens on top, and resume
// closes only that one, though music and truck go on as after any resume.
TEST(GameplayPause, BackKeyOverTheFailDialogOpensPauseAndResumeKeepsTheDialog) {
    GameplayHarness h;
    play(h);
    h.controller().level_fail_dailoug();
    h.backKey();
    EXPECT_TRUE(h.active("/Canvas/PauseDialog"));
    EXPECT_TRUE(h.active("/Canvas/LevelFail"));
    h.call("resume_game_play");
    EXPECT_TRUE(h.active("/Canvas/LevelFail"));
    EXPECT_FALSE(h.active("/Canvas/PauseDialog"));
    EXPECT_TRUE(h.source("/Sounds/Music").isPlaying());
    EXPECT_FALSE(h.truckFrozen());
}

// One dismissal comes with the start of the scene and a second one when the controller's object is
// switched off.
TEST(GameplayPause, NativeAdDismissedWhenTheControllerComesAndGoes) {
    GameplayHarness h;
    h.start();
    EXPECT_EQ(h.count("ads", "dismissNativeAd"), 1);
    h.obj("/GamePlay").setActive(false);
    EXPECT_EQ(h.count("ads", "dismissNativeAd"), 2);
}

// ---- camera views, horn, buttons, reset ---------------------------------------------------

TEST(GameplayViews, CameraButtonCyclesMainSecondThird) {
    // Both arrays follow the order of views below: main, second, third.
    struct Case {
        bool before[3];
        bool after[3];
    };
    // The first active view is switched off and the next one on, with the third leading back to
    // the main view. In the row with main and second both active, main goes off and second simply
    // stays on. With no view active nothing changes, though the click still sounds.
    const Case cases[] = {
        {{true, false, false}, {false, true, false}},
        {{false, true, false}, {false, false, true}},
        {{false, false, true}, {true, false, false}},
        {{false, false, false}, {false, false, false}},
        {{true, true, false}, {false, true, false}},   // the first active one decides
        {{false, true, true}, {false, false, true}},
    };
    const char* views[] = {"/Cameras/MainView", "/Cameras/SecondView", "/Cameras/ThirdView"};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.before[0] << c.before[1] << c.before[2]);
        GameplayHarness h;
        h.start();
        for (int i = 0; i < 3; ++i) h.obj(views[i]).setActive(c.before[i]);
        int clicks = h.source("/Sounds/Click").starts();
        h.tap("/Canvas/gp_1/Camera");
        for (int i = 0; i < 3; ++i) EXPECT_EQ(h.active(views[i]), c.after[i]) << views[i];
        EXPECT_EQ(h.source("/Sounds/Click").starts(), clicks + 1);
    }
}

TEST(GameplayViews, CameraButtonThreeTimesComesBackToMain) {
    GameplayHarness h;
    h.start();
    std::string seen;
    for (int i = 0; i < 3; ++i) {
        h.call("change_camera_prespective");
        for (const char* v : {"MainView", "SecondView", "ThirdView"})
            if (h.active(std::string("/Cameras/") + v)) seen += std::string(v) + " ";
    }
    EXPECT_EQ(seen, "SecondView ThirdView MainView ");
}

TEST(GameplayViews, HornPlaysFromItsStartWithoutAClick) {
    GameplayHarness h;
    h.start();
    h.frames(1);
    auto& horn = h.source("/Horn");
    int clicks = h.source("/Sounds/Click").starts();
    h.tap("/Canvas/gp_1/Horn");
    EXPECT_TRUE(horn.isPlaying());
    h.seconds(0.5);
    EXPECT_GT(horn.time(), 0.4f);
    // The horn has played for half a second by now, so a time of zero after the next call can only
    // come from a restart, not from continuing.
    horn.pause();
    h.call("HornSoundClicked");
    EXPECT_TRUE(horn.isPlaying());
    EXPECT_FLOAT_EQ(horn.time(), 0.0f) << "a paused horn starts over";
    EXPECT_EQ(horn.starts(), 2);
    EXPECT_FLOAT_EQ(horn.volume, 0.3f) << "the scene's volume is kept";
    EXPECT_EQ(h.source("/Sounds/Click").starts(), clicks);
}

TEST(GameplayViews, HideAndShowAllButtonGroups) {
    GameplayHarness h;
    h.start();
    h.call("hide_all_game_play_buttons");
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(h.active("/Canvas/gp_" + std::to_string(i)));
    h.call("show_all_game_play_buttons");
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(h.active("/Canvas/gp_" + std::to_string(i)));
}

TEST(GameplayViews, ResetGoesThroughTheMissionsDirector) {
    // Mission 12 lies beyond the playable series, so its group stays inactive and its
    // director only answers the reset call.
    GameplayHarness h(GameplayFixtureOptions{.missions = 13, .extra = [](tc::Scene& s) {
        // The Jeep starts rolled by 50 degrees, heading 30, at height 0. After the reset the roll
        // is 0, the heading is still 30 and the height is 1.
        auto& car = s.createObject("Jeep");
        car.addComponent<tc::CarController>();
        car.transform().setEulerAngles({0, 30, 50});
        car.transform().setPosition({10, 0, 5});
        tc::SceneObject* group = s.findByPath("/Missions/Mission12");
        // The director is created through its registered type name. A failing ASSERT in this
        // lambda leaves only the lambda, so the test body would still run on with an incomplete
        // scene.
        const tc::TypeInfo* t = tc::Registry::find("LevelsArchitecture");
        ASSERT_NE(t, nullptr);
        tc::Component& director = group->addComponent(t->factory());
        tc::SceneFieldContext ctx;
        ASSERT_TRUE(tc::Registry::setField(director, "vehicle", tc::json::array({"/Jeep"}), ctx));
    }});
    tc::Prefs::setInt("Selected_level", 12);
    h.start();
    h.frames(1);
    int clicks = h.source("/Sounds/Click").starts();
    h.tap("/Canvas/gp_1/Reset");
    EXPECT_EQ(h.source("/Sounds/Click").starts(), clicks + 1);
    tc::Transform& car = h.obj("/Jeep").transform();
    EXPECT_NEAR(car.eulerAngles().z, 0.0f, 1e-3);
    EXPECT_NEAR(car.eulerAngles().y, 30.0f, 1e-3);
    EXPECT_NEAR(car.position().y, 1.0f, 1e-4);
}

// Only three mission groups exist while mission 9 is selected. Reset then has to write a log line
// and leave the game running, which the extra frame and the playing click confirm.
TEST(GameplayViews, ResetWithoutAMissionGroupOnlyClicksAndSaysSo) {
    GameplayHarness h(GameplayFixtureOptions{.missions = 3});
    tc::Prefs::setInt("Selected_level", 9);
    h.start();
    h.frames(1);
    h.tap("/Canvas/gp_1/Reset");
    EXPECT_TRUE(logHas("no mission group for mission 9"));
    h.frames(1);
    EXPECT_TRUE(h.source("/Sounds/Click").isPlaying());
}
