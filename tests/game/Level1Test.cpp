// The real gameplay scene: every mission's opening as a player meets it, and the
// scene checker on the real content.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshFactory.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Binding.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UIText.h"
#include "game/gameplay/GameConstants.h"
#include "game/hud/Arrowm.h"
#include "game/hud/RadarSystem.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/gameplay/TimeScript.h"
#include "game/scenarios/LevelsArchitecture.h"
#include "game/vehicles/HelicopterController.h"
#include "game/world/TrafficStopper.h"
#include "game/vehicles/SubmarineController.h"
#include "packages/minimap/MiniMap.h"
#include "packages/paths/PathFollower.h"
#include "tests/support/ShippedGame.h"

using namespace tc;
using game::GameConstants;
using game::Gameplay_Script_Handler;
using game::LevelsArchitecture;
using game::TimeScript;

namespace {

const std::string kContent = TC_SOURCE_DIR "/content";

struct Level1Run {
    std::unique_ptr<Engine> engine;

    explicit Level1Run(int mission)
        : engine(tctest::startShippedGame("Level1", [mission] { Prefs::setInt("Selected_level", mission); })) {}
    Scene& scene() { return *engine->scene(); }
    SceneObject* find(const std::string& path) { return scene().findByPath(path); }
    Gameplay_Script_Handler& controller() {
        return *find("/GamePlay")->getComponent<Gameplay_Script_Handler>();
    }
    LevelsArchitecture& director(int n) {
        return *find("/Levels/Mission" + std::to_string(n))->getComponent<LevelsArchitecture>();
    }
    // Runs until the objective dialog shows, at most the given game seconds.
    bool runUntilObjective(double limit) {
        SceneObject* dialog = controller().objective_dailoug.get();
        for (double t = 0; t < limit; t += 1.0 / 60) {
            engine->runFrames(1);
            if (dialog && dialog->activeInScene()) return true;
        }
        return false;
    }
    // The dialog's OK, tapped as a player would: the button bound to the OK handler.
    bool tapOk() {
        SceneObject* dialog = controller().objective_dailoug.get();
        UIButton* ok = nullptr;
        std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
            if (auto* b = o.getComponent<UIButton>())
                for (const Binding& bd : b->onClick)
                    if (bd.method == "Ok_dailoug_pressed") ok = b;
            for (size_t i = 0; i < o.childCount(); ++i) walk(*o.child(int(i)));
        };
        walk(*dialog);
        if (!ok || !ok->object().activeInScene()) return false;
        ok->tap();
        return true;
    }
};

struct Opening {
    int mission;
    int slot;  // -1: the helicopter
    const char* text;
};

const Opening kOpenings[] = {
    {1, 2, "Drive The Multi Level Truck to the Police Station"},
    {2, 1, "Unload the Cars and Drive them to the Prisoners!"},
    {3, 0, "Transport the Prisoners to the Cruise Ship"},
    {4, 3, "Jetski to the Cruise Ship"},
    {5, -1, "Transport the Prisoners to the DEstination by Flying the Helicopter Chinoook"},
    {6, 1, "Load the Car to the Trailer and drive the Truck to the Destination"},
    {7, 2, "Transport the Truck to the Cruise Ship and Pilot the Ship to the Destination"},
    {8, 1, "Load the car to the Helicopter and Fly"},
    {9, 5, "Pilot the Cruise Ship"},
    {10, 0, "Carry on with the Tasks!"},
    {11, 1, "Time to drive an army Jeep and tranport it over the destination."},
};

}  // namespace

class Level1Opening : public ::testing::TestWithParam<Opening> {};

