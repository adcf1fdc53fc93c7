#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/scene/Registry.h"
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

void ChaseCamera::follow(float dt) {
    SceneObject* car = target_.get();
    if (!car) return;
    Transform& rig = transform();
    Vec3 target = car->transform().position();
    float wantedHeading = headingOf(car->transform());
    float wantedHeight = target.y + height;
    float heading = wantedHeading, y = wantedHeight;
    if (!snap_) {
        heading = lerpAngle(headingOf(rig), wantedHeading, rotationDamping * dt);
        y = lerp(rig.position().y, wantedHeight, positionDamping * dt);
    }
    snap_ = false;
    Vec3 back = quatFromEuler({0, heading, 0}) * kForward;
    Vec3 pos = target - back * distance;
    pos.y = y;
    rig.setPosition(pos);
    rig.lookAt(target);
}

void ChaseCamera::onAfterFrame() { follow(Time::deltaTime()); }

TC_COMPONENT(ChaseCamera, {
    t.field("distance", &ChaseCamera::distance);
    t.field("height", &ChaseCamera::height);
    t.field("positionDamping", &ChaseCamera::positionDamping);
    t.field("rotationDamping", &ChaseCamera::rotationDamping);
})

}  // namespace tc
