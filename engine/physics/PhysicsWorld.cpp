#include "engine/physics/PhysicsWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <span>
#include <unordered_map>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/PhysicsRecords.h"

namespace tc {

namespace {

// Collision groups. Static geometry never meets static geometry or kinematic bodies;
// a static trigger needs a body (or a body's trigger) to report anything.
enum Group : int {
    kDynamic = 1,
    kStatic = 2,
    kKinematic = 4,
    kBodyTrigger = 16,
    kStaticTrigger = 32,
};
constexpr int kAllGroups = kDynamic | kStatic | kKinematic | kBodyTrigger | kStaticTrigger;

int maskFor(int group) {
    switch (group) {
        case kDynamic: return kAllGroups;
        case kStatic: return kDynamic | kBodyTrigger;
        case kKinematic: return kDynamic | kBodyTrigger | kStaticTrigger;
        case kBodyTrigger: return kAllGroups;
        case kStaticTrigger: return kDynamic | kKinematic | kBodyTrigger;
    }
    return 0;
}

// A collision begins when points come this close and lasts while Bullet keeps any
// point (it drops them beyond its breaking distance), so a resting body that jitters
// by a millimetre does not end and begin again. A trigger overlap begins with real
// penetration and lasts while the shapes are within the same margin.
constexpr btScalar kTouchDistance = 0.01f;
constexpr btScalar kKeepDistance = 0.05f;

enum ShapeKind { kBox, kSphere, kCapsule, kMesh, kTerrain };

BodyRecord* ownerBodyOf(const btCollisionObject* o) {
    if (!o) return nullptr;
    switch (RecordKind(o->getUserIndex())) {
        case RecordKind::Body: return static_cast<BodyRecord*>(o->getUserPointer());
        case RecordKind::Collider: return static_cast<ColliderRecord*>(o->getUserPointer())->owner;
    }
    return nullptr;
}

// Broadphase filter: the groups, and never a body against its own parts.
struct PartsFilter : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const override {
        if (!(a->m_collisionFilterGroup & b->m_collisionFilterMask) ||
            !(b->m_collisionFilterGroup & a->m_collisionFilterMask))
            return false;
        BodyRecord* ba = ownerBodyOf(static_cast<const btCollisionObject*>(a->m_clientObject));
        BodyRecord* bb = ownerBodyOf(static_cast<const btCollisionObject*>(b->m_clientObject));
        return !(ba && ba == bb);
    }
};

// Pairs with a trigger side have no effect on the motion; only their state after the
// last substep of a fixed step makes the step's trigger events. The dispatcher skips
// their narrowphase in the earlier substeps.
//
// In the last substep every pair's manifolds are read for the step's events straight
// after their narrowphase, while they are still in the cache (`onManifold`), rather than
// in a walk over all manifolds afterwards: a thousand cars' manifolds do not stay in
// the cache until then.
struct StepDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    bool triggersDue = true;
    bool reading = false;  // the last substep of a step: manifolds go to onManifold
    void (*onManifold)(void* context, const btPersistentManifold& m) = nullptr;
    void* context = nullptr;
    btManifoldArray scratch;

    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
        auto& self = static_cast<StepDispatcher&>(d);
        // Triggers are known by their groups, in the proxies: the objects stay unread.
        if (!self.triggersDue && ((pair.m_pProxy0->m_collisionFilterGroup | pair.m_pProxy1->m_collisionFilterGroup) &
                                  (kBodyTrigger | kStaticTrigger)))
            return;
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
        if (!self.reading || !pair.m_algorithm || !self.onManifold) return;
        self.scratch.resize(0);
        pair.m_algorithm->getAllContactManifolds(self.scratch);
        for (int i = 0; i < self.scratch.size(); ++i)
            if (self.scratch[i]->getNumContacts() > 0) self.onManifold(self.context, *self.scratch[i]);
    }
};

// The signed distance between two boxes (negative: how deep they overlap) along the
// axis, of the fifteen that can separate two boxes, that separates them most; and that
// axis, pointing from b toward a. Worked in a's frame, where b's axes are the columns
// of r.
btScalar boxDistance(const btTransform& ta, const btVector3& ha, const btTransform& tb, const btVector3& hb,
                     btVector3& normal) {
    const btMatrix3x3& ra = ta.getBasis();
    const btMatrix3x3 r = ra.transposeTimes(tb.getBasis());
    const btVector3 t = (tb.getOrigin() - ta.getOrigin()) * ra;  // a's axes' components
    btScalar abs[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) abs[i][j] = btFabs(r[i][j]);
    btScalar best = -BT_LARGE_FLOAT;
    btVector3 axis(0, 1, 0);  // in a's frame
    btScalar along = 0;       // the centres' offset along it
    auto keep = [&](btScalar gap, const btVector3& l, btScalar offset) {
        if (gap > best) {
            best = gap;
            axis = l;
            along = offset;
        }
    };
    for (int i = 0; i < 3; ++i) {
        btScalar rb = hb[0] * abs[i][0] + hb[1] * abs[i][1] + hb[2] * abs[i][2];
        keep(btFabs(t[i]) - (ha[i] + rb), btVector3(i == 0, i == 1, i == 2), t[i]);
    }
    for (int j = 0; j < 3; ++j) {
        btScalar rA = ha[0] * abs[0][j] + ha[1] * abs[1][j] + ha[2] * abs[2][j];
        btScalar offset = t[0] * r[0][j] + t[1] * r[1][j] + t[2] * r[2][j];
        keep(btFabs(offset) - (rA + hb[j]), btVector3(r[0][j], r[1][j], r[2][j]), offset);
    }
    // The cross products of an axis of each; parallel pairs are covered by the faces.
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            btScalar len2 = btScalar(1) - r[i][j] * r[i][j];
            if (len2 < btScalar(1e-8)) continue;
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            btScalar rA = ha[i1] * abs[i2][j] + ha[i2] * abs[i1][j];
            btScalar rb = hb[j1] * abs[i][j2] + hb[j2] * abs[i][j1];
            btScalar offset = t[i2] * r[i1][j] - t[i1] * r[i2][j];
            btScalar len = btSqrt(len2);
            if ((btFabs(offset) - (rA + rb)) > best * len) {
                btVector3 l(i == 0 ? 0 : (i == 1 ? r[2][j] : -r[1][j]), i == 1 ? 0 : (i == 0 ? -r[2][j] : r[0][j]),
                            i == 2 ? 0 : (i == 0 ? r[1][j] : -r[0][j]));
                keep((btFabs(offset) - (rA + rb)) / len, l / len, offset / len);
            }
        }
    }
    // Back to the world, pointing away from b (the centres' offset runs from a to b).
    normal = ra * axis;
    if (along > 0) normal = -normal;
    return best;
}

// A box against a box where one of them is a trigger. Its events need only how deep
// the boxes overlap (or how far apart they are, within the contact margin), which the
// separating axes give: one point a step, instead of Bullet's box clipping and its
// four persistent points with their friction. A step's overlap of a thousand traffic
// cars' volumes with the road was a quarter of the frame.
//
// The pair's manifold is its own, not the dispatcher's: the solver never takes a
// trigger's points, and each substep's island pass walks every manifold the dispatcher
// has. The step's events read it like any other (getAllContactManifolds).
struct TriggerBoxBox : btActivatingCollisionAlgorithm {
    btPersistentManifold* manifold = nullptr;