TEST_P(Level1Opening, VehicleZoneObjectiveAndCountdown) {
    const Opening& c = GetParam();
    Level1Run run(c.mission);
    ASSERT_NE(run.engine->scene(), nullptr);
    ASSERT_EQ(run.scene().name(), "Level1");
    for (int n = 1; n <= 11; ++n)
        EXPECT_EQ(run.find("/Levels/Mission" + std::to_string(n))->activeInScene(), n == c.mission) << n;

    ASSERT_TRUE(run.runUntilObjective(12.0)) << "no objective dialog in mission " << c.mission;
    LevelsArchitecture& d = run.director(c.mission);
    Gameplay_Script_Handler& gp = run.controller();

    // The dialog's text is the mission's objective.
    SceneObject* body = gp.objective_dailoug->child(1);
    ASSERT_TRUE(body && body->child(0));
    UIText* text = body->child(0)->getComponent<UIText>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text, c.text);

    // The right vehicle is out, at its spawn, and on the ground or the water.
    SceneObject* vehicle = nullptr;
    if (c.slot >= 0) {
        ASSERT_GT(d.vehicle.size(), size_t(c.slot));
        vehicle = d.vehicle[c.slot].get();
        for (size_t s = 0; s < d.vehicle.size(); ++s)
            EXPECT_EQ(d.vehicle[s]->activeInScene(), int(s) == c.slot) << "slot " << s;
        EXPECT_EQ(GameConstants::vehicleNo, c.slot);
        Vec3 spawn = d.truckspawn->position();
        Vec3 at = vehicle->transform().position();
        EXPECT_LT(std::hypot(at.x - spawn.x, at.z - spawn.z), 2.5f) << "mission " << c.mission;
    } else {
        ASSERT_TRUE(d.HelicopterData && d.HeliModal);
        EXPECT_TRUE(d.HelicopterData->activeInScene());
        vehicle = d.HeliModal.get();
    }
    ASSERT_TRUE(vehicle && vehicle->activeInScene());
    // Resting: nothing below it within reach is missing, it has not fallen through.
    Vec3 at = vehicle->transform().position();
    RaycastHit hit;
    ASSERT_TRUE(run.scene().system<PhysicsWorld>().raycast(at + Vec3(0, 2, 0), Vec3(0, -1, 0), 20.0f, &hit))
        << "nothing under the vehicle of mission " << c.mission;
    EXPECT_GT(at.y, -3.0f);

    // The first zone is open.
    ASSERT_FALSE(d.ParkingObjects.empty());
    EXPECT_TRUE(d.ParkingObjects[0]->activeInScene());

    // OK starts the countdown; it runs down while the player drives.
    ASSERT_TRUE(run.tapOk());
    run.engine->runFrames(2);
    TimeScript* timer = run.find("/GamePlay")->getComponent<TimeScript>();
    ASSERT_TRUE(timer);
    const float before = timer->TimerVal;
    run.engine->runSeconds(3.0);
    EXPECT_FALSE(gp.objective_dailoug->activeInScene());
    EXPECT_NEAR(timer->TimerVal, before - 3.0f, 0.2f) << "mission " << c.mission;
    EXPECT_LE(timer->TimerVal, d.timerval);
}

INSTANTIATE_TEST_SUITE_P(Missions, Level1Opening, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<Opening>& i) {
                             return "Mission" + std::to_string(i.param.mission);
                         });

TEST(Level1Content, SceneCheckPassesAndFailsOnARemovedReference) {
    namespace fs = std::filesystem;
    const std::string bin = TC_BINARY_DIR "/scenecheck";
    auto run = [&](const std::string& args) {
        std::string out = ::testing::TempDir() + "level1_scenecheck.txt";
        int raw = std::system((bin + " " + args + " > " + out + " 2>&1").c_str());
        std::ifstream f(out);
        std::stringstream s;
        s << f.rdbuf();
        return std::make_pair(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, s.str());
    };
    auto good = run(kContent);
    EXPECT_EQ(good.first, 0) << good.second;
    EXPECT_NE(good.second.find("Level1.json"), std::string::npos) << good.second;

    // A copy of the content with mission 4's carrier spawn marker taken out.
    fs::path copy = fs::path(::testing::TempDir()) / "level1_broken_content";
    fs::remove_all(copy);
    fs::copy(kContent, copy, fs::copy_options::recursive);
    fs::path scene = copy / "scenes" / "Level1.json";
    std::ifstream in(scene);
    std::stringstream s;
    s << in.rdbuf();
    std::string text = s.str();
    const std::string field = "\"trailertruckspawn\": \"TrailerSpawn\"";
    size_t at = text.find(field, text.find("\"name\": \"Mission4\""));
    ASSERT_NE(at, std::string::npos);
    text.replace(at, field.size(), "\"trailertruckspawn\": null");
    std::ofstream(scene) << text;
    auto bad = run(copy.string());
    EXPECT_NE(bad.first, 0) << bad.second;
    EXPECT_NE(bad.second.find("trailertruckspawn"), std::string::npos) << bad.second;
    EXPECT_NE(bad.second.find("4"), std::string::npos) << bad.second;
}

