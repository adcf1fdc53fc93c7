#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// A body moved by the physics world (Bullet). Colliders on its object and on child
// objects without a body of their own form its shape. A kinematic body is held where
// it is (its transform may still be set); setting the transform of any body moves it.
// Mass in kilograms; drag and angular drag slow the body by (1 - dt x drag) per step.
class Rigidbody : public Component {
public:
    Rigidbody();
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void setMass(float m);
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);
    // How much of the speed into solid scenery comes back out of a hit (0: none, 1: all).
    float bounciness() const { return bounciness_; }
    void setBounciness(float b);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool on);
    bool isKinematic() const { return kinematic_; }
    void setKinematic(bool on);
    bool continuousCollision() const { return ccd_; }
    void setContinuousCollision(bool on);

    // Centre of mass in the object's own axes. By default the volume centre of the
    // solid colliders; setting it fixes it there (cars keep theirs low).
    Vec3 centerOfMass() const;
    void setCenterOfMass(const Vec3& local);
    bool hasCustomCenterOfMass() const { return customCom_; }
    void resetCenterOfMass();

    Vec3 velocity() const;
    void setVelocity(const Vec3& v);
    Vec3 angularVelocity() const;  // radians per second, world axes
    void setAngularVelocity(const Vec3& w);

    void addForce(const Vec3& f, ForceMode mode = ForceMode::Force);
    // A force at a world point: pushes the centre of mass and turns the body about it
    // (wheels, springs and tyres push where they touch).
    void addForceAtPosition(const Vec3& f, const Vec3& worldPoint, ForceMode mode = ForceMode::Force);
    // The centre of mass in world space, and the velocity of a world point moving with
    // the body (0 when the body is not in the world).
    Vec3 worldCenterOfMass() const;
    Vec3 pointVelocity(const Vec3& worldPoint) const;
    void addRelativeForce(const Vec3& f, ForceMode mode = ForceMode::Force);  // own axes
    void addTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
    void addRelativeTorque(const Vec3& t, ForceMode mode = ForceMode::Force);
    // Pushes the body away from centre with a strength that falls off to 0 at radius.
    // upwards lowers the centre by that much, so the push lifts the body.
    void addExplosionForce(float strength, const Vec3& centre, float radius, float upwards = 0,
                           ForceMode mode = ForceMode::Force);

    // In the physics world now (active, enabled and registered).
    bool inWorld() const { return handle != nullptr; }

    void onActivate() override;
    void onDeactivate() override;

    // The physics world's handle; owned by the world.
    void* handle = nullptr;

protected:
    float mass_ = 1, drag_ = 0, angularDrag_ = 0.05f, bounciness_ = 0;
    bool useGravity_ = true, kinematic_ = false, ccd_ = false;
    bool customCom_ = false;
    Vec3 com_{0, 0, 0};
};

}  // namespace tc
