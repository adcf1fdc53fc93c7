#include "packages/vehicle/CarController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Registry.h"

namespace tc {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kGravity = 9.81f;
constexpr float kAirDensity = 1.2f;
constexpr float kSteerRate = 120;          // degrees per second the wheels turn at most
constexpr float kLockHalfSpeed = 60;       // km/h at which the steering lock is halved
constexpr float kRampOn = 4.0f;            // pedal from keys: full in a quarter second
constexpr float kSteerRampOn = 3.0f;       // steering from keys: full lock in a third of a second
constexpr float kSteerRampOff = 5.0f;      // and back to the middle faster
constexpr float kDriveEfficiency = 0.9f;
constexpr float kLoadSensitivity = 0.1f;   // a tyre loses grip per share of load above its static share
// A tyre's force at crawling speed is held to what stops its share of the car in
// this many steps, or the stiff grip would shake the car back and forth.
constexpr float kHoldSteps = 2.0f;
constexpr float kRollInfluence = 0.5f;

float clampUnit(float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, -1.0f, 1.0f); }

float approach(float v, float target, float up, float down) {
    float rate = std::abs(target) > std::abs(v) && target * v >= 0 ? up : down;
    if (v < target) return std::min(target, v + rate);
    return std::max(target, v - rate);
}

Vec3 onPlane(const Vec3& v, const Vec3& n) {
    Vec3 p = v - n * glm::dot(v, n);
    float l = glm::length(p);
    return l > 1e-5f ? p / l : v;
}

uint32_t nextTrail() {
    static uint32_t n = 0;
    if (++n == 0) n = 1;
    return n;
}

}  // namespace

CarController::CarController() = default;
CarController::~CarController() = default;

void CarController::collectWheels(SceneObject& o, bool top) {
    if (!top && o.getComponent<Rigidbody>()) return;  // another body's wheels
    for (Wheel* w : o.getComponents<Wheel>())
        if (w->activeAndEnabled()) wheels_.push_back(w);
    for (SceneObject* ch : o.children())
        if (ch->activeInScene()) collectWheels(*ch, false);
}

// The wheels are looked up again whenever one of them went away or was switched off.
bool CarController::collectWheels() {
    bool same = !wheelRefs_.empty() && wheelRefs_.size() == wheels_.size();
    for (size_t i = 0; same && i < wheels_.size(); ++i)
        same = wheelRefs_[i].get() == wheels_[i] && wheels_[i]->activeAndEnabled();
    if (same) return true;
    wheels_.clear();
    wheelRefs_.clear();
    collectWheels(object(), true);
    for (Wheel* w : wheels_) {
        wheelRefs_.emplace_back(w);
        if (!w->restKnown_) {
            w->restKnown_ = true;
            w->restPosition_ = w->transform().localPosition();
            w->restRotation_ = w->transform().localRotation();
        }
    }
    return !wheels_.empty();
}

void CarController::onActivate() {
    gearbox_.reset();
    rampThrottle_ = rampSteer_ = 0;
}

void CarController::onDeactivate() {
    for (Wheel* w : wheels_) {
        w->setState(0, false, 0);
        w->wasGrounded_ = false;
        w->spin_ = 0;
        w->trail_ = 0;
    }
    slide_ = 0;
}

float CarController::speedKmh() const {
    auto* rb = object().getComponent<Rigidbody>();
    if (!rb || !rb->inWorld()) return 0;
    return glm::dot(rb->velocity(), transform().forward()) * 3.6f;
}

float CarController::steerLock(float kmh) const {
    // Full lock for parking; at speed a smaller share, so a full press asks for a turn
    // the tyres can give.
    float v = std::abs(kmh);
    return maxSteerAngle / (1 + v / kLockHalfSpeed);
}

void CarController::resetCar() {
    if (std::abs(speedKmh()) >= 5) return;
    auto* body = object().getComponent<Rigidbody>();
    if (body && body->isKinematic()) return;
    Vec3 e = transform().eulerAngles();
    transform().setEulerAngles({e.x, e.y, 0});
    transform().setPosition(transform().position() + Vec3(0, 1, 0));
    if (body) {
        // Without this the car would roll straight back over.
        body->setVelocity({0, 0, 0});
        body->setAngularVelocity({0, 0, 0});
    }
}