// ---- what the controller freezes, and the countdown's start, in every mission ---------

namespace {

struct Drive {
    int mission;
    int first;  // the vehicle slot driven first; -1: the helicopter
    int after;  // the one driven after the first intermediate parking
};

const Drive kDrives[] = {
    {1, 2, 2}, {2, 1, 1}, {3, 0, 5}, {4, 3, 2}, {5, -1, -1}, {6, 1, 2},
    {7, 2, 5}, {8, 1, -1}, {9, 5, 2}, {10, 0, 0}, {11, 1, 1},
};

SceneObject* body(LevelsArchitecture& d, int slot) { return slot < 0 ? d.HeliModal.get() : d.vehicle[size_t(slot)].get(); }

bool kinematic(SceneObject* o) { return o->getComponent<Rigidbody>()->isKinematic(); }

}  // namespace

class Level1Driving : public ::testing::TestWithParam<Drive> {};

TEST_P(Level1Driving, TheControllerFreezesAndReleasesTheVehicleBeingDriven) {
    const Drive& c = GetParam();
    Level1Run run(c.mission);
    ASSERT_TRUE(run.runUntilObjective(12.0));
    Gameplay_Script_Handler& gp = run.controller();
    LevelsArchitecture& d = run.director(c.mission);
    SceneObject* first = body(d, c.first);
    ASSERT_TRUE(first && first->activeInScene());
    EXPECT_EQ(gp.Truck.get(), first);
    ASSERT_TRUE(run.tapOk());
    run.engine->runSeconds(1.2);  // the controller has found the chase camera

    // Pause freezes it, resume releases it (the ship sets its own body each step, so
    // it is looked at before the next one).
    gp.pause_game_play();
    EXPECT_TRUE(kinematic(first));
    gp.resume_game_play();
    EXPECT_FALSE(kinematic(first));
    run.engine->runFrames(2);

    // The first intermediate parking hands over the next vehicle; the controller
    // follows it and OK on the new objective releases it.
    if (d.ParkingObjects.size() > 1) {
        d.Parking_Done(false);
        run.engine->runFrames(3);
        SceneObject* next = body(d, c.after);
        ASSERT_TRUE(next && next->activeInScene()) << "slot " << c.after;
        EXPECT_EQ(gp.Truck.get(), next);
        ASSERT_TRUE(run.tapOk());
        EXPECT_FALSE(kinematic(next));
    }

    // A failure freezes what is driven: held throttle moves it no more.
    SceneObject* driven = gp.Truck.get();
    Input::pressKey("up");
    run.engine->runSeconds(1.0);
    gp.level_fail_dailoug();
    run.engine->runFrames(1);
    EXPECT_TRUE(kinematic(driven));
    Vec3 at = driven->transform().position();
    run.engine->runSeconds(3.0);
    Input::releaseKey("up");
    Vec3 later = driven->transform().position();
    EXPECT_LT(std::hypot(later.x - at.x, later.z - at.z), 0.05f) << "mission " << c.mission;
}

INSTANTIATE_TEST_SUITE_P(Missions, Level1Driving, ::testing::ValuesIn(kDrives),
                         [](const ::testing::TestParamInfo<Drive>& i) {
                             return "Mission" + std::to_string(i.param.mission);
                         });

TEST(Level1Countdown, ShowsTheLimitFromTheFirstFrameAndStartsOnOk) {
    for (int mission : {1, 5, 9}) {
        SCOPED_TRACE(mission);
        Level1Run run(mission);
        run.engine->runFrames(1);
        TimeScript* timer = run.find("/GamePlay")->getComponent<TimeScript>();
        LevelsArchitecture& d = run.director(mission);
        ASSERT_GT(d.timerval, 0);
        EXPECT_EQ(timer->TimerText->text, TimeScript::plainNumber(d.timerval)) << "the player reads the limit, not 0";
        // The opening shot and the objective take no time off the clock.
        ASSERT_TRUE(run.runUntilObjective(12.0));
        run.engine->runSeconds(2.0);
        EXPECT_EQ(timer->TimerVal, d.timerval);
        EXPECT_EQ(timer->TimerText->text, TimeScript::plainNumber(d.timerval));
        ASSERT_TRUE(run.tapOk());
        run.engine->runSeconds(2.05);
        EXPECT_EQ(timer->TimerVal, d.timerval - 2);
        EXPECT_EQ(timer->TimerText->text, TimeScript::minutesSeconds(std::floor((d.timerval - 2) / 60),
                                                                     std::fmod(d.timerval - 2, 60.0f)));
    }
}

