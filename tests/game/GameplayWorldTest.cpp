// The gameplay world as the real Level1 scene holds it: the ground under the places
// and roads, the sea that fails a sunken vehicle, the surfaces a helicopter may land
// on, and the doors and barrier the mission triggers animate.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneLoader.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/gameplay/TimeScript.h"
#include "tests/support/ShippedGame.h"

using namespace tc;

namespace {

struct World {
    std::unique_ptr<Engine> engine;

    World() : engine(tctest::startShippedGame("Level1")) {
        // The world alone: no mission's vehicles or zones.
        if (SceneObject* levels = scene().findByPath("/Levels")) levels->setActive(false);
        // No countdown either: only the world may end the mission here.
        at("/GamePlay").getComponent<game::TimeScript>()->setEnabled(false);
        engine->runFrames(2);
        EXPECT_FALSE(missionEnded());
    }
    Scene& scene() { return *engine->scene(); }
    SceneObject& at(const std::string& path) {
        SceneObject* o = scene().findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    TerrainCollider& terrain() { return *at("/World/Terrain").getComponent<TerrainCollider>(); }
    // A loose body of the given tag dropped at a point.
    SceneObject& drop(const std::string& name, const std::string& tag, const Vec3& p) {
        SceneObject& o = scene().createObject(name);
        o.setTag(tag);
        o.transform().setPosition(p);
        o.addComponent<Rigidbody>().setMass(500);
        o.addComponent<BoxCollider>().size = {2, 1.5, 4};
        return o;
    }
    bool missionEnded() {
        return at("/GamePlay").getComponent<game::Gameplay_Script_Handler>()->level_complete_or_fail_event;
    }
};

struct Place {
    const char* name;
    float x, z;
    float top;  // height of what stands there to land or park on
};

// The places on land from the layout, each on level ground and free of buildings.
const Place kLandPlaces[] = {
    {"Depot", -440, -300, 0},        {"DepotPad", -470, -350, 0.3f}, {"City", -150, 0, 0},
    {"PoliceForecourt", -150, 18, 0},  {"Prison", 300, 350, 0},        {"PrisonPad", 330, 390, 0.3f},
    {"Port", 360, -150, 0},          {"Quay", 410, -100, -0.01f},         {"ArmyBase", -450, 360, 0},
    {"Checkpost", -380, 300, 0},     {"BasePad", -480, 420, 0.3f},   {"CityPad", 60, 250, 0.3f},
};

TEST(GameplayWorld, PlacesAndRoadsLieOnLevelGroundWithNothingInTheWay) {
    World w;
    for (const Place& p : kLandPlaces) {
        SCOPED_TRACE(p.name);
        // The quay stands on its own block over the drop to the sea bed.
        if (p.x < 400) {
            EXPECT_NEAR(w.terrain().heightAt(p.x, p.z), 0.0f, 0.02f);
        }
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast({p.x, 60, p.z}, {0, -1, 0}, 100, hit));
        // The first thing under the sky is the ground or the pad, not a roof or a prop.
        EXPECT_NEAR(hit.point.y, p.top, 0.06f);
    }
    // Every road, sampled every 10 m along its centre line, is level.
    const struct {
        float x0, z0, x1, z1;
    } roads[] = {{-460, -300, 400, -300}, {-460, 0, 410, 0}, {-460, 300, 320, 300},
                 {-300, -400, -300, 420}, {0, -300, 0, 300}, {250, -300, 250, 330}};
    for (auto& r : roads) {
        float len = std::hypot(r.x1 - r.x0, r.z1 - r.z0);
        for (float s = 0; s <= len; s += 10) {
            float x = r.x0 + (r.x1 - r.x0) * s / len, z = r.z0 + (r.z1 - r.z0) * s / len;
            for (float side : {-5.0f, 0.0f, 5.0f}) {
                float sx = r.z0 == r.z1 ? x : x + side, sz = r.z0 == r.z1 ? z + side : z;
                if (sx < 400) {
                    ASSERT_NEAR(w.terrain().heightAt(sx, sz), 0.0f, 0.02f) << "road point " << sx << ", " << sz;
                } else {
                    RaycastHit hit;
                    ASSERT_TRUE(Physics::raycast({sx, 20, sz}, {0, -1, 0}, 40, hit));
                    ASSERT_NEAR(hit.point.y, 0.0f, 0.05f) << "quay point " << sx << ", " << sz << " meets " << hit.collider->object().path();
                }
            }
        }
    }
}

TEST(GameplayWorld, AVehicleOffTheQuaySinksIntoTheWaterVolumeAndFailsTheMission) {
    World w;
    SceneObject& truck = w.drop("SunkTruck", "Player", {425, 1, -250});
    w.engine->runSeconds(4);
    EXPECT_LT(truck.transform().position().y, -4.0f) << "it went to the sea bed";
    EXPECT_TRUE(w.missionEnded());
}

TEST(GameplayWorld, ABodyOnTheQuayOrOnTheSwitchedOnSurfaceStaysDry) {
    World w;
    SceneObject& parked = w.drop("ParkedTruck", "Player", {405, 1, -250});
    // The surface the jet ski rides on starts off; switched on, a body rests on it.
    auto* surface = w.at("/World/Water/Surface").getComponent<BoxCollider>();
    ASSERT_NE(surface, nullptr);
    EXPECT_FALSE(surface->enabled());
    surface->setEnabled(true);
    SceneObject& floating = w.drop("Floater", "Player", {520, 0.5f, -420});
    w.engine->runSeconds(3);
    EXPECT_NEAR(parked.transform().position().y, 0.75f, 0.15f) << "resting on the quay block";
    EXPECT_NEAR(floating.transform().position().y, -1.3f + 0.75f, 0.15f) << "resting on the water surface";
    EXPECT_FALSE(w.missionEnded());
}

TEST(GameplayWorld, HelipadsAndTheShipPropAreLandableNotTerrain) {
    World w;
    for (const char* path : {"/World/Helipads/DepotPad", "/World/Helipads/BasePad", "/World/Helipads/CityPad",
                             "/World/Helipads/PrisonPad", "/World/Port/CruiseShipProp"}) {
        SCOPED_TRACE(path);
        SceneObject& o = w.at(path);
        EXPECT_FALSE(o.compareTag("Terren"));
        Vec3 p = o.transform().position();
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast(p + Vec3(0, 60, 0), {0, -1, 0}, 120, hit));
        EXPECT_EQ(&hit.collider->object(), &o) << "the first surface from above is its own";
    }
    EXPECT_TRUE(w.at("/World/Terrain").compareTag("Terren"));
}

