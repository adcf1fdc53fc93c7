#include "packages/vehicle/CarController.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Registry.h"

namespace tc {

namespace {

constexpr float kTwoPi = 6.28318530718f;
constexpr float kSteerRate = 120;  // degrees per second toward the wanted angle

// Wheel rays see solid geometry only: not triggers, not the car itself.
//
// A ray goes through the world once per wheel per fixed step. In the later Bullet
// steps of the same fixed step a wheel that stood on static ground meets the plane
// it touched then (the wheel has moved a few centimetres; terrain and roads are flat
// at that scale). A wheel in the air, or on something that moves, casts every time.
struct WheelRaycaster : btVehicleRaycaster {
    btDynamicsWorld* world = nullptr;
    const btCollisionObject* self = nullptr;
    const PhysicsWorld* physics = nullptr;

    struct Contact {
        const btCollisionObject* object = nullptr;  // static ground hit at the step's first cast
        btVector3 point, normal;
    };
    std::vector<Contact> contacts;  // one per wheel, in Bullet's order of casting
    size_t wheels = 0;
    size_t next = 0;                // which wheel casts next
    uint64_t step = ~uint64_t(0);

    struct Closest : btCollisionWorld::ClosestRayResultCallback {
        const btCollisionObject* self;
        Closest(const btVector3& a, const btVector3& b, const btCollisionObject* s) : ClosestRayResultCallback(a, b), self(s) {}
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o == self || !o->hasContactResponse()) return false;
            return ClosestRayResultCallback::needsCollision(proxy);
        }
    };

    void* cast(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) {
        Closest cb(from, to, self);
        world->rayTest(from, to, cb);
        if (!cb.hasHit()) return nullptr;
        result.m_hitPointInWorld = cb.m_hitPointWorld;
        result.m_hitNormalInWorld = cb.m_hitNormalWorld.normalized();
        result.m_distFraction = cb.m_closestHitFraction;
        return const_cast<btCollisionObject*>(cb.m_collisionObject);
    }

    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
        if (wheels == 0 || !physics) return cast(from, to, result);
        contacts.resize(wheels);
        uint64_t now = physics->stepCount();
        bool first = now != step;
        if (first) {
            step = now;
            next = 0;
        }
        bool firstOfWheel = next < wheels;
        Contact& c = contacts[next % wheels];
        ++next;
        if (firstOfWheel || !c.object) {
            void* hit = cast(from, to, result);
            auto* o = static_cast<const btCollisionObject*>(hit);
            bool still = o && o->isStaticObject() && !o->isKinematicObject();
            c.object = firstOfWheel && still ? o : nullptr;
            if (c.object) {
                c.point = result.m_hitPointInWorld;
                c.normal = result.m_hitNormalInWorld;
            }
            return hit;
        }
        btVector3 ray = to - from;
        btScalar across = ray.dot(c.normal);
        if (across >= btScalar(-1e-6)) return nullptr;
        btScalar f = (c.point - from).dot(c.normal) / across;
        if (f > 1) return nullptr;  // lifted off the ground
        f = std::max(f, btScalar(0));
        result.m_hitPointInWorld = from + ray * f;
        result.m_hitNormalInWorld = c.normal;
        result.m_distFraction = f;
        return const_cast<btCollisionObject*>(c.object);
    }
};

float clampUnit(float v) { return std::clamp(std::isfinite(v) ? v : 0.0f, -1.0f, 1.0f); }

}  // namespace

struct CarController::Vehicle {
    PhysicsWorld* world = nullptr;
    btRigidBody* chassis = nullptr;
    int generation = -1;
    WheelRaycaster raycaster;
    btRaycastVehicle::btVehicleTuning tuning;
    std::unique_ptr<btRaycastVehicle> vehicle;
    std::vector<Ref<Wheel>> wheels;
};

CarController::CarController() = default;
CarController::~CarController() { dropVehicle(); }

void CarController::collectWheels(SceneObject& o, bool top) {
    if (!top && o.getComponent<Rigidbody>()) return;  // another body's wheels
    for (Wheel* w : o.getComponents<Wheel>())
        if (w->activeAndEnabled()) wheels_.push_back(w);
    for (SceneObject* ch : o.children())
        if (ch->activeInScene()) collectWheels(*ch, false);
}

void CarController::dropVehicle() {
    if (!vehicle_) return;
    if (vehicle_->vehicle && vehicle_->world) vehicle_->world->dynamics().removeAction(vehicle_->vehicle.get());
    vehicle_.reset();
}