// ---- the mini-map and the radar over the real town ---------------------------------------

namespace {

bool sameColor(const Color& a, const Color& b) {
    return std::fabs(a.r - b.r) < 1e-4f && std::fabs(a.g - b.g) < 1e-4f && std::fabs(a.b - b.b) < 1e-4f;
}

// Whether p lies inside the quad of a GUI command (its corners after the turns).
bool covers(const GuiCommand& c, Vec2 p) {
    bool in = true;
    for (int i = 0; i < 4 && in; ++i) {
        Vec2 a = c.corners[i], b = c.corners[(i + 1) % 4];
        float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        in = cross >= -1e-3f;
    }
    return in;
}

struct MapDraw {
    int roads = 0, water = 0, yards = 0;
    bool roadUnderTarget = false;
};

MapDraw mapDraw(const MiniMap& map) {
    MapDraw d;
    Rect r = map.screenRect();
    Vec2 centre{r.x + r.width * 0.5f, r.y + r.height * 0.5f};
    for (const GuiCommand& c : Gui::commands()) {
        if (c.kind != GuiCommand::Texture || c.textureName != MiniMap::kWhite) continue;
        if (sameColor(c.tint, map.roadColor)) {
            ++d.roads;
            d.roadUnderTarget = d.roadUnderTarget || covers(c, centre);
        }
        if (sameColor(c.tint, map.waterColor)) ++d.water;
        if (sameColor(c.tint, map.yardColor)) ++d.yards;
    }
    return d;
}

}  // namespace

TEST_P(Level1Driving, TheMiniMapFollowsAndDrawsTheTownAroundTheVehicleDriven) {
    const Drive& c = GetParam();
    Platform::setScreenSize(1280, 720);
    Level1Run run(c.mission);
    ASSERT_TRUE(run.runUntilObjective(12.0));
    Gameplay_Script_Handler& gp = run.controller();
    LevelsArchitecture& d = run.director(c.mission);
    auto* map = run.find("/UI/MiniMap/Map")->getComponent<MiniMap>();
    ASSERT_TRUE(map && map->object().activeInScene());
    EXPECT_EQ(map->followTarget(), gp.Truck.get()) << "mission " << c.mission;
    EXPECT_FALSE(run.find("/UI/MiniMap/Offroad")->activeSelf());

    run.engine->runFrames(1);
    MapDraw seen = mapDraw(*map);
    EXPECT_GT(seen.roads, 0);
    EXPECT_GT(seen.yards + seen.water, 0) << "more than roads: the yards or the sea";
    // Every first vehicle waits on a road, a yard or the water: on the road ones the
    // map's centre lies on a drawn road, whatever the heading the map is turned to.
    if (c.mission == 1 || c.mission == 7 || c.mission == 10) {
        EXPECT_TRUE(seen.roadUnderTarget) << "the map's road under the truck on SouthRoad";
    }
    if (c.mission == 9) {
        EXPECT_GT(seen.water, 0) << "the ship is at sea";
    }

    if (d.ParkingObjects.size() > 1) {
        ASSERT_TRUE(run.tapOk());
        run.engine->runSeconds(1.2);
        d.Parking_Done(false);
        run.engine->runFrames(3);
        EXPECT_EQ(map->followTarget(), body(d, c.after)) << "the map follows the vehicle handed over";
    }
}

