#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Registry.h"
#include "game/vehicles/SubmarineController.h"
#include "packages/joystick/Joystick.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::SubmarineController;

namespace {

constexpr double kStep = 0.02;  // one frame = one physics step

class Submarine : public ::testing::Test {
protected:
    tctest::TestEngine t;
    SceneObject* sub = nullptr;
    Rigidbody* body = nullptr;
    Joystick* stick = nullptr;
    SubmarineController* c = nullptr;

    void SetUp() override {
        sub = &t.scene->createObject("Submarine");
        sub->setTag("Submarine");
        body = &sub->addComponent<Rigidbody>();
        body->setUseGravity(false);
        auto& stickObj = t.scene->createObject("Stick");
        stick = &stickObj.addComponent<Joystick>();
        auto& panel = t.scene->createObject("submarineControls");
        c = &panel.addComponent<SubmarineController>();
        c->Movable = sub;
        c->Joystick = stick;
        c->keyboard = false;
    }
    void place(Vec3 p, Vec3 euler = {0, 0, 0}) {
        sub->transform().setPosition(p);
        sub->transform().setLocalEulerAngles(euler);
    }
    void start() {
        t.start();
        step();  // onStart, then the first physics step
    }
    void step(int n = 1) { t.engine.runFrames(n, kStep); }
    // One physics step outside the frame loop, to look at its result alone.
    void physicsStepOnly() {
        Time::setInPhysicsStep(true);
        c->onPhysicsStep();
        Time::setInPhysicsStep(false);
    }
    Vec3 pos() const { return sub->transform().position(); }
};

struct StickCase {
    float h, v;
    bool left, right, forward, back;
};

TEST_F(Submarine, StickThresholdsSetTheDirectionFlags) {
    const std::vector<StickCase> cases = {
        {0.4f, 0, false, true, false, false},   {-0.4f, 0, true, false, false, false},
        {0.39f, 0, false, false, false, false}, {-0.39f, 0, false, false, false, false},
        {0, 0.4f, false, false, true, false},   {0, -0.4f, false, false, false, true},
        {0, 0.39f, false, false, false, false}, {0, -0.39f, false, false, false, false},
        {1, -1, false, true, false, true},      {-0.7f, 0.9f, true, false, true, false},
    };
    start();
    for (const auto& k : cases) {
        // Buttons pressed before are overwritten by the stick.
        c->ForwardBtnPressed();
        c->LeftBtnPressed();
        stick->setDeflection(k.h, k.v);
        step();
        EXPECT_EQ(c->left, k.left) << k.h << "," << k.v;
        EXPECT_EQ(c->right, k.right) << k.h << "," << k.v;
        EXPECT_EQ(c->forward, k.forward) << k.h << "," << k.v;
        EXPECT_EQ(c->back, k.back) << k.h << "," << k.v;
    }
}

TEST_F(Submarine, HandlersSetOnlyTheirFlag) {
    struct Handler {
        const char* press;
        const char* release;
        bool SubmarineController::*flag;
    };
    const std::vector<Handler> handlers = {
        {"ForwardBtnPressed", "ForwardBtnReleased", &SubmarineController::forward},
        {"BackWardBtnPressed", "BackWardBtnReleased", &SubmarineController::back},
        {"LeftBtnPressed", "LeftBtnReleased", &SubmarineController::left},
        {"RightBtnPressed", "RightBtnReleased", &SubmarineController::right},
        {"UpBtnPressed", "UpBtnReleased", &SubmarineController::up},
        {"DownBtnPressed", "DownBtnReleased", &SubmarineController::down},
    };
    for (const auto& h : handlers) {
        ASSERT_TRUE(Registry::invoke(*c, h.press, nullptr)) << h.press;
        for (const auto& other : handlers) EXPECT_EQ(c->*other.flag, &other == &h) << h.press;
        ASSERT_TRUE(Registry::invoke(*c, h.release, nullptr)) << h.release;
        EXPECT_FALSE(c->*h.flag) << h.release;
    }
}

TEST_F(Submarine, StartRecordsTheDepthAndTheRampStart) {
    place({3, -7.5f, 2});
    start();
    EXPECT_EQ(c->test, -7.5f);
    EXPECT_EQ(c->forwardStart, 5.0f);
}

TEST_F(Submarine, FirstPhysicsStepNeitherMovesNorTurns) {
    place({0, -10, 0});
    c->ForwardSpeed = 3;
    c->turnSpeed = 90;
    stick->setDeflection(1, 1);
    start();
    EXPECT_EQ(pos(), Vec3(0, -10, 0));
    EXPECT_EQ(sub->transform().localEulerAngles(), Vec3(0, 0, 0));
    EXPECT_TRUE(c->underWater);
    step();
    EXPECT_NEAR(sub->transform().localEulerAngles().y, 90 * 0.02f, 1e-4f);
    // The forward move comes before the turn, along the old heading.
    EXPECT_NEAR(pos().z, 3 * 0.02f, 1e-5f);
    EXPECT_EQ(pos().y, -10.0f);
}

TEST_F(Submarine, TurningFollowsTheStickSide) {
    place({0, -10, 0});
    c->turnSpeed = 50;
    start();
    stick->setDeflection(-1, 0);
    step(10);
    EXPECT_NEAR(sub->transform().localEulerAngles().y, 360 - 50 * 0.2f, 1e-3f);
    EXPECT_EQ(pos(), Vec3(0, -10, 0));
}

TEST_F(Submarine, IdleControlsMakeTheBodyKinematicAndResetTheRampInThatStep) {
    place({0, -10, 0});
    c->ForwardSpeed = 20;
    start();
    EXPECT_TRUE(body->isKinematic());
    stick->setDeflection(0, 1);
    step(10);
    EXPECT_FALSE(body->isKinematic());
    EXPECT_GT(c->forwardStart, 5.2f);
    stick->release();
    physicsStepOnly();
    EXPECT_TRUE(body->isKinematic());
    EXPECT_EQ(c->forwardStart, 5.0f);
    // Up or down alone count as active controls although they change no depth.
    c->UpBtnPressed();
    physicsStepOnly();
    EXPECT_FALSE(body->isKinematic());
    c->UpBtnReleased();
    c->DownBtnPressed();
    physicsStepOnly();
    EXPECT_FALSE(body->isKinematic());
}

TEST_F(Submarine, UpTranslatesOnlyBelowMinusTwoAndTheDepthIsAlwaysRestored) {
    // Pitched 30 degrees nose down: its own up axis leans forward, so a move along it
    // shows in z after the height is put back.
    struct Case {
        float y;
        bool up, down;
        float dz;
    };
    const float dt = 0.02f, upSpeed = 10, downSpeed = 4;
    const float lean = std::sin(glm::radians(30.0f));
    const std::vector<Case> cases = {
        {-1.5f, true, false, 0},
        {-2.0f, true, false, 0},
        {-3.0f, true, false, upSpeed * dt * lean},
        {-1.5f, false, true, -downSpeed * dt * lean},
        {-3.0f, true, true, (upSpeed - downSpeed) * dt * lean},
    };
    for (const auto& k : cases) {
        tctest::TestEngine fresh;
        auto& o = fresh.scene->createObject("Submarine");
        o.addComponent<Rigidbody>().setUseGravity(false);
        o.transform().setPosition({0, k.y, 0});
        o.transform().setLocalEulerAngles({30, 0, 0});
        auto& js = fresh.scene->createObject("Stick").addComponent<Joystick>();
        auto& s = fresh.scene->createObject("Panel").addComponent<SubmarineController>();
        s.Movable = &o;
        s.Joystick = &js;
        s.keyboard = false;
        s.UpSpeed = upSpeed;
        s.DownSpeed = downSpeed;
        s.up = k.up;
        s.down = k.down;
        fresh.start();
        fresh.engine.runFrames(3, kStep);
        Vec3 p = o.transform().position();
        EXPECT_EQ(p.y, k.y) << "start y " << k.y;
        EXPECT_NEAR(p.z, 3 * k.dz, 1e-5f) << "start y " << k.y << " up " << k.up << " down " << k.down;
    }
}

TEST_F(Submarine, HeightIsPutBackAfterOutsideChanges) {
    place({1, -6, 1});
    start();
    stick->setDeflection(0, 1);
    sub->transform().setPosition({1, -6.8f, 1});  // as if it sank under gravity
    physicsStepOnly();
    EXPECT_EQ(pos().y, -6.0f);
    EXPECT_EQ(pos().x, 1.0f);
}

TEST_F(Submarine, RampStartsARoutinePerStepThatNudgesLater) {
    place({0, -10, 0});
    c->ForwardSpeed = 20;
    start();
    stick->setDeflection(0, 1);
    step();
    // Below full speed the step itself does not move; its routine waits 0.07 s.
    EXPECT_EQ(pos().z, 0.0f);
    EXPECT_EQ(c->runningRoutines(), 1u);
    EXPECT_EQ(c->forwardStart, 5.0f);
    step(3);
    EXPECT_EQ(c->runningRoutines(), 4u);
    EXPECT_EQ(pos().z, 0.0f);
    step();
    EXPECT_GT(pos().z, 0.0f);
    EXPECT_NEAR(c->forwardStart, 5.1f, 1e-5f);
}

// The ramp's nudges are a physics step's travel each, whatever the frame rate: a slow
// phone's frames hold several steps, and each step starts one routine.
TEST_F(Submarine, RampCoversTheSameWaterAtAnyFrameRate) {
    struct Case {
        double frame;
        int frames;
    } cases[] = {{0.02, 150}, {1.0 / 60.0, 180}, {0.1, 30}, {0.2, 15}};
    for (const Case& k : cases) {
        SCOPED_TRACE("frames of " + std::to_string(k.frame) + " s");
        tctest::TestEngine e;
        auto& s = e.scene->createObject("Submarine");
        s.addComponent<Rigidbody>().setUseGravity(false);
        s.transform().setPosition({0, -10, 0});
        auto& st = e.scene->createObject("Stick").addComponent<Joystick>();
        auto& ctl = e.scene->createObject("submarineControls").addComponent<SubmarineController>();
        ctl.Movable = &s;
        ctl.Joystick = &st;
        ctl.keyboard = false;
        ctl.ForwardSpeed = 12;
        e.start();
        st.setDeflection(0, 1);
        e.engine.runFrames(k.frames, k.frame);  // three seconds with the stick held
        // From rest: the ramp from 5 to 12 units a second takes 70 steps (1.4 s, about
        // 12 units), then 1.6 s at full speed (19 units). Frames of a fifth of a second
        // used to make it 182 units.
        EXPECT_NEAR(s.transform().position().z, 31.0f, 1.0f);
        e.engine.scenes().replace(nullptr);
    }
}

TEST_F(Submarine, RampRoutinesStillNudgeAfterAnEarlyRelease) {
    place({0, -10, 0});
    c->ForwardSpeed = 20;
    start();
    stick->setDeflection(0, 1);
    step(2);
    stick->release();
    step();
    EXPECT_EQ(pos().z, 0.0f);
    EXPECT_EQ(c->runningRoutines(), 2u);
    step(10);
    EXPECT_EQ(c->runningRoutines(), 0u);
    // Each idle step put the ramp back to 5 before the routine read it.
    EXPECT_NEAR(pos().z, 2 * 5 * 0.02f, 1e-4f);
    EXPECT_TRUE(body->isKinematic());
}

TEST_F(Submarine, FullSpeedAtOnceWhenForwardSpeedIsBelowTheRampStart) {
    place({0, -10, 0});
    c->ForwardSpeed = 4.5f;
    c->BackWardSpeed = 2;
    start();
    stick->setDeflection(0, 1);
    step();
    EXPECT_EQ(c->runningRoutines(), 0u);
    EXPECT_NEAR(pos().z, 4.5f * 0.02f, 1e-6f);
    stick->setDeflection(0, -1);
    step(2);
    EXPECT_NEAR(pos().z, (4.5f - 4) * 0.02f, 1e-6f);
}

TEST_F(Submarine, WithoutAJoystickTheStepDoesNothing) {
    place({0, -10, 0});
    c->ForwardSpeed = 3;
    c->Joystick = nullptr;
    start();
    c->ForwardBtnPressed();
    step(5);
    EXPECT_EQ(pos(), Vec3(0, -10, 0));
    EXPECT_FALSE(c->underWater);
    EXPECT_TRUE(c->forward);
}

TEST_F(Submarine, ArrowKeysActAsAFullStickWhenEnabled) {
    place({0, -10, 0});
    c->ForwardSpeed = 3;
    c->keyboard = true;
    start();
    Input::pressKey("w");
    step();
    EXPECT_TRUE(c->forward);
    EXPECT_NEAR(pos().z, 3 * 0.02f, 1e-5f);
    // A stick pushed at least as far the other way wins over the key.
    stick->setDeflection(0, -1);
    step();
    EXPECT_TRUE(c->back);
    EXPECT_FALSE(c->forward);
    Input::releaseKey("w");
    stick->release();
    Input::pressKey("left");
    step();
    EXPECT_TRUE(c->left);
    Input::releaseKey("left");
    step();
    EXPECT_FALSE(c->left);
}

TEST_F(Submarine, UnderGravityTheDepthHoldsBetweenStepsToo) {
    // With the physics world and gravity on: the fall gathered in one world step is
    // undone, never carried into the next.
    body->setUseGravity(true);
    body->setMass(50000);
    sub->addComponent<BoxCollider>().size = {10, 6, 40};
    place({0, -3, 0});
    c->ForwardSpeed = 12;
    start();
    stick->setDeflection(0, 1);
    for (int i = 0; i < 150; ++i) {
        step();
        ASSERT_NEAR(pos().y, -3.0f, 0.01f) << "step " << i;
    }
    EXPECT_GT(pos().z, 10.0f);
}

}  // namespace