bool CarController::ensureVehicle() {
    auto* rb = object().getComponent<Rigidbody>();
    if (!rb || !rb->inWorld()) {
        if (!rb && !warnedNoBody_) {
            warnedNoBody_ = true;
            Log::write(describe() + ": a car needs a Rigidbody on its own object");
        }
        dropVehicle();
        return false;
    }
    PhysicsWorld& world = PhysicsWorld::of(*this);
    btRigidBody* chassis = world.bulletBody(*rb);
    if (!chassis) return false;
    int gen = world.bodyGeneration(*rb);
    if (vehicle_ && vehicle_->chassis == chassis && vehicle_->generation == gen) {
        bool same = vehicle_->wheels.size() == wheels_.size();
        for (size_t i = 0; same && i < wheels_.size(); ++i) same = vehicle_->wheels[i].get() == wheels_[i];
        if (same) return true;
    }
    dropVehicle();
    wheels_.clear();
    collectWheels(object(), true);

    auto v = std::make_unique<Vehicle>();
    v->world = &world;
    v->chassis = chassis;
    v->generation = gen;
    v->raycaster.world = &world.dynamics();
    v->raycaster.self = chassis;
    v->raycaster.physics = &world;
    v->vehicle = std::make_unique<btRaycastVehicle>(v->tuning, chassis, &v->raycaster);
    v->vehicle->setCoordinateSystem(0, 1, 2);

    Transform& body = transform();
    Quat bodyInv = glm::inverse(body.rotation());
    Vec3 com = world.bodyCenterOffset(*rb);
    float mass = rb->mass();
    for (Wheel* w : wheels_) {
        Transform& wt = w->transform();
        if (!w->restKnown_) {
            w->restKnown_ = true;
            w->restPosition_ = wt.localPosition();
            w->restRotation_ = wt.localRotation();
        }
        Transform* parent = wt.parent();
        Vec3 restWorld = parent ? parent->transformPoint(w->restPosition_) : w->restPosition_;
        float rest = std::max(0.01f, w->suspensionRest);
        // The wheel's object marks the wheel's centre with the spring at rest length.
        Vec3 connection = bodyInv * (restWorld - body.position()) + Vec3(0, rest, 0) - com;
        btWheelInfo& info = v->vehicle->addWheel(toBt(connection), btVector3(0, -1, 0), btVector3(-1, 0, 0), rest,
                                                 std::max(0.05f, w->radius), v->tuning, w->steered);
        info.m_suspensionStiffness = std::max(0.1f, w->suspensionStiffness);
        info.m_wheelsDampingCompression = std::max(0.0f, w->suspensionDamping);
        info.m_wheelsDampingRelaxation = std::max(0.0f, w->suspensionDamping);
        info.m_frictionSlip = std::max(0.0f, w->friction);
        info.m_rollInfluence = 0.1f;
        info.m_maxSuspensionTravelCm = rest * 100;
        // Room for a heavy truck landing on one wheel.
        info.m_maxSuspensionForce = mass * 9.81f * 6;
        v->wheels.emplace_back(w);
    }
    v->raycaster.wheels = v->wheels.size();
    world.dynamics().addAction(v->vehicle.get());
    vehicle_ = std::move(v);
    return true;
}

void CarController::onActivate() {}

void CarController::onDeactivate() {
    dropVehicle();
    for (Wheel* w : wheels_) w->setState(0, false, 0);
}

float CarController::speedKmh() const {
    auto* rb = object().getComponent<Rigidbody>();
    if (!rb || !rb->inWorld()) return 0;
    return glm::dot(rb->velocity(), transform().forward()) * 3.6f;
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
    throttle_ = externalThrottle_;
    steer_ = externalSteer_;
    handbrake_ = handbrake;
}

void CarController::readInput() {
    float thr = externalThrottle_, st = externalSteer_;
    bool hb = externalHandbrake_ || handbrakeButton_;
    if (accel_) thr += 1;
    if (brake_) thr -= 1;
    if (left_) st -= 1;
    if (right_) st += 1;
    if (keyboard) {
        if (Input::key("up") || Input::key("w")) thr += 1;
        if (Input::key("down") || Input::key("s")) thr -= 1;
        if (Input::key("left") || Input::key("a")) st -= 1;
        if (Input::key("right") || Input::key("d")) st += 1;
        if (Input::key("space")) hb = true;
    }
    throttle_ = clampUnit(thr);
    steer_ = clampUnit(st);
    handbrake_ = hb;
}

