// The player's vehicles driven into the gameplay scene's own buildings and walls: a
// head-on hit bounces back a little instead of stopping dead, a glancing one keeps
// much of the speed along the wall, and the vehicle always comes off the wall again.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/scenarios/LevelsArchitecture.h"
#include "packages/vehicle/CarController.h"
#include "tests/support/ShippedGame.h"

using namespace tc;
using game::GameConstants;
using game::Gameplay_Script_Handler;
using game::LevelsArchitecture;

namespace {

constexpr double kStep = 1.0 / 60;

Vec3 flat(Vec3 v) {
    v.y = 0;
    return v;
}

// A vertical face of solid, unmoving scenery near `from`, met after a clear, level
// run-up of `run` metres at `angle` degrees to the face (90: head-on), or false.
struct Face {
    Vec3 point, normal, start, heading;
    std::string name;
};

bool findFace(PhysicsWorld& world, const Rigidbody* own, const Vec3& from, float run, float angle, Face& out) {
    const float a = glm::radians(angle);
    for (int k = 0; k < 72; ++k) {
        const float turn = glm::radians(float(k) * 5);
        const Vec3 dir{std::sin(turn), 0, std::cos(turn)};
        RaycastHit hit;
        if (!world.raycast(from + Vec3(0, 1.2f, 0), dir, 120, &hit, own)) continue;
        if (std::abs(hit.normal.y) > 0.1f || !hit.collider || hit.collider->attachedRigidbody()) continue;
        const Vec3 normal = glm::normalize(flat(hit.normal));
        const Vec3 along{normal.z, 0, -normal.x};
        const Vec3 heading = glm::normalize(-normal * std::sin(a) + along * std::cos(a));
        const Vec3 start = hit.point - heading * run;
        // The run-up is clear at the vehicle's width and height up to the face, which is
        // there all across, and the ground under it is level with the start's.
        bool clear = true;
        for (float side : {-1.2f, 0.0f, 1.2f})
            for (float up : {0.4f, 1.2f, 2.8f}) {
                RaycastHit h;
                const Vec3 o = start + Vec3(heading.z, 0, -heading.x) * side;
                clear = clear && world.raycast(Vec3(o.x, from.y + up, o.z), heading, run + 6, &h, own) &&
                        h.collider == hit.collider && std::abs(glm::dot(h.point - hit.point, normal)) < 0.3f;
            }
        for (float d = 0; d <= run && clear; d += 2) {
            RaycastHit h;
            const Vec3 o = start + heading * d;
            clear = world.raycast(Vec3(o.x, from.y + 3, o.z), {0, -1, 0}, 6, &h, own) && h.normal.y > 0.97f &&
                    std::abs(h.point.y - from.y) < 0.3f;
        }
        if (!clear) continue;
        out = {hit.point, normal, start, heading, hit.collider->object().name()};
        return true;
    }
    return false;
}

struct Hit {
    int mission;
    const char* kind;
    float kmh, angle;  // angle: degrees between the path and the wall's face (90 head-on)
};

}  // namespace

class VehicleWalls : public ::testing::TestWithParam<Hit> {};

