/*
 * Passes button events to the controller of the car the chase camera follows at that moment. Each
 * control has a slot for the car that took its press, and the release goes to that car as well as
 * to the present one. The public handlers differ just in the slot and the controller method they
 * name, and a control's down and up must use the same slot.
 */
#include "packages/vehicle/CarButtons.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Registry.h"
#include "packages/vehicle/CarController.h"

namespace tc {

// Looked up anew for each event rather than kept, so a change of car takes effect with the next
// press or release.
CarController* CarButtons::currentCar() const {
    ChaseCamera* chase = chaseCamera.get();
    SceneObject* car = chase ? chase->playerCar() : nullptr;
    return car ? car->getComponent<CarController>() : nullptr;
}

void CarButtons::down(Control c, void (CarController::*press)()) {
    CarController* car = currentCar();
    // Stored even when null, so a press with no car to take it also forgets the car of an earlier
    // press.
    pressedOn_[c] = car;
    if (car) (car->*press)();
}

void CarButtons::up(Control c, void (CarController::*release)()) {
    CarController* car = currentCar();
    // Pressed on one car and released after the camera moved to another, both get the release. The
    // comparison keeps an unchanged car from getting it twice.
    if (CarController* earlier = pressedOn_[c].get(); earlier && earlier != car) (earlier->*release)();
    pressedOn_[c] = nullptr;
    if (car) (car->*release)();
}

void CarButtons::accelerateDown() { down(Accelerate, &CarController::accelerateDown); }
void CarButtons::accelerateUp() { up(Accelerate, &CarController::accelerateUp); }
void CarButtons::brakeDown() { down(Brake, &CarController::brakeDown); }
void CarButtons::brakeUp() { up(Brake, &CarController::brakeUp); }
void CarButtons::leftDown() { down(Left, &CarController::leftDown); }
void CarButtons::leftUp() { up(Left, &CarController::leftUp); }
void CarButtons::rightDown() { down(Right, &CarController::rightDown); }
void CarButtons::rightUp() { up(Right, &CarController::rightUp); }
void CarButtons::handbrakeDown() { down(Handbrake, &CarController::handbrakeDown); }
void CarButtons::handbrakeUp() { up(Handbrake, &CarController::handbrakeUp); }

TC_COMPONENT(CarButtons, {
    t.field("chaseCamera", &CarButtons::chaseCamera);
    t.method("accelerateDown", &CarButtons::accelerateDown);
    t.method("accelerateUp", &CarButtons::accelerateUp);
    t.method("brakeDown", &CarButtons::brakeDown);
    t.method("brakeUp", &CarButtons::brakeUp);
    t.method("leftDown", &CarButtons::leftDown);
    t.method("leftUp", &CarButtons::leftUp);
    t.method("rightDown", &CarButtons::rightDown);
    t.method("rightUp", &CarButtons::rightUp);
    t.method("handbrakeDown", &CarButtons::handbrakeDown);
    t.method("handbrakeUp", &CarButtons::handbrakeUp);
})

}  // namespace tc
