#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderQueue.h"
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
// The highest point of the vehicle's meshes over its origin (0 when it has none).
float roofOf(const SceneObject& vehicle) {
    float top = -1e30f;
    auto walk = [&](auto& self, const SceneObject& o) -> void {
        if (!o.activeSelf()) return;
        if (auto* mr = o.getComponent<MeshRenderer>(); mr && mr->mesh) {
            Vec3 c, e;
            worldBounds(*mr->mesh, o.transform().worldMatrix(), c, e);
            top = std::max(top, c.y + e.y);
        }
        for (const SceneObject* ch : o.children()) self(self, *ch);
    };
    walk(walk, vehicle);
    return top > -1e29f ? top - vehicle.transform().position().y : 0.0f;
}
}  // namespace

void ChaseCamera::setPlayerCar(SceneObject* vehicle) {
    target_.reset(vehicle);
    snap_ = true;
    roof_ = vehicle ? roofOf(*vehicle) : 0.0f;
    // In place before the frame is drawn: a rig shown this frame would otherwise show
    // one frame from wherever it stood.
    if (vehicle && activeAndEnabled()) follow(0);
}

float ChaseCamera::followHeight() const {
    return std::max(height * heightScale, std::min(height, roof_ + roofClearance));
}

SceneObject* ChaseCamera::playerCar() const { return target_.get(); }

// The nearest scenery along a ray, passing through the followed vehicle's own parts.
float clearDistance(PhysicsWorld& world, const SceneObject& vehicle, Vec3 from, const Vec3& dir, float length) {
    float travelled = 0;
    for (int tries = 0; tries < 6 && travelled < length; ++tries) {
        RaycastHit hit;
        if (!world.raycastAsStepped(from, dir, length - travelled, &hit)) return length;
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
    SceneObject* pivot = object().child(0);
    if (Camera* cam = pivot && pivot->child(0) ? pivot->child(0)->getComponent<Camera>() : nullptr;
        cam && cam->keepInView.get() != car)
        cam->keepInView.reset(car);
    if (!car) return;
    Transform& rig = transform();
    Vec3 target = car->transform().position();
    Vec3 motion{0, 0, 0};
    if (auto* rb = car->getComponent<Rigidbody>()) motion = rb->velocity();
    motion.y = 0;
    const float speed = glm::length(motion);
    float wantedHeading = headingOf(car->transform());
    float wantedHeight = target.y + followHeight();
    float heading = wantedHeading, y = wantedHeight;
    if (!snap_) {
        heading = lerpAngle(headingOf(rig), wantedHeading, rotationDamping * dt);
        y = lerp(rig.position().y, wantedHeight, positionDamping * dt);
    }
    const float back = followDistance() + std::min(maxSpeedDistance, speed * speedDistance);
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