    TriggerBoxBox(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                  const btCollisionObjectWrapper* b)
        : btActivatingCollisionAlgorithm(ci, a, b) {
        const btCollisionObject* oa = a->getCollisionObject();
        const btCollisionObject* ob = b->getCollisionObject();
        if (!m_dispatcher->needsCollision(oa, ob)) return;
        // The thresholds the dispatcher gives its own manifolds.
        auto* d = static_cast<btCollisionDispatcher*>(m_dispatcher);
        btScalar breaking = (d->getDispatcherFlags() & btCollisionDispatcher::CD_USE_RELATIVE_CONTACT_BREAKING_THRESHOLD)
                                ? btMin(oa->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold),
                                        ob->getCollisionShape()->getContactBreakingThreshold(gContactBreakingThreshold))
                                : gContactBreakingThreshold;
        btScalar processing = btMin(oa->getContactProcessingThreshold(), ob->getContactProcessingThreshold());
        manifold = new (btAlignedAlloc(sizeof(btPersistentManifold), 16)) btPersistentManifold(oa, ob, 0, breaking, processing);
    }
    ~TriggerBoxBox() override {
        if (!manifold) return;
        manifold->clearManifold();
        manifold->~btPersistentManifold();
        btAlignedFree(manifold);
    }
    void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b, const btDispatcherInfo&,
                          btManifoldResult* out) override {
        if (!manifold) return;
        out->setPersistentManifold(manifold);
        manifold->clearManifold();
        auto* boxA = static_cast<const btBoxShape*>(a->getCollisionShape());
        auto* boxB = static_cast<const btBoxShape*>(b->getCollisionShape());
        btVector3 normal;
        btScalar d = boxDistance(a->getWorldTransform(), boxA->getHalfExtentsWithMargin(), b->getWorldTransform(),
                                 boxB->getHalfExtentsWithMargin(), normal);
        // Beyond the margin the result drops it. A trigger's events carry no point.
        btVector3 between = (a->getWorldTransform().getOrigin() + b->getWorldTransform().getOrigin()) * btScalar(0.5);
        out->addContactPoint(normal, between, d);
    }
    btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&, btManifoldResult*) override {
        return 1;
    }
    void getAllContactManifolds(btManifoldArray& out) override {
        if (manifold) out.push_back(manifold);
    }

    // Box pairs with a trigger side get this; the others (and a pair handed a manifold
    // to share, inside a compound) Bullet's own box algorithm.
    struct CreateFunc : btCollisionAlgorithmCreateFunc {
        btCollisionAlgorithmCreateFunc* solid;
        explicit CreateFunc(btCollisionAlgorithmCreateFunc* s) : solid(s) {}
        btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                       const btCollisionObjectWrapper* a,
                                                       const btCollisionObjectWrapper* b) override {
            bool trigger = !a->getCollisionObject()->hasContactResponse() || !b->getCollisionObject()->hasContactResponse();
            if (!trigger || ci.m_manifold) return solid->CreateCollisionAlgorithm(ci, a, b);
            void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerBoxBox));
            return new (mem) TriggerBoxBox(ci, a, b);
        }
    };
};

// The world, with the manifolds it makes for fast bodies ahead of a step, which belong
// to no pair's narrowphase.
//
// Bullet walks every object of the world several times in each substep; for a kinematic
// body or a trigger most of those walks change nothing. A world of a thousand traffic
// cars does not fit in the cache, so each walk costs a miss per object. Here the walks
// take only the objects they change, with the same results in the same order:
// - Kinematic bodies are kept out of Bullet's list of non-static bodies (gravity, motion
//   prediction, integration, deactivation and clearing forces do nothing for them: they
//   have no forces, no gravity and never sleep) and their velocities are made from their
//   motion in the first substep of a step only (nothing moves them in the later ones, so
//   the same sums would give the same values).
// - In the later substeps only what moves within a step (dynamic bodies and their
//   triggers) has its bounds computed again; every other active object hands the
//   broadphase the bounds it already has, which keeps it among the moving objects as
//   Bullet's own pass would.
// - The simulation islands are made of dynamic bodies only: static and kinematic
//   objects keep the island tag Bullet gave them when they joined.
// The lists are made again after any object joins or leaves the world.
struct StepWorld : btDiscreteDynamicsWorld {
    using btDiscreteDynamicsWorld::btDiscreteDynamicsWorld;
    const btAlignedObjectArray<btPersistentManifold*>& predictiveManifolds() const { return m_predictiveManifolds; }

    // False during the later substeps of a step (set by the step around each substep).
    bool firstSubstep = true;
    // Whether an object moves during a step (a dynamic body or one of its triggers).
    bool (*movesInStep)(const btCollisionObject*) = nullptr;
    // Set by the sync before a step: the kinematic bodies whose velocities it has not
    // made itself (it makes them for the ones it moves, while they are in the cache).
    // Null: all of them are due.
    const std::vector<btRigidBody*>* kinematicsDue = nullptr;

    void addRigidBody(btRigidBody* body) override {
        btDiscreteDynamicsWorld::addRigidBody(body);
        keepKinematic(body);
    }
    void addRigidBody(btRigidBody* body, int group, int mask) override {
        btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
        keepKinematic(body);
    }
    void removeRigidBody(btRigidBody* body) override {
        kinematics_.remove(body);
        btDiscreteDynamicsWorld::removeRigidBody(body);
        listsValid_ = false;
    }
    void addCollisionObject(btCollisionObject* o, int group, int mask) override {
        btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
        listsValid_ = false;
    }
    void removeCollisionObject(btCollisionObject* o) override {
        // Bullet hands a rigid body on to removeRigidBody.
        btDiscreteDynamicsWorld::removeCollisionObject(o);
        listsValid_ = false;
    }

    void saveKinematicState(btScalar timeStep) override {
        if (!firstSubstep) return;
        if (kinematicsDue) {
            for (btRigidBody* body : *kinematicsDue) body->saveKinematicState(timeStep);
            return;
        }
        for (int i = 0; i < kinematics_.size(); ++i) {
            btRigidBody* body = kinematics_[i];
            if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
        }
    }

    void updateAabbs() override {
        if (firstSubstep || !listsValid_ || !movesInStep) {
            for (int i = 0; i < m_collisionObjects.size(); ++i) {
                btCollisionObject* o = m_collisionObjects[i];
                if (m_forceUpdateAllAabbs || o->isActive()) updateChecked(o);
            }
            return;
        }
        // Bullet's order, which is the order the broadphase finds new pairs in.
        for (const Active& a : active_) {
            if (a.moves)
                updateChecked(a.object);
            else
                m_broadphasePairCache->setAabb(a.proxy, a.proxy->m_aabbMin, a.proxy->m_aabbMax, m_dispatcher1);
        }
    }

    void calculateSimulationIslands() override {
        if (!listsValid_) {
            btDiscreteDynamicsWorld::calculateSimulationIslands();
            makeLists();
            return;
        }
        btSimulationIslandManager& islands = *getSimulationIslandManager();
        btUnionFind& find = islands.getUnionFind();
        int index = 0;
        for (const Member& m : members_) {
            m.object->setIslandTag(index++);
            m.object->setCompanionId(-1);
            m.object->setHitFraction(1);
        }
        islands.initUnionFind(index);
        // Pairs of two dynamic bodies, found by their groups in the proxies (which the
        // broadphase just read) rather than in the objects.
        btOverlappingPairCache* pairs = getPairCache();
        btBroadphasePair* pair = pairs->getOverlappingPairArrayPtr();
        for (int i = 0, n = pairs->getNumOverlappingPairs(); i < n; ++i) {
            if (pair[i].m_pProxy0->m_collisionFilterGroup != kDynamic || pair[i].m_pProxy1->m_collisionFilterGroup != kDynamic)
                continue;
            auto* a = static_cast<btCollisionObject*>(pair[i].m_pProxy0->m_clientObject);
            auto* b = static_cast<btCollisionObject*>(pair[i].m_pProxy1->m_clientObject);
            if (a && a->mergesSimulationIslands() && b && b->mergesSimulationIslands())
                find.unite(a->getIslandTag(), b->getIslandTag());
        }
        for (int i = 0; i < m_predictiveManifolds.size(); ++i) {
            const btCollisionObject* a = m_predictiveManifolds[i]->getBody0();
            const btCollisionObject* b = m_predictiveManifolds[i]->getBody1();
            if (a && !a->isStaticOrKinematicObject() && b && !b->isStaticOrKinematicObject())
                find.unite(a->getIslandTag(), b->getIslandTag());
        }
        for (int i = 0; i < m_constraints.size(); ++i) {
            btTypedConstraint* c = m_constraints[i];
            if (!c->isEnabled()) continue;
            const btRigidBody& a = c->getRigidBodyA();
            const btRigidBody& b = c->getRigidBodyB();
            if (!a.isStaticOrKinematicObject() && !b.isStaticOrKinematicObject()) find.unite(a.getIslandTag(), b.getIslandTag());
        }
        index = 0;
        for (const Member& m : members_) {
            m.object->setIslandTag(find.find(index));
            find.getElement(index).m_sz = m.arrayIndex;
            m.object->setCompanionId(-1);
            ++index;
        }
    }

private:
    struct Active {
        btCollisionObject* object;
        btBroadphaseProxy* proxy;
        bool moves;
    };
    struct Member {
        btCollisionObject* object;
        int arrayIndex;
    };
    btAlignedObjectArray<btRigidBody*> kinematics_;
    std::vector<Active> active_;    // the active objects, in the world's order
    std::vector<Member> members_;   // the objects islands are made of, in the world's order
    bool listsValid_ = false;

