#include "packages/vehicle/CarController.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Registry.h"

namespace tc {

float CarController::speedKmh() const { return 0; }

void CarController::resetCar() {
    if (std::abs(speedKmh()) >= 5) return;
    if (auto* body = object().getComponent<Rigidbody>(); body && body->isKinematic()) return;
    Vec3 e = transform().eulerAngles();
    transform().setEulerAngles({e.x, e.y, 0});
    transform().setPosition(transform().position() + Vec3(0, 1, 0));
}

void CarController::setInput(float throttle, float steer, bool handbrake) {
    throttle_ = throttle;
    steer_ = steer;
    handbrake_ = handbrake;
}

void CarController::accelerateDown() { accel_ = true; }
void CarController::accelerateUp() { accel_ = false; }
void CarController::brakeDown() { brake_ = true; }
void CarController::brakeUp() { brake_ = false; }
void CarController::leftDown() { left_ = true; }
void CarController::leftUp() { left_ = false; }
void CarController::rightDown() { right_ = true; }
void CarController::rightUp() { right_ = false; }
void CarController::handbrakeDown() { handbrakeButton_ = true; }
void CarController::handbrakeUp() { handbrakeButton_ = false; }

void ChaseCamera::setPlayerCar(SceneObject* vehicle) { target_.reset(vehicle); }
SceneObject* ChaseCamera::playerCar() const { return target_.get(); }

TC_COMPONENT(CarController, {
    t.field("motorTorque", &CarController::motorTorque);
    t.method("resetCar", &CarController::resetCar);
    t.method("accelerateDown", &CarController::accelerateDown);
    t.method("accelerateUp", &CarController::accelerateUp);
    t.method("brakeDown", &CarController::brakeDown);
    t.method("brakeUp", &CarController::brakeUp);
    t.method("leftDown", &CarController::leftDown);
    t.method("leftUp", &CarController::leftUp);
    t.method("rightDown", &CarController::rightDown);
    t.method("rightUp", &CarController::rightUp);
    t.method("handbrakeDown", &CarController::handbrakeDown);
    t.method("handbrakeUp", &CarController::handbrakeUp);
})

TC_COMPONENT(ChaseCamera, {
    t.field("distance", &ChaseCamera::distance);
    t.field("height", &ChaseCamera::height);
})

TC_COMPONENT(SkidMarkManager, {})

}  // namespace tc
