/*
 * Checks how TireRotation turns a tyre model: at its own fixed rate while OnWayPoint is set,
 * otherwise at the rate of the Wheel it points to. The first test compares the local rotation
 * after 50 ms with a computed one, and the second switches from path to wheel in a running scene.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Registry.h"
#include "game/vehicles/TireRotation.h"
#include "packages/vehicle/CarController.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::TireRotation;

namespace {

float angleBetween(const Quat& a, const Quat& b) {
    // A quaternion and its negative are the same rotation, so the sign of the dot product is
    // dropped. The clamp below keeps a rounded value just over 1 from making acos return NaN.
    float d = std::abs(glm::dot(a, b));
    return glm::degrees(2 * std::acos(std::min(1.0f, d)));
}

TEST(TireRotation, SpinsAboutItsOwnXAxisAtThePathOrWheelRate) {
    struct Case {
        bool onWayPoint;
        float fixedRpm, wheelRpm;
        float degreesIn50ms;
    };
    // Degrees are rpm * 360 / 60 * 0.05 s: 150 rpm gives 45 and 300 rpm gives 90.
    const std::vector<Case> cases = {
        {true, 150, 600, 45},     // 900 degrees per second on a path, whatever the wheel does
        {true, 300, 0, 90},
        {false, 150, 300, 90},    // the wheel's rate
        {false, 150, -150, -45},  // reversing spins backwards
        {false, 150, 0, 0},
    };
    for (const auto& k : cases) {
        tctest::TestEngine t;
        auto& car = t.scene->createObject("Car");
        car.transform().setLocalEulerAngles({0, 30, 0});
        auto& wheelObj = t.scene->createObject("WheelFL", &car);
        auto& wheel = wheelObj.addComponent<Wheel>();
        wheel.setState(k.wheelRpm, true, 0);
        auto& model = t.scene->createObject("TireModel", &car);
        model.transform().setLocalEulerAngles({0, 15, 0});
        auto& tire = model.addComponent<TireRotation>();
        tire.Wheel = &wheel;
        tire.OnWayPoint = k.onWayPoint;
        tire.SpeedOfTireRot = k.fixedRpm;
        Quat before = model.transform().localRotation();
        t.start();
        t.engine.runFrames(5, 0.01);
        // Multiplying on the right turns about the model's own X axis, after its 15 degree yaw.
        Quat expected = before * glm::angleAxis(glm::radians(k.degreesIn50ms), kRight);
        EXPECT_LT(angleBetween(model.transform().localRotation(), expected), 0.01f)
            << "path " << k.onWayPoint << " wheel rpm " << k.wheelRpm;
    }
}

TEST(TireRotation, StopWayPointHandsOverToTheWheel) {
    tctest::TestEngine t;
    auto& wheel = t.scene->createObject("Wheel").addComponent<Wheel>();
    auto& model = t.scene->createObject("Tire");
    auto& tire = model.addComponent<TireRotation>();
    tire.Wheel = &wheel;
    tire.OnWayPoint = true;
    t.start();
    ASSERT_TRUE(Registry::invoke(tire, "StopWayPoint", nullptr));
    EXPECT_FALSE(tire.OnWayPoint);
    // The model was created unrotated, so staying near the identity shows that the path rate no
    // longer applies.
    t.engine.runFrames(5, 0.01);  // the wheel stands still
    EXPECT_LT(angleBetween(model.transform().localRotation(), Quat(1, 0, 0, 0)), 1e-3f);
}

}  // namespace