    void keepKinematic(btRigidBody* body) {
        listsValid_ = false;
        if (!body->isKinematicObject() || !body->getCollisionShape()) return;
        // Bullet has just put it last in its list of non-static bodies.
        if (m_nonStaticRigidBodies.size() > 0 && m_nonStaticRigidBodies[m_nonStaticRigidBodies.size() - 1] == body)
            m_nonStaticRigidBodies.pop_back();
        else
            m_nonStaticRigidBodies.remove(body);
        // What those walks would have left: no forces, a whole step's motion.
        body->clearForces();
        body->setHitFraction(1);
        kinematics_.push_back(body);
    }

    // Bullet's update of one object's bounds. An object whose bounds run away is taken
    // out of the simulation there, which changes the active list.
    void updateChecked(btCollisionObject* o) {
        updateSingleAabb(o);
        if (!o->isActive()) listsValid_ = false;
    }

    void makeLists() {
        active_.clear();
        members_.clear();
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (m_forceUpdateAllAabbs || o->isActive())
                active_.push_back({o, o->getBroadphaseHandle(), movesInStep && movesInStep(o)});
            if (!o->isStaticOrKinematicObject()) members_.push_back({o, i});
        }
        listsValid_ = true;
    }
};

Vec3 worldScale(const Transform& t) {
    Mat4 m = t.worldMatrix();
    return {glm::length(Vec3(m[0])), glm::length(Vec3(m[1])), glm::length(Vec3(m[2]))};
}

int kindOf(const Collider& c) {
    if (dynamic_cast<const BoxCollider*>(&c)) return kBox;
    if (dynamic_cast<const SphereCollider*>(&c)) return kSphere;
    if (dynamic_cast<const CapsuleCollider*>(&c)) return kCapsule;
    if (dynamic_cast<const MeshCollider*>(&c)) return kMesh;
    if (dynamic_cast<const TerrainCollider*>(&c)) return kTerrain;
    return -1;
}

ShapeParams paramsOf(const Collider& c, int kind) {
    ShapeParams p;
    p.kind = kind;
    p.trigger = c.isTrigger;
    p.center = c.center;
    switch (kind) {
        case kBox: p.size = static_cast<const BoxCollider&>(c).size; break;
        case kSphere: p.radius = static_cast<const SphereCollider&>(c).radius; break;
        case kCapsule: {
            auto& k = static_cast<const CapsuleCollider&>(c);
            p.radius = k.radius;
            p.height = k.height;
            p.direction = k.direction;
            break;
        }
        case kMesh: {
            auto& m = static_cast<const MeshCollider&>(c);
            p.source = m.mesh.get();
            p.sourceSize = m.mesh ? m.mesh->vertices.size() : 0;
            p.revision = m.revision;
            break;
        }
        case kTerrain: {
            auto& t = static_cast<const TerrainCollider&>(c);
            p.size = t.size;
            p.samplesX = t.samplesX;
            p.samplesZ = t.samplesZ;
            p.source = t.heights.data();
            p.sourceSize = t.heights.size();
            p.revision = t.revision;
            break;
        }
        default: break;
    }
    return p;
}

// Whether a collider's shape fields are still the ones its shape was built with: the
// fields of its kind (the others are unset in both), for the common kinds without
// making the whole set again.
bool sameShape(const Collider& c, const ShapeParams& p) {
    if (c.isTrigger != p.trigger || c.center != p.center) return false;
    switch (p.kind) {
        case kBox: return static_cast<const BoxCollider&>(c).size == p.size;
        case kSphere: return static_cast<const SphereCollider&>(c).radius == p.radius;
        default: return paramsOf(c, p.kind) == p;
    }
}

float volumeOf(const btCollisionShape* s) {
    btVector3 lo, hi;
    s->getAabb(btTransform::getIdentity(), lo, hi);
    btVector3 d = hi - lo;
    return std::max(1e-6f, float(d.x() * d.y() * d.z()));
}

}  // namespace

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

// Puts contacts in pair order (a, then b), keeping the order of equal pairs: a
// radix sort by bytes of the ids, skipping the bytes all ids share (ids are small),
// so a step's thousand contacts cost a few passes rather than a merge sort's ten.
void sortByPair(std::vector<Contact>& v, std::vector<Contact>& spare) {
    if (v.size() < 2) return;
    uint64_t any = 0, all = ~uint64_t(0);
    auto key = [](const Contact& c) { return (uint64_t(c.a) << 32) | c.b; };
    for (const Contact& c : v) {
        any |= key(c);
        all &= key(c);
    }
    spare.resize(v.size());
    for (int shift = 0; shift < 64; shift += 8) {
        if ((((any ^ all) >> shift) & 0xFF) == 0) continue;  // the same byte in every key
        size_t start[257] = {};
        for (const Contact& c : v) ++start[((key(c) >> shift) & 0xFF) + 1];
        for (int d = 0; d < 256; ++d) start[d + 1] += start[d];
        for (const Contact& c : v) spare[start[(key(c) >> shift) & 0xFF]++] = c;
        v.swap(spare);
    }
}

enum class EventKind { Enter, Stay, Leave, Begin, End };

struct PendingEvent {
    EventKind kind;
    Contact contact;
    bool done = false;
};

struct PhysicsWorld::Impl {
    PhysicsWorld& owner;
    Scene& scene;
    std::unique_ptr<btDefaultCollisionConfiguration> config;
    // Declared before the dispatcher, whose table of algorithms points at it.
    std::unique_ptr<TriggerBoxBox::CreateFunc> triggerBoxBox;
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
    std::vector<PendingEvent> events;
    // A step's buffers, kept for the next one: a thousand cars' contacts and events
    // made again each step would keep growing and trimming the heap.
    std::vector<Contact> now;
    std::vector<PendingEvent> leaves, enters, stays;

