#include "packages/joystick/Joystick.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/Registry.h"

namespace tc {

namespace {
float clampUnit(float x) { return x != x ? 0.0f : (x < -1 ? -1.0f : (x > 1 ? 1.0f : x)); }
}  // namespace

void Joystick::setDeflection(float h, float v) {
    h_ = clampUnit(h);
    v_ = clampUnit(v);
}

void Joystick::onDeactivate() {
    setHeld(false);
    fromDevice_ = false;
}

void Joystick::pointerDown(const UiPointer& p) {
    held_ = true;
    fromDevice_ = false;
    pointerDrag(p);
}

void Joystick::pointerDrag(const UiPointer& p) {
    if (!held_) return;
    const Vec2 centre = (p.rectMin + p.rectMax) * 0.5f;
    const Vec2 offset = p.local - centre;
    if (movementRange <= 0) {
        setDeflection(0, 0);
        return;
    }
    setDeflection(offset.x / movementRange, offset.y / movementRange);
}

void Joystick::uiInput() {
    if (held_) return;
    Vec2 d = Input::leftStick();
    if (d == Vec2{0, 0})
        d = {float(Input::key("right")) - float(Input::key("left")), float(Input::key("up")) - float(Input::key("down"))};
    if (d != Vec2{0, 0}) {
        setDeflection(d.x, d.y);
        fromDevice_ = true;
    } else if (fromDevice_) {
        // Back to rest when the stick or key lets go; a script's deflection stays.
        release();
        fromDevice_ = false;
    }
}

Vec2 Joystick::uiDrawOffset() const {
    // Each axis reaches 1 on its own, so a corner would take the knob out of its base:
    // the knob is drawn no farther than the range from the centre, in any direction.
    const Vec2 d{h_, v_};
    const float len = glm::length(d);
    return (len > 1 ? d / len : d) * movementRange;
}

TC_COMPONENT(Joystick, {
    t.field("movementRange", &Joystick::movementRange);
    t.property("horizontal", FieldType::Float, [](const Joystick& j) { return json(j.horizontal()); });
    t.property("vertical", FieldType::Float, [](const Joystick& j) { return json(j.vertical()); });
    t.property("held", FieldType::Bool, [](const Joystick& j) { return json(j.held()); });
})

}  // namespace tc
