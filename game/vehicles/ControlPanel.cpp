#include "game/vehicles/ControlPanel.h"

#include <initializer_list>

#include "engine/core/Input.h"
#include "engine/core/Registry.h"

namespace game {

namespace {
// Keyboard onto the panel's flags. A gamepad arrives as the same key names from the
// window layer: d-pad and left stick as the arrows, triggers as w / s, shoulders as
// q / e, the A button as space.
//   lift up      r, page up, space (gamepad A)
//   lift down    f, page down
//   forward      up, w
//   back         down, s
//   left         left, a
//   right        right, d
//   turn left    q
//   turn right   e
using Keys = std::initializer_list<const char*>;
const Keys kLiftUp{"r", "pageup", "space"};
const Keys kLiftDown{"f", "pagedown"};
const Keys kForward{"up", "w"};
const Keys kBack{"down", "s"};
const Keys kLeft{"left", "a"};
const Keys kRight{"right", "d"};
const Keys kTurnLeft{"q"};
const Keys kTurnRight{"e"};

bool anyHeld(const Keys& keys) {
    for (const char* k : keys)
        if (tc::Input::key(k)) return true;
    return false;
}

// Like a button: a key going down presses, the last of its keys going up releases, so
// the on-screen button and the keys do not undo each other while neither changes.
void follow(bool& flag, const Keys& keys) {
    bool down = false, up = false;
    for (const char* k : keys) {
        down = down || tc::Input::keyDown(k);
        up = up || tc::Input::keyUp(k);
    }
    if (down)
        flag = true;
    else if (up && !anyHeld(keys))
        flag = false;
}
}  // namespace

void ControlPanel::readKeys() {
    follow(IsSpeedup, kLiftUp);
    follow(IsSpeedDown, kLiftDown);
    follow(IsTurnLeft, kTurnLeft);
    follow(IsTurnRight, kTurnRight);
    if (!joystickValue) {
        follow(IsForward, kForward);
        follow(IsBack, kBack);
        follow(IsLeft, kLeft);
        follow(IsRight, kRight);
    }
}

void ControlPanel::onFrame() {
    if (joystickValue) {
        // Compared in double precision: a stick at -0.8f lies below -0.8.
        const double v = joystickValue->vertical();
        const double h = joystickValue->horizontal();
        IsBack = v < -0.8;
        IsForward = v > 0.6;
        IsRight = h > 0.4;
        IsLeft = h < -0.4;
        if (keyboard) {
            IsBack = IsBack || anyHeld(kBack);
            IsForward = IsForward || anyHeld(kForward);
            IsRight = IsRight || anyHeld(kRight);
            IsLeft = IsLeft || anyHeld(kLeft);
        }
    }
    if (keyboard) readKeys();
}

std::vector<PressedKeyCode> ControlPanel::pressedKeys() const {
    const bool flags[] = {IsSpeedup, IsSpeedDown, IsForward, IsBack, IsLeft, IsRight, IsTurnLeft, IsTurnRight};
    for (int i = 0; i < 8; ++i)
        if (flags[i]) return {PressedKeyCode(i)};
    return {};
}

void ControlPanel::onPhysicsStep() {
    std::vector<PressedKeyCode> keys = pressedKeys();
    if (!KeyPressed.empty()) KeyPressed.raise(keys);
    if (tc::Input::key(MusicOffOn) && MusicSound && MusicSound->volume != 1.0f) {
        MusicSound->volume = 1;
        MusicSound->play();
    }
}

TC_COMPONENT(ControlPanel, {
    t.field("MusicSound", &ControlPanel::MusicSound);
    t.field("MusicOffOn", &ControlPanel::MusicOffOn);
    t.field("IsSpeedup", &ControlPanel::IsSpeedup);
    t.field("IsSpeedDown", &ControlPanel::IsSpeedDown);
    t.field("IsForward", &ControlPanel::IsForward);
    t.field("IsBack", &ControlPanel::IsBack);
    t.field("IsLeft", &ControlPanel::IsLeft);
    t.field("IsRight", &ControlPanel::IsRight);
    t.field("IsTurnLeft", &ControlPanel::IsTurnLeft);
    t.field("IsTurnRight", &ControlPanel::IsTurnRight);
    t.field("joystickValue", &ControlPanel::joystickValue);
    t.field("keyboard", &ControlPanel::keyboard);
    t.property("KeyPressed", tc::FieldType::Int, [](const ControlPanel& p) { return tc::json(p.KeyPressed.size()); });
    t.method("SpeedUpPressed", &ControlPanel::SpeedUpPressed);
    t.method("SpeedUpReleaseed", &ControlPanel::SpeedUpReleaseed);
    t.method("SpeedDownPressed", &ControlPanel::SpeedDownPressed);
    t.method("SpeedDownReleased", &ControlPanel::SpeedDownReleased);
    t.method("ForwardButtonPressed", &ControlPanel::ForwardButtonPressed);
    t.method("ForwardButtonReleased", &ControlPanel::ForwardButtonReleased);
    t.method("BackButtonPressed", &ControlPanel::BackButtonPressed);
    t.method("BackButtonReleased", &ControlPanel::BackButtonReleased);
    t.method("LeftButtonPressed", &ControlPanel::LeftButtonPressed);
    t.method("LefBtuttonReleased", &ControlPanel::LefBtuttonReleased);
    t.method("RightButtonPressed", &ControlPanel::RightButtonPressed);
    t.method("RightButtonReleased", &ControlPanel::RightButtonReleased);
    t.method("TrunedLeftButtonPressed", &ControlPanel::TrunedLeftButtonPressed);
    t.method("TrunedLeftButtonReleased", &ControlPanel::TrunedLeftButtonReleased);
    t.method("TrunedRightButtonPressed", &ControlPanel::TrunedRightButtonPressed);
    t.method("TrunedRightButtonReleased", &ControlPanel::TrunedRightButtonReleased);
})

}  // namespace game
