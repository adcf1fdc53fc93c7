#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/vehicles/Event.h"
#include "game/vehicles/PressedKeyCode.h"
#include "packages/joystick/Joystick.h"

namespace game {

// The helicopter's input panel: lift and turn buttons, a movement joystick, and the
// keyboard and gamepad mapped onto the same flags. Every physics step it reports the
// first active input through KeyPressed.
class ControlPanel : public tc::Behaviour {
public:
    tc::Ref<tc::AudioSource> MusicSound;
    std::string MusicOffOn = "m";
    Event<std::vector<PressedKeyCode>> KeyPressed;
    bool IsSpeedup = false, IsSpeedDown = false, IsForward = false, IsBack = false, IsLeft = false,
         IsRight = false, IsTurnLeft = false, IsTurnRight = false;
    tc::Ref<tc::Joystick> joystickValue;
    // Read the keyboard and gamepad (see ControlPanel.cpp for the keys).
    bool keyboard = true;

    void SpeedUpPressed() { IsSpeedup = true; }
    void SpeedUpReleaseed() { IsSpeedup = false; }
    void SpeedDownPressed() { IsSpeedDown = true; }
    void SpeedDownReleased() { IsSpeedDown = false; }
    void ForwardButtonPressed() { IsForward = true; }
    void ForwardButtonReleased() { IsForward = false; }
    void BackButtonPressed() { IsBack = true; }
    void BackButtonReleased() { IsBack = false; }
    void LeftButtonPressed() { IsLeft = true; }
    void LefBtuttonReleased() { IsLeft = false; }
    void RightButtonPressed() { IsRight = true; }
    void RightButtonReleased() { IsRight = false; }
    void TrunedLeftButtonPressed() { IsTurnLeft = true; }
    void TrunedLeftButtonReleased() { IsTurnLeft = false; }
    void TrunedRightButtonPressed() { IsTurnRight = true; }
    void TrunedRightButtonReleased() { IsTurnRight = false; }

    void onFrame() override;
    void onPhysicsStep() override;

    // The input list of this step: the first set flag, or nothing.
    std::vector<PressedKeyCode> pressedKeys() const;

private:
    void readKeys();
};

}  // namespace game