void CarController::setInput(float throttle, float steer, bool handbrake) {
    externalThrottle_ = clampUnit(throttle);
    externalSteer_ = clampUnit(steer);
    externalHandbrake_ = handbrake;
}

void CarController::readInput(float dt) {
    float thr = 0, st = 0;
    bool hb = handbrakeButton_ || externalHandbrake_;
    if (accel_) thr += 1;
    if (brake_) thr -= 1;
    if (left_) st -= 1;
    if (right_) st += 1;
    float padThrottle = externalThrottle_, padSteer = externalSteer_;
    if (keyboard) {
        if (Input::key("up") || Input::key("w")) thr += 1;
        if (Input::key("down") || Input::key("s")) thr -= 1;
        if (Input::key("left") || Input::key("a")) st -= 1;
        if (Input::key("right") || Input::key("d")) st += 1;
        if (Input::key("space")) hb = true;
        float pedal = Input::axis(GamepadAxis::RightTrigger) - Input::axis(GamepadAxis::LeftTrigger);
        if (pedal == 0) pedal = Input::axis(GamepadAxis::LeftY);
        padThrottle += pedal;
        padSteer += Input::axis(GamepadAxis::LeftX);
    }
    thr = clampUnit(thr);
    st = clampUnit(st);
    // A pressed pedal comes in over a quarter second; a released one lets go at once.
    if (thr == 0 || thr * rampThrottle_ < 0)
        rampThrottle_ = 0;
    rampThrottle_ = approach(rampThrottle_, thr, kRampOn * dt, 1);
    rampSteer_ = approach(rampSteer_, st, kSteerRampOn * dt, kSteerRampOff * dt);
    // A stick or trigger held past a key's threshold also holds that key: the analog
    // value wins while there is one.
    throttle_ = clampUnit(padThrottle != 0 ? padThrottle : rampThrottle_);
    steer_ = clampUnit(padSteer != 0 ? padSteer : rampSteer_);
    handbrake_ = hb;
}

