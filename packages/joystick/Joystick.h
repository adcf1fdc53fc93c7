#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

// On-screen joystick: horizontal and vertical deflection in -1..1 (the stick's offset
// from rest divided by the movement range), back to 0 when released.
class Joystick : public Component {
public:
    float movementRange = 60;  // canvas units

    float horizontal() const { return h_; }
    float vertical() const { return v_; }
    void setDeflection(float h, float v);
    void release() { h_ = v_ = 0; }
    bool held() const { return held_; }
    void setHeld(bool on) { held_ = on; if (!on) release(); }

private:
    float h_ = 0, v_ = 0;
    bool held_ = false;
};

}  // namespace tc
