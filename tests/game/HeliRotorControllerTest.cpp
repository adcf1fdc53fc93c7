/*
 * Checks a rotor component that turns one local axis at a set speed in degrees per second. The
 * setter limits the speed, the running angle wraps at 360, and that angle replaces one component
 * of the Euler angles held at the start. Fields written by name through the registry end up under
 * the same limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Registry.h"
#include "game/vehicles/HeliRotorController.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::HeliRotorController;

namespace {

TEST(HeliRotorController, SpeedIsKeptWithinZeroTo3000) {
    HeliRotorController r;
    // No engine is needed here, because the setter limits the value at once and not during an
    // update.
    const std::vector<std::pair<float, float>> cases = {
        {1200, 1200}, {-5, 0}, {3000, 3000}, {4000, 3000}, {0, 0}};
    for (auto [in, out] : cases) {
        r.setRotarSpeed(in);
        EXPECT_EQ(r.RotarSpeed(), out) << in;
    }
}

TEST(HeliRotorController, TurnsTheChosenAxisModulo360KeepingTheOthers) {
    struct Case {
        HeliRotorController::Axis axis;
        Vec3 expected;  // after 1 s at 500 degrees per second: 140 about the axis
    };
    const std::vector<Case> cases = {
        {HeliRotorController::Axis::X, {140, 20, 30}},
        {HeliRotorController::Axis::Y, {10, 140, 30}},
        {HeliRotorController::Axis::Z, {10, 20, 140}},
    };
    for (const auto& k : cases) {
        tctest::TestEngine t;
        auto& rotor = t.scene->createObject("Rotor");
        rotor.transform().setLocalEulerAngles({10, 20, 30});
        auto& r = rotor.addComponent<HeliRotorController>();
        r.RotateAxis = k.axis;
        r.setRotarSpeed(500);
        t.start();
        // The angle counts from 0 and not from the axis's own starting 10, 20 or 30: 50 x 0.02 s x
        // 500 = 500, less 360 leaves 140.
        t.engine.runFrames(50, 0.02);
        // The starting angles must stay untouched while turning, since the two other components
        // are compared with them below.
        EXPECT_EQ(r.OriginalRotate, Vec3(10, 20, 30));
        EXPECT_NEAR(r.rotateDegree, 140, 1e-3f) << int(k.axis);
        EXPECT_GE(r.rotateDegree, 0.0f);
        EXPECT_LT(r.rotateDegree, 360.0f);
        Vec3 e = rotor.transform().localEulerAngles();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(e[i], k.expected[i], 1e-3f) << int(k.axis) << " component " << i;
    }
}

TEST(HeliRotorController, AxisIsWrittenByNameInSceneFiles) {
    tctest::TestEngine t;
    auto& r = t.scene->createObject("Rotor").addComponent<HeliRotorController>();
    SceneFieldContext ctx;
    ASSERT_TRUE(Registry::setField(r, "RotateAxis", "Y", ctx));
    EXPECT_EQ(r.RotateAxis, HeliRotorController::Axis::Y);
    // A write by name meets the same limit as the setter, so a scene file cannot store 9000.
    ASSERT_TRUE(Registry::setField(r, "RotarSpeed", 9000, ctx));
    EXPECT_EQ(r.RotarSpeed(), 3000.0f);
}

}  // namespace
