/*
 * Presses and releases the driving buttons and reads the effect back from two car controllers. The
 * buttons are never told which car to drive: they find it through the chase camera, so the tests
 * change the target with setPlayerCar. Pedals and steering ramp over time, so the engine runs for
 * half a second before a controller's values are compared.
 */
#include <gtest/gtest.h>

#include <functional>

#include "packages/vehicle/CarButtons.h"
#include "packages/vehicle/CarController.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// Two cars, a chase camera following the first, and one set of driving buttons.
// The cars have no body: their controllers still read their input every physics step.
struct TwoCars {
    tctest::TestEngine t;
    // These pointers own nothing: the objects belong to the scene of `t` and are valid only while
    // it lives.
    CarController* a = nullptr;
    CarController* b = nullptr;
    ChaseCamera* chase = nullptr;
    CarButtons* buttons = nullptr;
    TwoCars() {
        a = &t.scene->createObject("CarA").addComponent<CarController>();
        b = &t.scene->createObject("CarB").addComponent<CarController>();
        // With the keyboard off, the buttons are the only input that reaches either car.
        a->keyboard = b->keyboard = false;
        chase = &t.scene->createObject("Chase").addComponent<ChaseCamera>();
        buttons = &t.scene->createObject("Buttons").addComponent<CarButtons>();
        buttons->chaseCamera = chase;
        chase->setPlayerCar(&a->object());
        t.start();
        t.frames(1);
    }
    // Long enough for a pressed pedal or steering button to ramp to its full value.
    void step() { t.seconds(0.5); }
};

// One button as data: the members that press and release it, how to read its effect from a car,
// and the value expected once the ramp is complete.
struct Control {
    const char* name;
    void (CarButtons::*down)();
    void (CarButtons::*up)();
    std::function<float(const CarController&)> read;
    float held;
};

// Accelerate and brake share the throttle, at 1 and -1, and right and left share the steering in
// the same way. The handbrake is a bool, turned into 1 or 0 to fit the same check.
const Control kControls[] = {
    {"accelerate", &CarButtons::accelerateDown, &CarButtons::accelerateUp,
     [](const CarController& c) { return c.throttle(); }, 1},
    {"brake", &CarButtons::brakeDown, &CarButtons::brakeUp, [](const CarController& c) { return c.throttle(); }, -1},
    {"left", &CarButtons::leftDown, &CarButtons::leftUp, [](const CarController& c) { return c.steer(); }, -1},
    {"right", &CarButtons::rightDown, &CarButtons::rightUp, [](const CarController& c) { return c.steer(); }, 1},
    {"handbrake", &CarButtons::handbrakeDown, &CarButtons::handbrakeUp,
     [](const CarController& c) { return c.handbrake() ? 1.0f : 0.0f; }, 1},
};

}  // namespace

TEST(CarButtons, EachButtonDrivesOnlyTheFollowedCar) {
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        // A new rig for each control, so no input is carried over from the one before.
        TwoCars s;
        (s.buttons->*c.down)();
        s.step();
        // An exact comparison: the ramp has to end on the full value, not just near it.
        EXPECT_EQ(c.read(*s.a), c.held);
        EXPECT_EQ(c.read(*s.b), 0);
        (s.buttons->*c.up)();
        s.step();
        EXPECT_EQ(c.read(*s.a), 0);
    }
}

TEST(CarButtons, FollowTheCarTheChaseCameraIsGivenNext) {
    TwoCars s;
    s.chase->setPlayerCar(&s.b->object());
    s.buttons->accelerateDown();
    s.step();
    EXPECT_EQ(s.buttons->currentCar(), s.b);
    EXPECT_EQ(s.b->throttle(), 1);
    EXPECT_EQ(s.a->throttle(), 0);
}

TEST(CarButtons, ReleaseAfterASwapFreesTheCarThatTookThePress) {
    for (const Control& c : kControls) {
        SCOPED_TRACE(c.name);
        TwoCars s;
        (s.buttons->*c.down)();
        s.chase->setPlayerCar(&s.b->object());  // hand-over while the finger is down
        (s.buttons->*c.up)();
        s.step();
        EXPECT_EQ(c.read(*s.a), 0) << "the first car keeps the input";
        EXPECT_EQ(c.read(*s.b), 0);
    }
}

TEST(CarButtons, WithoutACarToDriveTheButtonsDoNothing) {
    TwoCars s;
    // Three ways to have no car are tried in turn: a camera following nothing, no camera at all,
    // and a camera following an object without a controller.
    s.chase->setPlayerCar(nullptr);
    s.buttons->accelerateDown();
    s.buttons->accelerateUp();
    s.buttons->chaseCamera = nullptr;
    s.buttons->leftDown();
    s.buttons->leftUp();
    EXPECT_EQ(s.buttons->currentCar(), nullptr);
    // Following an object that is not a car.
    s.buttons->chaseCamera = s.chase;
    s.chase->setPlayerCar(&s.buttons->object());
    s.buttons->rightDown();
    s.step();
    EXPECT_EQ(s.buttons->currentCar(), nullptr);
    // The first car was followed when the rig was built, so a press sent to a remembered target
    // would show up here.
    EXPECT_EQ(s.a->steer(), 0);
    EXPECT_EQ(s.a->throttle(), 0);
}
