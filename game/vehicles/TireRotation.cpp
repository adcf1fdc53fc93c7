/*
 * Each frame adds a turn in proportion to the frame's length, so the spin rate does not depend on
 * the frame rate.
 */
#include "game/vehicles/TireRotation.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"

namespace game {

void TireRotation::onFrame() {
    // Wheel is read only when OnWayPoint is off.
    const float rpm = OnWayPoint ? SpeedOfTireRot : Wheel->rpm();
    // At the default 150 revolutions per minute this is 900 degrees per second.
    const float degreesPerSecond = rpm / 60 * 360;
    transform().rotate({tc::Time::deltaTime() * degreesPerSecond, 0, 0});
}

TC_COMPONENT(TireRotation, {
    t.field("Wheel", &TireRotation::Wheel);
    t.field("OnWayPoint", &TireRotation::OnWayPoint);
    t.field("SpeedOfTireRot", &TireRotation::SpeedOfTireRot);
    t.method("StopWayPoint", &TireRotation::StopWayPoint);
})

}  // namespace game
