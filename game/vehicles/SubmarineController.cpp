/*
 * Turns stick, key and button input into direction flags once per physics step, then moves and
 * turns the Movable object according to those flags. The order within a step matters: flags first,
 * then the kinematic state, then MoveProcess and turnProcess, and last the return to the starting
 * depth. The forward ramp lives in forwardStart, which is shared by the physics step and by the
 * IncreaseSpeed routines it launches. Those routines overlap, since each one outlives the call
 * that started it.
 */
#include "game/vehicles/SubmarineController.h"

#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Registry.h"

namespace game {

namespace {
// Folds four keys into -1, 0 or 1. Two keys for the same direction still give 1, and opposite
// directions held together cancel to 0.
float keyAxis(const char* plus, const char* plusAlt, const char* minus, const char* minusAlt) {
    float a = 0;
    if (tc::Input::key(plus) || tc::Input::key(plusAlt)) a += 1;
    if (tc::Input::key(minus) || tc::Input::key(minusAlt)) a -= 1;
    return a;
}
// Picks the input with the larger deflection and keeps its sign: stick 0.3 with keys -1 gives -1.
// On a tie, as when no key is held and the stick rests, the stick's value stands.
float stronger(float stick, float keys) { return std::abs(keys) > std::abs(stick) ? keys : stick; }
}  // namespace

void SubmarineController::onStart() {
    // The starting height is remembered here, and onPhysicsStep puts the object back to it after
    // every move.
    test = Movable->transform().position().y;
    forwardStart = 5;
}

void SubmarineController::onPhysicsStep() {
    // Without a stick the whole step is skipped, keyboard included, so nothing moves and the body
    // keeps its present kinematic state.
    if (!Joystick) return;

    float h = Joystick->horizontal();
    float v = Joystick->vertical();
    if (keyboard) {
        h = stronger(h, keyAxis("right", "d", "left", "a"));
        v = stronger(v, keyAxis("up", "w", "down", "s"));
    }

    // Input works as a switch with a dead zone: 0.4 or more counts as fully on, 0.39 as nothing,
    // and the speed does not scale with the deflection. The four direction flags are derived anew
    // on each step, while up and down keep what their buttons last set.
    if (h >= 0.4f) {
        right = true;
        left = false;
    } else if (h <= -0.4f) {
        left = true;
        right = false;
    } else {
        left = right = false;
    }
    if (v >= 0.4f) {
        forward = true;
        back = false;
    } else if (v <= -0.4f) {
        back = true;
        forward = false;
    } else {
        forward = back = false;
    }

    // Movable may have no Rigidbody; the object is then moved by its transform alone, hence the
    // null checks.
    auto* body = Movable->getComponent<tc::Rigidbody>();
    if (up || down || right || left || forward || back) {
        if (body) body->setKinematic(false);
    } else {
        if (body) body->setKinematic(true);
        // The ramp starts over only once every control is idle. Letting go of forward while still
        // turning keeps the speed reached so far.
        forwardStart = 5;
    }

    MoveProcess();
    turnProcess();
    // Set after the moves, which test it for forward, back and turning. Unless the flag is already
    // true, the first step that gets this far makes none of those moves.
    underWater = true;

    tc::Transform& tr = Movable->transform();
    tc::Vec3 p = tr.position();
    // Only x and z of this step's travel are kept.
    tr.setPosition({p.x, test, p.z});
    // The depth is held here, so a fall speed gathered under gravity must not carry
    // over: it would grow every step and show as an ever deeper dip between steps.
    if (body && !body->isKinematic()) {
        tc::Vec3 v = body->velocity();
        if (v.y != 0) body->setVelocity({v.x, 0, v.z});
    }
}

void SubmarineController::MoveProcess() {
    tc::Transform& tr = Movable->transform();
    const float dt = tc::Time::deltaTime();
    if (up && tr.position().y < -2) tr.translate({0, UpSpeed * dt, 0});
    if (down) tr.translate({0, -DownSpeed * dt, 0});
    // While forwardStart has not passed ForwardSpeed, each step launches a delayed nudge instead
    // of moving the object itself. With ForwardSpeed 8 it takes about thirty nudges of 0.1 to
    // climb from 5 to 8, after which the step moves at the full speed. A ForwardSpeed below 5
    // skips the ramp altogether.
    if (forward && underWater) {
        if (forwardStart <= ForwardSpeed)
            IncreaseSpeed();
        else
            tr.translate({0, 0, ForwardSpeed * dt});
    }
    if (back && underWater) tr.translate({0, 0, -BackWardSpeed * dt});
}

void SubmarineController::turnProcess() {
    tc::Transform& tr = Movable->transform();
    const float dt = tc::Time::deltaTime();
    // With left and right derived from one axis, at most one of the two turns applies in a step.
    if (left && underWater) tr.rotate({0, -turnSpeed * dt, 0});
    if (right && underWater) tr.rotate({0, turnSpeed * dt, 0});
}

tc::Routine SubmarineController::IncreaseSpeed() {
    // Nudges land 0.07 s after the step that asked for them, so several are pending at once when
    // steps are shorter than that, and those already waiting still land after forward is released.
    co_await tc::wait(0.07f);
    // The nudge stands for one physics step's travel, as the steps that start these
    // routines do: a routine resumes in the frame, and a frame's length would make the
    // ramp faster the lower the frame rate (at 6 frames a second, ten steps a frame,
    // the ship sailed at four times its top speed).
    Movable->transform().translate({0, 0, forwardStart * tc::Time::fixedDeltaTime()});
    // Raised after the nudge, so each routine travels at the speed the previous one left: 5, then
    // 5.1, then 5.2.
    forwardStart += 0.1f;
}

TC_COMPONENT(SubmarineController, {
    t.field("ForwardSpeed", &SubmarineController::ForwardSpeed);
    t.field("BackWardSpeed", &SubmarineController::BackWardSpeed);
    t.field("turnSpeed", &SubmarineController::turnSpeed);
    t.field("UpSpeed", &SubmarineController::UpSpeed);
    t.field("DownSpeed", &SubmarineController::DownSpeed);
    t.field("forwardStart", &SubmarineController::forwardStart);
    t.field("test", &SubmarineController::test);
    t.field("Movable", &SubmarineController::Movable);
    t.field("Joystick", &SubmarineController::Joystick);
    t.field("forward", &SubmarineController::forward);
    t.field("back", &SubmarineController::back);
    t.field("left", &SubmarineController::left);
    t.field("right", &SubmarineController::right);
    t.field("up", &SubmarineController::up);
    t.field("down", &SubmarineController::down);
    t.field("underWater", &SubmarineController::underWater);
    t.field("keyboard", &SubmarineController::keyboard);
    t.method("ForwardBtnPressed", &SubmarineController::ForwardBtnPressed);
    t.method("ForwardBtnReleased", &SubmarineController::ForwardBtnReleased);
    t.method("BackWardBtnPressed", &SubmarineController::BackWardBtnPressed);
    t.method("BackWardBtnReleased", &SubmarineController::BackWardBtnReleased);
    t.method("LeftBtnPressed", &SubmarineController::LeftBtnPressed);
    t.method("LeftBtnReleased", &SubmarineController::LeftBtnReleased);
    t.method("RightBtnPressed", &SubmarineController::RightBtnPressed);
    t.method("RightBtnReleased", &SubmarineController::RightBtnReleased);
    t.method("UpBtnPressed", &SubmarineController::UpBtnPressed);
    t.method("UpBtnReleased", &SubmarineController::UpBtnReleased);
    t.method("DownBtnPressed", &SubmarineController::DownBtnPressed);
    t.method("DownBtnReleased", &SubmarineController::DownBtnReleased);
    t.routine("IncreaseSpeed", &SubmarineController::IncreaseSpeed);
})

}  // namespace game
