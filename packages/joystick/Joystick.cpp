#include "packages/joystick/Joystick.h"

#include "engine/scene/Registry.h"

namespace tc {

namespace {
float clampUnit(float x) { return x != x ? 0.0f : (x < -1 ? -1.0f : (x > 1 ? 1.0f : x)); }
}  // namespace

void Joystick::setDeflection(float h, float v) {
    h_ = clampUnit(h);
    v_ = clampUnit(v);
}

TC_COMPONENT(Joystick, {
    t.field("movementRange", &Joystick::movementRange);
    t.property("horizontal", FieldType::Float, [](const Joystick& j) { return json(j.horizontal()); });
    t.property("vertical", FieldType::Float, [](const Joystick& j) { return json(j.vertical()); });
})

}  // namespace tc
