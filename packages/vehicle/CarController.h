#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Ref.h"
#include "engine/core/Mesh.h"
#include "packages/vehicle/Drivetrain.h"

namespace tc {

// A wheel of a car: a child object of the car, placed at the wheel's centre with its
// spring at rest length. Reports its rotation rate in revolutions per minute (negative
// when reversing), whether it touches the ground, how far it slides and its load.
class Wheel : public Component {
public:
    float radius = 0.45f;
    float suspensionRest = 0.35f;
    // Spring and damper per kilogram of the car's mass (newtons per metre, newton
    // seconds per metre), so one setting suits a light and a heavy body alike.
    float suspensionStiffness = 30;
    float suspensionDamping = 4.4f;
    // The tyre's peak grip: the most sideways or lengthways force it gives, as a share
    // of the load on it. Past the peak it slides and grips less.
    float friction = 0.9f;
    // The share of that grip it has across its path: 1 for a tyre; a hull on water,
    // which its jet pushes along but which slides sideways in a turn, has less.
    float sideGrip = 1;
    bool steered = false;
    bool powered = true;
    // The car poses this wheel's object (suspension travel, steering, spin). Off when
    // the scene spins the model itself.
    bool animateModel = true;
    float rpm() const { return rpm_; }
    bool grounded() const { return grounded_; }
    // 0 while the tyre grips, rising to 1 as it slides sideways, locks or spins.
    float slip() const { return slip_; }
    float load() const { return load_; }  // newtons on the ground
    const Vec3& contactPoint() const { return contact_; }
    const Vec3& contactNormal() const { return normal_; }

    // Written by the car controller each physics step.
    void setState(float rpm, bool grounded, float slip) { rpm_ = rpm; grounded_ = grounded; slip_ = slip; }

private:
    friend class CarController;
    float rpm_ = 0;
    bool grounded_ = false;
    float slip_ = 0;
    float load_ = 0;
    Vec3 contact_{0, 0, 0}, normal_{0, 1, 0};
    // Suspension and spin as the last step left them.
    float compression_ = 0;
    bool wasGrounded_ = false;
    float spin_ = 0;       // radians per second
    float rotation_ = 0;   // radians
    uint32_t trail_ = 0;   // the skid trail this wheel is drawing, 0: none
    // The pose of the wheel's object as the scene placed it, kept while the car
    // animates the object.
    bool restKnown_ = false;
    Vec3 restPosition_{0, 0, 0};
    Quat restRotation_{1, 0, 0, 0};
};

// Drives a car built of a rigid body and wheel children. Each wheel casts a ray for
// its spring, and its tyre pushes the body where it touches the ground, with grip
// that peaks and falls off; an engine with a torque curve drives the powered wheels
// through an automatic gearbox, and the air and the rolling tyres hold it back.
// Input comes from its on-screen controls (the press / release methods, bound in the
// scene) and, with `keyboard`, from the keyboard (arrows and W A S D, space for the
// handbrake) and the gamepad's analog sticks and triggers (the autoplay drives
// through those too). Keys and buttons steer and press the pedal through a short
// ramp; the analog controls go straight to the car.
class CarController : public Component {
public:
    CarController();
    ~CarController() override;

    float motorTorque = 250;    // the engine's peak torque, newton metres
    float idleRpm = 900;
    float maxRpm = 6000;        // the limiter
    std::vector<float> gearRatios{3.4f, 2.0f, 1.35f, 1.0f, 0.8f};
    float finalDrive = 3.9f;
    float shiftTime = 0.3f;     // seconds without drive while the gearbox shifts
    float brakeTorque = 4000;   // newton metres for the whole car, at full pedal
    float handbrakeTorque = 6000;  // on the unsteered wheels, which it locks
    float maxSteerAngle = 32;   // degrees, at a standstill; less as the speed rises
    float topSpeed = 90;        // km/h; the engine gives no more drive above it
    float dragArea = 0.7f;      // drag coefficient times frontal area, square metres
    float rollingResistance = 0.012f;  // share of the load
    bool keyboard = true;       // read the keyboard and the gamepad
    // A trailer: no input of its own, it brakes as the car that tows it brakes.
    Ref<CarController> towedBy;

    float speedKmh() const;     // forward speed, negative when reversing
    float engineRpm() const { return gearbox_.rpm(); }
    int gear() const { return gearbox_.gear(); }  // 1.. forward, -1 reverse
    bool shifting() const { return gearbox_.shifting(); }
    // The largest slip of the wheels on the ground (0 grip .. 1 sliding).
    float slideAmount() const { return slide_; }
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
    // Share of the full brake (0..1) applied in the last physics step: the pedal, the
    // hold of a stopped car with no pedal, or on a trailer its tractor's (brake lamps).
    float brakeShare() const { return brakeShare_; }
    // For code that drives many cars at once (benches, tools): analog input of this
    // car alone, taken like the gamepad's, until set again. The player's car and the
    // autoplay go through the gamepad.
    void setInput(float throttle, float steer, bool handbrake);