void CarController::onPhysicsStep() {
    readInput();
    if (!ensureVehicle()) return;
    readWheels();
    auto* rb = object().getComponent<Rigidbody>();
    btRaycastVehicle& car = *vehicle_->vehicle;
    int n = car.getNumWheels();
    float dt = Time::fixedDeltaTime();
    float h = vehicle_->world->substepLength();

    float kmh = speedKmh();
    float top = std::max(1.0f, topSpeed);
    float wanted = steer_ * maxSteerAngle * (1 - 0.5f * clamp01(std::abs(kmh) / top));
    float stepMax = kSteerRate * dt;
    steerAngle_ += std::clamp(wanted - steerAngle_, -stepMax, stepMax);

    // Pedal: forward drives, or brakes while rolling back; back brakes while rolling
    // forward and reverses once the car has stopped. Idle holds a stopped car.
    float drive = 0, brake = 0;
    if (throttle_ > 0) {
        if (kmh < -1)
            brake = brakeTorque * throttle_;
        else if (kmh < top)
            drive = motorTorque * throttle_;
    } else if (throttle_ < 0) {
        if (kmh > 1)
            brake = brakeTorque * -throttle_;
        else if (kmh > -top * 0.35f)
            drive = motorTorque * 0.6f * throttle_;
    } else {
        brake = std::abs(kmh) < 2 ? brakeTorque * 0.5f : brakeTorque * 0.02f;
    }
    if (rb && rb->isKinematic()) drive = brake = 0;

    int powered = 0, rear = 0;
    for (int i = 0; i < n; ++i) {
        Wheel* w = vehicle_->wheels[size_t(i)].get();
        if (!w) continue;
        if (w->powered) ++powered;
        if (!w->steered) ++rear;
    }
    for (int i = 0; i < n; ++i) {
        Wheel* w = vehicle_->wheels[size_t(i)].get();
        btWheelInfo& info = car.getWheelInfo(i);
        float r = info.m_wheelsRadius;
        float force = (w && w->powered && powered > 0) ? drive / r / float(powered) : 0;
        float wheelBrake = brake / float(n);
        if (handbrake_ && w && !w->steered && rear > 0) {
            wheelBrake += handbrakeTorque / float(rear);
            force = 0;
        }
        car.applyEngineForce(force, i);
        // Bullet takes the brake as the most impulse per substep.
        car.setBrake(force != 0 ? 0 : wheelBrake / r * h, i);
        if (w && w->steered) car.setSteeringValue(glm::radians(steerAngle_), i);
    }
}

void CarController::readWheels() {
    if (!vehicle_) return;
    btRaycastVehicle& car = *vehicle_->vehicle;
    float h = vehicle_->world->substepLength();
    SkidMarkManager* skids = nullptr;
    bool skidsLooked = false;
    float kmh = std::abs(speedKmh());
    for (int i = 0; i < car.getNumWheels(); ++i) {
        Wheel* w = vehicle_->wheels[size_t(i)].get();
        if (!w) continue;
        const btWheelInfo& info = car.getWheelInfo(i);
        bool grounded = info.m_raycastInfo.m_isInContact;
        // Bullet damps the spin by 1 % after each substep, in contact or not.
        float perSubstep = float(info.m_deltaRotation) / (grounded ? 0.99f : 1.0f);
        float rpm = perSubstep / h * 60.0f / kTwoPi;
        float slip = grounded ? clamp01(1 - float(info.m_skidInfo)) : 0;
        w->setState(rpm, grounded, slip);
        if (grounded && slip > 0.35f && kmh > 3) {
            if (!skidsLooked) {
                skidsLooked = true;
                skids = SkidMarkManager::find(scene());
            }
            if (skids)
                skids->addMark(fromBt(info.m_raycastInfo.m_contactPointWS), fromBt(info.m_raycastInfo.m_contactNormalWS),
                               slip);
        }
    }
}

void CarController::poseWheels() {
    if (!vehicle_) return;
    btRaycastVehicle& car = *vehicle_->vehicle;
    for (int i = 0; i < car.getNumWheels(); ++i) {
        Wheel* w = vehicle_->wheels[size_t(i)].get();
        if (!w || !w->animateModel || !w->restKnown_) continue;
        const btWheelInfo& info = car.getWheelInfo(i);
        float rise = w->suspensionRest - float(info.m_raycastInfo.m_suspensionLength);
        if (!info.m_raycastInfo.m_isInContact) rise = 0;
        float steer = w->steered ? steerAngle_ : 0;
        float spin = glm::degrees(float(info.m_rotation));
        Transform& t = w->transform();
        t.setLocalPosition(w->restPosition_ + Vec3(0, rise, 0));
        t.setLocalRotation(w->restRotation_ * quatFromEuler({0, steer, 0}) * quatFromEuler({std::fmod(spin, 360.0f), 0, 0}));
    }
}

void CarController::onFrame() {
    readWheels();
    poseWheels();
}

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
    t.field("steered", &Wheel::steered);
    t.field("powered", &Wheel::powered);
    t.field("animateModel", &Wheel::animateModel);
    t.property("rpm", FieldType::Float, [](const Wheel& w) { return json(w.rpm()); });
    t.property("grounded", FieldType::Bool, [](const Wheel& w) { return json(w.grounded()); });
})

TC_COMPONENT(CarController, {
    t.field("motorTorque", &CarController::motorTorque);
    t.field("brakeTorque", &CarController::brakeTorque);
    t.field("handbrakeTorque", &CarController::handbrakeTorque);
    t.field("maxSteerAngle", &CarController::maxSteerAngle);
    t.field("topSpeed", &CarController::topSpeed);
    t.field("keyboard", &CarController::keyboard);
    t.property("speedKmh", FieldType::Float, [](const CarController& c) { return json(c.speedKmh()); });
    t.property("throttle", FieldType::Float, [](const CarController& c) { return json(c.throttle()); });
    t.property("steer", FieldType::Float, [](const CarController& c) { return json(c.steer()); });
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