void CarController::onPhysicsStep() {
    const float dt = Time::fixedDeltaTime();
    CarController* tow = towedBy.get();
    if (tow) {
        throttle_ = steer_ = 0;
        handbrake_ = false;
    } else {
        readInput(dt);
    }
    auto* rb = object().getComponent<Rigidbody>();
    if (!rb || !rb->inWorld()) {
        if (!rb && !warnedNoBody_) {
            warnedNoBody_ = true;
            Log::write(describe() + ": a car needs a Rigidbody on its own object");
        }
        return;
    }
    if (!collectWheels()) return;
    PhysicsWorld& world = PhysicsWorld::of(*this);
    const Transform& body = transform();
    const Quat q = body.rotation();
    const Vec3 up = q * Vec3(0, 1, 0), fwd = q * kForward;
    const float mass = std::max(1.0f, rb->mass());
    const bool kinematic = rb->isKinematic();
    const Vec3 velocity = rb->velocity();
    const float kmh = glm::dot(velocity, fwd) * 3.6f;
    const size_t n = wheels_.size();
    const Vec3 com = rb->worldCenterOfMass();

    // Steering: the wheels follow the wish at a limited rate, within the lock for the speed.
    const float wanted = steer_ * steerLock(kmh);
    const float stepMax = kSteerRate * dt;
    steerAngle_ += std::clamp(wanted - steerAngle_, -stepMax, stepMax);

    // Pedal: forward drives, or brakes while rolling back; back brakes while rolling
    // forward and reverses once the car has stopped. Idle holds a stopped car.
    const float top = std::max(1.0f, topSpeed);
    float pedal = 0, brake = 0;
    bool reverse = gearbox_.gear() < 0;
    if (throttle_ > 0) {
        if (kmh < -1)
            brake = brakeTorque * throttle_;
        else
            pedal = throttle_, reverse = false;
    } else if (throttle_ < 0) {
        if (kmh > 1)
            brake = brakeTorque * -throttle_;
        else
            pedal = -throttle_, reverse = true;
    } else {
        brake = std::abs(kmh) < 2 ? brakeTorque * 0.5f : 0;
    }

    // Engine and gearbox.
    int powered = 0;
    float poweredSpin = 0;
    for (Wheel* w : wheels_)
        if (w->powered) {
            ++powered;
            poweredSpin += w->spin_;
        }
    const float wheelRpm = powered > 0 ? poweredSpin / float(powered) * 60 / kTwoPi : 0;
    Gearbox::Setup setup{gearRatios, finalDrive, idleRpm, maxRpm, shiftTime};
    gearbox_.update(setup, wheelRpm, pedal, reverse, dt);
    float engineTorque = motorTorque * engineTorqueCurve(gearbox_.rpm(), maxRpm) * pedal;
    // The governor: no more drive above the top speed (a third of it in reverse).
    const float limit = gearbox_.gear() < 0 ? top * 0.3f : top;
    engineTorque *= clamp01((limit - std::abs(kmh)) / 3);
    if (tow) {
        brake = brakeTorque * tow->brakeShare_;
        engineTorque = 0;
    }
    brakeShare_ = brakeTorque > 0 ? brake / brakeTorque : 0;
    if (kinematic) engineTorque = brake = 0;
    const float axleTorque = engineTorque * gearbox_.ratio(setup) * kDriveEfficiency;

    // Each wheel's spring.
    struct Contact {
        bool hit = false;
        Vec3 point, normal;
        Rigidbody* ground = nullptr;
        float load = 0;
    };
    std::vector<Contact> contacts(n);
    float totalLoad = 0;
    // Nothing this loop does moves or reshapes a collider: the wheels' rays see one
    // state of the world, brought up to date once.
    PhysicsWorld::RayBatch rays = world.rayBatch();
    for (size_t i = 0; i < n; ++i) {
        Wheel* w = wheels_[i];
        Transform* parent = w->transform().parent();
        const float rest = std::max(0.01f, w->suspensionRest);
        const float radius = std::max(0.05f, w->radius);
        const Vec3 restWorld = parent ? parent->transformPoint(w->restPosition_) : w->restPosition_;
        const Vec3 mount = restWorld + up * rest;
        RaycastHit hit;
        Contact& c = contacts[i];
        if (rays.raycast(mount, -up, rest + radius, &hit, rb)) {
            const float length = std::max(0.0f, hit.distance - radius);
            const float compression = rest - length;
            // The spring closes as the body comes down on the ground (now, not a step
            // late: a lagging damper pumps the body instead of calming it).
            Rigidbody* ground = hit.collider ? hit.collider->attachedRigidbody() : nullptr;
            Vec3 closing = rb->pointVelocity(hit.point);
            if (ground && ground != rb) closing -= ground->pointVelocity(hit.point);
            const float rate = -glm::dot(closing, up);
            w->compression_ = compression;
            float force = mass * (std::max(0.01f, w->suspensionStiffness) * compression +
                                  std::max(0.0f, w->suspensionDamping) * rate);
            // Room for a heavy truck landing on one wheel.
            force = std::clamp(force, 0.0f, mass * kGravity * 6);
            c.hit = true;
            c.point = hit.point;
            c.normal = hit.normal;
            c.load = force;
            c.ground = ground == rb ? nullptr : ground;
            totalLoad += force;
        } else {
            w->compression_ = 0;
        }
        w->wasGrounded_ = c.hit;
    }

    // Each tyre's grip.
    const float staticLoad = mass * kGravity / float(n);
    const float peakSlip = tyrePeakSlipAngle();
    const Quat steerTurn = quatFromEuler({0, steerAngle_, 0});
    float slide = 0;
    SkidMarkManager* skids = nullptr;
    bool skidsLooked = false;
    for (size_t i = 0; i < n; ++i) {
        Wheel* w = wheels_[i];
        const Contact& c = contacts[i];
        const float radius = std::max(0.05f, w->radius);
        w->load_ = c.load;
        if (!c.hit) {
            w->spin_ *= 0.98f;
            w->setState(w->spin_ * 60 / kTwoPi, false, 0);
            w->trail_ = 0;
            continue;
        }
        w->contact_ = c.point;
        w->normal_ = c.normal;
        if (!kinematic) rb->addForceAtPosition(up * c.load, c.point);
        if (c.ground) c.ground->addForceAtPosition(-up * c.load, c.point);

        const Quat heading = w->steered ? q * steerTurn : q;
        const Vec3 f = onPlane(heading * kForward, c.normal);
        const Vec3 side = onPlane(heading * Vec3(1, 0, 0), c.normal);
        Vec3 v = rb->pointVelocity(c.point);
        if (c.ground) v -= c.ground->pointVelocity(c.point);
        const float vLong = glm::dot(v, f), vLat = glm::dot(v, side);
        const float share = totalLoad > 0 ? c.load / totalLoad : 1.0f / float(n);
        const float hold = mass * share / (dt * kHoldSteps);  // force that stops this wheel's share

        const float mu = std::max(0.0f, w->friction) *
                         std::clamp(1 - kLoadSensitivity * (c.load / staticLoad - 1), 0.7f, 1.1f);
        const float peak = mu * c.load;
        const bool locked = handbrake_ && !w->steered && !kinematic;
        float fx = 0, fy = 0, slip = 0;
        if (locked) {
            // A locked tyre slides: all its grip, less than its peak, against its motion.
            const float speed = std::sqrt(vLong * vLong + vLat * vLat);
            const float most = std::max(peak * kSlidingGrip, handbrakeTorque / radius / 2);
            const float g = std::min(peak * kSlidingGrip, std::min(most, hold * speed));
            if (speed > 1e-4f) {
                fx = -vLong / speed * g;
                fy = -vLat / speed * g;
            }
            slip = clamp01(speed / 2);
            w->spin_ = 0;
        } else {
            // Sideways first: the grip curve by slip angle. Stability control keeps the
            // room it needs, so a full pedal in a bend does not spin the car.
            const float alpha = std::atan2(std::abs(vLat), std::max(std::abs(vLong), 0.5f));
            fy = std::min(peak * std::clamp(w->sideGrip, 0.0f, 1.0f) * tyreGripCurve(alpha), hold * std::abs(vLat));
            if (std::abs(v.x) + std::abs(v.z) > 1.0f)
                slip = clamp01((alpha - peakSlip) / (2 * peakSlip));
            // Lengthways: drive, brakes and rolling resistance, within what is left; anti-lock
            // brakes and traction control hold the tyre there, the excess shows as slip.
            const float room = std::sqrt(std::max(0.0f, peak * peak - fy * fy));
            const float drive = w->powered && powered > 0 ? axleTorque / radius / float(powered) : 0;
            const float resist = brake / radius / float(n) + rollingResistance * c.load;
            fx = drive + std::clamp(-vLong * hold, -resist, resist);
            if (std::abs(fx) > room) {
                // Traction control holds a driven tyre at its grip: only a pull of several
                // times the grip gets past it and spins the tyre. The brakes' excess shows
                // sooner (a hard stop marks the road).
                const bool pulling = drive != 0 && (fx > 0) == (drive > 0);
                const float excess = std::abs(fx) / std::max(room, 1.0f) - 1;
                slip = std::max(slip, clamp01(excess * (pulling ? 0.2f : 0.5f)));
                fx = fx > 0 ? room : -room;
            }
            fy = vLat > 0 ? -fy : fy;
            w->spin_ = vLong / radius;
        }
        const Vec3 force = f * fx + side * fy;
        // The tyre's push acts halfway up to the centre of mass: the body still pitches
        // and rolls, but the stiff grip at crawling speed does not rock it.
        const Vec3 at = c.point + up * (kRollInfluence * glm::dot(com - c.point, up));
        if (!kinematic) rb->addForceAtPosition(force, at);
        if (c.ground) c.ground->addForceAtPosition(-force, c.point);
        w->setState(w->spin_ * 60 / kTwoPi, true, slip);
        slide = std::max(slide, slip);

        // Moving over the ground at the contact, whichever way the tyre points: a car
        // sliding sideways marks the road too.
        if (slip > 0.35f && std::sqrt(vLong * vLong + vLat * vLat) * 3.6f > 3) {
            if (!skidsLooked) {
                skidsLooked = true;
                skids = SkidMarkManager::find(scene());
            }
            if (skids) {
                if (w->trail_ == 0) w->trail_ = nextTrail();
                skids->addMark(c.point, c.normal, slip, side, radius * 0.5f, w->trail_);
            }
        } else {
            w->trail_ = 0;
        }
    }
    slide_ = slide;

    // The air.
    const float speed = glm::length(velocity);
    if (!kinematic && speed > 0.1f) rb->addForce(-velocity * (0.5f * kAirDensity * std::max(0.0f, dragArea) * speed));
}