    explicit Impl(PhysicsWorld& w, Scene& s) : owner(w), scene(s) {
        config = std::make_unique<btDefaultCollisionConfiguration>();
        dispatcher = std::make_unique<StepDispatcher>(config.get());
        dispatcher->setNearCallback(&StepDispatcher::nearCallback);
        triggerBoxBox = std::make_unique<TriggerBoxBox::CreateFunc>(
            config->getCollisionAlgorithmCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE));
        dispatcher->registerCollisionCreateFunc(BOX_SHAPE_PROXYTYPE, BOX_SHAPE_PROXYTYPE, triggerBoxBox.get());
        broadphase = std::make_unique<btDbvtBroadphase>();
        // A moving body's bounds reach half its size ahead, so the tree re-inserts it
        // every few steps rather than at each one (cars move past the margin each step).
        broadphase->setVelocityPrediction(0.5f);
        solver = std::make_unique<btSequentialImpulseConstraintSolver>();
        world = std::make_unique<StepWorld>(dispatcher.get(), broadphase.get(), solver.get(), config.get());
        dispatcher->context = this;
        dispatcher->onManifold = [](void* impl, const btPersistentManifold& m) {
            static_cast<Impl*>(impl)->readManifold(m, static_cast<Impl*>(impl)->stepContacts);
        };
        world->movesInStep = [](const btCollisionObject* o) {
            if (!o->isStaticOrKinematicObject()) return true;
            if (RecordKind(o->getUserIndex()) != RecordKind::Collider) return false;
            // A trigger of a body the step moves goes with it after each substep.
            const BodyRecord* b = static_cast<const ColliderRecord*>(o->getUserPointer())->owner;
            return b && b->inWorld && !b->kinematicInWorld;
        };
        world->setGravity(btVector3(0, -9.81f, 0));
        world->getPairCache()->setOverlapFilterCallback(&filter);
        // Each step refreshes the bounds of the active objects only: static geometry
        // sleeps, and the scene sync refreshes a static collider's bounds itself when
        // its transform changes.
        world->setForceUpdateAllAabbs(false);
        world->getDispatchInfo().m_useContinuous = true;
        // Push overlapping bodies apart without adding velocity, so that a body
        // landing hard does not bounce off the penetration it made.
        world->getSolverInfo().m_splitImpulse = 1;
        world->getSolverInfo().m_splitImpulsePenetrationThreshold = 0;
    }

    ~Impl() {
        for (auto& c : colliders) unplace(*c);
        for (auto& b : bodies) {
            if (b->inWorld) world->removeRigidBody(b->body.get());
            b->rb->handle = nullptr;
        }
        for (auto& c : colliders) c->collider->handle = nullptr;
        colliders.clear();
        bodies.clear();
    }

    // ---- shapes ---------------------------------------------------------------------

    void buildShape(ColliderRecord& r) {
        r.shape.reset();
        r.triangles.reset();
        r.heights.clear();
        Collider& c = *r.collider;
        r.params = paramsOf(c, r.kind);
        r.scale = worldScale(c.transform());
        Vec3 s = glm::abs(r.scale);
        const ShapeParams& p = r.params;
        switch (p.kind) {
            case kBox: {
                btVector3 half = toBt(glm::max(glm::abs(p.size * s) * 0.5f, Vec3(0.005f)));
                auto box = std::make_unique<btBoxShape>(half);
                btScalar minHalf = std::min(half.x(), std::min(half.y(), half.z()));
                box->setMargin(std::min<btScalar>(0.04f, minHalf * 0.5f));
                r.shape = std::move(box);
                break;
            }
            case kSphere:
                r.shape = std::make_unique<btSphereShape>(std::max(0.001f, p.radius * std::max(s.x, std::max(s.y, s.z))));
                break;
            case kCapsule: {
                int d = std::clamp(p.direction, 0, 2);
                float along = s[d];
                float across = std::max(s[(d + 1) % 3], s[(d + 2) % 3]);
                float radius = std::max(0.001f, p.radius * across);
                float cylinder = std::max(0.0f, p.height * along - 2 * radius);
                if (d == 0)
                    r.shape = std::make_unique<btCapsuleShapeX>(radius, cylinder);
                else if (d == 2)
                    r.shape = std::make_unique<btCapsuleShapeZ>(radius, cylinder);
                else
                    r.shape = std::make_unique<btCapsuleShape>(radius, cylinder);
                break;
            }
            case kMesh: {
                auto* mc = static_cast<MeshCollider*>(&c);
                if (!mc->mesh || mc->mesh->vertices.empty()) {
                    Log::write(c.describe() + ": mesh collider without a mesh; it collides with nothing");
                    break;
                }
                const Mesh& m = *mc->mesh;
                auto tris = std::make_unique<btTriangleMesh>(true, false);
                for (const auto& sub : m.submeshes)
                    for (size_t i = 0; i + 2 < sub.size(); i += 3) {
                        uint32_t ia = sub[i], ib = sub[i + 1], ic = sub[i + 2];
                        if (ia >= m.vertices.size() || ib >= m.vertices.size() || ic >= m.vertices.size()) continue;
                        tris->addTriangle(toBt(m.vertices[ia].position * r.scale), toBt(m.vertices[ib].position * r.scale),
                                          toBt(m.vertices[ic].position * r.scale), false);
                    }
                if (tris->getNumTriangles() == 0) {
                    Log::write(c.describe() + ": mesh collider without triangles; it collides with nothing");
                    break;
                }
                r.shape = std::make_unique<btBvhTriangleMeshShape>(tris.get(), true);
                r.triangles = std::move(tris);
                break;
            }
            case kTerrain: {
                auto* t = static_cast<TerrainCollider*>(&c);
                if (t->samplesX < 2 || t->samplesZ < 2 ||
                    t->heights.size() < size_t(t->samplesX) * size_t(t->samplesZ)) {
                    Log::write(c.describe() + ": terrain grid of " + std::to_string(t->samplesX) + " x " +
                               std::to_string(t->samplesZ) + " samples with " + std::to_string(t->heights.size()) +
                               " heights; it collides with nothing");
                    break;
                }
                float top = std::max(1e-3f, t->size.y * s.y);
                r.heights.resize(size_t(t->samplesX) * size_t(t->samplesZ));
                for (size_t i = 0; i < r.heights.size(); ++i) r.heights[i] = std::clamp(t->heights[i], 0.0f, 1.0f) * top;
                auto hf = std::make_unique<btHeightfieldTerrainShape>(t->samplesX, t->samplesZ, r.heights.data(),
                                                                      btScalar(0), btScalar(top), 1, false);
                hf->setLocalScaling(btVector3(t->size.x * s.x / float(t->samplesX - 1), 1,
                                              t->size.z * s.z / float(t->samplesZ - 1)));
                r.shape = std::move(hf);
                break;
            }
            default: break;
        }
    }

    // The collider's pose in the world: its object's position and rotation, moved
    // by its centre (and, for terrain, by half its height: Bullet centres the grid).
    btTransform colliderPose(const ColliderRecord& r) const {
        const Collider& c = *r.collider;
        Vec3 offset = c.center;
        if (r.params.kind == kTerrain) offset.y += static_cast<const TerrainCollider&>(c).size.y * 0.5f;
        return btTransform(toBt(c.transform().rotation()), toBt(c.transform().transformPoint(offset)));
    }

    // ---- placing colliders ----------------------------------------------------------

    void markDirty(BodyRecord& b) {
        b.shapeDirty = true;
        bodiesDirty = true;
    }

    void rebuildDirtyBodies() {
        if (!bodiesDirty) return;
        bodiesDirty = false;
        for (auto& b : bodies)
            if (b->shapeDirty) rebuildBody(*b);
    }

    void unplace(ColliderRecord& r) {
        staticsDirty = true;
        if (r.object && r.objectInWorld) world->removeCollisionObject(r.object.get());
        r.objectInWorld = false;
        r.object.reset();
        if (r.owner) {
            auto drop = [&](RecordList& v) { v.erase(std::remove(v.begin(), v.end(), &r), v.end()); };
            drop(r.owner->solids);
            drop(r.owner->triggers);
            markDirty(*r.owner);
        }
        r.childIndex = -1;
        r.placed = false;
    }

    void addObject(ColliderRecord& r, int group) {
        r.object->setUserPointer(&r);
        r.object->setUserIndex(int(RecordKind::Collider));
        world->addCollisionObject(r.object.get(), group, maskFor(group));
        r.objectInWorld = true;
    }

    void place(ColliderRecord& r) {
        r.placed = true;
        staticsDirty = true;
        if (!r.shape) return;
        bool trigger = r.params.trigger;
        if (r.owner) {
            if (trigger) {
                r.object = std::make_unique<btCollisionObject>();
                r.object->setCollisionShape(r.shape.get());
                r.object->setCollisionFlags(btCollisionObject::CF_KINEMATIC_OBJECT |
                                            btCollisionObject::CF_NO_CONTACT_RESPONSE);
                r.object->setActivationState(DISABLE_DEACTIVATION);
                // Where it is, not at the origin: the broadphase pairs a new object with
                // everything its bounds meet at once, and a world of triggers made at
                // the origin would pair each with every other one (and keep the pair
                // cache's tables at that size for good).
                r.object->setWorldTransform(colliderPose(r));
                r.owner->triggers.push_back(&r);
                addObject(r, kBodyTrigger);
            } else {
                r.owner->solids.push_back(&r);
            }
            markDirty(*r.owner);
            return;
        }
        btTransform pose = colliderPose(r);
        if (trigger) {
            r.object = std::make_unique<btCollisionObject>();
            r.object->setCollisionShape(r.shape.get());
            r.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT | btCollisionObject::CF_NO_CONTACT_RESPONSE);
            r.object->setWorldTransform(pose);
            r.object->setActivationState(ISLAND_SLEEPING);  // as Bullet leaves static bodies
            addObject(r, kStaticTrigger);
        } else {
            btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, r.shape.get());
            info.m_startWorldTransform = pose;
            info.m_friction = 0.8f;
            r.object = std::make_unique<btRigidBody>(info);
            r.object->setWorldTransform(pose);
            r.object->setUserPointer(&r);
            r.object->setUserIndex(int(RecordKind::Collider));
            world->addRigidBody(static_cast<btRigidBody*>(r.object.get()), kStatic, maskFor(kStatic));
            r.objectInWorld = true;
        }
        r.chain = chainChanges(&r.collider->object());
    }

    BodyRecord* findOwner(const Collider& c) const {
        for (SceneObject* o = &c.object(); o; o = o->parent())
            if (auto* rb = o->getComponent<Rigidbody>(); rb && rb->handle) return static_cast<BodyRecord*>(rb->handle);
        return nullptr;
    }

    static int depthOf(const SceneObject* o) {
        int d = 0;
        for (; o; o = o->parent()) ++d;
        return d;
    }

    void resolveOwners() {
        structureDirty = false;
        for (auto& cr : colliders) {
            cr->parentSeen = cr->collider->object().parent();
            BodyRecord* want = findOwner(*cr->collider);
            if (want == cr->owner && cr->placed) continue;
            unplace(*cr);
            cr->owner = want;
            if (want) markDirty(*want);
        }
        for (auto& b : bodies) {
            b->depth = depthOf(&b->rb->object());
            b->parentSeen = b->rb->object().parent();
        }
        dynamicsDirty = true;  // the depths the order goes by
    }

    // ---- bodies ---------------------------------------------------------------------

    void applyMass(BodyRecord& b) {
        float m = std::max(1e-4f, b.rb->mass());
        if (b.rb->isKinematic()) {
            b.body->setMassProps(0, btVector3(0, 0, 0));
        } else {
            b.body->setMassProps(m, b.unitInertia * m);
        }
        b.body->updateInertiaTensor();
    }

    // Bullet's damping is a per-second factor; this turns the per-step drag into it.
    btScalar dampingFor(float drag) const {
        float h = owner.substepLength();
        float perStep = std::clamp(1.0f - h * std::max(0.0f, drag), 0.0f, 1.0f);
        return btScalar(1.0 - std::pow(double(perStep), 1.0 / double(h)));
    }

    void applyDamping(BodyRecord& b) { b.body->setDamping(dampingFor(b.rb->drag()), dampingFor(b.rb->angularDrag())); }

    void applyGravity(BodyRecord& b) {
        int flags = b.body->getFlags();
        if (b.rb->useGravity()) {
            b.body->setFlags(flags & ~BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(world->getGravity());
        } else {
            b.body->setFlags(flags | BT_DISABLE_WORLD_GRAVITY);
            b.body->setGravity(btVector3(0, 0, 0));
        }
    }

    void applyCcd(BodyRecord& b) {
        if (b.solids.empty()) {
            b.body->setCcdMotionThreshold(0);
            return;
        }
        btVector3 lo, hi;
        b.compound->getAabb(btTransform::getIdentity(), lo, hi);
        btVector3 half = (hi - lo) * 0.5f;
        btScalar r = std::max<btScalar>(0.01f, std::min(half.x(), std::min(half.y(), half.z())));
        b.body->setCcdMotionThreshold(b.rb->continuousCollision() ? r * 0.25f : r);
        b.body->setCcdSweptSphereRadius(r * 0.8f);
    }

    void removeFromWorld(BodyRecord& b) {
        dynamicsDirty = true;
        if (b.inWorld) world->removeRigidBody(b.body.get());
        b.inWorld = false;
    }

    void addToWorld(BodyRecord& b) {
        dynamicsDirty = true;
        bool kin = b.rb->isKinematic();
        int flags = b.body->getCollisionFlags() & ~(btCollisionObject::CF_KINEMATIC_OBJECT);
        if (kin) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        b.body->setCollisionFlags(flags);
        b.body->setActivationState(DISABLE_DEACTIVATION);
        applyMass(b);
        applyGravity(b);
        int group = kin ? kKinematic : kDynamic;
        world->addRigidBody(b.body.get(), group, maskFor(group));
        applyGravity(b);
        b.inWorld = true;
        b.kinematicInWorld = kin;
    }

    void rebuildBody(BodyRecord& b) {
        b.shapeDirty = false;
        removeFromWorld(b);
        std::sort(b.solids.begin(), b.solids.end(), [](auto* x, auto* y) { return x->id < y->id; });
        std::sort(b.triggers.begin(), b.triggers.end(), [](auto* x, auto* y) { return x->id < y->id; });
        SceneObject& obj = b.rb->object();
        btTransform bodyPose = poseOf(obj);
        btTransform inv = bodyPose.inverse();

        std::vector<btTransform> locals;
        btVector3 centre(0, 0, 0);
        float volume = 0;
        for (ColliderRecord* s : b.solids) {
            btTransform l = inv * colliderPose(*s);
            locals.push_back(l);
            float v = volumeOf(s->shape.get());
            centre += l.getOrigin() * v;
            volume += v;
            s->chain = chainChanges(&s->collider->object(), &obj);
        }
        if (b.rb->hasCustomCenterOfMass())
            centre = toBt(b.rb->centerOfMass());
        else if (volume > 0)
            centre /= volume;
        b.com = btTransform(btQuaternion::getIdentity(), centre);
        btTransform comInv = b.com.inverse();

        auto compound = std::make_unique<btCompoundShape>(true, int(b.solids.size()));
        for (size_t i = 0; i < b.solids.size(); ++i) {
            compound->addChildShape(comInv * locals[i], b.solids[i]->shape.get());
            b.solids[i]->childIndex = int(i);
        }
        b.body->setCollisionShape(compound.get());
        b.compound = std::move(compound);

        if (!b.solids.empty()) {
            btVector3 in;
            b.compound->calculateLocalInertia(1, in);
            b.unitInertia = btVector3(std::max<btScalar>(in.x(), 1e-3f), std::max<btScalar>(in.y(), 1e-3f),
                                      std::max<btScalar>(in.z(), 1e-3f));
        } else {
            b.unitInertia = btVector3(0.1f, 0.1f, 0.1f);
        }
        for (ColliderRecord* t : b.triggers) {
            t->local = comInv * (inv * colliderPose(*t));
            t->chain = chainChanges(&t->collider->object(), &obj);
        }
        btTransform world = bodyPose * b.com;
        b.body->setWorldTransform(world);
        b.body->setInterpolationWorldTransform(world);
        b.body->setFriction(0.6f);
        b.body->setRollingFriction(0);
        applyDamping(b);
        applyCcd(b);
        addToWorld(b);
        b.chain = chainChanges(&obj);
        moveTriggers(b);
        ++b.generation;
    }

    void moveTriggers(BodyRecord& b) {
        const btTransform& t = b.body->getWorldTransform();
        for (ColliderRecord* tr : b.triggers)
            if (tr->object) tr->object->setWorldTransform(t * tr->local);
    }

    // ---- keeping up with the scene --------------------------------------------------

    // Membership and shapes known to have changed; cheap when nothing did.
    void syncStructure() {
        if (structureDirty) {
            resolveOwners();
            for (auto& cr : colliders)
                if (!cr->placed) {
                    buildShape(*cr);
                    place(*cr);
                }
        }
        rebuildDirtyBodies();
    }

    // stepFollows: a step comes straight after, and its collision pass brings the
    // bounds of every active body up to date anyway, so moved bodies leave theirs to
    // it (one update per step instead of two, and the broadphase then sees the whole
    // step's motion when it predicts where the body goes).
    //
    // substep: the length of the coming step's substeps, when it follows. A kinematic
    // body the sync moves then has its velocities made here, as Bullet makes them at
    // the start of the step (from where it was to where it is: the sync puts both at
    // the new pose), and the step makes them only for the others.
    void sync(bool stepFollows = false, btScalar substep = 0) {
        // Objects moved to another parent may belong to another body now. Every such
        // move changes the scene's hierarchy version: without one, nothing to look at.
        if (scene.hierarchyVersion() != parentsCheckedAt) {
            parentsCheckedAt = scene.hierarchyVersion();
            for (auto& cr : colliders)
                if (cr->collider->object().parent() != cr->parentSeen) structureDirty = true;
            for (auto& b : bodies)
                if (b->rb->object().parent() != b->parentSeen) structureDirty = true;
        }
        syncStructure();
        refreshColliderLists();
        // Shape fields written since the last build: here for the colliders that are
        // not part of a body, in the bodies' pass below for theirs (which it reads
        // anyway).
        bool rebuilt = false;
        for (ColliderRecord* r : loose) rebuilt |= rebuildIfChanged(*r);
        if (rebuilt) rebuildDirtyBodies();
        bool bodyShapesChanged = false;
        const bool velocitiesHere = stepFollows && substep > 0;
        kinematicsDue.clear();
        // Transforms set since the world last wrote them.
        for (auto& bp : bodies) {
            BodyRecord& b = *bp;
            SceneObject& obj = *b.host;
            uint64_t chain = chainChanges(&obj);
            const bool kinematic = velocitiesHere && b.inWorld && b.kinematicInWorld &&
                                   b.body->getActivationState() != ISLAND_SLEEPING && b.body->isKinematicObject();
            if (chain != b.chain) {
                b.chain = chain;
                btTransform t = poseOf(obj) * b.com;
                b.body->setWorldTransform(t);
                b.body->setInterpolationWorldTransform(t);
                if (kinematic) b.body->saveKinematicState(substep);
                if (!(stepFollows && b.inWorld && b.body->isActive())) world->updateSingleAabb(b.body.get());
                moveTriggers(b);
            } else if (kinematic) {
                kinematicsDue.push_back(b.body.get());
            }
            bool moved = false;
            for (ColliderRecord* s : b.solids) {
                if (!sameShape(*s->collider, s->params)) bodyShapesChanged = true;
                uint64_t c = chainChanges(&s->collider->object(), &obj);
                if (c == s->chain) continue;
                s->chain = c;
                b.compound->updateChildTransform(s->childIndex, b.com.inverse() * (poseOf(obj).inverse() * colliderPose(*s)),
                                                 false);
                moved = true;
            }
            if (moved) {
                b.compound->recalculateLocalAabb();
                if (!(stepFollows && b.inWorld && b.body->isActive())) world->updateSingleAabb(b.body.get());
            }
            for (ColliderRecord* t : b.triggers) {
                if (!sameShape(*t->collider, t->params)) bodyShapesChanged = true;
                uint64_t c = chainChanges(&t->collider->object(), &obj);
                if (c == t->chain) continue;
                t->chain = c;
                t->local = b.com.inverse() * (poseOf(obj).inverse() * colliderPose(*t));
                if (t->object) t->object->setWorldTransform(b.body->getWorldTransform() * t->local);
            }
        }
        // A rebuilt body may stand elsewhere (its centre of mass moves): the step makes
        // every kinematic body's velocities then.
        world->kinematicsDue = velocitiesHere && !bodyShapesChanged ? &kinematicsDue : nullptr;
        if (bodyShapesChanged) {
            // Built again as a whole (a body's pose and bounds come from the rebuild).
            bool any = false;
            for (auto& cr : colliders) any |= rebuildIfChanged(*cr);
            if (any) rebuildDirtyBodies();
        }
        // Rebuilding one below only marks the lists for the next sync: the records stay.
        for (ColliderRecord* rp : statics) {
            ColliderRecord& r = *rp;
            if (r.owner || !r.object) continue;
            uint64_t chain = chainChanges(&r.collider->object());
            if (chain == r.chain) continue;
            r.chain = chain;
            if (worldScale(r.collider->transform()) != r.scale) {
                unplace(r);
                buildShape(r);
                place(r);
                continue;
            }
            r.object->setWorldTransform(colliderPose(r));
            world->updateSingleAabb(r.object.get());
            if (stepFollows) movedStatics.push_back(r.object.get());
        }
        refreshBodyLists();
    }

    // The colliders without a body that have a Bullet object, and every collider that
    // is not part of a body (those and the ones without a Bullet form).
    void refreshColliderLists() {
        if (!staticsDirty) return;
        staticsDirty = false;
        statics.clear();
        loose.clear();
        for (auto& cr : colliders) {
            ColliderRecord& r = *cr;
            bool onBody = r.owner && r.placed && r.shape;
            if (!onBody) loose.push_back(&r);
            if (!r.owner && r.object) statics.push_back(&r);
        }
    }

    // Builds the collider again when its shape fields changed (or it has no Bullet
    // form yet). Only marks the lists above: a walk over one of them may go on.
    bool rebuildIfChanged(ColliderRecord& r) {
        if (r.placed && sameShape(*r.collider, r.params)) return false;
        unplace(r);
        buildShape(r);
        place(r);
        return true;
    }

    void step(float dt) {
        int n = std::max(1, owner.substeps_);
        btScalar h = btScalar(dt) / btScalar(n);
        sync(true, h);
        for (int i = 0; i < n; ++i) {
            for (BodyRecord* bp : dynamics) {
                BodyRecord& b = *bp;
                if (!b.hasForces) continue;
                b.body->applyCentralForce(b.force);
                b.body->applyTorque(b.torque);
                if (!b.angularAcceleration.isZero())
                    b.body->setAngularVelocity(b.body->getAngularVelocity() + b.angularAcceleration * h);
            }
            if (i > 0) {
                // Kinematic bodies stay where the sync put them (and their triggers
                // with them) until the next sync.
                for (BodyRecord* bp : dynamics)
                    if (!bp->triggers.empty()) moveTriggers(*bp);
                // The broadphase hands an object that was not updated for two of its
                // passes back to its tree of resting objects, and taking it out of
                // that again costs a search of both trees. A collider the sync moved
                // is refreshed in the later substeps as well (its bounds are the same,
                // so this only tells the broadphase it is still moving).
                for (btCollisionObject* o : movedStatics) world->updateSingleAabb(o);
            }
            dispatcher->triggersDue = i == n - 1;
            dispatcher->reading = i == n - 1;
            if (dispatcher->reading) stepContacts.clear();
            world->firstSubstep = i == 0;
            world->stepSimulation(h, 0, h);
        }
        world->firstSubstep = true;
        world->kinematicsDue = nullptr;
        dispatcher->triggersDue = true;
        dispatcher->reading = false;
        movedStatics.clear();
        // Only the bodies the step moved: a large world's records do not all fit in the
        // cache. Forces are kept only on those (none are taken while kinematic, and
        // turning kinematic drops them).
        for (BodyRecord* bp : dynamics) {
            if (bp->hasForces) bp->clearForces();
            if (!bp->triggers.empty()) moveTriggers(*bp);
        }
        aabbsStale = true;
        writeBack();
    }

    // The bodies the step moves, in the order it writes them back: parents before
    // children. Only these: a kinematic body stays where the sync put it, and when a
    // body above it was written, its transform changed, which the next sync passes on
    // (so a car held on a moving carrier is carried along). Made again when a body
    // joins or leaves the world, turns kinematic or back, or the hierarchy changed.
    void refreshBodyLists() {
        if (!dynamicsDirty) return;
        dynamicsDirty = false;
        dynamics.clear();
        for (auto& b : bodies)
            if (b->inWorld && !b->kinematicInWorld) dynamics.push_back(b.get());
        std::stable_sort(dynamics.begin(), dynamics.end(),
                         [](BodyRecord* x, BodyRecord* y) { return x->depth < y->depth; });
    }

    void writeBack() {
        // Parents before children: when a body is written, the bodies above it already
        // are, so the changes along its chain are final (one pass over the records).
        for (BodyRecord* b : dynamics) {
            btTransform t = b->body->getWorldTransform() * b->com.inverse();
            Transform& tr = b->host->transform();
            tr.setPosition(fromBt(t.getOrigin()));
            tr.setRotation(fromBt(t.getRotation()));
            b->chain = chainChanges(b->host);
        }
    }

    // ---- events ---------------------------------------------------------------------

    ColliderRecord* colliderAt(const btCollisionObject* o, int index) const {
        switch (RecordKind(o->getUserIndex())) {
            case RecordKind::Body: {
                auto* b = static_cast<BodyRecord*>(o->getUserPointer());
                if (b->solids.size() == 1) return b->solids[0];
                if (index >= 0 && size_t(index) < b->solids.size()) return b->solids[size_t(index)];
                return nullptr;
            }
            case RecordKind::Collider: return static_cast<ColliderRecord*>(o->getUserPointer());
        }
        return nullptr;
    }

    // The contacts of one manifold, one per pair of colliders (its deepest point).
    void readManifold(const btPersistentManifold& m, std::vector<Contact>& out) const {
        const btCollisionObject* o0 = m.getBody0();
        const btCollisionObject* o1 = m.getBody1();
        bool trigger = !o0->hasContactResponse() || !o1->hasContactResponse();
        // A manifold's points (at most four) mostly belong to one pair: the deepest
        // of each pair is kept here, the first of equal ones as below. Only its
        // point is read whole, and a trigger's not at all (its events carry none).
        struct Best {
            Contact ct;
            const btManifoldPoint* point;
            bool flip;
        };
        Best local[4];
        int locals = 0;
        auto keep = [&](const Best& b) {
            Contact ct = b.ct;
            if (!trigger) {
                ct.point = fromBt(b.point->getPositionWorldOnB());
                Vec3 towardFirst = fromBt(b.point->m_normalWorldOnB);  // from body 1 toward body 0
                ct.normal = b.flip ? -towardFirst : towardFirst;
            }
            out.push_back(ct);
        };
        for (int k = 0; k < m.getNumContacts(); ++k) {
            const btManifoldPoint& p = m.getContactPoint(k);
            if (p.getDistance() > kKeepDistance) continue;
            ColliderRecord* c0 = colliderAt(o0, p.m_index0);
            ColliderRecord* c1 = colliderAt(o1, p.m_index1);
            if (!c0 || !c1 || c0 == c1) continue;
            Best b;
            b.ct.trigger = trigger;
            b.ct.distance = p.getDistance();
            b.point = &p;
            b.flip = c1->id < c0->id;
            if (b.flip) std::swap(c0, c1);
            b.ct.a = c0->id;
            b.ct.b = c1->id;
            b.ct.ra = c0;
            b.ct.rb = c1;
            int same = 0;
            while (same < locals && !local[same].ct.samePair(b.ct)) ++same;
            if (same == locals) {
                if (locals < 4)
                    local[locals++] = b;
                else
                    keep(b);
            } else if (b.ct.distance < local[same].ct.distance) {
                local[same] = b;
            }
        }
        for (int k = 0; k < locals; ++k) keep(local[k]);
    }

    // The step's contacts, into `out`: those read in its last substep, and the fast
    // bodies' ones. One per pair (its deepest point); a new pair must really touch, a
    // known one lasts while it stays close. The buffers are kept from step to step.
    void collect(std::vector<Contact>& out) {
        out.clear();
        out.swap(stepContacts);
        const auto& ahead = world->predictiveManifolds();
        for (int i = 0; i < ahead.size(); ++i)
            if (ahead[i]->getNumContacts() > 0) readManifold(*ahead[i], out);
        sortByPair(out, sortSpare);
        // `current` is in the same order and has each pair once: one walk along both.
        size_t kept = 0, known = 0;
        for (size_t i = 0; i < out.size();) {
            Contact best = out[i];
            for (++i; i < out.size() && out[i].samePair(best); ++i)
                if (out[i].distance < best.distance) best = out[i];
            while (known < current.size() && current[known] < best) ++known;
            bool isKnown = known < current.size() && current[known].samePair(best);
            btScalar limit = isKnown ? kKeepDistance : (best.trigger ? btScalar(0) : kTouchDistance);
            if (best.distance <= limit) out[kept++] = best;
        }
        out.resize(kept);
    }

    bool isCurrent(const Contact& c) const {
        auto it = std::lower_bound(current.begin(), current.end(), c);
        return it != current.end() && it->samePair(c);
    }

    ColliderRecord* find(uint32_t id) const {
        auto it = live.find(id);
        return it == live.end() ? nullptr : it->second;
    }

    Vec3 velocityOf(const ColliderRecord* r) const {
        if (r->owner && r->owner->inWorld) return fromBt(r->owner->body->getLinearVelocity());
        return {0, 0, 0};
    }

    // Delivers one event to the behaviours on one side: the collider's own object and,
    // when the collider is part of a body on another object, the body's object.
    void deliverSide(EventKind kind, uint32_t selfId, uint32_t otherId, const Contact& ct, bool checkCurrent) {
        const bool fresh = contactChanges == eventsBuiltAt && ct.ra && ct.rb;
        ColliderRecord* self = fresh ? (selfId == ct.a ? ct.ra : ct.rb) : find(selfId);
        ColliderRecord* other = fresh ? (otherId == ct.a ? ct.ra : ct.rb) : find(otherId);
        if (!self || !other) return;
        // The pairs of this step's events are current until something changes them.
        if (checkCurrent && contactChanges != eventsBuiltAt && !isCurrent(ct)) return;
        uint64_t seen = contactChanges;
        SceneObject* objs[2] = {&self->collider->object(), nullptr};
        if (self->owner && self->owner->host != objs[0]) objs[1] = self->owner->host;
        Collision col;
        if (kind == EventKind::Begin || kind == EventKind::End) {
            col.collider = other->collider;
            col.rigidbody = other->owner ? other->owner->rb : nullptr;
            col.object = &other->collider->object();
            col.point = ct.point;
            col.normal = (selfId == ct.a) ? ct.normal : -ct.normal;
            col.relativeVelocity = velocityOf(other) - velocityOf(self);
        }
        for (SceneObject* o : objs) {
            if (!o) continue;
            // A copy: a callback may add or remove components. Most objects have one or
            // two listeners; a thousand cars' events each step need no allocation.
            const std::vector<Component*>& listeners = o->eventListeners();
            Component* few[8];
            std::vector<Component*> many;
            Component* const* comps = few;
            if (listeners.size() <= std::size(few)) {
                std::copy(listeners.begin(), listeners.end(), few);
            } else {
                many = listeners;
                comps = many.data();
            }
            for (Component* c : std::span(comps, listeners.size())) {
                // A callback may have ended the pair or removed either side.
                if (contactChanges != seen) {
                    seen = contactChanges;
                    self = find(selfId);
                    other = find(otherId);
                    if (!self || !other) return;
                    if (checkCurrent && !isCurrent(ct)) return;
                }
                if (!c->activeAndEnabled()) continue;
                Collider& oc = *other->collider;
                switch (kind) {
                    case EventKind::Enter: Scene::guarded(c, "onTriggerEnter", [&] { c->onTriggerEnter(oc); }); break;
                    case EventKind::Stay: Scene::guarded(c, "onTriggerStay", [&] { c->onTriggerStay(oc); }); break;
                    case EventKind::Leave: Scene::guarded(c, "onTriggerLeave", [&] { c->onTriggerLeave(oc); }); break;
                    case EventKind::Begin: Scene::guarded(c, "onCollisionBegin", [&] { c->onCollisionBegin(col); }); break;
                    case EventKind::End: Scene::guarded(c, "onCollisionEnd", [&] { c->onCollisionEnd(col); }); break;
                }
            }
        }
    }

    void deliver(const PendingEvent& e) {
        bool ongoing = e.kind == EventKind::Enter || e.kind == EventKind::Stay || e.kind == EventKind::Begin;
        deliverSide(e.kind, e.contact.a, e.contact.b, e.contact, ongoing);
        deliverSide(e.kind, e.contact.b, e.contact.a, e.contact, ongoing);
    }

    void deliverStepEvents() {
        collect(now);
        leaves.clear();
        enters.clear();
        stays.clear();
        size_t i = 0, j = 0;
        while (i < current.size() || j < now.size()) {
            if (j == now.size() || (i < current.size() && current[i] < now[j])) {
                leaves.push_back({current[i].trigger ? EventKind::Leave : EventKind::End, current[i]});
                ++i;
            } else if (i == current.size() || now[j] < current[i]) {
                enters.push_back({now[j].trigger ? EventKind::Enter : EventKind::Begin, now[j]});
                if (now[j].trigger) stays.push_back({EventKind::Stay, now[j]});
                ++j;
            } else {
                // A pair that turned from trigger to solid (or back) ends and begins again.
                if (current[i].trigger != now[j].trigger) {
                    leaves.push_back({current[i].trigger ? EventKind::Leave : EventKind::End, current[i]});
                    enters.push_back({now[j].trigger ? EventKind::Enter : EventKind::Begin, now[j]});
                }
                if (now[j].trigger) stays.push_back({EventKind::Stay, now[j]});
                ++i;
                ++j;
            }
        }
        current.swap(now);
        eventsBuiltAt = ++contactChanges;
        events.clear();
        events.reserve(leaves.size() + enters.size() + stays.size());
        for (auto* list : {&leaves, &enters, &stays})
            for (auto& e : *list) events.push_back(e);
        for (size_t k = 0; k < events.size(); ++k) {
            if (events[k].done) continue;
            events[k].done = true;
            PendingEvent e = events[k];
            deliver(e);
        }
        events.clear();
    }

    // A collider leaving the world ends its contacts: the side still active hears it.
    void endContactsOf(ColliderRecord& r) {
        std::vector<PendingEvent> ends;
        for (auto& e : events)
            if (!e.done && (e.contact.a == r.id || e.contact.b == r.id)) {
                e.done = true;
                if (e.kind == EventKind::Leave || e.kind == EventKind::End) ends.push_back(e);
            }
        for (const Contact& c : current)
            if (c.a == r.id || c.b == r.id) ends.push_back({c.trigger ? EventKind::Leave : EventKind::End, c});
        ++contactChanges;
        current.erase(std::remove_if(current.begin(), current.end(),
                                     [&](const Contact& c) { return c.a == r.id || c.b == r.id; }),
                      current.end());
        for (const PendingEvent& e : ends) {
            uint32_t other = e.contact.a == r.id ? e.contact.b : e.contact.a;
            deliverSide(e.kind, other, r.id, e.contact, false);
        }
    }
};

