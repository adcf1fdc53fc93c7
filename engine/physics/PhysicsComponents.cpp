// State of bodies and colliders. The Bullet world (PhysicsWorld) mirrors these.
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Registry.h"

namespace tc {

Rigidbody::Rigidbody() = default;
Rigidbody::~Rigidbody() = default;

// This setter and the five after it just store the value; no body is told of the change.
void Rigidbody::setMass(float m) { mass_ = m; }
void Rigidbody::setDrag(float d) { drag_ = d; }
void Rigidbody::setAngularDrag(float d) { angularDrag_ = d; }
void Rigidbody::setUseGravity(bool on) { useGravity_ = on; }
void Rigidbody::setKinematic(bool on) { kinematic_ = on; }
void Rigidbody::setContinuousCollision(bool on) { ccd_ = on; }
// Reads as zero whatever was passed to setVelocity, which keeps nothing; the angular pair behaves
// the same, and the force and torque calls leave the state unchanged.
Vec3 Rigidbody::velocity() const { return {0, 0, 0}; }
void Rigidbody::setVelocity(const Vec3&) {}
Vec3 Rigidbody::angularVelocity() const { return {0, 0, 0}; }
void Rigidbody::setAngularVelocity(const Vec3&) {}
void Rigidbody::addForce(const Vec3&, ForceMode) {}
void Rigidbody::addRelativeForce(const Vec3&, ForceMode) {}
void Rigidbody::addTorque(const Vec3&, ForceMode) {}
void Rigidbody::addRelativeTorque(const Vec3&, ForceMode) {}
void Rigidbody::addExplosionForce(float, const Vec3&, float, float, ForceMode) {}

// The search begins at the collider's own object and climbs, so the nearest body wins; nullptr
// when there is none.
Rigidbody* Collider::attachedRigidbody() const { return object().getComponentInParent<Rigidbody>(); }

float TerrainCollider::heightAt(float, float) const { return 0; }

// Reports no hit and leaves the caller's RaycastHit untouched.
bool Physics::raycast(const Vec3&, const Vec3&, float, RaycastHit&) { return false; }

// Both properties are written through their setters and read through their getters, so the private
// fields are not bound directly.
TC_COMPONENT(Rigidbody, {
    t.property("mass", FieldType::Float, [](const Rigidbody& b) { return json(b.mass()); },
               [](Rigidbody& b, const json& j) { b.setMass(j.get<float>()); });
    t.property("isKinematic", FieldType::Bool, [](const Rigidbody& b) { return json(b.isKinematic()); },
               [](Rigidbody& b, const json& j) { b.setKinematic(j.get<bool>()); });
})

TC_COMPONENT(BoxCollider, {
    t.field("isTrigger", &BoxCollider::isTrigger);
    t.field("center", &BoxCollider::center);
    t.field("size", &BoxCollider::size);
})

}  // namespace tc
