/*
 * Holds a body's settings and passes motion requests to the Bullet body behind it. Activation
 * hands the component to the physics world, and handle then links it to a BodyRecord the world
 * owns. Setters store their value first and notify the world only while handle is set. Velocity
 * calls and impulses reach the Bullet body at once, whereas forces add up in the record. The
 * positional, relative and explosion pushes all end in addForce or addTorque, which refuse
 * kinematic bodies and non-finite input.
 */
#include "engine/physics/Rigidbody.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/core/Registry.h"

namespace tc {

namespace {
// The cast from void* checks nothing, so handle must hold a BodyRecord pointer or null. Null
// passes through, and callers test for it before using the result.
BodyRecord* record(const Rigidbody& rb) { return static_cast<BodyRecord*>(rb.handle); }

// Replaces NaN and both infinities before the setters limit the range, because std::clamp would
// let NaN through and std::max would keep an infinity. A drag of infinity becomes 0, while -2 is
// finite and is left for the limit to raise to 0.
float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

Vec3 vec3From(const json& j) {
    // The array and size tests come first: || stops at the first failure, so j[0] to j[2] are read
    // only when they exist.
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        throw FieldError("expected [x, y, z], got " + jsonTypeName(j));
    return {j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
}
float floatFrom(const json& j) {
    if (!j.is_number()) throw FieldError("expected a number, got " + jsonTypeName(j));
    return j.get<float>();
}
bool boolFrom(const json& j) {
    if (!j.is_boolean()) throw FieldError("expected a boolean, got " + jsonTypeName(j));
    return j.get<bool>();
}
json vec3Json(const Vec3& v) { return json::array({v.x, v.y, v.z}); }
}  // namespace

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

void Rigidbody::onActivate() { PhysicsWorld::of(*this).addBody(*this); }

void Rigidbody::onDeactivate() {
    // Looks the world up and accepts null, so deactivating without a physics world does nothing.
    if (auto* w = scene().findSystem<PhysicsWorld>()) w->removeBody(*this);
}

void Rigidbody::setMass(float m) {
    // A body needs some mass; zero or less would make Bullet treat it as static.
    mass_ = std::max(1e-4f, finiteOr(m, 1));
    if (handle) PhysicsWorld::of(*this).bodySettingsChanged(*this);
}
void Rigidbody::setDrag(float d) {
    drag_ = std::max(0.0f, finiteOr(d, 0));
    if (handle) PhysicsWorld::of(*this).bodySettingsChanged(*this);
}
void Rigidbody::setBounciness(float b) {
    bounciness_ = std::clamp(finiteOr(b, 0), 0.0f, 1.0f);
    if (handle) PhysicsWorld::of(*this).bodySettingsChanged(*this);
}
void Rigidbody::setAngularDrag(float d) {
    angularDrag_ = std::max(0.0f, finiteOr(d, 0));
    if (handle) PhysicsWorld::of(*this).bodySettingsChanged(*this);
}
void Rigidbody::setUseGravity(bool on) {
    useGravity_ = on;
    if (handle) PhysicsWorld::of(*this).bodySettingsChanged(*this);
}
void Rigidbody::setKinematic(bool on) {
    // An unchanged value returns early, so the world is told only about real switches between
    // kinematic and simulated.
    if (kinematic_ == on) return;
    kinematic_ = on;
    if (handle) PhysicsWorld::of(*this).bodySettingsChanged(*this);
}
void Rigidbody::setContinuousCollision(bool on) {
    ccd_ = on;
    if (handle) PhysicsWorld::of(*this).bodySettingsChanged(*this);
}

Vec3 Rigidbody::centerOfMass() const {
    // A custom centre wins even while the body is in the world; otherwise the record supplies the
    // centre in use.
    if (customCom_ || !handle) return com_;
    return fromBt(record(*this)->com.getOrigin());
}
void Rigidbody::setCenterOfMass(const Vec3& local) {
    com_ = local;
    customCom_ = true;
    // Reported as a shape change, not a settings change: Bullet puts a body's origin at its centre
    // of mass, so the shapes' offsets from it depend on this value.
    if (handle) PhysicsWorld::of(*this).bodyShapeChanged(*this);
}
void Rigidbody::resetCenterOfMass() {
    customCom_ = false;
    if (handle) PhysicsWorld::of(*this).bodyShapeChanged(*this);
}

Vec3 Rigidbody::velocity() const { return handle ? fromBt(record(*this)->body->getLinearVelocity()) : Vec3(0); }
void Rigidbody::setVelocity(const Vec3& v) {
    if (handle) record(*this)->body->setLinearVelocity(toBt(v));
}
Vec3 Rigidbody::angularVelocity() const {
    return handle ? fromBt(record(*this)->body->getAngularVelocity()) : Vec3(0);
}
void Rigidbody::setAngularVelocity(const Vec3& w) {
    if (handle) record(*this)->body->setAngularVelocity(toBt(w));
}

void Rigidbody::addForce(const Vec3& f, ForceMode mode) {
    BodyRecord* b = record(*this);
    // Adding the components tests all three at once: a NaN or an infinity in any of them leaves
    // the sum non-finite.
    if (!b || kinematic_ || !std::isfinite(f.x + f.y + f.z)) return;
    switch (mode) {
        // Force and Acceleration only add to the record's sum, so calls of 3 and 4 along one axis
        // leave 7 there, and hasForces marks that something is waiting. The other two modes change
        // the body's velocity immediately.
        case ForceMode::Force: b->force += toBt(f); b->hasForces = true; break;
        case ForceMode::Acceleration: b->force += toBt(f * mass_); b->hasForces = true; break;
        case ForceMode::Impulse: b->body->applyCentralImpulse(toBt(f)); break;
        case ForceMode::VelocityChange: b->body->setLinearVelocity(b->body->getLinearVelocity() + toBt(f)); break;
    }
}

void Rigidbody::addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode) {
    BodyRecord* b = record(*this);
    // The point is checked here as well, before either call, so a bad point cannot leave the push
    // applied without its turn.
    if (!b || kinematic_ || !std::isfinite(f.x + f.y + f.z) || !std::isfinite(worldPoint.x + worldPoint.y + worldPoint.z))
        return;
    const Vec3 arm = worldPoint - worldCenterOfMass();
    if (mode == ForceMode::Acceleration || mode == ForceMode::VelocityChange) {
        // Per unit of mass: the turn follows from the same point of action.
        addForce(f, mode);
        // The torque is built from f times mass and sent as Force or Impulse, so inertia still
        // decides the turn. With mass 2, f (0, 0, 3) and arm (1, 0, 0), the torque is (0, -6, 0).
        // Passing the caller's mode on would treat that as an angular acceleration or a change of
        // spin.
        addTorque(glm::cross(arm, f * mass_), mode == ForceMode::Acceleration ? ForceMode::Force : ForceMode::Impulse);
        return;
    }
    addForce(f, mode);
    addTorque(glm::cross(arm, f), mode);
}

Vec3 Rigidbody::worldCenterOfMass() const {
    // Out of the world this is the object's position, with no centre of mass offset added.
    if (!handle) return transform().position();
    return fromBt(record(*this)->body->getCenterOfMassPosition());
}

Vec3 Rigidbody::pointVelocity(const Vec3& worldPoint) const {
    if (!handle) return Vec3(0);
    const btRigidBody& body = *record(*this)->body;
    // Bullet wants the offset from the centre of mass, in world axes, and returns linear velocity
    // plus spin cross offset. Velocity (1, 0, 0), spin (0, 2, 0) and offset (0, 0, 3) give (7, 0,
    // 0).
    return fromBt(body.getVelocityInLocalPoint(toBt(worldPoint) - body.getCenterOfMassPosition()));
}

void Rigidbody::addRelativeForce(const Vec3& f, ForceMode mode) { addForce(transform().rotation() * f, mode); }

void Rigidbody::addTorque(const Vec3& t, ForceMode mode) {
    BodyRecord* b = record(*this);
    if (!b || kinematic_ || !std::isfinite(t.x + t.y + t.z)) return;
    switch (mode) {
        case ForceMode::Force: b->torque += toBt(t); b->hasForces = true; break;
        // Kept in a sum of its own: resistance to turning is the inertia, so scaling by mass as
        // addForce does would not give a torque.
        case ForceMode::Acceleration: b->angularAcceleration += toBt(t); b->hasForces = true; break;
        case ForceMode::Impulse: b->body->applyTorqueImpulse(toBt(t)); break;
        case ForceMode::VelocityChange: b->body->setAngularVelocity(b->body->getAngularVelocity() + toBt(t)); break;
    }
}

void Rigidbody::addRelativeTorque(const Vec3& t, ForceMode mode) { addTorque(transform().rotation() * t, mode); }

void Rigidbody::addExplosionForce(float strength, const Vec3& centre, float radius, float upwards, ForceMode mode) {
    BodyRecord* b = record(*this);
    if (!b) return;
    Vec3 at = fromBt(b->body->getWorldTransform().getOrigin());
    float dist = glm::length(at - centre);
    if (radius > 0 && dist > radius) return;
    // Linear falloff: strength 100 at distance 3 of radius 10 pushes with 70. A radius of zero or
    // less means no limit and full strength everywhere.
    float falloff = radius > 0 ? 1 - dist / radius : 1;
    // Only the direction uses the lowered centre; falloff keeps the true distance. A body at (3,
    // 0, 0) with the centre at the origin and upwards 4 is pushed along (0.6, 0.8, 0).
    Vec3 from = centre - Vec3(0, upwards, 0);
    Vec3 d = at - from;
    float len = glm::length(d);
    // A body right on the lowered centre has no direction to normalise, so it is pushed straight
    // up.
    Vec3 dir = len > 1e-6f ? d / len : Vec3(0, 1, 0);
    addForce(dir * (strength * falloff), mode);
}

// Writes go through the setters, so loaded values get the same limits and notifications as calls
// from code, and a value of the wrong JSON type throws FieldError before its setter runs. Writing
// centerOfMass also makes it custom.
TC_COMPONENT(Rigidbody, {
    t.property("mass", FieldType::Float, [](const Rigidbody& b) { return json(b.mass()); },
               [](Rigidbody& b, const json& j) { b.setMass(floatFrom(j)); });
    t.property("drag", FieldType::Float, [](const Rigidbody& b) { return json(b.drag()); },
               [](Rigidbody& b, const json& j) { b.setDrag(floatFrom(j)); });
    t.property("angularDrag", FieldType::Float, [](const Rigidbody& b) { return json(b.angularDrag()); },
               [](Rigidbody& b, const json& j) { b.setAngularDrag(floatFrom(j)); });
    t.property("bounciness", FieldType::Float, [](const Rigidbody& b) { return json(b.bounciness()); },
               [](Rigidbody& b, const json& j) { b.setBounciness(floatFrom(j)); });
    t.property("useGravity", FieldType::Bool, [](const Rigidbody& b) { return json(b.useGravity()); },
               [](Rigidbody& b, const json& j) { b.setUseGravity(boolFrom(j)); });
    t.property("isKinematic", FieldType::Bool, [](const Rigidbody& b) { return json(b.isKinematic()); },
               [](Rigidbody& b, const json& j) { b.setKinematic(boolFrom(j)); });
    t.property("continuousCollision", FieldType::Bool, [](const Rigidbody& b) { return json(b.continuousCollision()); },
               [](Rigidbody& b, const json& j) { b.setContinuousCollision(boolFrom(j)); });
    t.property("centerOfMass", FieldType::Vec3, [](const Rigidbody& b) { return vec3Json(b.centerOfMass()); },
               [](Rigidbody& b, const json& j) { b.setCenterOfMass(vec3From(j)); });
    t.property("velocity", FieldType::Vec3, [](const Rigidbody& b) { return vec3Json(b.velocity()); },
               [](Rigidbody& b, const json& j) { b.setVelocity(vec3From(j)); });
    t.property("angularVelocity", FieldType::Vec3, [](const Rigidbody& b) { return vec3Json(b.angularVelocity()); },
               [](Rigidbody& b, const json& j) { b.setAngularVelocity(vec3From(j)); });
})

}  // namespace tc