// ---- PhysicsWorld ---------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this, scene)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(const Component& c) { return c.scene().system<PhysicsWorld>(); }

PhysicsWorld* PhysicsWorld::active() {
    Engine* e = Engine::current();
    Scene* s = e ? e->scene() : nullptr;
    return s ? &s->system<PhysicsWorld>() : nullptr;
}

void PhysicsWorld::physicsStep(float dt) {
    if (impl_->closing) return;
    impl_->step(dt);
    ++steps_;
    impl_->deliverStepEvents();
}

void PhysicsWorld::sceneClosing() { impl_->closing = true; }

void PhysicsWorld::addBody(Rigidbody& rb) {
    if (rb.handle) return;
    auto b = std::make_unique<BodyRecord>();
    b->rb = &rb;
    b->host = &rb.object();
    b->id = impl_->nextId++;
    b->compound = std::make_unique<btCompoundShape>(true, 0);
    float m = std::max(1e-4f, rb.mass());
    btRigidBody::btRigidBodyConstructionInfo info(m, nullptr, b->compound.get(), b->unitInertia * m);
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(b.get());
    b->body->setUserIndex(int(RecordKind::Body));
    b->body->setWorldTransform(poseOf(rb.object()));
    rb.handle = b.get();
    impl_->bodies.push_back(std::move(b));
    impl_->structureDirty = true;
    impl_->bodiesDirty = true;
}