TEST_P(VehicleWalls, TheScenesWallsBounceAndTurnAwayTheVehicleAndNeverHoldIt) {
    const Hit h = GetParam();
    auto engine = tctest::startShippedGame("Level1", [&] { Prefs::setInt("Selected_level", h.mission); });
    Scene& scene = *engine->scene();
    auto* gp = scene.findByPath("/GamePlay")->getComponent<Gameplay_Script_Handler>();
    auto* d = scene.findByPath("/Levels/Mission" + std::to_string(h.mission))->getComponent<LevelsArchitecture>();
    ASSERT_TRUE(gp && d);
    for (int i = 0; i < 12 * 60 && !gp->objective_dailoug->activeInScene(); ++i) engine->runFrames(1);
    gp->Ok_dailoug_pressed();
    engine->runSeconds(1.0);
    const int slot = GameConstants::vehicleNo;
    ASSERT_TRUE(slot >= 0 && size_t(slot) < d->vehicle.size());
    SceneObject* vehicle = d->vehicle[size_t(slot)].get();
    ASSERT_TRUE(vehicle && vehicle->activeInScene());
    auto* car = vehicle->getComponent<CarController>();
    auto* body = vehicle->getComponent<Rigidbody>();
    ASSERT_TRUE(car && body);
    car->keyboard = false;
    auto& world = scene.system<PhysicsWorld>();

    // The run-up: 30 m square to a wall near the mission's start, the vehicle turned
    // to meet it at the angle asked for.
    const float run = 30;
    Face face;
    ASSERT_TRUE(findFace(world, body, vehicle->transform().position(), run, h.angle, face)) << "no wall near the start";
    SCOPED_TRACE(std::string(h.kind) + " into " + face.name + " at " + std::to_string(int(h.angle)) + " degrees");
    const Vec3 along{face.normal.z, 0, -face.normal.x};
    const float a = glm::radians(h.angle);
    const Vec3 heading = face.heading;
    const Vec3 start = face.start;
    vehicle->transform().setPosition(Vec3(start.x, vehicle->transform().position().y + 0.2f, start.z));
    vehicle->transform().setEulerAngles({0, glm::degrees(std::atan2(heading.x, heading.z)), 0});
    // The whole vehicle at speed: the carrier's trailer too.
    auto launch = [&](auto& self, SceneObject& o) -> void {
        if (auto* b = o.getComponent<Rigidbody>()) {
            b->setVelocity(heading * (h.kmh / 3.6f));
            b->setAngularVelocity({0, 0, 0});
        }
        for (SceneObject* ch : o.children()) self(self, *ch);
    };
    launch(launch, *vehicle);

    float before = 0, bounce = 0, alongAfter = 0, slowest = 1e9f, nearest = 1e9f, lowestUp = 1;
    int hitStep = -1;
    for (int i = 0; i < int(3.0 / kStep); ++i) {
        const Vec3 was = flat(body->velocity());
        car->setInput(1, 0, false);
        engine->runFrames(1);
        const Vec3 v = flat(body->velocity());
        if (hitStep < 0 && glm::dot(v, face.normal) > glm::dot(was, face.normal) + 0.5f) {
            hitStep = i;
            before = glm::length(was);
        }
        // The hit's own second (later the vehicle may drive on into other scenery).
        if (hitStep >= 0 && (i - hitStep) * kStep <= 1.0) {
            slowest = std::min(slowest, glm::length(v));
            bounce = std::max(bounce, glm::dot(v, face.normal));
            if ((i - hitStep) * kStep <= 0.5) alongAfter = std::abs(glm::dot(v, along));
            nearest = std::min(nearest, glm::dot(vehicle->transform().position() - face.point, face.normal));
            lowestUp = std::min(lowestUp, (vehicle->transform().rotation() * Vec3(0, 1, 0)).y);
        }
    }
    ASSERT_GE(hitStep, 0) << "the vehicle never reached the wall";
    ASSERT_FALSE(gp->level_complete_or_fail_event) << "the mission ended";
    EXPECT_GT(before, h.kmh / 3.6f * 0.7f);
    // Never inside: the vehicle's middle stays on the road's side of the face.
    EXPECT_GT(nearest, 0.5f);
    if (h.angle >= 80) {
        EXPECT_GT(bounce, 0.5f) << "a dead stop";
        EXPECT_LT(bounce, 0.35f * before) << "thrown back off the wall";
    } else {
        const float alongBefore = before * std::cos(a);
        EXPECT_GT(alongAfter, 0.45f * alongBefore);
        EXPECT_LT(alongAfter, 0.97f * alongBefore);
        EXPECT_GT(slowest, 0.3f * before);
    }
    // The body does not rear up the wall nor roll over it.
    EXPECT_GT(lowestUp, 0.9f) << "tipped " << glm::degrees(std::acos(lowestUp)) << " degrees by the hit";
    // Upright, and free to drive away: backing off a head-on hit takes it off the wall;
    // after a glancing one, where it may lie along the wall, it moves at all.
    EXPECT_GT((vehicle->transform().rotation() * Vec3(0, 1, 0)).y, 0.9f) << "turned over";
    const Vec3 was = vehicle->transform().position();
    for (int i = 0; i < int(3.0 / kStep); ++i) {
        car->setInput(-1, 0, false);
        engine->runFrames(1);
    }
    const Vec3 now = vehicle->transform().position();
    EXPECT_GT(glm::length(flat(now - was)), 3.0f) << "held where it ended";
    if (h.angle >= 80) {
        EXPECT_GT(glm::dot(now - was, face.normal), 3.0f) << "held against the wall";
    }
}

// The car, the truck, the jeep and the carrier, each on the roads of one of its missions.
INSTANTIATE_TEST_SUITE_P(
    Level1, VehicleWalls,
    ::testing::Values(Hit{2, "car", 90, 90}, Hit{2, "car", 90, 30}, Hit{3, "truck", 70, 90}, Hit{3, "truck", 70, 30},
                      Hit{11, "jeep", 90, 90}, Hit{11, "jeep", 90, 30}, Hit{1, "carrier", 60, 90}),
    [](const ::testing::TestParamInfo<Hit>& i) {
        return std::string(i.param.kind) + (i.param.angle >= 80 ? "HeadOn" : "Glancing");
    });