// Every container of the port, the yard's stacks and those on the quay, stands inside a
// collider of the port's structures that is at least as tall: seen from above, the
// first surface over each container's roof is a port block, not the container's
// inside. A stack without its block would let a truck drive through it.
TEST(GameplayWorld, EveryPortContainerStandsInsideAColliderAsTallAsIt) {
    World w;
    SceneObject& structures = w.at("/World/Port/Structures");
    auto* r = structures.getComponent<MeshRenderer>();
    ASSERT_TRUE(r && r->mesh);
    int roofs = 0;
    int quayNorth = 0, quaySouth = 0;  // roofs on the quay apron beyond the cranes (z -40, -160)
    for (size_t s = 0; s < r->mesh->submeshes.size() && s < r->materials.size(); ++s) {
        if (!r->materials[s] || r->materials[s]->name.rfind("WorldContainer", 0) != 0) continue;
        const auto& tri = r->mesh->submeshes[s];
        for (size_t i = 0; i + 2 < tri.size(); i += 3) {
            const Vec3 a = structures.transform().transformPoint(r->mesh->vertices[tri[i]].position);
            const Vec3 b = structures.transform().transformPoint(r->mesh->vertices[tri[i + 1]].position);
            const Vec3 c = structures.transform().transformPoint(r->mesh->vertices[tri[i + 2]].position);
            const Vec3 n = glm::cross(b - a, c - a);
            if (glm::length(n) < 1e-4f || std::abs(glm::normalize(n).y) < 0.99f || a.y < 1) continue;  // roofs only
            const Vec3 mid = (a + b + c) / 3.0f;
            SCOPED_TRACE(r->materials[s]->name + " roof at " + std::to_string(mid.x) + ", " + std::to_string(mid.y) +
                         ", " + std::to_string(mid.z));
            RaycastHit hit;
            ASSERT_TRUE(Physics::raycast(Vec3(mid.x, 60, mid.z), {0, -1, 0}, 80, hit));
            EXPECT_EQ(hit.collider->object().parent(), &structures) << "hit " << hit.collider->object().name();
            EXPECT_GE(hit.point.y, mid.y - 0.01f) << "the block is lower than the container";
            quayNorth += mid.x > 400 && mid.z > -33;
            quaySouth += mid.x > 400 && mid.z < -167;
            ++roofs;
        }
    }
    EXPECT_GT(roofs, 0);
    // Stacks stand on the quay north of the north crane and south of the south one.
    EXPECT_GT(quayNorth, 0);
    EXPECT_GT(quaySouth, 0);
}

TEST(GameplayWorld, StationDoorsSwingOutToTheStreetAndTheBarrierLifts) {
    World w;
    struct Leaf {
        const char* path;
        const char* open;
        const char* close;
    } leaves[] = {{"/World/City/PoliceStation/DoorLeft", "LeftDoorOpen", "LeftDoorClose"},
                  {"/World/City/PoliceStation/DoorRight", "RightDoorOpen", "RightDoorClose"}};
    for (const Leaf& l : leaves) {
        SCOPED_TRACE(l.path);
        SceneObject& door = w.at(l.path);
        auto* anim = door.getComponent<AnimationPlayer>();
        ASSERT_NE(anim, nullptr);
        // The free edge of the leaf, half the opening from the hinge along its local x.
        auto edge = [&] { return door.transform().transformPoint({4.5f, 0, 0}); };
        const Vec3 shut = edge();
        ASSERT_TRUE(anim->play(l.open));
        w.engine->runSeconds(1.5);
        EXPECT_LT(edge().z, shut.z - 3.5f) << "open toward the street (south)";
        ASSERT_TRUE(anim->play(l.close));
        w.engine->runSeconds(1.5);
        EXPECT_NEAR(glm::distance(edge(), shut), 0.0f, 0.05f);
    }
    SceneObject& barrier = w.at("/World/ArmyBase/Checkpost/Barrier");
    auto* anim = barrier.getComponent<AnimationPlayer>();
    ASSERT_NE(anim, nullptr);
    auto tip = [&] { return barrier.transform().transformPoint({0, 0, -11}); };
    EXPECT_LT(tip().y, 1.5f) << "down across the road";
    ASSERT_TRUE(anim->play("CheckpostAnim"));
    w.engine->runSeconds(1.5);
    EXPECT_GT(tip().y, 9.0f);
    ASSERT_TRUE(anim->play("ChekpostCloseAnim"));
    w.engine->runSeconds(1.5);
    EXPECT_LT(tip().y, 1.5f);
}

}  // namespace