void PhysicsWorld::removeBody(Rigidbody& rb) {
    auto* b = static_cast<BodyRecord*>(rb.handle);
    if (!b) return;
    auto solids = b->solids;
    auto triggers = b->triggers;
    for (ColliderRecord* c : solids) impl_->unplace(*c);
    for (ColliderRecord* c : triggers) impl_->unplace(*c);
    for (ColliderRecord* c : solids) c->owner = nullptr;
    for (ColliderRecord* c : triggers) c->owner = nullptr;
    impl_->removeFromWorld(*b);
    rb.handle = nullptr;
    auto& v = impl_->bodies;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == b; }), v.end());
    impl_->structureDirty = true;
}

void PhysicsWorld::addCollider(Collider& c) {
    if (c.handle) return;
    auto r = std::make_unique<ColliderRecord>();
    r->collider = &c;
    r->kind = kindOf(c);
    r->id = impl_->nextId++;
    c.handle = r.get();
    impl_->live[r->id] = r.get();
    impl_->colliders.push_back(std::move(r));
    impl_->structureDirty = true;
}

void PhysicsWorld::removeCollider(Collider& c) {
    auto* r = static_cast<ColliderRecord*>(c.handle);
    if (!r) return;
    if (!impl_->closing) impl_->endContactsOf(*r);
    // The leave callbacks may have removed it already.
    r = static_cast<ColliderRecord*>(c.handle);
    if (!r) return;
    impl_->unplace(*r);
    impl_->live.erase(r->id);
    ++impl_->contactChanges;
    c.handle = nullptr;
    auto& v = impl_->colliders;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == r; }), v.end());
}

