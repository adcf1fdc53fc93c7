/*
 * Checks the objective dialog: the text it shows for the selected mission, the text that can
 * replace it during a mission, and what pressing OK sets going. The tests start a gameplay scene,
 * open the dialog through the controller and read the scene objects back. OK closes the dialog,
 * lets the timer and the truck go, and begins waits of different lengths for the camera, the
 * buttons and the day light.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/GameplayFixture.h"

using tctest::GameplayFixtureOptions;
using tctest::GameplayHarness;

TEST(GameplayObjective, TextsByMission) {
    struct Case {
        int mission;
        const char* text;  // nullptr: the scene's text stays
    };
    // The comparison is exact, so leading blanks and odd spellings belong to the expected text:
    // missions 15 and 23 differ only by one leading blank, as do 19 and 25.
    const Case cases[] = {
        {1, "Drive The Multi Level Truck to the Police Station"},
        {5, "Transport the Prisoners to the DEstination by Flying the Helicopter Chinoook"},
        {11, "Time to drive an army Jeep and tranport it over the destination."},
        {13, "Another cargo delivery task, Let\xE2\x80\x99s get on the driving seat and start your task."},
        {22, "Another cargo delivery task, Let\xE2\x80\x99s get on the driving seat and start your task."},
        {15, " Hey Cadet! Transport army cargo on your Heavy truck to army base."},
        {23, "Hey Cadet! Transport army cargo on your Heavy truck to army base."},
        {19, " Cadet! Another transport task. Take Jeep to the helicopter and let's fly."},
        {25, "Cadet! Another transport task. Take Jeep to the helicopter and let's fly."},
        {21, " Time to transport army massiles to the other army base ."},
        {26, nullptr},
        {0, nullptr},
        {-3, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        // A new scene per case keeps one mission's text from showing up in the next. The nullptr
        // rows depend on this, since they expect the text the scene came with.
        GameplayHarness h(GameplayFixtureOptions{.missions = 1});
        tc::Prefs::setInt("Selected_level", c.mission);
        h.start();
        ASSERT_FALSE(h.active("/Canvas/ObjectiveDialog"));
        h.controller().display_objective_dailoug();
        EXPECT_TRUE(h.active("/Canvas/ObjectiveDialog"));
        EXPECT_EQ(h.objectiveText(), c.text ? c.text : tctest::kSceneObjectiveText);
        EXPECT_EQ(h.text("/Canvas/ObjectiveDialog/Title").text, "Objective") << "only child 1 / child 0 changes";
    }
}

TEST(GameplayObjective, EveryListedMissionHasItsOwnEntry) {
    for (int n = 1; n <= 25; ++n) EXPECT_NE(game::Gameplay_Script_Handler::objectiveFor(n), nullptr) << n;
    EXPECT_EQ(game::Gameplay_Script_Handler::objectiveFor(26), nullptr);
}

TEST(GameplayObjective, InMissionDialogFreezesTheTimerUntilOk) {
    GameplayHarness h;
    h.start();
    h.timer().TimerVal = 42;
    h.frames(1);
    EXPECT_EQ(h.timerText(), "42");
    h.controller().display_objective_dailoug_InGame("Park the trailer at the port");
    EXPECT_TRUE(h.active("/Canvas/ObjectiveDialog"));
    EXPECT_EQ(h.objectiveText(), "Park the trailer at the port");
    EXPECT_TRUE(h.timer().Stop);
    h.seconds(10);
    EXPECT_FLOAT_EQ(h.timer().TimerVal, 42);
    EXPECT_EQ(h.timerText(), "42");

    h.tap("/Canvas/ObjectiveDialog/OK");
    EXPECT_FALSE(h.active("/Canvas/ObjectiveDialog"));
    EXPECT_FALSE(h.timer().Stop);
    // The value drops in whole steps of one second, so 1.05 s gives exactly one step, from 42 to
    // 41. The ten seconds spent under the dialog are not made up afterwards.
    h.seconds(1.05);
    EXPECT_FLOAT_EQ(h.timer().TimerVal, 41);
    EXPECT_EQ(h.timerText(), "41");
}

// An empty string counts as a text: it clears mission 3's objective and does not leave it
// standing.
TEST(GameplayObjective, InMissionTextReplacesWhateverTheDialogHeld) {
    GameplayHarness h;
    tc::Prefs::setInt("Selected_level", 3);
    h.start();
    h.controller().display_objective_dailoug();
    h.controller().display_objective_dailoug_InGame("");
    EXPECT_EQ(h.objectiveText(), "");
}

TEST(GameplayObjective, OkHandsControlToThePlayer) {
    struct Case {
        bool skyboxrotation;
        bool chaseCamera;
    };
    // The second and third rows each change one option of the first, so a difference can be tied
    // to the skybox rotation or to the chase camera.
    for (const Case& c : {Case{false, true}, Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << "skyboxrotation " << c.skyboxrotation << ", chase camera "
                                          << c.chaseCamera);
        // The timer begins stopped and the truck is made kinematic below, so the checks after the
        // tap show that OK released both.
        GameplayHarness h(GameplayFixtureOptions{
            .chaseCamera = c.chaseCamera, .timerStop = true, .skyboxrotation = c.skyboxrotation});
        tc::Prefs::setInt("Selected_level", 8);
        h.start();
        h.frames(1);
        // The scene holds the vehicle until the player accepts the objective.
        h.obj("/Truck").getComponent<tc::Rigidbody>()->setKinematic(true);
        h.controller().display_objective_dailoug();
        int clicks = h.source("/Sounds/Click").starts();
        h.tap("/Canvas/ObjectiveDialog/OK");
        EXPECT_EQ(h.source("/Sounds/Click").starts(), clicks + 1);
        EXPECT_FALSE(h.active("/Canvas/ObjectiveDialog"));
        EXPECT_FALSE(h.timer().Stop);
        EXPECT_FALSE(h.truckFrozen());

        // The checks at 0.9 s and 1.1 s lie on either side of the one-second wait for the chase
        // camera. Without such a camera in the scene, isCameraGet stays false.
        h.seconds(0.9);
        EXPECT_FALSE(h.controller().isCameraGet);
        h.seconds(0.2);
        EXPECT_EQ(h.controller().isCameraGet, c.chaseCamera);
        if (c.chaseCamera) {
            EXPECT_EQ(h.controller().Tail_maincamera.get(), &h.obj("/ChaseCamera"));
            h.obj("/ChaseCamera").transform().setLocalPosition({3, 1, -2});
            // With isCameraGet set, one frame is enough to copy the chase camera's local position
            // to CamPos.
            h.frames(1);
            EXPECT_EQ(h.obj("/CamPos").transform().localPosition(), tc::Vec3(3, 1, -2));
        }
        EXPECT_TRUE(h.active("/Canvas/gp_4"));
        h.seconds(1);
        EXPECT_FALSE(h.active("/Canvas/gp_4")) << "mission 8 hides gp_4 two seconds after OK";
        EXPECT_EQ(h.controller().lts->limitTill_now, false) << "the day light waits its 10 s";
        // About 11.1 s have now passed since OK, which is beyond the ten-second delay, so only
        // skyboxrotation decides the result.
        h.seconds(9);
        EXPECT_EQ(h.controller().lts->limitTill_now, c.skyboxrotation);
    }
}
