#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace tc {

class CarController;
class ChaseCamera;

// The on-screen driving buttons of a scene with many cars: one set of buttons drives
// whichever car the chase camera follows. Each press goes to that car's controller;
// each release goes to it and to the car that took the press, so no input is left
// held on a car that was swapped out while a finger was down.
class CarButtons : public Component {
public:
    Ref<ChaseCamera> chaseCamera;

    // The car that the buttons drive now, or nullptr (no chase camera, no car, or a
    // followed object without a CarController).
    CarController* currentCar() const;

    void accelerateDown(); void accelerateUp();
    void brakeDown();      void brakeUp();
    void leftDown();       void leftUp();
    void rightDown();      void rightUp();
    void handbrakeDown();  void handbrakeUp();

private:
    enum Control { Accelerate, Brake, Left, Right, Handbrake, kControls };
    void down(Control c, void (CarController::*press)());
    void up(Control c, void (CarController::*release)());
    Ref<CarController> pressedOn_[kControls];
};

}  // namespace tc
