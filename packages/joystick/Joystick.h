#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/ui/UiPointerTarget.h"

namespace tc {

// On-screen joystick: horizontal and vertical deflection in -1..1 (the stick's offset
// from rest divided by the movement range), back to 0 when released.
// On the canvas a finger that presses its rectangle holds it and the deflection
// follows the finger's offset from the rectangle's centre; its image is drawn moved
// by the offset. Without a finger, a gamepad's left stick or the arrow keys move it.
class Joystick : public Component, public UiPointerTarget {
public:
    float movementRange = 60;  // canvas units

    float horizontal() const { return h_; }
    float vertical() const { return v_; }
    void setDeflection(float h, float v);
    void release() { h_ = v_ = 0; }
    bool held() const { return held_; }
    void setHeld(bool on) { held_ = on; if (!on) release(); }

    void onDeactivate() override;

    void pointerDown(const UiPointer& p) override;
    void pointerDrag(const UiPointer& p) override;
    void pointerUp(const UiPointer&, bool) override { setHeld(false); }
    void uiInput() override;
    Vec2 uiDrawOffset() const override;

private:
    float h_ = 0, v_ = 0;
    bool held_ = false;
    bool fromDevice_ = false;  // the last deflection came from a stick or keys
};

}  // namespace tc
