#include <algorithm>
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
// The box round the vehicle's solid meshes (those that cast a shadow: not its wake,
// spray or lamp glow) in its own axes; a vehicle without any counts as a car.
ChaseCamera::Box boxOf(const SceneObject& vehicle) {
    const Transform& t = vehicle.transform();
    const Mat4 toLocal = glm::inverse(glm::translate(Mat4(1), t.position()) * glm::mat4_cast(t.rotation()));
    Vec3 lo{1e30f}, hi{-1e30f};
    auto walk = [&](auto& self, const SceneObject& o) -> void {
        if (!o.activeSelf()) return;
        if (auto* mr = o.getComponent<MeshRenderer>(); mr && mr->mesh && mr->castShadows) {
            Vec3 c, e;
            worldBounds(*mr->mesh, toLocal * o.transform().worldMatrix(), c, e);
            lo = glm::min(lo, c - e);
            hi = glm::max(hi, c + e);
        }
        for (const SceneObject* ch : o.children()) self(self, *ch);
    };
    walk(walk, vehicle);
    if (lo.x > hi.x) return {};
    ChaseCamera::Box b;
    b.halfWidth = std::max(0.2f, std::max(-lo.x, hi.x));
    b.back = std::min(lo.z, -0.2f);
    b.front = std::max(hi.z, 0.2f);
    b.bottom = std::min(lo.y, hi.y - 0.2f);
    b.top = std::max(hi.y, b.bottom + 0.2f);
    return b;
}
}  // namespace

void ChaseCamera::setPlayerCar(SceneObject* vehicle) {
    target_.reset(vehicle);
    snap_ = true;
    box_ = vehicle ? boxOf(*vehicle) : Box{};
    // In place before the frame is drawn: a rig shown this frame would otherwise show
    // one frame from wherever it stood.
    if (vehicle && activeAndEnabled()) follow(0);
}

namespace {
Camera* renderingCamera(const SceneObject& rig) {
    const SceneObject* pivot = rig.child(0);
    return pivot && pivot->child(0) ? pivot->child(0)->getComponent<Camera>() : nullptr;
}
}  // namespace

float ChaseCamera::verticalFov() const {
    const Camera* cam = renderingCamera(object());
    return glm::radians(std::clamp(cam ? cam->fieldOfView : 60.0f, 10.0f, 150.0f));
}

float ChaseCamera::eyeDistance() const {
    const float halfHigh = std::tan(verticalFov() / 2);  // half the screen's height a metre away
    const float byWidth = box_.halfWidth / (halfHigh * 16.0f / 9.0f * std::max(0.02f, screenShare));
    const float byHeight = (box_.top - box_.bottom) / (2 * halfHigh * std::max(0.02f, heightShare));
    return std::max(byWidth, byHeight);
}

float ChaseCamera::followDistance(float speed) const {
    const float k = std::max(0.0f, distance / std::max(0.01f, openDistance));
    const float stretch = 1 + std::min(maxSpeedStretch, std::abs(speed) * speedStretch);
    return -box_.back + std::max(0.5f, eyeDistance() * k * stretch);
}

float ChaseCamera::followHeight() const {
    const float k = std::max(0.0f, height / std::max(0.01f, openHeight));
    // Over the top, as steep as `elevation` from the back, or as steep as the line over
    // the top's front edge that meets the ground `roadAhead` ahead of the front.
    const float eye = eyeDistance(), rise = box_.top - box_.bottom;
    const float over = std::max(eye * std::tan(glm::radians(elevation)),
                                (eye + box_.front - box_.back) * rise / std::max(1.0f, roadAhead));
    return box_.top + over * k;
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
    if (Camera* cam = renderingCamera(object()); cam && cam->keepInView.get() != car) cam->keepInView.reset(car);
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
    const Vec3 behind = quatFromEuler({0, heading, 0}) * kForward;
    Vec3 pos = target - behind * followDistance(speed);
    pos.y = y;

    // Scenery between the vehicle's back and the camera: in front of it at once, back
    // out slowly.
    const Vec3 back = target + behind * box_.back;
    if (PhysicsWorld* world = scene().findSystem<PhysicsWorld>()) {
        const Vec3 from = back + Vec3(0, (box_.bottom + box_.top) / 2, 0);
        Vec3 toCam = pos - from;
        float full = glm::length(toCam);
        if (full > 0.5f) {
            toCam /= full;
            float clear = clearDistance(*world, *car, from, toCam, full);
            if (clear < full) clear = std::max(0.5f, clear - 0.3f);
            pulledIn_ = snap_ ? clear : std::min(clear, lerp(pulledIn_, full, clamp01(dt * 1.5f)));
            if (pulledIn_ < full) pos = from + toCam * pulledIn_;
        }
    }

    // Turned toward the road ahead along the motion when moving forward, else along the
    // heading; pitched so that the ground under the vehicle's back sits at its place on
    // the screen.
    Vec3 ahead = car->transform().forward();
    ahead.y = 0;
    if (speed > 2 && glm::dot(motion, ahead) > 0) ahead = motion / speed;
    if (glm::length(ahead) > 1e-4f) ahead = glm::normalize(ahead);
    const float k = std::max(0.0f, distance / std::max(0.01f, openDistance));
    Vec3 look = target + ahead * (box_.front + eyeDistance() * k * lookAhead) - pos;
    look.y = 0;
    const float yaw = glm::length(look) > 1e-3f ? glm::degrees(std::atan2(look.x, look.z)) : heading;
    Vec3 toFoot = back - pos;
    const float footDrop = pos.y - (target.y + box_.bottom);
    toFoot.y = 0;
    const float footAngle = glm::degrees(std::atan2(footDrop, std::max(0.1f, glm::length(toFoot))));
    const float below = glm::degrees(std::atan(-footOnScreen * std::tan(verticalFov() / 2)));
    const float wantedPitch = std::clamp(footAngle - below, -10.0f, 60.0f);
    pitch_ = snap_ ? wantedPitch : lerp(pitch_, wantedPitch, clamp01(positionDamping * dt));
    snap_ = false;
    rig.setPosition(pos);
    rig.setRotation(quatFromEuler({pitch_, yaw, 0}));
}

void ChaseCamera::onAfterFrame() { follow(Time::deltaTime()); }

TC_COMPONENT(ChaseCamera, {
    t.field("distance", &ChaseCamera::distance);
    t.field("height", &ChaseCamera::height);
    t.field("positionDamping", &ChaseCamera::positionDamping);
    t.field("rotationDamping", &ChaseCamera::rotationDamping);
    t.field("openDistance", &ChaseCamera::openDistance);
    t.field("openHeight", &ChaseCamera::openHeight);
    t.field("screenShare", &ChaseCamera::screenShare);
    t.field("heightShare", &ChaseCamera::heightShare);
    t.field("elevation", &ChaseCamera::elevation);
    t.field("roadAhead", &ChaseCamera::roadAhead);
    t.field("footOnScreen", &ChaseCamera::footOnScreen);
    t.field("lookAhead", &ChaseCamera::lookAhead);
    t.field("speedStretch", &ChaseCamera::speedStretch);
    t.field("maxSpeedStretch", &ChaseCamera::maxSpeedStretch);
})

}  // namespace tc
