#pragma once
// The per-scene physics world: Bullet bodies for the scene's rigid bodies and
// colliders, stepped once per fixed physics step, with the trigger and collision
// events of each step delivered to the behaviours of both sides.
//
// A fixed step of 0.02 s runs `substeps` Bullet steps, so that heavy vehicles on
// ramps and decks and fast bodies (also swept, continuous collision) stay on top of
// what they stand on. Transforms are the truth between steps: a body whose
// transform was set since the world last wrote it is moved there before the step.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Joint.h"
#include "engine/physics/Rigidbody.h"

class btRigidBody;
class btDiscreteDynamicsWorld;
class btCollisionObject;

namespace tc {

class PhysicsWorld : public SceneSystem {
public:
    explicit PhysicsWorld(Scene& scene);
    ~PhysicsWorld() override;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // The world of the component's scene (created on first use).
    static PhysicsWorld& of(const Component& c);
    // The world of the active scene, or nullptr.
    static PhysicsWorld* active();

    void physicsStep(float dt) override;
    void sceneClosing() override;

    // Membership, kept by the components' activation.
    void addBody(Rigidbody& rb);
    void removeBody(Rigidbody& rb);
    void addCollider(Collider& c);
    void removeCollider(Collider& c);
    void addJoint(Joint& j);
    void removeJoint(Joint& j);
    size_t jointCount() const;  // joints holding two bodies in the world now
    // Mass, drag, gravity, kinematic or continuous-collision settings changed.
    void bodySettingsChanged(Rigidbody& rb);
    // Rebuild the body's shape and centre of mass at the next sync.
    void bodyShapeChanged(Rigidbody& rb);

    // Brings Bullet up to date with the scene: membership, shapes and moved transforms.
    void sync();

    // Nearest non-trigger hit; `ignore` skips one body (a car's own chassis).
    bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit,
                 const Rigidbody* ignore = nullptr);

    // Rays cast together, as a car casts one under each wheel: the world is brought up
    // to date for the first, and again only for one after a transform changed or an
    // object came, went or moved to another parent. A batch whose first ray finds the
    // world as the last sync or the step's write-back left it (nothing moved or came
    // since: the next car's wheels after this car's) casts without a sync of its own.
    // Shape fields written by hand in between (a box's size, a trigger made solid) are
    // seen from the next sync on, not by those rays.
    class RayBatch {
    public:
        bool raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit,
                     const Rigidbody* ignore = nullptr);

    private:
        friend class PhysicsWorld;
        explicit RayBatch(PhysicsWorld& w) : world_(w) {}
        PhysicsWorld& world_;
        bool synced_ = false;
        uint64_t syncedAt_ = 0, hierarchy_ = 0;
    };
    RayBatch rayBatch() { return RayBatch(*this); }

    // A ray against the world as the last step or sync left it, not brought up to date
    // first: what moved or came since is met where it was then. For a view that can do
    // with a world one frame old (the chase camera keeping scenery out of the shot).
    bool raycastAsStepped(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit,
                          const Rigidbody* ignore = nullptr);

    btDiscreteDynamicsWorld& dynamics();
    // The body's Bullet body, up to date; nullptr when it is not in the world.
    btRigidBody* bulletBody(Rigidbody& rb);
    // Changes whenever the body's Bullet shape or centre of mass is rebuilt.
    int bodyGeneration(const Rigidbody& rb) const;
    // The offset from the object's origin to the Bullet body's origin (its centre of
    // mass), in the object's axes.
    Vec3 bodyCenterOffset(const Rigidbody& rb) const;
    // The body a Bullet object belongs to (nullptr for static and trigger objects).
    Rigidbody* rigidbodyOf(const btCollisionObject* o) const;

    // Bullet steps per fixed step (changes apply from the next step).
    int substeps() const { return substeps_; }
    void setSubsteps(int n);
    float substepLength() const;

    uint64_t stepCount() const { return steps_; }
    size_t bodyCount() const;
    size_t colliderCount() const;

    struct Impl;

private:
    // The ray itself, against Bullet's state as it is.
    bool castSynced(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit,
                    const Rigidbody* ignore);
    Scene& scene_;
    std::unique_ptr<Impl> impl_;
    int substeps_ = 2;
    uint64_t steps_ = 0;
};

}  // namespace tc
