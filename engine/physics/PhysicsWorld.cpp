#include "engine/physics/PhysicsWorld.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/PhysicsWorldImpl.h"

namespace tc {

// ---- the world and its step -----------------------------------------------------------

PhysicsWorld::Impl::Impl(PhysicsWorld& w, Scene& s) : owner(w), scene(s) {
    config = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<StepDispatcher>(config.get());
    dispatcher->setNearCallback(&StepDispatcher::nearCallback);
    triggerBoxBox = std::make_unique<TriggerBoxBoxCreateFunc>(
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

PhysicsWorld::Impl::~Impl() {
    for (auto& j : joints) {
        dropConstraint(*j);
        if (j->joint) j->joint->handle = nullptr;
    }
    joints.clear();
    // The broadphase finds an object's pairs by a walk over all of its pairs, so taking
    // the objects out one by one would cost the number of objects times the number of
    // pairs: the pairs go first, in one pass (the last one each time: nothing moves).
    btOverlappingPairCache* pairs = world->getPairCache();
    for (btBroadphasePairArray& all = pairs->getOverlappingPairArray(); all.size() > 0;) {
        btBroadphasePair& last = all[all.size() - 1];
        pairs->removeOverlappingPair(last.m_pProxy0, last.m_pProxy1, dispatcher.get());
    }
    world->takingDown();
    for (auto& c : colliders) unplace(*c);
    for (auto& b : bodies) {
        if (b->inWorld) world->removeRigidBody(b->body.get());
        if (b->rb) b->rb->handle = nullptr;
    }
    for (auto& c : colliders)
        if (c->collider) c->collider->handle = nullptr;
    colliders.clear();
    bodies.clear();
}

void PhysicsWorld::Impl::step(float dt) {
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

void PhysicsWorld::Impl::refreshBodyLists() {
    if (!dynamicsDirty) return;
    dynamicsDirty = false;
    dynamics.clear();
    for (auto& b : bodies)
        if (b->inWorld && !b->kinematicInWorld) dynamics.push_back(b.get());
    std::stable_sort(dynamics.begin(), dynamics.end(),
                     [](BodyRecord* x, BodyRecord* y) { return x->depth < y->depth; });
    writeBackIsSync = true;
    for (auto& b : bodies) {
        if (b->inWorld && !b->kinematicInWorld) continue;
        for (const SceneObject* o = b->host->parent(); o && writeBackIsSync; o = o->parent()) {
            const Rigidbody* above = o->getComponent<Rigidbody>();
            const auto* r = above ? static_cast<const BodyRecord*>(above->handle) : nullptr;
            if (r && r->inWorld && !r->kinematicInWorld) writeBackIsSync = false;
        }
        if (!writeBackIsSync) break;
    }
}

void PhysicsWorld::Impl::writeBack() {
    // Nothing moved since the step's sync but what the world writes here: the rays
    // after the step need not walk every pose again (see writeBackIsSync).
    const bool syncedBefore = writeBackIsSync && stepSyncedAt == Transform::changesOnThisThread() &&
                              posesHierarchy == scene.hierarchyVersion();
    stepSyncedAt = ~uint64_t(0);
    // Parents before children: when a body is written, the bodies above it already
    // are, so the changes along its chain are final (one pass over the records).
    for (BodyRecord* b : dynamics) {
        btTransform t = b->body->getWorldTransform() * b->com.inverse();
        Transform& tr = b->host->transform();
        tr.setPosition(fromBt(t.getOrigin()));
        tr.setRotation(fromBt(t.getRotation()));
        b->chain = chainChanges(b->host);
    }
    if (syncedBefore) posesSyncedAt = shapesSeenAt = Transform::changesOnThisThread();
}

// ---- PhysicsWorld ---------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(Scene& scene) : scene_(scene), impl_(std::make_unique<Impl>(*this, scene)) {}

PhysicsWorld::~PhysicsWorld() = default;

PhysicsWorld& PhysicsWorld::of(const Component& c) { return c.scene().system<PhysicsWorld>(); }

PhysicsWorld* PhysicsWorld::active() {
    Scene* s = Scene::active();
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
    if (impl_->closing) {
        // The world goes with the scene: its teardown takes every record out at once.
        b->rb = nullptr;
        rb.handle = nullptr;
        return;
    }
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

void PhysicsWorld::addJoint(Joint& j) {
    if (j.handle) return;
    auto r = std::make_unique<JointRecord>();
    r->joint = &j;
    j.handle = r.get();
    impl_->joints.push_back(std::move(r));
}

void PhysicsWorld::removeJoint(Joint& j) {
    auto* r = static_cast<JointRecord*>(j.handle);
    if (!r) return;
    impl_->dropConstraint(*r);
    j.handle = nullptr;
    auto& v = impl_->joints;
    v.erase(std::remove_if(v.begin(), v.end(), [&](auto& p) { return p.get() == r; }), v.end());
}

size_t PhysicsWorld::jointCount() const {
    size_t n = 0;
    for (auto& j : impl_->joints) n += j->constraint ? 1 : 0;
    return n;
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
    if (impl_->closing) {
        // As for bodies: the world's teardown takes it out with all the others.
        r->collider = nullptr;
        c.handle = nullptr;
        return;
    }
    impl_->endContactsOf(*r);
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
    // A closing scene's colliders are leaving (their records wait for the teardown).
    if (impl_->closing) return false;
    impl_->sync();
    return castSynced(origin, direction, maxDistance, hit, ignore);
}

bool PhysicsWorld::raycastAsStepped(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit,
                                    const Rigidbody* ignore) {
    if (impl_->closing) return false;
    return castSynced(origin, direction, maxDistance, hit, ignore);
}

bool PhysicsWorld::RayBatch::raycast(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit,
                                     const Rigidbody* ignore) {
    Impl& w = *world_.impl_;
    if (w.closing) return false;
    const uint64_t changes = Transform::changesOnThisThread();
    const uint64_t hierarchy = w.scene.hierarchyVersion();
    // Current since this batch's own last sync, or since the world's last look at every
    // pose and shape (the step's write-back, or another batch's sync just before).
    const bool current = ((synced_ && syncedAt_ == changes && hierarchy_ == hierarchy) ||
                          (w.shapesSeenAt == changes && w.posesHierarchy == hierarchy)) &&
                         !w.structureDirty && !w.bodiesDirty && !w.staticsDirty && !w.dynamicsDirty;
    if (!current) {
        w.sync();
        synced_ = true;
        syncedAt_ = Transform::changesOnThisThread();
        hierarchy_ = w.scene.hierarchyVersion();
    }
    return world_.castSynced(origin, direction, maxDistance, hit, ignore);
}

bool PhysicsWorld::castSynced(const Vec3& origin, const Vec3& direction, float maxDistance, RaycastHit* hit,
                              const Rigidbody* ignore) {
    float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len)) return false;
    if (!std::isfinite(maxDistance)) maxDistance = 1e6f;
    if (!(maxDistance > 0)) return false;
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
