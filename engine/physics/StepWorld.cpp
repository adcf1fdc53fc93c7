/*
 * Keeps the per-substep walks of a Bullet world down to cached lists. The island pass rebuilds
 * active_ and members_ with makeLists whenever listsValid_ is false, and the bounds and island
 * passes of later substeps read them. While the lists are stale both passes fall back to full
 * walks, so a change of objects costs one slow substep. The cached proxies and array positions
 * hold only while listsValid_ does, so code that adds or removes objects must clear it.
 */
#include "engine/physics/StepWorld.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

#include "engine/physics/StepDispatcher.h"

namespace tc {

void StepWorld::saveKinematicState(btScalar timeStep) {
    if (!firstSubstep) return;
    if (kinematicsDue) {
        // No sleeping or kinematic test here, unlike the walk below: whoever fills the list must
        // have chosen the bodies already.
        for (btRigidBody* body : *kinematicsDue) body->saveKinematicState(timeStep);
        return;
    }
    for (int i = 0; i < kinematics_.size(); ++i) {
        btRigidBody* body = kinematics_[i];
        if (body->getActivationState() != ISLAND_SLEEPING && body->isKinematicObject()) body->saveKinematicState(timeStep);
    }
}

void StepWorld::updateAabbs() {
    // Without movesInStep the moves flags mean nothing, so each substep then takes the full walk.
    if (firstSubstep || !listsValid_ || !movesInStep) {
        for (int i = 0; i < m_collisionObjects.size(); ++i) {
            btCollisionObject* o = m_collisionObjects[i];
            if (m_forceUpdateAllAabbs || o->isActive()) updateChecked(o);
        }
        return;
    }
    // Bullet's order, which is the order the broadphase finds new pairs in.
    for (const Active& a : active_) {
        // updateChecked may mark the lists stale, but active_ itself is not rebuilt until the
        // island pass, so this loop keeps its footing.
        if (a.moves)
            updateChecked(a.object);
        else
            m_broadphasePairCache->setAabb(a.proxy, a.proxy->m_aabbMin, a.proxy->m_aabbMax, m_dispatcher1);
    }
}

void StepWorld::calculateSimulationIslands() {
    if (!listsValid_) {
        btDiscreteDynamicsWorld::calculateSimulationIslands();
        makeLists();
        return;
    }
    btSimulationIslandManager& islands = *getSimulationIslandManager();
    btUnionFind& find = islands.getUnionFind();
    int index = 0;
    for (const Member& m : members_) {
        // The tag is the object's position in members_, which is also its element in the
        // union-find, so the unite calls below can use tags directly.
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
        // A static or kinematic object's tag is no union-find index, so such a side must be left
        // out before uniting.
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
        // Bullet's island building reads the object's place in the world's array from m_sz.
        // Members at places 3 and 7 get elements 0 and 1; once united they share one root as tag,
        // while their m_sz become 3 and 7.
        find.getElement(index).m_sz = m.arrayIndex;
        m.object->setCompanionId(-1);
        ++index;
    }
}

void StepWorld::keepKinematic(btRigidBody* body) {
    listsValid_ = false;
    // Bullet lists no body without a shape, so there is nothing to move.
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

void StepWorld::makeLists() {
    active_.clear();
    members_.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i) {
        btCollisionObject* o = m_collisionObjects[i];
        // The answer of movesInStep is stored, so a different answer later goes unseen until the
        // lists are remade.
        if (m_forceUpdateAllAabbs || o->isActive())
            active_.push_back({o, o->getBroadphaseHandle(), movesInStep && movesInStep(o)});
        if (!o->isStaticOrKinematicObject()) members_.push_back({o, i});
    }
    listsValid_ = true;
}

}  // namespace tc