    // Current steering angle of the steered wheels, degrees (+ right), and the most
    // the wheel may turn at a speed.
    float steerAngle() const { return steerAngle_; }
    float steerLock(float kmh) const;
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
    void readInput(float dt);
    void poseWheels();
    bool collectWheels();
    void collectWheels(SceneObject& o, bool top);
    std::vector<Wheel*> wheels_;
    std::vector<Ref<Wheel>> wheelRefs_;
    Gearbox gearbox_;
    float rampThrottle_ = 0, rampSteer_ = 0;
    float externalThrottle_ = 0, externalSteer_ = 0;
    bool externalHandbrake_ = false;  // keys and buttons, through their ramp
    float steerAngle_ = 0;
    float slide_ = 0;
    float brakeShare_ = 0;  // of the brake pedal this step, for a trailer behind
    bool warnedNoBody_ = false;
};

// The chase camera rig (the rendering camera is the first child of its first child, at
// the rig's own place): follows the player's vehicle behind and above it, looking along
// its motion; the distance grows a little with speed. Where it sits follows the
// vehicle's size, the box round its solid meshes (those that cast a shadow, in its own
// axes, taken when the vehicle is set): at rest in the open its back spans `screenShare`
// of the width of a 16:9 screen held sideways, or `heightShare` of the screen's height
// from the ground to its top where that comes first (a tall truck); the eye sits
// `elevation` degrees over its top seen from its back, or higher where needed for the
// road to show over it from `roadAhead` metres ahead of its front, and is pitched so
// that the ground under the vehicle's back sits at `footOnScreen` (-1 the bottom of the
// screen, 1 the top). `distance` and `height` are the follow distance and height that
// the game's camera triggers write (10 and 5 in the open, 5 and 1.5 in tight places):
// against `openDistance` and `openHeight` they scale the eye's distance behind the
// vehicle's back and its height over its top, so 5 and 1.5 bring the eye in to half
// the distance and down to 0.3 of the height for any vehicle. When scenery with
// colliders comes between the vehicle and the camera, the camera moves in to stay in
// front of it; the rendering camera keeps the vehicle in view, so the renderer thins
// out what has no collider in front of it.
class ChaseCamera : public Component {
public:
    float distance = 10;
    float height = 5;
    float openDistance = 10;  // the follow distance and height that give the framing
    float openHeight = 5;     // below
    float screenShare = 0.23f;
    float heightShare = 0.45f;
    float elevation = 14;   // degrees
    float roadAhead = 40;   // metres
    float footOnScreen = -0.75f;
    float positionDamping = 5;
    float rotationDamping = 3;
    float lookAhead = 1;          // it turns toward this many eye distances ahead of the front
    float speedStretch = 0.012f;  // the eye's distance grows by this share per metre a second
    float maxSpeedStretch = 0.3f;

    // The vehicle's box in its own axes: half its width, its back and front along its
    // heading, its foot and top over its origin. Vehicles without meshes count as a car.
    struct Box {
        float halfWidth = 0.9f, back = -2.2f, front = 2.2f, bottom = 0, top = 1.5f;
    };

    // The rig jumps to its place behind a newly set vehicle (at once when it is
    // active), then follows smoothly.
    void setPlayerCar(SceneObject* vehicle);
    SceneObject* playerCar() const;
    const Box& vehicleBox() const { return box_; }

    // Moves the rig toward its place behind the vehicle by the frame's scaled time.
    void follow(float dt);
    // The eye's distance behind the vehicle's back, at rest in the open.
    float eyeDistance() const;
    // Where the rig settles behind the vehicle at this speed (metres a second): metres
    // back from its origin along its heading, and up from it.
    float followDistance(float speed = 0) const;
    float followHeight() const;
    void onAfterFrame() override;

private:
    float verticalFov() const;  // the rendering camera's, radians
    Ref<SceneObject> target_;
    bool snap_ = true;
    float pulledIn_ = 1e9f;  // the distance scenery allows, eased back out
    float pitch_ = 0;        // degrees down, eased
    Box box_;
};

// One point of a skid trail: where a sliding tyre touched the ground. The points of
// one trail (one tyre's slide from its start to its end) join into a strip.
struct SkidMark {
    Vec3 position{0, 0, 0};
    Vec3 normal{0, 1, 0};
    float intensity = 0;  // 0..1
    Vec3 side{1, 0, 0};   // across the tyre, on the ground
    float halfWidth = 0.15f;
    uint32_t trail = 0;
};

// Keeps the skid marks where wheels slip (the newest `capacity`) and draws them: each
// trail a dark strip on the ground, through a MeshRenderer on the manager's object
// (made when the object has none). Switched off by the jet ski: a disabled manager
// records nothing new.
class SkidMarkManager : public Component {
public:
    int capacity = 2048;
    // How far the strips lie over the ground the wheels touch (along its normal), so
    // they show over a road surface drawn a little above it.
    float lift = 0.03f;
    // The strips' mesh, rebuilt when marks were added (the manager's own axes).
    const Mesh* mesh() const { return mesh_.get(); }
    void onAfterFrame() override;
    void switchOff() { setEnabled(false); }

    void addMark(const Vec3& position, const Vec3& normal, float intensity, const Vec3& side = {1, 0, 0},
                 float halfWidth = 0.15f, uint32_t trail = 0);
    // Changes whenever a mark is added or the marks are cleared.
    uint64_t revision() const { return revision_; }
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
    uint64_t revision_ = 0;
    uint64_t drawn_ = 0;
    std::shared_ptr<Mesh> mesh_;
    void rebuildMesh();
};

}  // namespace tc
