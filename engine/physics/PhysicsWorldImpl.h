#pragma once
// The physics world's own state, shared by its parts: the records and their sync with
// the scene (PhysicsSync.cpp), the step (PhysicsWorld.cpp, on StepWorld and
// StepDispatcher) and the delivery of the step's events (PhysicsEvents.cpp).
// Internal to engine/physics.
#include <unordered_map>
#include <vector>

#include "engine/physics/PhysicsRecords.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/StepDispatcher.h"
#include "engine/physics/StepWorld.h"

namespace tc {

// A collision begins when points come this close and lasts while Bullet keeps any
// point (it drops them beyond its breaking distance), so a resting body that jitters
// by a millimetre does not end and begin again. A trigger overlap begins with real
// penetration and lasts while the shapes are within the same margin.
constexpr btScalar kTouchDistance = 0.01f;
constexpr btScalar kKeepDistance = 0.05f;

enum ShapeKind { kBox, kSphere, kCapsule, kMesh, kTerrain };

// The collider kinds, as a record's `kind`; -1 for none of them.
int kindOf(const Collider& c);

struct Contact {
    uint32_t a = 0, b = 0;  // collider ids, a < b
    bool trigger = false;
    Vec3 point{0, 0, 0};
    Vec3 normal{0, 1, 0};  // toward a
    btScalar distance = 0;  // the deepest point of the pair
    // The records of a and b when the contact was collected. A record leaves the world
    // only with its contacts; while nothing changed since the events were built they
    // are used instead of looking the ids up.
    ColliderRecord* ra = nullptr;
    ColliderRecord* rb = nullptr;
    bool operator<(const Contact& o) const { return a != o.a ? a < o.a : b < o.b; }
    bool samePair(const Contact& o) const { return a == o.a && b == o.b; }
};

// Puts contacts in pair order (a, then b), keeping the order of equal pairs.
void sortByPair(std::vector<Contact>& v, std::vector<Contact>& spare);

enum class EventKind { Enter, Stay, Leave, Begin, End };

struct PendingEvent {
    EventKind kind;
    Contact contact;
    bool done = false;
};

// A joint and the Bullet constraint made for it while both its bodies are in the world.
struct JointRecord {
    Joint* joint = nullptr;
    BodyRecord* a = nullptr;
    BodyRecord* b = nullptr;
    int generationA = -1, generationB = -1;
    std::unique_ptr<btTypedConstraint> constraint;
};

struct PhysicsWorld::Impl {
    PhysicsWorld& owner;
    Scene& scene;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    // Declared before the dispatcher, whose table of algorithms points at it.
    std::unique_ptr<TriggerBoxBoxCreateFunc> triggerBoxBox;
    std::unique_ptr<StepDispatcher> dispatcher;
    std::unique_ptr<btDbvtBroadphase> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<StepWorld> world;
    PartsFilter filter;

    std::vector<std::unique_ptr<BodyRecord>> bodies;
    std::vector<btRigidBody*> kinematicsDue;  // see sync
    std::vector<std::unique_ptr<ColliderRecord>> colliders;
    std::unordered_map<uint32_t, ColliderRecord*> live;
    // The bodies the simulation moves (in the world, not kinematic; parents first) and
    // the colliders without a body that have a Bullet object: the step's and the
    // sync's walks take these instead of every record. Made again after a change of
    // membership or of the bodies' depths.
    std::vector<BodyRecord*> dynamics;
    std::vector<ColliderRecord*> statics;
    std::vector<ColliderRecord*> loose;  // not part of a body: statics and unbuilt ones
    bool dynamicsDirty = true;
    bool staticsDirty = true;
    // Colliders without a body that the sync moved for the step being made (walkers
    // on paths, zones carried along). Valid during step() only.
    std::vector<btCollisionObject*> movedStatics;
    uint32_t nextId = 1;
    bool structureDirty = false;
    bool bodiesDirty = false;  // some body's shapeDirty is set
    bool aabbsStale = false;
    bool closing = false;

    std::vector<Contact> current;  // pairs in contact after the last step, sorted
    std::vector<Contact> sortSpare;
    std::vector<Contact> stepContacts;  // read in the last substep of the step being made
    // Counts changes of `current` and of the live colliders; events re-check their pair
    // only after one.
    uint64_t contactChanges = 0;
    uint64_t eventsBuiltAt = 0;
    uint64_t parentsCheckedAt = 0;  // the scene's hierarchy version the parents were last checked at
    // Transform::changesOnThisThread() when the last sync had read every pose; ~0:
    // not since a step or a change of structure.
    uint64_t posesSyncedAt = ~uint64_t(0);
    uint64_t posesHierarchy = 0;  // the scene's hierarchy version then
    // The same, once the bodies' shape fields were found as built too (by that sync, or
    // by the step's before a write-back that counts as a sync): a ray batch starting at
    // this count needs no sync of its own (~0: not since).
    uint64_t shapesSeenAt = ~uint64_t(0);
    // Transform::changesOnThisThread() when the step's own sync ended (~0: not in a step).
    uint64_t stepSyncedAt = ~uint64_t(0);
    // No body the step leaves alone (kinematic, or out of the world) sits under a body
    // it moves: the write-back then changes no pose but the ones it records, and counts
    // as a sync for the rays that follow. Made with the body lists.
    bool writeBackIsSync = false;
    std::vector<PendingEvent> events;
    // A step's buffers, kept for the next one: a thousand cars' contacts and events
    // made again each step would keep growing and trimming the heap.
    std::vector<Contact> now;
    std::vector<PendingEvent> leaves, enters, stays;

