#pragma once
#include <cstddef>
#include <memory>
#include <vector>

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
    // The car poses this wheel's object (suspension travel, steering, spin). Off when
    // the scene spins the model itself.
    bool animateModel = true;
    float rpm() const { return rpm_; }
    bool grounded() const { return grounded_; }
    float slip() const { return slip_; }

    // Written by the car controller each physics step.
    void setState(float rpm, bool grounded, float slip) { rpm_ = rpm; grounded_ = grounded; slip_ = slip; }

private:
    friend class CarController;
    float rpm_ = 0;
    bool grounded_ = false;
    float slip_ = 0;
    // The pose of the wheel's object as the scene placed it, kept while the car
    // animates the object.
    bool restKnown_ = false;
    Vec3 restPosition_{0, 0, 0};
    Quat restRotation_{1, 0, 0, 0};
};

// Drives a car built of a rigid body and wheel children (Bullet's raycast vehicle).
// Input comes from its on-screen controls (the press / release methods, bound in the
// scene), from the keyboard (arrows and W A S D, space for the handbrake) and from a
// gamepad.
class CarController : public Component {
public:
    CarController();
    ~CarController() override;

    // Torques in newton metres for the whole car (shared by the powered wheels), the
    // body's mass in kilograms.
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
    // External drivers (autoplay) set the input directly; it adds to the controls
    // and stays until set again.
    void setInput(float throttle, float steer, bool handbrake);

    // Current steering angle of the steered wheels, degrees (+ right).
    float steerAngle() const { return steerAngle_; }
    const std::vector<Wheel*>& wheels() const { return wheels_; }

    void onActivate() override;
    void onDeactivate() override;
    void onPhysicsStep() override;
    void onFrame() override;

protected:
    float throttle_ = 0, steer_ = 0;
    bool handbrake_ = false;
    bool accel_ = false, brake_ = false, left_ = false, right_ = false, handbrakeButton_ = false;

private:
    struct Vehicle;
    bool ensureVehicle();
    void dropVehicle();
    void readInput();
    void readWheels();
    void poseWheels();
    void collectWheels(SceneObject& o, bool top);
    std::unique_ptr<Vehicle> vehicle_;
    std::vector<Wheel*> wheels_;
    float externalThrottle_ = 0, externalSteer_ = 0;
    bool externalHandbrake_ = false;
    float steerAngle_ = 0;
    bool warnedNoBody_ = false;
};

// The chase camera rig: follows the player's vehicle at a distance behind and a
// height above it. The rendering camera is the first child of the rig's first child.
class ChaseCamera : public Component {
public:
    float distance = 10;
    float height = 5;
    float positionDamping = 5;
    float rotationDamping = 3;

    // The rig jumps to its place behind a newly set vehicle, then follows smoothly.
    void setPlayerCar(SceneObject* vehicle);
    SceneObject* playerCar() const;

    // Moves the rig toward its place behind the vehicle by the frame's scaled time.
    void follow(float dt);
    void onAfterFrame() override;

private:
    Ref<SceneObject> target_;
    bool snap_ = true;
};

struct SkidMark {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 1, 0};
    float intensity = 0;  // 0..1
};

// Keeps the skid marks where wheels slip (the newest `capacity`), for the renderer
// to draw. Switched off by the jet ski: a disabled manager records nothing.
class SkidMarkManager : public Component {
public:
    int capacity = 2048;
    void switchOff() { setEnabled(false); }

    void addMark(const Vec3& position, const Vec3& normal, float intensity);
    // Oldest first.
    std::vector<SkidMark> marks() const;
    size_t markCount() const { return marks_.size(); }
    void clear();

    // The first running manager of a scene, or nullptr.
    static SkidMarkManager* find(const Scene& scene);

    void onActivate() override;
    void onDeactivate() override;

private:
    std::vector<SkidMark> marks_;
    size_t next_ = 0;
};

}  // namespace tc
