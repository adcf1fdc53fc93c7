#pragma once
// What the physics world keeps per body and per collider. Internal to engine/physics.
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/SceneObject.h"

namespace tc {

class Rigidbody;
class Collider;

inline btVector3 toBt(const Vec3& v) { return btVector3(v.x, v.y, v.z); }
inline Vec3 fromBt(const btVector3& v) { return Vec3(float(v.x()), float(v.y()), float(v.z())); }
inline btQuaternion toBt(const Quat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline Quat fromBt(const btQuaternion& q) { return Quat(float(q.w()), float(q.x()), float(q.y()), float(q.z())); }

// Sum of the change counts of an object and its parents up to (not including) stop:
// it moves whenever any of their transforms changes.
inline uint64_t chainChanges(const SceneObject* o, const SceneObject* stop = nullptr) {
    uint64_t sum = 0;
    for (; o && o != stop; o = o->parent()) sum += o->transform().changeCount();
    return sum;
}

// World pose of an object without its scale.
inline btTransform poseOf(const SceneObject& o) {
    return btTransform(toBt(o.transform().rotation()), toBt(o.transform().position()));
}

enum class RecordKind : int { Body = 1, Collider = 2 };

struct BodyRecord;

// The shape fields of a collider as last built; a difference means a rebuild.
struct ShapeParams {
    int kind = -1;
    bool trigger = false;
    Vec3 center{0, 0, 0}, size{0, 0, 0};
    float radius = 0, height = 0;
    int direction = 1;
    const void* source = nullptr;  // mesh or height data
    size_t sourceSize = 0;
    int samplesX = 0, samplesZ = 0;
    int revision = 0;
    bool operator==(const ShapeParams&) const = default;
};

// A mesh collider's triangles (scaled, as Bullet keeps them) and Bullet's tree over them,
// shared by every mesh collider built from the same triangles: the same model placed at
// the same scale, in this scene and in the next ones (PhysicsSync.cpp keeps them).
struct MeshTriangles {
    btTriangleMesh triangles{true, false};
    btOptimizedBvh* tree = nullptr;
    uint64_t hash = 0;  // of the vertices, to find candidates
    MeshTriangles() = default;
    MeshTriangles(const MeshTriangles&) = delete;
    MeshTriangles& operator=(const MeshTriangles&) = delete;
    ~MeshTriangles() {
        if (!tree) return;
        tree->~btOptimizedBvh();
        btAlignedFree(tree);
    }
};

// The fields each step reads come first: a body's pass reads the first line (and its
// triggers the third, to move them); the events read the collider and its owner.
struct ColliderRecord {
    Collider* collider = nullptr;
    BodyRecord* owner = nullptr;  // nullptr: static
    uint64_t chain = 0;
    // Static solids (a fixed btRigidBody) and triggers (btCollisionObject) have their own.
    std::unique_ptr<btCollisionObject> object;
    ShapeParams params;
    uint32_t id = 0;
    int kind = -1;                // the collider's class
    int childIndex = -1;          // in the owner's compound (solid colliders on a body)
    bool placed = false;          // has its Bullet form
    bool objectInWorld = false;
    btTransform local = btTransform::getIdentity();  // in the owner's Bullet frame
    Vec3 scale{1, 1, 1};          // the object's world scale the shape was built with
    std::unique_ptr<btCollisionShape> shape;
    std::shared_ptr<MeshTriangles> triangles;  // a mesh collider's
    std::vector<float> heights;
    int depth = 0;
    const SceneObject* parentSeen = nullptr;  // a new parent may mean a new body
};

// A few records kept inside the body's own record (nearly every body has one or two
// colliders of each kind), more on the heap: the step reads them for every body.
class RecordList {
public:
    RecordList() = default;
    RecordList(const RecordList& o) { *this = o; }
    RecordList& operator=(const RecordList& o) {
        if (this != &o) {
            clear();
            for (ColliderRecord* r : o) push_back(r);
        }
        return *this;
    }
    ColliderRecord** begin() { return more_ ? more_->data() : few_; }
    ColliderRecord** end() { return begin() + size(); }
    ColliderRecord* const* begin() const { return more_ ? more_->data() : few_; }
    ColliderRecord* const* end() const { return begin() + size(); }
    size_t size() const { return more_ ? more_->size() : count_; }
    bool empty() const { return size() == 0; }
    ColliderRecord* operator[](size_t i) const { return begin()[i]; }
    void clear() {
        more_.reset();
        count_ = 0;
    }
    void push_back(ColliderRecord* r) {
        if (!more_ && count_ < kFew) {
            few_[count_++] = r;
            return;
        }
        if (!more_) more_ = std::make_unique<std::vector<ColliderRecord*>>(few_, few_ + count_);
        more_->push_back(r);
    }
    // Removes [first, last) (the end of a std::remove).
    void erase(ColliderRecord** first, ColliderRecord** last) {
        if (more_) {
            auto b = more_->begin();
            more_->erase(b + (first - more_->data()), b + (last - more_->data()));
            return;
        }
        ColliderRecord** e = end();
        count_ = uint32_t(std::move(last, e, first) - few_);
    }

private:
    static constexpr uint32_t kFew = 2;
    ColliderRecord* few_[kFew] = {};
    uint32_t count_ = 0;
    std::unique_ptr<std::vector<ColliderRecord*>> more_;
};

// The fields each step reads come first.
struct BodyRecord {
    Rigidbody* rb = nullptr;
    SceneObject* host = nullptr;  // the body's object (a component never changes object)
    std::unique_ptr<btRigidBody> body;
    uint64_t chain = 0;
    bool shapeDirty = true;
    bool inWorld = false;
    bool kinematicInWorld = false;
    uint32_t id = 0;
    RecordList solids, triggers;
    btTransform com = btTransform::getIdentity();  // object frame -> Bullet frame
    std::unique_ptr<btCompoundShape> compound;
    btVector3 unitInertia{0.1f, 0.1f, 0.1f};
    int generation = 0;
    int depth = 0;
    const SceneObject* parentSeen = nullptr;
    // Accumulated over one fixed step, applied in every Bullet substep.
    btVector3 force{0, 0, 0}, torque{0, 0, 0}, angularAcceleration{0, 0, 0};
    bool hasForces = false;
    void clearForces() {
        force.setZero();
        torque.setZero();
        angularAcceleration.setZero();
        hasForces = false;
    }
};

}  // namespace tc
