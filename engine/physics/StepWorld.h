#pragma once
// The dynamics world the physics world steps: Bullet's, with its walks over every
// object narrowed to the objects they change, and the islands made of dynamic bodies
// only. Internal to engine/physics.
#include <vector>

#include "engine/physics/PhysicsRecords.h"

namespace tc {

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

    // The world is being taken down: every object leaves next, so the kept lists are
    // dropped now rather than searched for each object.
    void takingDown() {
        kinematics_.clear();
        active_.clear();
        members_.clear();
        listsValid_ = false;
    }

    void saveKinematicState(btScalar timeStep) override;

    void updateAabbs() override;

    void calculateSimulationIslands() override;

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

    void keepKinematic(btRigidBody* body);

    // Bullet's update of one object's bounds. An object whose bounds run away is taken
    // out of the simulation there, which changes the active list.
    void updateChecked(btCollisionObject* o) {
        updateSingleAabb(o);
        if (!o->isActive()) listsValid_ = false;
    }

    void makeLists();
};

}  // namespace tc