    explicit Impl(PhysicsWorld& w, Scene& s);
    ~Impl();

    // ---- shapes ---------------------------------------------------------------------

    void buildShape(ColliderRecord& r);

    // The collider's pose in the world: its object's position and rotation, moved
    // by its centre (and, for terrain, by half its height: Bullet centres the grid).
    btTransform colliderPose(const ColliderRecord& r) const;

    // ---- placing colliders ----------------------------------------------------------

    void markDirty(BodyRecord& b) {
        b.shapeDirty = true;
        bodiesDirty = true;
    }

    void rebuildDirtyBodies();
    void unplace(ColliderRecord& r);
    void addObject(ColliderRecord& r, int group);
    void place(ColliderRecord& r);
    BodyRecord* findOwner(const Collider& c) const;
    static int depthOf(const SceneObject* o);
    void resolveOwners();

    // ---- bodies ---------------------------------------------------------------------

    void applyMass(BodyRecord& b);

    // Bullet's damping is a per-second factor; this turns the per-step drag into it.
    btScalar dampingFor(float drag) const;
    void applyDamping(BodyRecord& b);
    void applyGravity(BodyRecord& b);
    void applyCcd(BodyRecord& b);
    void removeFromWorld(BodyRecord& b);
    // Joints: made once both bodies are in the world, dropped before either leaves it.
    std::vector<std::unique_ptr<JointRecord>> joints;
    void syncJoints();
    void dropConstraint(JointRecord& j);
    void dropJointsOf(const BodyRecord& b);
    void addToWorld(BodyRecord& b);
    void rebuildBody(BodyRecord& b);

    void moveTriggers(BodyRecord& b) {
        const btTransform& t = b.body->getWorldTransform();
        for (ColliderRecord* tr : b.triggers)
            if (tr->object) tr->object->setWorldTransform(t * tr->local);
    }

    // ---- keeping up with the scene --------------------------------------------------

    // Membership and shapes known to have changed; cheap when nothing did.
    void syncStructure();

    // stepFollows: a step comes straight after, and its collision pass brings the
    // bounds of every active body up to date anyway, so moved bodies leave theirs to
    // it (one update per step instead of two, and the broadphase then sees the whole
    // step's motion when it predicts where the body goes).
    //
    // substep: the length of the coming step's substeps, when it follows. A kinematic
    // body the sync moves then has its velocities made here, as Bullet makes them at
    // the start of the step (from where it was to where it is: the sync puts both at
    // the new pose), and the step makes them only for the others.
    void sync(bool stepFollows = false, btScalar substep = 0);

    // The colliders without a body that have a Bullet object, and every collider that
    // is not part of a body (those and the ones without a Bullet form).
    void refreshColliderLists();

    // Builds the collider again when its shape fields changed (or it has no Bullet
    // form yet). Only marks the lists above: a walk over one of them may go on.
    bool rebuildIfChanged(ColliderRecord& r);

    // ---- the step -------------------------------------------------------------------

    void step(float dt);

    // The bodies the step moves, in the order it writes them back: parents before
    // children. Only these: a kinematic body stays where the sync put it, and when a
    // body above it was written, its transform changed, which the next sync passes on
    // (so a car held on a moving carrier is carried along). Made again when a body
    // joins or leaves the world, turns kinematic or back, or the hierarchy changed.
    void refreshBodyLists();
    // Whether every body's collider still has the shape it was built with.
    bool bodyShapesAsBuilt() const;
    void writeBack();

    // ---- events ---------------------------------------------------------------------

    ColliderRecord* colliderAt(const btCollisionObject* o, int index) const;

    // The contacts of one manifold, one per pair of colliders (its deepest point).
    void readManifold(const btPersistentManifold& m, std::vector<Contact>& out) const;

    // The step's contacts, into `out`: those read in its last substep, and the fast
    // bodies' ones. One per pair (its deepest point); a new pair must really touch, a
    // known one lasts while it stays close. The buffers are kept from step to step.
    void collect(std::vector<Contact>& out);
    bool isCurrent(const Contact& c) const;
    ColliderRecord* find(uint32_t id) const;
    Vec3 velocityOf(const ColliderRecord* r) const;

    // Delivers one event to the behaviours on one side: the collider's own object and,
    // when the collider is part of a body on another object, the body's object.
    void deliverSide(EventKind kind, uint32_t selfId, uint32_t otherId, const Contact& ct, bool checkCurrent);
    void deliver(const PendingEvent& e);
    void deliverStepEvents();

    // A collider leaving the world ends its contacts: the side still active hears it.
    void endContactsOf(ColliderRecord& r);
};

}  // namespace tc
