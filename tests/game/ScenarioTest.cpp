// The scenario director, the parking zones and the mission triggers on a fixture
// mission group that has every vehicle slot, marker and control.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/gameplay/TimeScript.h"
#include "game/hud/Arrowm.h"
#include "game/hud/LookAtTargetController.h"
#include "game/scenarios/CameraTriger.h"
#include "game/scenarios/CargoFallTriggerScript.h"
#include "game/scenarios/CheckpostTrigger.h"
#include "game/scenarios/CutSceneTriger.h"
#include "game/scenarios/DestroyObject.h"
#include "game/scenarios/DropMoveTo.h"
#include "game/scenarios/LevelsArchitecture.h"
#include "game/scenarios/MissionReferences.h"
#include "game/scenarios/Parking.h"
#include "game/scenarios/PoliceStationDoorHandler.h"
#include "game/scenarios/Water_TriggreScript.h"
#include "game/scenarios/basetriger.h"
#include "game/scenarios/truckAnimScript.h"
#include "packages/vehicle/CarController.h"

using namespace tc;
using game::GameConstants;
using game::LevelsArchitecture;

namespace {

// One step at 60 frames a second. Timing tests use it to stop just short of a deadline and then
// step over it.
constexpr double kFrame = 1.0 / 60.0;

// Compares component by component without wrapping, so as angles 359.99 and 0 count as far apart.
void expectNear(const Vec3& a, const Vec3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Runs the fixture scene with "Selected_level" set to the mission.
struct MissionRun {
    // Empty until the constructor body fills it, because the static state has to be reset before
    // an engine exists.
    std::unique_ptr<Engine> engine;

    // Log, Platform, Prefs and GameConstants are static, so they are reset here to keep one run
    // from leaking into the next. Graphics memory and "Selected_level" are set before the scene
    // loads because the mission's objects take them up from there; setting them later would test
    // the wrong opening.
    explicit MissionRun(int mission, int graphicsMB = 512) {
        Log::clear();
        Platform::reset();
        Platform::setGraphicsMemoryMB(graphicsMB);
        Prefs::useMemory();
        Prefs::setInt("Selected_level", mission);
        GameConstants::resetForNewProcess();
        engine = std::make_unique<Engine>();
        SceneLoader loader(std::string(TC_SOURCE_DIR) + "/tests/fixtures/scenarios");
        std::vector<SceneIssue> issues;
        auto scene = loader.load("Mission", 2, issues);
        // A load issue fails the test without stopping it, so one run reports them all.
        for (auto& i : issues) ADD_FAILURE() << i.text();
        if (scene) engine->scenes().replace(std::move(scene));
    }
    Scene& scene() { return *engine->scene(); }
    // Throws instead of returning null, so a wrong path ends the test with the path in the message
    // rather than with a crash.
    SceneObject& obj(const std::string& path) {
        SceneObject* o = scene().findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    // Takes the parents into account: an object that is switched on under a hidden parent counts
    // as inactive. Checks of the object's own switch use activeSelf() instead.
    bool active(const std::string& path) { return obj(path).activeInScene(); }
    LevelsArchitecture& director() { return *obj("/Mission").getComponent<LevelsArchitecture>(); }
    game::Gameplay_Script_Handler& controller() { return *obj("/GamePlay").getComponent<game::Gameplay_Script_Handler>(); }
    void seconds(double s) { engine->runSeconds(s, kFrame); }
    void frames(int n) { engine->runFrames(n, kFrame); }
    // A "Player" collider standing in for the vehicle inside a zone.
    Collider& playerCollider(const std::string& tag = "Player") {
        // Makes a new object on each call, so a test that needs the same visitor twice has to keep
        // the reference.
        SceneObject& o = scene().createObject("Probe" + tag);
        o.setTag(tag);
        return o.addComponent<BoxCollider>();
    }
    // Fills a zone's bar and reports once more: the parking of that zone is done.
    void park(const std::string& zonePath, Collider& c) {
        // Starting from an empty bar, 101 reports fill it and the 102nd completes the zone. The
        // loop ends as soon as the zone is hidden, so no report reaches a finished zone, and a
        // zone that is hidden from the start gets none.
        auto* p = obj(zonePath).getComponent<game::Parking>();
        for (int i = 0; i < 102 && obj(zonePath).activeInScene(); ++i) p->onTriggerStay(c);
    }
};

// Indexed by vehicle slot, the same number GameConstants::vehicleNo holds, so the order must not
// change.
const char* kVehiclePaths[] = {"/Mission/Vehicles/Truck0",     "/Mission/Vehicles/Jeep1",
                               "/Mission/Vehicles/Trailer2",   "/Mission/Vehicles/Tank3",
                               "/Mission/Vehicles/TankTruck4", "/Mission/Vehicles/Ship5"};

// What a mission hands the player first, and whether a cut scene comes before it.
struct OpeningCase {
    int mission;
    bool cutScene;
    int slot;  // -1: the helicopter
};

// For example {6, false, 1}: mission 6 has no cut scene and hands over Jeep1 at once.
const OpeningCase kOpenings[] = {{1, true, 2},  {2, true, 1},  {3, true, 0},  {4, true, 3},
                                 {5, true, -1}, {6, false, 1}, {7, false, 2}, {8, true, 1},
                                 {9, false, 5}, {10, false, 0}, {11, true, 1}};

// Builds a fresh run per mission and follows it from the cut scene, if there is one, to the first
// vehicle, its spawn point and its camera.
TEST(ScenarioOpening, FirstHandOverPerMission) {
    for (const auto& c : kOpenings) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        MissionRun run(c.mission);
        LevelsArchitecture& d = run.director();
        EXPECT_EQ(d.selectedLevel_Prefs, c.mission);
        if (c.cutScene) {
            // The hand-over waits for the cut scene.
            EXPECT_TRUE(run.active("/Mission/CutScene"));
            EXPECT_FALSE(run.active("/Mission/SceneStart"));
            // The helicopter's -1 is no index into kVehiclePaths.
            if (c.slot >= 0) {
                EXPECT_FALSE(run.active(kVehiclePaths[c.slot]));
            }
            run.seconds(4.0);
            run.frames(2);
            EXPECT_FALSE(run.active("/Mission/CutScene"));
            EXPECT_TRUE(run.active("/Mission/SceneStart"));
        } else {
            // Missions without a cut scene hand over during creation and leave the
            // cut-scene objects as the scene set them.
            EXPECT_TRUE(run.active("/Mission/CutScene"));
            EXPECT_FALSE(run.active("/Mission/SceneStart"));
        }
        // The helicopter hand-over needs one more frame. The branch ends in `continue` because
        // everything after it indexes kVehiclePaths with the slot.
        if (c.slot < 0) {
            run.frames(1);
            EXPECT_TRUE(run.active("/Mission/HelicopterData"));
            EXPECT_TRUE(run.active("/UI/HeliControl"));
            EXPECT_FALSE(run.active("/Mission/JeepProp"));
            expectNear(run.obj("/Mission/HelicopterData/HeliModal").transform().position(),
                       run.obj("/Mission/HeliSpawn").transform().position());
            auto* look = run.obj("/HeliArrow").getComponent<game::LookAtTargetController>();
            // The helicopter's arrow starts on zone 1, while the other vehicles begin with zone 0
            // open.
            EXPECT_EQ(look->Target.get(), &run.obj("/Mission/Zone1").transform());
            continue;
        }
        EXPECT_EQ(GameConstants::vehicleNo, c.slot);
        SceneObject& v = run.obj(kVehiclePaths[c.slot]);
        EXPECT_TRUE(v.activeInScene());
        SceneObject& spawn = run.obj("/Mission/TruckSpawn");
        // Physics may have let it settle a little since.
        expectNear(v.transform().position(), spawn.transform().position(), 0.05f);
        expectNear(v.transform().eulerAngles(), spawn.transform().eulerAngles(), 0.05f);
        EXPECT_TRUE(run.active("/Mission/Zone0"));
        auto* chase = run.obj("/TailMainCam").getComponent<ChaseCamera>();
        // Three ways to get a camera: the ship has its own, slots 1 and 3 play a shot first, and
        // slots 0 and 2 get the chase camera at once.
        if (c.slot == 5) {
            EXPECT_TRUE(run.active("/Mission/ShipCamera"));
            EXPECT_TRUE(run.active("/UI/SubmarineControls"));
            EXPECT_TRUE(run.active("/UI/ShipButton0"));
        } else if (c.slot == 1 || c.slot == 3) {
            // The vehicle's own opening shot first; the chase camera 3 s later.
            EXPECT_FALSE(run.active("/TailMainCam"));
            // The opening shot is found by position, as the vehicle's eighth child, so reordering
            // the children in the fixture breaks this check.
            EXPECT_TRUE(v.child(7)->activeInScene());
            run.seconds(3.0);
            run.frames(1);
            EXPECT_TRUE(run.active("/TailMainCam"));
            EXPECT_FALSE(v.child(7)->activeSelf());
            EXPECT_EQ(chase->playerCar(), &v);
        } else {
            EXPECT_TRUE(run.active("/TailMainCam"));
            EXPECT_EQ(chase->playerCar(), &v);
        }
    }
}

TEST(ScenarioOpening, SceneStartWritesTheTimeLimitAndPointsTheArrow) {
    // Mission 6 has no cut scene, so a single frame is enough for the time limit and the arrow to
    // be in place.
    MissionRun run(6);
    run.frames(1);
    EXPECT_EQ(run.obj("/GamePlay").getComponent<game::TimeScript>()->TimerVal, 240.0f);
    EXPECT_EQ(run.obj("/Arrow").getComponent<game::Arrowm>()->target.get(), &run.obj("/Mission/Zone0").transform());
}

// The objective dialog 2 s after the hand-over, the wheeled controls 1 s later.
TEST(ScenarioOpening, ObjectiveThenControls) {
    MissionRun run(10);  // hands over the truck during creation
    // Two seconds are 120 frames. This stops at about 118, where the dialog must still be hidden;
    // three more frames reach 121, just past the mark.
    run.seconds(2.0 - 2 * kFrame);
    EXPECT_FALSE(run.active("/UI/Objective"));
    run.frames(3);
    EXPECT_TRUE(run.active("/UI/Objective"));
    EXPECT_EQ(run.obj("/UI/Objective/Body/Text").getComponent<UIText>()->text, "Carry on with the Tasks!");
    EXPECT_FALSE(run.active("/UI/Tailcontrol"));
    // Brings the total to about 181 frames, just past the 180 that make three seconds.
    run.seconds(1.0);
    EXPECT_TRUE(run.active("/UI/Tailcontrol"));
    EXPECT_TRUE(run.active("/UI/GpButton0"));
    EXPECT_TRUE(run.active("/UI/GpButton1"));
}

TEST(ScenarioOpening, ShipMissionKeepsWheeledControlsHidden) {
    MissionRun run(9);
    // Four seconds is past both the 2 s dialog and the 3 s controls, so controls still hidden here
    // are held back and not merely late.
    run.seconds(4.0);
    EXPECT_TRUE(run.active("/UI/Objective"));
    EXPECT_EQ(run.obj("/UI/Objective/Body/Text").getComponent<UIText>()->text, "Pilot the Cruise Ship");
    EXPECT_FALSE(run.active("/UI/Tailcontrol"));
    EXPECT_FALSE(run.active("/UI/GpButton0"));
}

TEST(ScenarioViewDistance, FarClipFollowsGraphicsMemory) {
    // The step lies between 257 and 258 MB, so both neighbours are listed.
    const std::pair<int, float> cases[] = {{128, 250}, {256, 250}, {257, 250}, {258, 500}, {2048, 500}};
    for (auto [mb, far] : cases) {
        SCOPED_TRACE(mb);
        // The memory size has to be known before the scene loads, hence a new run for each size.
        MissionRun run(10, mb);
        EXPECT_EQ(run.obj("/TailMainCam/Rig/Camera").getComponent<Camera>()->farClip, far);
    }
}

// A reset keeps pitch and heading, takes out the roll and lifts the vehicle by one unit. No frame
// runs between the call and the checks, so physics cannot blur the result.
TEST(ScenarioReset, ResetGoesThroughTheCarController) {
    MissionRun run(10);
    SceneObject& truck = run.obj(kVehiclePaths[0]);
    truck.transform().setEulerAngles({10, 45, 90});
    Vec3 before = truck.transform().position();
    run.controller().ResetJeep();
    Vec3 e = truck.transform().eulerAngles();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 45, 1e-3);
    // Moves the roll into the range around zero before comparing. A roll of 359.9999 becomes
    // 539.9999, then 179.9999 after fmod, then -0.0001, which passes; compared directly it would
    // look a full turn off.
    EXPECT_NEAR(std::fmod(e.z + 180.0f, 360.0f) - 180.0f, 0, 1e-3);
    EXPECT_NEAR(truck.transform().position().y, before.y + 1, 1e-4);
}

// ---- parking ------------------------------------------------------------------------

TEST(ScenarioParking, TheHundredAndSecondStayCompletesTheZone) {
    // Mission 1 opens with a cut scene, and zone 0 is not shown until that is over.
    MissionRun run(1);
    run.seconds(4.1);  // cut scene over, zone 0 open
    Collider& player = run.playerCollider();
    auto* zone = run.obj("/Mission/Zone0").getComponent<game::Parking>();
    auto* bar = run.obj("/UI/ParkingBar").getComponent<UIImage>();
    zone->onTriggerEnter(player);
    EXPECT_TRUE(run.active("/UI/ParkingBar"));
    // Each report adds about a hundredth. After 101 the bar reads exactly full, yet the zone is
    // still open: filling the bar and completing the zone are separate reports.
    for (int i = 0; i < 101; ++i) zone->onTriggerStay(player);
    EXPECT_EQ(bar->fillAmount(), 1.0f);
    EXPECT_TRUE(run.active("/Mission/Zone0"));
    // The completing report does everything checked below within the call: it hides the zone,
    // empties and hides the bar, opens zone 1, moves the counter on and shows the next objective.
    // No frame is run in between.
    zone->onTriggerStay(player);
    EXPECT_FALSE(run.active("/Mission/Zone0"));
    EXPECT_EQ(bar->fillAmount(), 0.0f);
    EXPECT_FALSE(run.active("/UI/ParkingBar"));
    EXPECT_TRUE(run.active("/Mission/Zone1"));
    EXPECT_EQ(run.director().Counter, 2);
    // The log is cleared when the run is built, so this line can only come from this run.
    EXPECT_TRUE(Log::contains("single parking"));
    EXPECT_TRUE(run.active("/UI/Objective"));
    EXPECT_EQ(run.obj("/UI/Objective/Body/Text").getComponent<UIText>()->text, "Drive on to the next stop");
}

TEST(ScenarioParking, LeavingEmptiesTheBarAndOtherTagsDoNothing) {
    MissionRun run(10);
    Collider& player = run.playerCollider();
    Collider& other = run.playerCollider("Untagged");
    auto* zone = run.obj("/Mission/Zone0").getComponent<game::Parking>();
    auto* bar = run.obj("/UI/ParkingBar").getComponent<UIImage>();
    // Starts from a known empty bar, so the zero read after the foreign reports means that they
    // added nothing.
    bar->setFillAmount(0);
    zone->onTriggerEnter(other);
    // Well beyond the 102 reports that would complete the zone if the tag were ignored.
    for (int i = 0; i < 200; ++i) zone->onTriggerStay(other);
    EXPECT_FALSE(run.active("/UI/ParkingBar"));
    EXPECT_EQ(bar->fillAmount(), 0.0f);
    zone->onTriggerEnter(player);
    // Fifty reports at a hundredth each leave the bar half full, so there is something for leaving
    // to wipe out.
    for (int i = 0; i < 50; ++i) zone->onTriggerStay(player);
    EXPECT_NEAR(bar->fillAmount(), 0.5f, 1e-4);
    zone->onTriggerLeave(player);
    EXPECT_FALSE(run.active("/UI/ParkingBar"));
    EXPECT_EQ(bar->fillAmount(), 0.0f);
    // Coming back starts from an empty bar: 101 more reports fill it, the next completes.
    zone->onTriggerEnter(player);
    for (int i = 0; i < 101; ++i) zone->onTriggerStay(player);
    EXPECT_TRUE(run.active("/Mission/Zone0"));
    zone->onTriggerStay(player);
    EXPECT_FALSE(run.active("/Mission/Zone0"));
}

// What an intermediate parking of zone 0 does, mission by mission.
struct IntermediateCase {
    // Expected state once zone 0 is done and two more frames have run. An empty spawnAfter skips
    // the position check.
    int mission;
    bool nextZoneShown;
    const char* activeAfter;   // the vehicle the player has now ("" none checked)
    const char* spawnAfter;    // where it stands
    bool resetHidden;
    int counterAfter;
};

// For example mission 3: zone 1 stays hidden, the player now has the ship at the trailer spawn,
// the reset button is hidden and the counter is 2. Missions 1, 2, 10 and 11 keep the vehicle they
// opened with. Missions 5 and 8 end on 1 because the helicopter step turns the counter back.
const IntermediateCase kIntermediate[] = {
    {1, true, "/Mission/Vehicles/Trailer2", "", false, 2},
    {2, true, "/Mission/Vehicles/Jeep1", "", false, 2},
    {3, false, "/Mission/Vehicles/Ship5", "/Mission/TrailerSpawn", true, 2},
    {4, true, "/Mission/Vehicles/Trailer2", "/Mission/TrailerSpawn", true, 2},
    {5, true, "/Mission/HelicopterData", "", true, 1},
    {6, true, "/Mission/Vehicles/Trailer2", "/Mission/TrailerSpawn", true, 2},
    {7, true, "/Mission/Vehicles/Ship5", "/Mission/TrailerSpawn", true, 2},
    {8, true, "/Mission/HelicopterData", "", true, 1},
    {9, true, "/Mission/Vehicles/Trailer2", "/Mission/TrailerSpawn", true, 2},
    {10, true, "/Mission/Vehicles/Truck0", "", true, 2},
    {11, true, "/Mission/Vehicles/Jeep1", "", false, 2},
};

TEST(ScenarioParking, IntermediateParkingPerMission) {
    for (const auto& c : kIntermediate) {
        SCOPED_TRACE("mission " + std::to_string(c.mission));
        MissionRun run(c.mission);
        // Covers the longest opening: 4 s of cut scene plus 3 s until the chase camera takes over.
        run.seconds(7.5);  // opening, objective, chase camera
        run.controller().Ok_dailoug_pressed();
        run.seconds(1.5);  // the chase camera is found 1 s after OK
        // park() sends nothing to a hidden zone, so without this step mission 5 would never get
        // its parking.
        if (c.mission == 5) {
            // The helicopter is handed over from the start and no zone is open yet:
            // the scene shows zone 0 itself.
            run.obj("/Mission/Zone0").setActive(true);
        }
        Collider& player = run.playerCollider();
        run.park("/Mission/Zone0", player);
        run.frames(2);  // the helicopter step waits a frame
        EXPECT_FALSE(run.active("/Mission/Zone0"));
        EXPECT_EQ(run.active("/Mission/Zone1"), c.nextZoneShown);
        // Checked for mission 3 as well, where zone 1 is the target although it is still hidden.
        auto* look = run.obj("/HeliArrow").getComponent<game::LookAtTargetController>();
        EXPECT_EQ(look->Target.get(), &run.obj("/Mission/Zone1").transform());
        // Both arrows point on to the next zone, not back at the one just done.
        EXPECT_EQ(run.obj("/Arrow").getComponent<game::Arrowm>()->target.get(), &run.obj("/Mission/Zone1").transform());
        EXPECT_EQ(run.director().Counter, c.counterAfter);
        EXPECT_TRUE(run.active(c.activeAfter));
        // Tests the first character, so an empty path means no position to compare. The tolerance
        // leaves room for the vehicle to settle during the two frames.
        if (*c.spawnAfter)
            expectNear(run.obj(c.activeAfter).transform().position(), run.obj(c.spawnAfter).transform().position(),
                       0.05f);
        // The column says hidden, hence the negation.
        EXPECT_EQ(!run.active("/UI/ResetButton"), c.resetHidden);
        EXPECT_TRUE(run.active("/UI/Objective"));
    }
}

TEST(ScenarioParking, ShipSwitchHidesEveryVehicleAndTheChaseCamera) {
    // Mission 7 opens with the trailer truck and switches to the ship after zone 0.
    MissionRun run(7);
    run.seconds(3.5);
    run.controller().Ok_dailoug_pressed();
    run.seconds(1.5);
    // The camera must be on at this point, or finding it off after the switch would prove nothing.
    ASSERT_TRUE(run.active("/TailMainCam"));
    Collider& player = run.playerCollider();
    run.park("/Mission/Zone0", player);
    // Slots 0 to 4 are the other vehicles; slot 5, the ship, is the one that must remain.
    for (int slot = 0; slot < 5; ++slot) EXPECT_FALSE(run.active(kVehiclePaths[slot])) << slot;
    EXPECT_TRUE(run.active(kVehiclePaths[5]));
    EXPECT_FALSE(run.active("/TailMainCam"));
    EXPECT_FALSE(run.active("/Mission/DummyTruck"));
    EXPECT_FALSE(run.active("/Mission/DummySubmarine"));
    EXPECT_TRUE(run.active("/UI/SubmarineControls"));
    EXPECT_EQ(GameConstants::vehicleNo, 5);
    // The ship hand-over's objective replaces the mid-mission text 2 s later.
    run.seconds(2.1);
    EXPECT_EQ(run.obj("/UI/Objective/Body/Text").getComponent<UIText>()->text,
              "Transport the Truck to the Cruise Ship and Pilot the Ship to the Destination");
}

// Leaving the ship for the trailer truck must give the player a way to drive it.
TEST(ScenarioParking, FromShipToTruckSwitchesToChaseCameraAndDrivingControls) {
    // Mission 9 opens with the ship and has no cut scene, so 3.5 s is enough to get past the
    // opening.
    MissionRun run(9);
    run.seconds(3.5);
    run.controller().Ok_dailoug_pressed();
    Collider& player = run.playerCollider();
    run.park("/Mission/Zone0", player);
    // No frame is run after park(), so the vehicle, camera and controls must all have changed
    // within the completing report.
    EXPECT_TRUE(run.active("/Mission/Vehicles/Trailer2"));
    EXPECT_FALSE(run.active("/Mission/Vehicles/Ship5"));
    EXPECT_TRUE(run.active("/TailMainCam"));
    EXPECT_TRUE(run.active("/UI/Tailcontrol"));
    EXPECT_TRUE(run.active("/UI/GpButton0"));
    EXPECT_FALSE(run.active("/UI/SubmarineControls"));
    EXPECT_FALSE(run.active("/Mission/ShipCamera"));
    // A visible chase camera is not enough; it must also follow the new truck.
    EXPECT_EQ(run.obj("/TailMainCam").getComponent<ChaseCamera>()->playerCar(), &run.obj("/Mission/Vehicles/Trailer2"));
}

TEST(ScenarioParking, HelicopterMissionTurnsTheCounterBack) {
    MissionRun run(8);
    run.seconds(7.5);
    run.controller().Ok_dailoug_pressed();
    Collider& player = run.playerCollider();
    run.park("/Mission/Zone0", player);
    // The counter goes to 2 with the parking itself, and only the helicopter step in the following
    // frames sets it back to 1. Reading it on both sides of those frames shows the two steps
    // apart.
    EXPECT_EQ(run.director().Counter, 2);
    run.frames(2);
    EXPECT_EQ(run.director().Counter, 1);
    EXPECT_TRUE(Log::contains("ParkingObjects Counter = 2"));
    EXPECT_FALSE(run.active("/TailMainCam"));
    EXPECT_TRUE(run.active("/Mission/Helicopter/Rotor"));
}

TEST(ScenarioParking, LastZoneCompletesTheMissionOneSecondLater) {
    MissionRun run(10);
    run.seconds(3.5);
    run.controller().Ok_dailoug_pressed();
    Collider& player = run.playerCollider();
    // Opens the last zone by hand, which spares the test from parking in zones 0 and 1 first.
    run.obj("/Mission/Zone2").setActive(true);
    run.park("/Mission/Zone2", player);
    // The driving button goes at once, while the completion screen waits for its second.
    EXPECT_FALSE(run.active("/UI/GpButton0"));
    // About 58 of the 60 frames in a second, so the screen must still be hidden; three more frames
    // pass the mark.
    run.seconds(1.0 - 2 * kFrame);
    EXPECT_FALSE(run.active("/UI/Complete"));
    run.frames(3);
    EXPECT_TRUE(run.active("/UI/Complete"));
    // The reward is counted from the default of 0.
    EXPECT_EQ(Prefs::getInt("XP", 0), 500);
}

TEST(ScenarioReferences, FixtureSatisfiesEveryMission) {
    // Covers the same eleven missions as the opening table. Each problem is reported without
    // stopping, so one run lists everything the fixture lacks.
    for (int m = 1; m <= 11; ++m) {
        MissionRun run(m);
        auto problems = game::MissionReferences::check(run.director(), m);
        for (auto& p : problems) ADD_FAILURE() << "mission " << m << ": " << p;
    }
}

TEST(ScenarioReferences, MissingReferencesAreNamed) {
    MissionRun run(9);
    LevelsArchitecture& d = run.director();
    // Takes away the ship's camera and cuts the vehicle list to slots 0 to 2. Slot 5 is then
    // missing and must be named, while slot 2 is still there and must not be.
    d.shipCamera = nullptr;
    d.vehicle.resize(3);
    auto problems = game::MissionReferences::check(d, 9);
    // Looks for part of a message, so the wording around the name may change.
    auto has = [&](const std::string& s) {
        for (auto& p : problems)
            if (p.find(s) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(has("shipCamera"));
    EXPECT_TRUE(has("vehicle[5]"));
    EXPECT_FALSE(has("vehicle[2]"));
}

// ---- triggers -----------------------------------------------------------------------

struct TriggerScene {
    // Mission 10 has no cut scene, so the vehicle and the controller are ready without waiting.
    // Each TriggerScene loads the whole fixture again.
    MissionRun run{10};
    SceneObject& make(const std::string& name) { return run.scene().createObject(name); }
    Collider& collider(const std::string& tag) { return run.playerCollider(tag); }
};

TEST(ScenarioTriggers, WaterAndCargoFail) {
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"water", "Player", true},          {"water", "LevelFailTrigger", true}, {"water", "Terren", false},
        {"cargo", "Terren", true},          {"cargo", "Player", false},
    };
    // Every case gets its own scene, because a fail screen raised by one would still be showing in
    // the next.
    for (auto [kind, tag, fails] : cases) {
        SCOPED_TRACE(std::string(kind) + " " + tag);
        TriggerScene t;
        SceneObject& vol = t.make("Volume");
        auto* controller = &t.run.controller();
        if (std::string(kind) == "water")
            vol.addComponent<game::Water_TriggreScript>().Gameplay_Script_handler = controller;
        else
            vol.addComponent<game::CargoFallTriggerScript>().Gameplay_Script_handler = controller;
        // The trigger was added last, so it is the last in the list. Calling it through Component
        // lets one line serve both kinds.
        vol.getComponents<Component>().back()->onTriggerEnter(t.collider(tag));
        EXPECT_EQ(t.run.active("/UI/Fail"), fails);
    }
}

TEST(ScenarioTriggers, DoorsCheckPostPropsAndCharacters) {
    TriggerScene t;
    Collider& player = t.collider("Player");
    Collider& other = t.collider("Soldier");

    SceneObject& left = t.make("LeftDoor");
    SceneObject& right = t.make("RightDoor");
    auto& la = left.addComponent<AnimationPlayer>();
    auto& ra = right.addComponent<AnimationPlayer>();
    // Only the clip names matter here, so opening and closing share the same keys.
    for (const char* n : {"LeftDoorOpen", "LeftDoorClose"}) la.clips.push_back({n, {{0, {}, {}}, {1, {}, {0, 90, 0}}}});
    for (const char* n : {"RightDoorOpen", "RightDoorClose"}) ra.clips.push_back({n, {{0, {}, {}}, {1, {}, {0, -90, 0}}}});
    auto& doors = t.make("Doors").addComponent<game::PoliceStationDoorHandler>();
    doors.leftDoor = &left;
    doors.rightDoor = &right;
    doors.onTriggerEnter(other);
    // Counts play requests, which shows that a foreign tag did not even ask for a clip.
    EXPECT_EQ(la.requests(), 0);
    doors.onTriggerEnter(player);
    EXPECT_EQ(la.currentClip(), "LeftDoorOpen");
    EXPECT_EQ(ra.currentClip(), "RightDoorOpen");
    // Leaves are not counted against enters: each one closes.
    doors.onTriggerLeave(player);
    doors.onTriggerLeave(player);
    EXPECT_EQ(la.currentClip(), "LeftDoorClose");
    // One request to open and two to close: the second leave asks again although the door is
    // already closing.
    EXPECT_EQ(la.requests(), 3);

    SceneObject& barrier = t.make("Barrier");
    auto& ba = barrier.addComponent<AnimationPlayer>();
    ba.clips.push_back({"CheckpostAnim", {{0, {}, {}}, {1, {}, {0, 0, 80}}}});
    ba.clips.push_back({"ChekpostCloseAnim", {{0, {}, {0, 0, 80}}, {1, {}, {}}}});
    SceneObject& post = t.make("Post");
    auto& check = post.addComponent<game::CheckpostTrigger>();
    // Must be set before the frame below, since onStart picks up the barrier's player only then.
    check.CheckpostTriger = &barrier;
    t.run.frames(1);  // onStart takes the barrier's player
    check.onTriggerEnter(player);
    EXPECT_EQ(ba.currentClip(), "CheckpostAnim");
    check.onTriggerLeave(player);
    // Clips are matched by name, so the spelling here has to stay the same as in the component.
    EXPECT_EQ(ba.currentClip(), "ChekpostCloseAnim");

    SceneObject& props = t.make("Props");
    props.setActive(false);
    auto& base = t.make("Base").addComponent<game::basetriger>();
    base.basestuff = &props;
    base.onTriggerEnter(player);
    EXPECT_TRUE(props.activeSelf());
    // Someone else leaving must not hide the props while the player is still inside.
    base.onTriggerLeave(other);
    EXPECT_TRUE(props.activeSelf());
    base.onTriggerLeave(player);
    EXPECT_FALSE(props.activeSelf());
}

TEST(ScenarioTriggers, CameraDistances) {
    TriggerScene t;
    auto* chase = t.run.obj("/TailMainCam").getComponent<ChaseCamera>();
    // Starting values that differ from both results, so entering and leaving each have to write
    // their own.
    chase->distance = 7;
    chase->height = 3;
    auto& cam = t.make("Tunnel").addComponent<game::CameraTriger>();
    cam.tailCamera = chase;
    cam.onTriggerEnter(t.collider("Player"));
    EXPECT_EQ(chase->distance, 5.0f);
    EXPECT_EQ(chase->height, 1.5f);
    cam.onTriggerLeave(t.collider("Player"));
    // Leaving sets 10 and 5; it does not bring back the 7 and 3 from before the entry.
    EXPECT_EQ(chase->distance, 10.0f);
    EXPECT_EQ(chase->height, 5.0f);
}

TEST(ScenarioTriggers, RampShowsOnceAndRemovesItsTrigger) {
    TriggerScene t;
    SceneObject& ramp = t.make("Ramp");
    SceneObject& plane = t.make("Plane");
    ramp.setActive(false);
    plane.setActive(false);
    SceneObject& trig = t.make("RampTrigger");
    auto& anim = trig.addComponent<game::truckAnimScript>();
    anim.Ramp = &ramp;
    anim.SliderPlane = &plane;
    // The trigger removes itself, so a plain reference could not be asked about it afterwards. A
    // Ref turns empty once its object is gone.
    Ref<SceneObject> handle(&trig);
    anim.onTriggerEnter(t.collider("Untagged"));
    EXPECT_FALSE(ramp.activeSelf());
    anim.onTriggerEnter(t.collider("Player"));
    EXPECT_TRUE(ramp.activeSelf());
    EXPECT_TRUE(plane.activeSelf());
    t.run.frames(1);
    EXPECT_TRUE(handle.empty());
}

// Entering twice must neither restart the wait nor pay the reward twice.
TEST(ScenarioTriggers, CutSceneCompletesOnceWhenEnteredTwice) {
    TriggerScene t;
    SceneObject& heliControl = t.make("HeliControlPanel");
    SceneObject& heli = t.make("FlownHeli");
    SceneObject& cut = t.make("EndScene");
    cut.setActive(false);
    auto& trig = t.make("EndTrigger").addComponent<game::CutSceneTriger>();
    trig.HeliControl = &heliControl;
    trig.Heli = &heli;
    trig.CutScene = &cut;
    trig.GamePlayHandler = &t.run.obj("/GamePlay");
    trig.onTriggerEnter(t.collider("Player"));
    EXPECT_FALSE(heliControl.activeSelf());
    // Just past the half second after which the cut scene replaces the helicopter.
    t.run.seconds(0.55);
    EXPECT_TRUE(cut.activeSelf());
    EXPECT_FALSE(heli.activeSelf());
    // Switched back on so that the second entry has a visible effect, proving that it was handled
    // and not ignored.
    heliControl.setActive(true);
    trig.onTriggerEnter(t.collider("Player"));  // a second entry within the 5.5 s
    EXPECT_FALSE(heliControl.activeSelf());
    // Now 5.55 s after the first entry but only 5 s after the second, so the completion seen here
    // belongs to the first.
    t.run.seconds(5.0);
    EXPECT_TRUE(t.run.active("/UI/Complete"));
    // Reaches 6.55 s, past the 6.05 s at which the second entry's own 5.5 s would end. A second
    // completion would have paid again by now, giving more than 500 XP.
    t.run.seconds(1.0);
    EXPECT_EQ(Prefs::getInt("XP", 0), 500);
}

TEST(ScenarioTriggers, DestroyObjectRemovesAnythingThatEnters) {
    TriggerScene t;
    auto& killer = t.make("Killer").addComponent<game::DestroyObject>();
    Collider& c = t.collider("Player");
    // Taken before the call, because the collider and its object are gone after the next frame.
    Ref<SceneObject> handle(&c.object());
    killer.onTriggerEnter(c);
    t.run.frames(1);
    EXPECT_TRUE(handle.empty());
}

TEST(ScenarioTriggers, DropMoveToStandsStillWhilePaused) {
    TriggerScene t;
    SceneObject& drop = t.make("Drop");
    // A quarter turn about y makes forward point along +x, so the distance can be read from x
    // alone: two units in two seconds.
    drop.transform().setEulerAngles({0, 90, 0});
    drop.addComponent<game::DropMoveTo>();
    t.run.frames(1);
    Vec3 start = drop.transform().position();
    t.run.seconds(2.0);
    EXPECT_NEAR(drop.transform().position().x - start.x, 2.0f, 0.05f);  // along its forward (+x)
    Vec3 mid = drop.transform().position();
    // The pause is a tiny scale, not zero. At one unit a second, 30 s come to about 0.0003 units,
    // which stays below the 0.001 tolerance.
    Time::setTimeScale(0.00001f);
    t.run.seconds(30.0);
    EXPECT_NEAR(glm::length(drop.transform().position() - mid), 0.0f, 1e-3f);
}

}  // namespace
