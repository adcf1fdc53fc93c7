/*
 * Drives the follow camera with fixed 0.02-second frames and compares its pose with the target's,
 * after one step for the easing fraction and after 400 steps for the pose it settles on.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "game/vehicles/FollowTargetCamera.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::FollowTargetCamera;

namespace {

// A quaternion and its negative are the same rotation, hence the absolute value. The cap at 1
// keeps a dot product rounded slightly above 1 from making acos return NaN.
float angleBetween(const Quat& a, const Quat& b) {
    float d = std::abs(glm::dot(a, b));
    return glm::degrees(2 * std::acos(std::min(1.0f, d)));
}

class FollowCamera : public ::testing::Test {
protected:
    tctest::TestEngine t;
    SceneObject* target = nullptr;
    SceneObject* cam = nullptr;
    FollowTargetCamera* f = nullptr;
    void SetUp() override {
        target = &t.scene->createObject("Helicopter");
        cam = &t.scene->createObject("Camera");
        f = &cam->addComponent<FollowTargetCamera>();
        f->Target = &target->transform();
    }
};

TEST_F(FollowCamera, OneStepMovesByTheFollowFractionOfTheGap) {
    target->transform().setPosition({10, 20, -30});
    t.start();
    t.engine.frame(0.02);
    // lerp by PositionFolowForce x dt = 5 x 0.02 = 0.1 of the way
    Vec3 p = cam->transform().position();
    EXPECT_NEAR(p.x, 1, 1e-5f);
    EXPECT_NEAR(p.y, 2, 1e-5f);
    EXPECT_NEAR(p.z, -3, 1e-5f);
}

// Each step leaves 0.9 of the gap, so after 400 steps practically nothing remains. Only the
// 60-degree yaw should survive from the target's angles.
TEST_F(FollowCamera, SettlesLevelAlongTheHeadingIgnoringPitchAndRoll) {
    target->transform().setPosition({4, 12, 7});
    target->transform().setLocalEulerAngles({35, 60, -20});
    t.start();
    t.engine.runFrames(400, 0.02);
    Vec3 p = cam->transform().position();
    EXPECT_NEAR(glm::length(p - Vec3(4, 12, 7)), 0, 1e-3f);
    Quat level = quatFromEuler({0, 60, 0});
    EXPECT_LT(angleBetween(cam->transform().rotation(), level), 0.05f);
    Vec3 fwd = cam->transform().forward();
    EXPECT_NEAR(fwd.y, 0, 1e-3f);
}

// A vertical nose has no horizontal heading to follow. The camera starts at 120 degrees of yaw, so
// reaching the identity rotation shows that it really turned.
TEST_F(FollowCamera, StraightUpTargetLooksAlongWorldForward) {
    target->transform().setLocalEulerAngles({-90, 0, 0});  // nose straight up
    cam->transform().setLocalEulerAngles({0, 120, 0});
    t.start();
    t.engine.runFrames(400, 0.02);
    EXPECT_LT(angleBetween(cam->transform().rotation(), Quat(1, 0, 0, 0)), 0.05f);
}

TEST_F(FollowCamera, RotationEasesByTheFollowFractionPerStep) {
    target->transform().setLocalEulerAngles({0, 90, 0});
    t.start();
    t.engine.frame(0.02);
    // slerp by 0.1 of 90 degrees
    EXPECT_NEAR(cam->transform().localEulerAngles().y, 9, 1e-3f);
}

TEST_F(FollowCamera, WithoutATargetItStaysPut) {
    f->Target = nullptr;
    cam->transform().setPosition({1, 2, 3});
    t.start();
    t.engine.runFrames(10, 0.02);
    EXPECT_EQ(cam->transform().position(), Vec3(1, 2, 3));
}

}  // namespace
