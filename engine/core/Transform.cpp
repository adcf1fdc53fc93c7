/*
 * Keeps a scene object's local pose and derives its world pose on demand. The local setters store
 * a value and call touched(), which counts the change and marks cached world values stale down the
 * tree. World setters convert their input into the parent's space and end in those local setters.
 * World getters rebuild a stale value by asking the parent first, so one read can refresh the
 * whole chain of ancestors.
 */
#include "engine/core/Transform.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/SceneObject.h"

namespace tc {

Transform* Transform::parent() const {
    SceneObject* p = object_->parent();
    return p ? &p->transform() : nullptr;
}

const AliveToken& Transform::aliveToken() const { return object_->aliveToken(); }

void Transform::setLocalPosition(const Vec3& p) {
    localPosition_ = p;
    touched();
}

void Transform::setLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    // The stored angles no longer describe this rotation, so later reads derive them from the
    // quaternion.
    eulerHintValid_ = false;
    touched();
}

void Transform::setLocalScale(const Vec3& s) {
    localScale_ = s;
    touched();
}

Vec3 Transform::localEulerAngles() const {
    if (eulerHintValid_) return eulerHint_;
    return eulerFromQuat(localRotation_);
}

void Transform::setLocalEulerAngles(const Vec3& e) {
    localRotation_ = quatFromEuler(e);
    // Each angle is wrapped before it is stored, so an angle outside wrapAngle's range reads back
    // as its wrapped equivalent.
    eulerHint_ = {wrapAngle(e.x), wrapAngle(e.y), wrapAngle(e.z)};
    eulerHintValid_ = true;
    touched();
}

Vec3 Transform::position() const {
    Transform* p = parent();
    if (!p) return localPosition_;
    // Uses the parent's matrix and leaves this object's own matrix stale, so reading a position
    // does not build it.
    return p->transformPoint(localPosition_);
}

void Transform::setPosition(const Vec3& pos) {
    Transform* p = parent();
    setLocalPosition(p ? p->inverseTransformPoint(pos) : pos);
}

Quat Transform::rotation() const {
    // A root clears its mark as well: a clean child must never sit under a parent
    // marked all stale, or marking would stop above it.
    if (stale_ & kRotation) {
        Transform* p = parent();
        worldRotation_ = p ? p->rotation() * localRotation_ : localRotation_;
        stale_ &= uint8_t(~kRotation);
    }
    return worldRotation_;
}

void Transform::setRotation(const Quat& q) {
    Transform* p = parent();
    // World rotation is parent * local, so the parent's inverse goes on the left.
    setLocalRotation(p ? glm::inverse(p->rotation()) * q : q);
}

Vec3 Transform::eulerAngles() const {
    if (!parent()) return localEulerAngles();
    return eulerFromQuat(rotation());
}

void Transform::setEulerAngles(const Vec3& e) {
    if (!parent()) {
        setLocalEulerAngles(e);
        return;
    }
    setRotation(quatFromEuler(e));
}

void Transform::setPositionAndRotation(const Vec3& p, const Quat& q) {
    setPosition(p);
    setRotation(q);
}

void Transform::translate(const Vec3& d, Space space) {
    // Self turns the offset by the world rotation but applies no scale: one unit stays one world
    // unit.
    if (space == Space::Self)
        setPosition(position() + rotation() * d);
    else
        setPosition(position() + d);
}

void Transform::rotate(const Vec3& e, Space space) {
    Quat dq = quatFromEuler(e);
    if (space == Space::Self)
        setLocalRotation(localRotation_ * dq);
    else
        setRotation(dq * rotation());
}

void Transform::rotateAround(const Vec3& point, const Vec3& axis, float degrees) {
    Quat dq = glm::angleAxis(glm::radians(degrees), glm::normalize(axis));
    // Read before anything moves. With point at the origin, position (1, 0, 0) and 90 degrees
    // about y, the object goes to (0, 0, -1) and turns by the same 90 degrees.
    Vec3 pos = position();
    setPosition(point + dq * (pos - point));
    setRotation(dq * rotation());
}

void Transform::lookAt(const Vec3& target, const Vec3& worldUp) {
    Vec3 d = target - position();
    // A target at the object's own position gives no direction, so the rotation stays as it was.
    if (glm::length(d) < 1e-9f) return;
    setRotation(lookRotation(d, worldUp));
}

void Transform::markStale() {
    if (stale_ == kAll) return;
    stale_ = kAll;
    for (SceneObject* child : object_->children()) child->transform().markStale();
}

Mat4 Transform::localMatrix() const {
    // A point is scaled first, then rotated, then moved: with scale 2, no rotation and position
    // (5, 0, 0), x = 1 becomes 7.
    Mat4 m = glm::translate(Mat4(1.0f), localPosition_);
    m = m * glm::mat4_cast(localRotation_);
    m = glm::scale(m, localScale_);
    return m;
}

const Mat4& Transform::worldMatrix() const {
    if (stale_ & kMatrix) {
        Transform* p = parent();
        world_ = p ? p->worldMatrix() * localMatrix() : localMatrix();
        stale_ &= uint8_t(~kMatrix);
    }
    return world_;
}

const Mat4& Transform::worldToLocalMatrix() const {
    if (stale_ & kInverse) {
        worldInverse_ = glm::inverse(worldMatrix());
        stale_ &= uint8_t(~kInverse);
    }
    return worldInverse_;
}

Vec3 Transform::transformPoint(const Vec3& p) const { return Vec3(worldMatrix() * Vec4(p, 1.0f)); }

Vec3 Transform::inverseTransformPoint(const Vec3& p) const { return Vec3(worldToLocalMatrix() * Vec4(p, 1.0f)); }

// Rotation alone: unlike transformPoint, scale and position have no effect.
Vec3 Transform::transformDirection(const Vec3& d) const { return rotation() * d; }

Vec3 Transform::inverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

}  // namespace tc