TEST(Level1Radar, TrafficCarriesTheTagTheRadarDraws) {
    Platform::setScreenSize(1280, 720);
    Level1Run run(5);
    auto* radar = run.find("/UI/Radar")->getComponent<game::RadarSystem>();
    ASSERT_TRUE(radar);
    ASSERT_NE(std::find(radar->EnemyTag.begin(), radar->EnemyTag.end(), "Traffic"), radar->EnemyTag.end());
    std::vector<SceneObject*> cars = run.scene().findAllWithTag("Traffic");
    EXPECT_GE(cars.size(), 10u);
    for (SceneObject* car : cars) EXPECT_TRUE(car->getComponent<PathFollower>()) << car->path();
    // At the helipad by the city the streets' cars are in the radar's range.
    ASSERT_TRUE(run.runUntilObjective(12.0));
    run.engine->runFrames(1);
    int blips = 0;
    for (const GuiCommand& c : Gui::commands())
        if (c.kind == GuiCommand::Texture && c.textureName == "blip_red") ++blips;
    EXPECT_GT(blips, 0);
}

namespace {

// The arrow of the leg being driven: in front of the view of that vehicle, turned to
// the open zone; the helicopter's own arrow in its legs; never the spare one.
void expectArrowOfTheLeg(Level1Run& run, LevelsArchitecture& d, int slot, const char* leg) {
    SCOPED_TRACE(leg);
    SceneObject* pointer = run.find("/Arrow/Pointer");
    EXPECT_FALSE(run.find("/HeliArrow")->activeInScene()) << "the spare helicopter arrow serves no leg";
    if (slot < 0) {
        EXPECT_FALSE(pointer->activeInScene()) << "the helicopter brings its own arrow";
        ASSERT_TRUE(d.HeliArrow && d.HeliArrow->activeInScene());
        Vec3 off = d.HeliArrow->transform().position() - d.HeliModal->transform().position();
        EXPECT_LT(glm::length(off), 15.0f) << "over the helicopter";
        return;
    }
    ASSERT_TRUE(pointer->activeInScene());
    SceneObject* view = slot == 5 ? d.shipCamera.get() : d.TailMainCam->child(0)->child(0);
    ASSERT_TRUE(view && view->activeInScene());
    Vec3 toArrow = pointer->transform().position() - view->transform().position();
    EXPECT_LT(glm::length(toArrow), 25.0f) << "rides with the view of the vehicle driven";
    EXPECT_GT(glm::dot(glm::normalize(toArrow), view->transform().forward()), 0.5f) << "in sight";
    auto* a = pointer->getComponent<game::Arrowm>();
    ASSERT_TRUE(a && a->target);
    Vec3 toZone = glm::normalize(a->target->position() - pointer->transform().position());
    EXPECT_GT(glm::dot(toZone, pointer->transform().forward()), 0.99f) << "turned to the open zone";
}

}  // namespace

TEST_P(Level1Driving, EachLegShowsItsArrowWithTheVehicleDriven) {
    const Drive& c = GetParam();
    Level1Run run(c.mission);
    ASSERT_TRUE(run.runUntilObjective(12.0));
    LevelsArchitecture& d = run.director(c.mission);
    ASSERT_TRUE(run.tapOk());
    run.engine->runSeconds(1.2);
    expectArrowOfTheLeg(run, d, c.first, "first leg");
    if (d.ParkingObjects.size() > 1) {
        d.Parking_Done(false);
        run.engine->runSeconds(0.5);
        expectArrowOfTheLeg(run, d, c.after, "after the first parking");
    }
}

// ---- cargo that meets the ground or the sea fails the mission -----------------------------

TEST(Level1Cargo, ALoadThatMeetsTheGroundFailsTheMission) {
    struct Case {
        int mission, slot;
        float lift;        // metres above the vehicle's place, before it falls
        bool upsideDown;   // on its roof the load meets the ground
    };
    const Case cases[] = {
        {1, 2, 1.0f, false}, {1, 2, 4.0f, true},    // the car carrier's decks
        {10, 0, 1.0f, false}, {10, 0, 4.0f, true},  // the prisoners' box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mission " + std::to_string(c.mission) + (c.upsideDown ? ", on its roof" : ", upright"));
        Level1Run run(c.mission);
        ASSERT_TRUE(run.runUntilObjective(12.0));
        ASSERT_TRUE(run.tapOk());
        run.engine->runSeconds(1.2);
        SceneObject* v = run.director(c.mission).vehicle[size_t(c.slot)].get();
        // The carrier's load rides on its trailer.
        ASSERT_TRUE(v->find("CargoVolume") || v->find("Trailer/CargoVolume")) << "no cargo volume on " << v->path();
        Vec3 p = v->transform().position();
        v->transform().setPosition({p.x, p.y + c.lift, p.z});
        v->transform().setEulerAngles({0, v->transform().eulerAngles().y, c.upsideDown ? 180.0f : 0.0f});
        run.engine->runSeconds(3.0);
        EXPECT_EQ(run.controller().level_fail->activeInScene(), c.upsideDown);
    }
}

