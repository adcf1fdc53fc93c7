#include "engine/physics/StepDispatcher.h"

#include "engine/physics/Collider.h"

namespace tc {

bool staticPairHeard(const btCollisionObject* trigger, const btCollisionObject* solid) {
    if (RecordKind(trigger->getUserIndex()) != RecordKind::Collider || RecordKind(solid->getUserIndex()) != RecordKind::Collider)
        return true;  // not a pair of the kind this is about: heard as any other
    const auto* t = static_cast<const ColliderRecord*>(trigger->getUserPointer());
    const auto* s = static_cast<const ColliderRecord*>(solid->getUserPointer());
    if (!t->collider || !s->collider) return true;
    if (s->collider->object().listenerCallbacks() & kOnPhysicsEvents) return true;
    unsigned bits = t->collider->object().listenerCallbacks();
    if (t->owner && t->owner->host) bits |= t->owner->host->listenerCallbacks();
    return (bits & kHearsStaticGeometry) != 0;
}

namespace {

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
};

}  // namespace

btCollisionAlgorithm* TriggerBoxBoxCreateFunc::CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                                     const btCollisionObjectWrapper* a,
                                                                     const btCollisionObjectWrapper* b) {
    bool trigger = !a->getCollisionObject()->hasContactResponse() || !b->getCollisionObject()->hasContactResponse();
    if (!trigger || ci.m_manifold) return solid->CreateCollisionAlgorithm(ci, a, b);
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TriggerBoxBox));
    return new (mem) TriggerBoxBox(ci, a, b);
}

}  // namespace tc