void CarController::poseWheels() {
    const float dt = Time::deltaTime();
    for (Wheel* w : wheels_) {
        if (!w || !w->animateModel || !w->restKnown_) continue;
        w->rotation_ = std::fmod(w->rotation_ + w->spin_ * dt, kTwoPi);
        float rise = w->wasGrounded_ ? w->compression_ : 0;
        float steer = w->steered ? steerAngle_ : 0;
        Transform& t = w->transform();
        t.setLocalPosition(w->restPosition_ + Vec3(0, rise, 0));
        t.setLocalRotation(w->restRotation_ * quatFromEuler({0, steer, 0}) *
                           quatFromEuler({glm::degrees(w->rotation_), 0, 0}));
    }
}

void CarController::onFrame() { poseWheels(); }

void CarController::accelerateDown() { accel_ = true; }
void CarController::accelerateUp() { accel_ = false; }
void CarController::brakeDown() { brake_ = true; }
void CarController::brakeUp() { brake_ = false; }
void CarController::leftDown() { left_ = true; }
void CarController::leftUp() { left_ = false; }
void CarController::rightDown() { right_ = true; }
void CarController::rightUp() { right_ = false; }
void CarController::handbrakeDown() { handbrakeButton_ = true; }
void CarController::handbrakeUp() { handbrakeButton_ = false; }