TEST(Level1Cargo, TheShipsDeckLoadFailsInTheSeaOrOnTheGround) {
    for (bool aground : {false, true}) {
        SCOPED_TRACE(aground ? "on its side on the quay" : "under the sea");
        Level1Run run(9);
        ASSERT_TRUE(run.runUntilObjective(12.0));
        ASSERT_TRUE(run.tapOk());
        run.engine->runSeconds(1.2);
        LevelsArchitecture& d = run.director(9);
        SceneObject* ship = d.vehicle[5].get();
        ASSERT_TRUE(ship->find("DeckCargo"));
        // Only the load can tell: the hull (the player's own collider) is taken out.
        ship->find("HullCollider")->setActive(false);
        Input::pressKey("up");  // under way: the ship's body is moving, not set down
        run.engine->runFrames(2);
        EXPECT_FALSE(run.controller().level_fail->activeInScene());
        if (aground) {
            ship->transform().setPosition({380, 3, -150});  // the port yard, on its side
            ship->transform().setEulerAngles({0, 0, 90});
        } else {
            Vec3 p = ship->transform().position();
            ship->transform().setPosition({p.x, p.y - 11, p.z});
        }
        // Its controller would hold it at its depth: it is sinking, not sailing.
        ship->getComponent<game::SubmarineController>()->setEnabled(false);
        for (int i = 0; i < 60 && !run.controller().level_fail->activeInScene(); ++i) run.engine->runFrames(1);
        Input::releaseKey("up");
        EXPECT_TRUE(run.controller().level_fail->activeInScene());
    }
}

// ---- a helicopter crash is seen where it happens -------------------------------------------

TEST(Level1HelicopterCrash, TheWreckComesToRestOnTheGroundItHit) {
    struct Case {
        float x, z;     // a field away from the pads
        float height;   // above the ground when the engine is cut
        float down;     // metres a second, falling
    };
    for (Case c : {Case{120, 180, 6, 4}, Case{-400, 120, 25, 12}, Case{150, -200, 3, 20}}) {
        SCOPED_TRACE("at " + std::to_string(int(c.x)) + ", " + std::to_string(int(c.z)) + ", falling at " +
                     std::to_string(int(c.down)));
        Level1Run run(5);
        ASSERT_TRUE(run.runUntilObjective(12.0));
        ASSERT_TRUE(run.tapOk());
        run.engine->runSeconds(1.2);
        LevelsArchitecture& d = run.director(5);
        SceneObject* heli = d.HeliModal.get();
        auto* flight = heli->getComponent<game::HelicopterController>();
        RaycastHit ground;
        ASSERT_TRUE(run.scene().system<PhysicsWorld>().raycast({c.x, 200, c.z}, {0, -1, 0}, 400, &ground));
        ASSERT_TRUE(ground.collider->object().compareTag("Terren"));
        flight->setEngineForce(20);  // flying: the crash throws the wreck down with the engine's force
        heli->transform().setPosition({c.x, ground.point.y + c.height, c.z});
        heli->getComponent<Rigidbody>()->setVelocity({0, -c.down, 0});
        flight->ControlPanel->IsSpeedDown = true;  // diving: the player holds the lift down
        for (int i = 0; i < 600 && !run.controller().level_fail->activeInScene(); ++i) {
            run.engine->runFrames(1);
        }
        ASSERT_TRUE(flight->isBlast) << "the helicopter hit the ground";
        ASSERT_TRUE(run.controller().level_fail->activeInScene());
        float atFail = heli->transform().position().y;
        run.engine->runSeconds(5.0);
        float later = heli->transform().position().y;
        EXPECT_GT(atFail, ground.point.y - 2.0f) << "the wreck is on the ground when the fail dialog shows";
        EXPECT_GT(later, ground.point.y - 2.0f) << "and stays there";
        EXPECT_LT(later, ground.point.y + 6.0f);
        SceneObject* rotor = heli->find("BlastRouter");
        ASSERT_TRUE(rotor && rotor->activeInScene());
        EXPECT_GT(rotor->transform().position().y, ground.point.y - 2.0f) << "the rotor's wreck lies on the ground too";
        // The crash is in the view: the helicopter's camera still looks at the wreck.
        SceneObject* cam = d.HelicopterData->find("HeliCamera/Camera");
        ASSERT_TRUE(cam && cam->activeInScene());
        Vec3 toWreck = glm::normalize(heli->transform().position() - cam->transform().position());
        EXPECT_GT(glm::dot(toWreck, cam->transform().forward()), 0.8f) << "the wreck is in sight";
    }
}