void PhysicsWorld::sync() { impl_->sync(); }

void PhysicsWorld::bodySettingsChanged(Rigidbody& rb) {
    auto* b = static_cast<BodyRecord*>(rb.handle);
    if (!b) return;
    // The step applies and clears forces only on the bodies it moves: ones taken
    // before the switch would wait for the next release.
    if (rb.isKinematic() && b->hasForces) b->clearForces();
    if (b->inWorld && b->kinematicInWorld != rb.isKinematic()) {
        // Bullet sorts bodies into static / kinematic / dynamic when they are added.
        impl_->removeFromWorld(*b);
        if (rb.isKinematic()) {
            b->body->setLinearVelocity(btVector3(0, 0, 0));
            b->body->setAngularVelocity(btVector3(0, 0, 0));
        } else {
            // Released where its transform says, which the world stopped writing.
            btTransform t = poseOf(rb.object()) * b->com;
            b->body->setWorldTransform(t);
            b->body->setInterpolationWorldTransform(t);
            b->chain = chainChanges(&rb.object());
        }
        impl_->addToWorld(*b);
        impl_->moveTriggers(*b);
    }
    impl_->applyMass(*b);
    impl_->applyDamping(*b);
    impl_->applyGravity(*b);
    impl_->applyCcd(*b);
}

