#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"
#include "packages/joystick/Joystick.h"

namespace game {

// Drives the submarine (and the ship) by moving its object directly each physics
// step, at the depth it started at. Forward speed ramps up from 5 in small timed
// nudges; with every control idle the body is held kinematic.
class SubmarineController : public tc::Behaviour {
public:
    float ForwardSpeed = 0;
    float BackWardSpeed = 0;
    float turnSpeed = 0;
    float UpSpeed = 0;
    float DownSpeed = 0;
    float forwardStart = 0;
    float test = 0;
    tc::Ref<tc::SceneObject> Movable;
    tc::Ref<tc::Joystick> Joystick;
    bool forward = false, back = false, left = false, right = false, up = false, down = false;
    bool underWater = false;
    // Arrows or W A S D act as a fully deflected stick while the on-screen stick is
    // nearer its rest position.
    bool keyboard = true;

    void ForwardBtnPressed() { forward = true; }
    void ForwardBtnReleased() { forward = false; }
    void BackWardBtnPressed() { back = true; }
    void BackWardBtnReleased() { back = false; }
    void LeftBtnPressed() { left = true; }
    void LeftBtnReleased() { left = false; }
    void RightBtnPressed() { right = true; }
    void RightBtnReleased() { right = false; }
    void UpBtnPressed() { up = true; }
    void UpBtnReleased() { up = false; }
    void DownBtnPressed() { down = true; }
    void DownBtnReleased() { down = false; }

    void onStart() override;
    void onPhysicsStep() override;

    void MoveProcess();
    void turnProcess();
    tc::Routine IncreaseSpeed();
};

}  // namespace game
