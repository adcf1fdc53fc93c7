#pragma once
// The collision side of the physics world's step: its collision groups, the
// broadphase filter, the dispatcher that skips trigger pairs until the last substep
// and reads every manifold while it is in the cache, and the box-box trigger test.
// Internal to engine/physics.
#include "engine/physics/PhysicsRecords.h"

namespace tc {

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

inline int maskFor(int group) {
    switch (group) {
        case kDynamic: return kAllGroups;
        case kStatic: return kDynamic | kBodyTrigger;
        case kKinematic: return kDynamic | kBodyTrigger | kStaticTrigger;
        case kBodyTrigger: return kAllGroups;
        case kStaticTrigger: return kDynamic | kKinematic | kBodyTrigger;
    }
    return 0;
}

inline BodyRecord* ownerBodyOf(const btCollisionObject* o) {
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

// Whether anything would hear the events of a trigger against static geometry (a
// collider without a body): a listener of the trigger's object or its body's whose
// class hears static geometry, or any listener of the static object. Both objects are
// given by their Bullet objects; false for a pair of any other kind.
bool staticPairHeard(const btCollisionObject* trigger, const btCollisionObject* solid);

// Pairs with a trigger side have no effect on the motion; only their state after the
// last substep of a fixed step makes the step's trigger events. The dispatcher skips
// their narrowphase in the earlier substeps, and in every substep for a trigger
// against static geometry that no listener hears (a traffic car's stopping volume
// against the ground and the roads: only the player's vehicle stops it).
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
        const int g0 = pair.m_pProxy0->m_collisionFilterGroup, g1 = pair.m_pProxy1->m_collisionFilterGroup;
        if ((g0 | g1) & (kBodyTrigger | kStaticTrigger)) {
            if (!self.triggersDue) return;
            // A body's trigger against static geometry: only static solids meet body triggers.
            if (g0 == kStatic || g1 == kStatic) {
                const bool staticFirst = g0 == kStatic;
                auto* trigger = static_cast<const btCollisionObject*>((staticFirst ? pair.m_pProxy1 : pair.m_pProxy0)->m_clientObject);
                auto* solid = static_cast<const btCollisionObject*>((staticFirst ? pair.m_pProxy0 : pair.m_pProxy1)->m_clientObject);
                if (!staticPairHeard(trigger, solid)) return;
            }
        }
        btCollisionDispatcher::defaultNearCallback(pair, d, info);
        if (!self.reading || !pair.m_algorithm || !self.onManifold) return;
        self.scratch.resize(0);
        pair.m_algorithm->getAllContactManifolds(self.scratch);
        for (int i = 0; i < self.scratch.size(); ++i)
            if (self.scratch[i]->getNumContacts() > 0) self.onManifold(self.context, *self.scratch[i]);
    }
};

// Box pairs with a trigger side get the separating-axes test (TriggerBoxBox in
// StepDispatcher.cpp); the others (and a pair handed a manifold to share, inside a
// compound) Bullet's own box algorithm.
struct TriggerBoxBoxCreateFunc : btCollisionAlgorithmCreateFunc {
    btCollisionAlgorithmCreateFunc* solid;
    explicit TriggerBoxBoxCreateFunc(btCollisionAlgorithmCreateFunc* s) : solid(s) {}
    btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                                                   const btCollisionObjectWrapper* b) override;
};

}  // namespace tc
