#pragma once

namespace game {

// The helicopter's inputs, in the order the control panel reports them.
enum class PressedKeyCode : int {
    SpeedUpPressed = 0,
    SpeedDownPressed = 1,
    ForwardPressed = 2,
    BackPressed = 3,
    LeftPressed = 4,
    RightPressed = 5,
    TurnLeftPressed = 6,
    TurnRightPressed = 7,
};

}  // namespace game