TC_COMPONENT(Wheel, {
    t.field("radius", &Wheel::radius);
    t.field("suspensionRest", &Wheel::suspensionRest);
    t.field("suspensionStiffness", &Wheel::suspensionStiffness);
    t.field("suspensionDamping", &Wheel::suspensionDamping);
    t.field("friction", &Wheel::friction);
    t.field("sideGrip", &Wheel::sideGrip);
    t.field("steered", &Wheel::steered);
    t.field("powered", &Wheel::powered);
    t.field("animateModel", &Wheel::animateModel);
    t.property("rpm", FieldType::Float, [](const Wheel& w) { return json(w.rpm()); });
    t.property("grounded", FieldType::Bool, [](const Wheel& w) { return json(w.grounded()); });
    t.property("slip", FieldType::Float, [](const Wheel& w) { return json(w.slip()); });
})

TC_COMPONENT(CarController, {
    t.field("motorTorque", &CarController::motorTorque);
    t.field("brakeTorque", &CarController::brakeTorque);
    t.field("handbrakeTorque", &CarController::handbrakeTorque);
    t.field("maxSteerAngle", &CarController::maxSteerAngle);
    t.field("idleRpm", &CarController::idleRpm);
    t.field("maxRpm", &CarController::maxRpm);
    t.field("gearRatios", &CarController::gearRatios);
    t.field("finalDrive", &CarController::finalDrive);
    t.field("shiftTime", &CarController::shiftTime);
    t.field("topSpeed", &CarController::topSpeed);
    t.field("dragArea", &CarController::dragArea);
    t.field("rollingResistance", &CarController::rollingResistance);
    t.field("keyboard", &CarController::keyboard);
    t.field("towedBy", &CarController::towedBy);
    t.property("speedKmh", FieldType::Float, [](const CarController& c) { return json(c.speedKmh()); });
    t.property("throttle", FieldType::Float, [](const CarController& c) { return json(c.throttle()); });
    t.property("steer", FieldType::Float, [](const CarController& c) { return json(c.steer()); });
    t.property("engineRpm", FieldType::Float, [](const CarController& c) { return json(c.engineRpm()); });
    t.property("gear", FieldType::Int, [](const CarController& c) { return json(c.gear()); });
    t.method("resetCar", &CarController::resetCar);
    t.method("accelerateDown", &CarController::accelerateDown);
    t.method("accelerateUp", &CarController::accelerateUp);
    t.method("brakeDown", &CarController::brakeDown);
    t.method("brakeUp", &CarController::brakeUp);
    t.method("leftDown", &CarController::leftDown);
    t.method("leftUp", &CarController::leftUp);
    t.method("rightDown", &CarController::rightDown);
    t.method("rightUp", &CarController::rightUp);
    t.method("handbrakeDown", &CarController::handbrakeDown);
    t.method("handbrakeUp", &CarController::handbrakeUp);
})

}  // namespace tc