// ---- the rain falls round the view in every leg --------------------------------------------

TEST(Level1Weather, RainRidesWithTheViewOfEveryLeg) {
    struct Case {
        int mission;
        const char* rain;  // the rain object of the mission's weather
    };
    // Mission 8 is a rainy level (its own rain, by car then by helicopter); mission 9
    // sails then drives, with the rainy preset's rain switched on.
    for (Case c : {Case{8, "/World/Weather/RainCamera"}, Case{9, "/World/Weather/Rain"}}) {
        SCOPED_TRACE(c.mission);
        Level1Run run(c.mission);
        ASSERT_TRUE(run.runUntilObjective(12.0));
        SceneObject* rain = run.find(c.rain);
        ASSERT_TRUE(rain);
        rain->setActive(true);
        ASSERT_TRUE(run.tapOk());
        LevelsArchitecture& d = run.director(c.mission);
        auto near = [&](SceneObject* view, const char* leg) {
            ASSERT_TRUE(view && view->activeInScene()) << leg;
            Vec3 off = rain->transform().position() - view->transform().position();
            EXPECT_LT(std::hypot(off.x, off.z), 3.0f) << leg;
        };
        run.engine->runSeconds(3.0);
        near(c.mission == 9 ? d.shipCamera.get() : d.TailMainCam.get(), "first leg");
        d.Parking_Done(false);
        run.engine->runSeconds(3.0);
        near(c.mission == 9 ? d.TailMainCam.get() : d.Helicopter.get(), "second leg");
    }
}

// The opening shot is the view for its first seconds: the rain falls round the shot's
// camera, then round the chase camera when the shot hands over.
TEST(Level1Weather, RainFallsRoundTheOpeningShotThenTheChaseCamera) {
    struct Case {
        int mission;
        const char* rain;
    };
    for (Case c : {Case{2, "/World/Weather/Rain"}, Case{4, "/World/Weather/Rain"}, Case{8, "/World/Weather/RainCamera"},
                   Case{11, "/World/Weather/Rain"}}) {
        SCOPED_TRACE(c.mission);
        Level1Run run(c.mission);
        SceneObject* rain = run.find(c.rain);
        ASSERT_TRUE(rain);
        rain->setActive(true);
        LevelsArchitecture& d = run.director(c.mission);
        auto offset = [&](SceneObject* view) {
            Vec3 off = rain->transform().position() - view->transform().position();
            return std::hypot(off.x, off.z);
        };
        SceneObject* shot = nullptr;
        int shotFrames = 0;
        float worst = 0;
        for (int i = 0; i < 12 * 60; ++i) {
            run.engine->runFrames(1);
            SceneObject* v = d.vehicle[size_t(GameConstants::vehicleNo)].get();
            SceneObject* s = v ? v->child(7) : nullptr;
            if (s && s->activeInScene() && s->name() == "OpeningShot") {
                shot = s;
                ++shotFrames;
                // The rain eases onto a new view in a fraction of a second.
                if (shotFrames > 30) worst = std::max(worst, offset(s));
            } else if (shot) {
                break;  // the shot has handed over
            }
        }
        ASSERT_GT(shotFrames, 60) << "the mission opens with a shot of its vehicle";
        EXPECT_LT(worst, 3.0f) << "the rain falls round the opening shot";
        run.engine->runSeconds(1.0);
        ASSERT_TRUE(d.TailMainCam->activeInScene());
        EXPECT_LT(offset(d.TailMainCam.get()), 3.0f) << "then round the chase camera";
    }
}

// ---- traffic queues behind a car the player holds up ---------------------------------------