void PhysicsWorld::bodyShapeChanged(Rigidbody& rb) {
    if (auto* b = static_cast<BodyRecord*>(rb.handle)) impl_->markDirty(*b);
}

namespace {
struct ClosestSolid : btCollisionWorld::ClosestRayResultCallback {
    const btCollisionObject* ignore = nullptr;
    int childIndex = -1;
    ClosestSolid(const btVector3& a, const btVector3& b) : ClosestRayResultCallback(a, b) {}
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
        if (o == ignore || !o->hasContactResponse()) return false;
        return ClosestRayResultCallback::needsCollision(proxy);
    }
    btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normalInWorldSpace) override {
        btScalar f = ClosestRayResultCallback::addSingleResult(r, normalInWorldSpace);
        childIndex = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
        return f;
    }
};
}  // namespace

bool PhysicsWorld::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit,
                           const Rigidbody* ignore) {
    float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len)) return false;
    if (!std::isfinite(maxDistance)) maxDistance = 1e6f;
    if (!(maxDistance > 0)) return false;
    impl_->sync();
    if (impl_->aabbsStale) {
        impl_->world->updateAabbs();
        impl_->aabbsStale = false;
    }
    Vec3 d = direction / len;
    btVector3 from = toBt(origin), to = toBt(origin + d * maxDistance);
    ClosestSolid cb(from, to);
    if (ignore && ignore->handle) cb.ignore = static_cast<BodyRecord*>(ignore->handle)->body.get();
    impl_->world->rayTest(from, to, cb);
    if (!cb.hasHit()) return false;
    if (hit) {
        ColliderRecord* r = impl_->colliderAt(cb.m_collisionObject, cb.childIndex);
        hit->collider = r ? r->collider : nullptr;
        hit->point = fromBt(cb.m_hitPointWorld);
        hit->normal = glm::normalize(fromBt(cb.m_hitNormalWorld));
        hit->distance = float(cb.m_closestHitFraction) * maxDistance;
    }
    return true;
}

btDiscreteDynamicsWorld& PhysicsWorld::dynamics() { return *impl_->world; }

btRigidBody* PhysicsWorld::bulletBody(Rigidbody& rb) {
    if (!rb.handle) return nullptr;
    impl_->syncStructure();
    auto* b = static_cast<BodyRecord*>(rb.handle);
    return b && b->inWorld ? b->body.get() : nullptr;
}

int PhysicsWorld::bodyGeneration(const Rigidbody& rb) const {
    auto* b = static_cast<const BodyRecord*>(rb.handle);
    return b ? b->generation : -1;
}

Vec3 PhysicsWorld::bodyCenterOffset(const Rigidbody& rb) const {
    auto* b = static_cast<const BodyRecord*>(rb.handle);
    return b ? fromBt(b->com.getOrigin()) : Vec3(0);
}

Rigidbody* PhysicsWorld::rigidbodyOf(const btCollisionObject* o) const {
    if (!o || RecordKind(o->getUserIndex()) != RecordKind::Body) return nullptr;
    return static_cast<const BodyRecord*>(o->getUserPointer())->rb;
}

void PhysicsWorld::setSubsteps(int n) {
    substeps_ = std::clamp(n, 1, 64);
    for (auto& b : impl_->bodies) impl_->applyDamping(*b);
}

float PhysicsWorld::substepLength() const { return Time::kFixedStep / float(std::max(1, substeps_)); }

size_t PhysicsWorld::bodyCount() const { return impl_->bodies.size(); }
size_t PhysicsWorld::colliderCount() const { return impl_->colliders.size(); }

}  // namespace tc
