/*
 * Turns the rotor by adding speed times frame time to an angle, then writes that angle over one
 * axis of the rotation the model had at start.
 */
#include "game/vehicles/HeliRotorController.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"

namespace game {

void HeliRotorController::setRotarSpeed(float value) { _rotarSpeed = std::clamp(value, 0.0f, 3000.0f); }

void HeliRotorController::onStart() { OriginalRotate = transform().localEulerAngles(); }

void HeliRotorController::onFrame() {
    // At the limit of 3000 degrees per second, a frame of 0.02 s adds 60 degrees. Wrapping at 360
    // keeps the sum small, so it doesn't lose precision over a long flight.
    rotateDegree = std::fmod(rotateDegree + RotarSpeed() * tc::Time::deltaTime(), 360.0f);
    tc::Vec3 e = OriginalRotate;
    e[int(RotateAxis)] = rotateDegree;
    transform().setLocalEulerAngles(e);
}

TC_COMPONENT(HeliRotorController, {
    t.enumField("RotateAxis", &HeliRotorController::RotateAxis, {{"X", 0}, {"Y", 1}, {"Z", 2}});
    t.field("_rotarSpeed", &HeliRotorController::_rotarSpeed);
    t.property("RotarSpeed", tc::FieldType::Float,
               [](const HeliRotorController& r) { return tc::json(r.RotarSpeed()); },
               [](HeliRotorController& r, const tc::json& j) { r.setRotarSpeed(j.get<float>()); });
    t.field("rotateDegree", &HeliRotorController::rotateDegree);
    t.field("OriginalRotate", &HeliRotorController::OriginalRotate);
})

}  // namespace game
