#pragma once
#include "engine/core/Math.h"
#include "engine/core/Ref.h"

namespace tc {

class SceneObject;

enum class Space { Self, World };

// Position, rotation and scale of a scene object relative to its parent. Part of the
// scene object itself (not a separate component); references to it live as long as
// the object.
//
// The world matrix, its inverse and the world rotation are kept once made and made
// again only after this transform or one above it changed: every change of the local
// pose and every change of parent marks the object and everything below it stale.
// Stale objects only ever have stale objects below them, so marking stops at the
// first one that already is.
class Transform {
public:
    explicit Transform(SceneObject& owner) : object_(&owner) {}

    SceneObject& object() const { return *object_; }
    Transform* parent() const;
    const AliveToken& aliveToken() const;

    const Vec3& localPosition() const { return localPosition_; }
    void setLocalPosition(const Vec3& p);
    const Quat& localRotation() const { return localRotation_; }
    void setLocalRotation(const Quat& q);
    const Vec3& localScale() const { return localScale_; }
    void setLocalScale(const Vec3& s);

    Vec3 localEulerAngles() const;
    void setLocalEulerAngles(const Vec3& e);

    Vec3 position() const;
    void setPosition(const Vec3& p);
    Quat rotation() const;
    void setRotation(const Quat& q);
    Vec3 eulerAngles() const;
    void setEulerAngles(const Vec3& e);
    void setPositionAndRotation(const Vec3& p, const Quat& q);

    Vec3 forward() const { return rotation() * kForward; }
    Vec3 right() const { return rotation() * kRight; }
    Vec3 up() const { return rotation() * kUp; }

    void translate(const Vec3& delta, Space space = Space::Self);
    // Turns by Euler angles (degrees): in own axes (Self) or world axes.
    void rotate(const Vec3& eulerDelta, Space space = Space::Self);
    void rotateAround(const Vec3& point, const Vec3& axis, float degrees);
    // Turns so the forward axis points at target, with worldUp as the up hint.
    void lookAt(const Vec3& target, const Vec3& worldUp = kUp);

    Mat4 localMatrix() const;
    const Mat4& worldMatrix() const;
    const Mat4& worldToLocalMatrix() const;
    Vec3 transformPoint(const Vec3& p) const;
    Vec3 inverseTransformPoint(const Vec3& p) const;
    Vec3 transformDirection(const Vec3& d) const;
    Vec3 inverseTransformDirection(const Vec3& d) const;

    // Counts every change of this transform; systems that mirror it (physics)
    // compare it with the value they saw last.
    uint64_t changeCount() const { return changes_; }
    // Counts every change of any transform made on this thread (the scene's): one
    // who mirrors many transforms can tell that none of them changed without a walk.
    static uint64_t changesOnThisThread() { return threadChanges_; }

private:
    friend class SceneObject;
    friend class Scene;
    void touched() {
        ++changes_;
        ++threadChanges_;
        markStale();
    }
    // The parent changed (the hierarchy calls this): the world pose is stale below here.
    void parentChanged() { markStale(); }
    void markStale();
    enum : uint8_t { kMatrix = 1, kInverse = 2, kRotation = 4, kAll = 7 };
    // What every move reads and writes comes first, in about one cache line; the
    // cached world values after it.
    static inline thread_local uint64_t threadChanges_ = 0;
    SceneObject* object_;
    uint64_t changes_ = 0;
    mutable uint8_t stale_ = kAll;
    bool eulerHintValid_ = true;
    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    // Euler angles as last set, returned as long as the rotation was not changed
    // otherwise, so a value written reads back exactly.
    Vec3 eulerHint_{0, 0, 0};
    mutable Quat worldRotation_{1, 0, 0, 0};
    mutable Mat4 world_{1.0f};
    mutable Mat4 worldInverse_{1.0f};
};

}  // namespace tc
