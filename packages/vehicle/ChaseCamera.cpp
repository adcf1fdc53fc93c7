#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"
#include "packages/vehicle/CarController.h"

namespace tc {

namespace {
float headingOf(const Transform& t) {
    Vec3 f = t.forward();
    if (f.x * f.x + f.z * f.z < 1e-8f) return t.eulerAngles().y;
    return glm::degrees(std::atan2(f.x, f.z));
}
float lerpAngle(float a, float b, float t) {
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d < -180) d += 360;
    return a + d * clamp01(t);
}
}  // namespace

void ChaseCamera::setPlayerCar(SceneObject* vehicle) {
    target_.reset(vehicle);
    snap_ = true;
}

SceneObject* ChaseCamera::playerCar() const { return target_.get(); }

// The nearest scenery along a ray, passing through the followed vehicle's own parts.
float clearDistance(PhysicsWorld& world, const SceneObject& vehicle, Vec3 from, const Vec3& dir, float length) {
    float travelled = 0;
    for (int tries = 0; tries < 6 && travelled < length; ++tries) {
        RaycastHit hit;
        if (!world.raycast(from, dir, length - travelled, &hit)) return length;
        const SceneObject* o = hit.collider ? &hit.collider->object() : nullptr;
        if (!o || !(o == &vehicle || o->isDescendantOf(&vehicle))) return travelled + hit.distance;
        const float step = hit.distance + 0.05f;
        travelled += step;
        from += dir * step;
    }
    return length;
}

void ChaseCamera::follow(float dt) {
    SceneObject* car = target_.get();
    if (!car) return;
    Transform& rig = transform();
    Vec3 target = car->transform().position();
    Vec3 motion{0, 0, 0};
    if (auto* rb = car->getComponent<Rigidbody>()) motion = rb->velocity();
    motion.y = 0;
    const float speed = glm::length(motion);
    float wantedHeading = headingOf(car->transform());
    float wantedHeight = target.y + height;
    float heading = wantedHeading, y = wantedHeight;
    if (!snap_) {
        heading = lerpAngle(headingOf(rig), wantedHeading, rotationDamping * dt);
        y = lerp(rig.position().y, wantedHeight, positionDamping * dt);
    }
    const float back = distance + std::min(maxSpeedDistance, speed * speedDistance);
    Vec3 behind = quatFromEuler({0, heading, 0}) * kForward;
    Vec3 pos = target - behind * back;
    pos.y = y;
    // Ahead along the motion when moving forward, else along the heading.
    Vec3 ahead = car->transform().forward();
    ahead.y = 0;
    if (speed > 2 && glm::dot(motion, ahead) > 0) ahead = motion / speed;
    if (glm::length(ahead) > 1e-4f) ahead = glm::normalize(ahead);
    const Vec3 focus = target + Vec3(0, lookHeight, 0);
    const Vec3 look = focus + ahead * (lookAhead * std::min(1.0f, distance / 10.0f));

    // Scenery between the vehicle and the camera: in front of it at once, back out slowly.
    if (PhysicsWorld* world = scene().findSystem<PhysicsWorld>()) {
        Vec3 toCam = pos - focus;
        float full = glm::length(toCam);
        if (full > 0.5f) {
            toCam /= full;
            float clear = clearDistance(*world, *car, focus, toCam, full);
            if (clear < full) clear = std::max(1.5f, clear - 0.3f);
            pulledIn_ = snap_ ? clear : std::min(clear, lerp(pulledIn_, full, clamp01(dt * 1.5f)));
            if (pulledIn_ < full) pos = focus + toCam * pulledIn_;
        }
    }
    snap_ = false;
    rig.setPosition(pos);
    rig.lookAt(look);
}

void ChaseCamera::onAfterFrame() { follow(Time::deltaTime()); }

TC_COMPONENT(ChaseCamera, {
    t.field("distance", &ChaseCamera::distance);
    t.field("height", &ChaseCamera::height);
    t.field("positionDamping", &ChaseCamera::positionDamping);
    t.field("rotationDamping", &ChaseCamera::rotationDamping);
    t.field("lookAhead", &ChaseCamera::lookAhead);
    t.field("lookHeight", &ChaseCamera::lookHeight);
    t.field("speedDistance", &ChaseCamera::speedDistance);
    t.field("maxSpeedDistance", &ChaseCamera::maxSpeedDistance);
})

}  // namespace tc
