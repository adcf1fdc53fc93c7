#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

// A wheel of a car: a child object of the car. Reports its rotation rate in
// revolutions per minute (negative when reversing).
class Wheel : public Component {
public:
    float radius = 0.45f;
    float suspensionRest = 0.35f;
    float suspensionStiffness = 30;
    float suspensionDamping = 4.4f;
    float friction = 2.5f;
    bool steered = false;
    bool powered = true;
    float rpm() const { return rpm_; }
    bool grounded() const { return grounded_; }
    float slip() const { return slip_; }

    // Written by the car controller each physics step.
    void setState(float rpm, bool grounded, float slip) { rpm_ = rpm; grounded_ = grounded; slip_ = slip; }

private:
    float rpm_ = 0;
    bool grounded_ = false;
    float slip_ = 0;
};

// Drives a car built of a rigid body and wheel children (Bullet's raycast vehicle).
// Input comes from its on-screen controls (the press / release methods, bound in the
// scene), from the keyboard (arrows and W A S D, space for the handbrake) and from a
// gamepad.
class CarController : public Component {
public:
    float motorTorque = 2500;   // at full throttle
    float brakeTorque = 4000;
    float handbrakeTorque = 6000;
    float maxSteerAngle = 32;   // degrees
    float topSpeed = 90;        // km/h
    bool keyboard = true;       // read the keyboard and gamepad

    float speedKmh() const;     // forward speed, negative when reversing
    // Car reset: acts only below speed 5 and while the body is not kinematic: roll
    // set to 0 keeping pitch and heading, raised by 1 unit.
    void resetCar();

    // On-screen controls.
    void accelerateDown(); void accelerateUp();
    void brakeDown();      void brakeUp();
    void leftDown();       void leftUp();
    void rightDown();      void rightUp();
    void handbrakeDown();  void handbrakeUp();

    // Current input, -1..1 (throttle: + forward, - brake / reverse; steer: + right).
    float throttle() const { return throttle_; }
    float steer() const { return steer_; }
    bool handbrake() const { return handbrake_; }
    // External drivers (autoplay) set the input directly.
    void setInput(float throttle, float steer, bool handbrake);

protected:
    float throttle_ = 0, steer_ = 0;
    bool handbrake_ = false;
    bool accel_ = false, brake_ = false, left_ = false, right_ = false, handbrakeButton_ = false;
};

// The chase camera rig: follows the player's vehicle at a distance behind and a
// height above it. The rendering camera is the first child of the rig's first child.
class ChaseCamera : public Component {
public:
    float distance = 10;
    float height = 5;
    float positionDamping = 5;
    float rotationDamping = 3;

    void setPlayerCar(SceneObject* vehicle);
    SceneObject* playerCar() const;

private:
    Ref<SceneObject> target_;
};

// Draws skid marks where wheels slip. Switched off by the jet ski.
class SkidMarkManager : public Component {
public:
    void switchOff() { setEnabled(false); }
};

}  // namespace tc