TEST(Level1Traffic, CarsQueueBehindACarThePlayerHoldsUpAndDriveOnAfter) {
    Level1Run run(2);
    ASSERT_TRUE(run.runUntilObjective(12.0));
    ASSERT_TRUE(run.tapOk());
    run.engine->runSeconds(1.2);
    SceneObject* traffic = run.find("/World/Traffic");
    ASSERT_TRUE(traffic && traffic->childCount() >= 4);
    // The player's car stands across the lane just ahead of the first car.
    SceneObject* held = traffic->child(0);
    SceneObject* player = run.director(2).vehicle[1].get();
    auto* body = player->getComponent<Rigidbody>();
    body->setKinematic(true);
    const Vec3 f = held->transform().forward();
    player->transform().setPosition(held->transform().position() + f * 7.0f);
    player->transform().setRotation(held->transform().rotation());

    struct Car {
        SceneObject* o;
        float half;  // half its length
    };
    std::vector<Car> cars;
    for (size_t i = 0; i < traffic->childCount(); ++i) {
        SceneObject* c = traffic->child(int(i));
        cars.push_back({c, c->find("Body")->getComponent<BoxCollider>()->size.z * 0.5f});
    }
    // No two cars of one lane ever end inside each other.
    auto overlaps = [&]() -> std::string {
        for (const Car& a : cars)
            for (const Car& b : cars) {
                if (a.o == b.o) continue;
                const Transform& ta = a.o->transform();
                Vec3 d = b.o->transform().position() - ta.position();
                Vec3 fa = ta.forward();
                float along = d.x * fa.x + d.z * fa.z;
                float across = std::fabs(d.x * fa.z - d.z * fa.x);
                if (glm::dot(fa, b.o->transform().forward()) > 0.9f && across < 2.0f && along >= 0 &&
                    along < a.half + b.half)
                    return a.o->name() + " inside " + b.o->name();
            }
        return "";
    };
    int queuedSeen = 0;
    for (int s = 0; s < 90; ++s) {
        run.engine->runSeconds(1.0);
        ASSERT_EQ(overlaps(), "") << "after " << s + 1 << " s";
        for (const Car& c : cars)
            if (auto* t = c.o->getComponent<game::TrafficStopper>(); t && t->queued()) ++queuedSeen;
    }
    EXPECT_TRUE(held->getComponent<PathFollower>()->paused()) << "the car the player holds up waits";
    EXPECT_GT(queuedSeen, 0) << "a car came up behind it and waited";

    // The player drives off: the held car and its queue move on.
    player->transform().setPosition(player->transform().position() + Vec3(0, 50, 0));
    run.engine->runSeconds(5.0);
    EXPECT_FALSE(held->getComponent<PathFollower>()->paused());
    for (const Car& c : cars) {
        EXPECT_FALSE(c.o->getComponent<game::TrafficStopper>()->queued()) << c.o->name();
        EXPECT_FALSE(c.o->getComponent<PathFollower>()->paused()) << c.o->name();
    }
}

// ---- the reset button ---------------------------------------------------------------------

// RESET on the real HUD: it shows with the driving controls on the first leg of each
// mission that starts on wheels, and after the first parking it stays only in missions
// 1, 2 and 11, where the parking only opens the next zone; the others lose it with
// their loading routine, mission 10 too, which keeps its truck (the loading routine
// does nothing else there).
TEST(Level1Reset, ShowsOnTheFirstLegAndStaysAfterTheFirstParkingOnlyIn1_2And11) {
    for (int mission : {1, 2, 4, 6, 10, 11}) {
        SCOPED_TRACE("mission " + std::to_string(mission));
        Level1Run run(mission);
        ASSERT_TRUE(run.runUntilObjective(12.0));
        run.engine->runSeconds(1.5);  // the controls come 1 s after the dialog
        ASSERT_TRUE(run.tapOk());
        run.engine->runSeconds(3.0);
        SceneObject* reset = run.find("/UI/TopRow/ResetButton");
        ASSERT_TRUE(reset);
        EXPECT_TRUE(reset->activeInScene()) << "on the first leg";
        run.director(mission).Parking_Done(false);
        run.engine->runSeconds(0.5);
        ASSERT_TRUE(run.tapOk()) << "the mid-mission objective";
        run.engine->runSeconds(2.0);
        EXPECT_EQ(reset->activeInScene(), mission == 1 || mission == 2 || mission == 11) << "after the first parking";
    }
}
