/*
 * Turns its object toward Target, at once or by a share of the remaining turn each frame.
 */
#include "game/hud/LookAtTargetController.h"

#include "engine/core/Time.h"
#include "engine/core/Registry.h"

namespace game {

void LookAtTargetController::onAfterFrame() {
    if (!Target) return;
    tc::Transform& arrow = transform();
    if (!smooth) {
        arrow.lookAt(Target->position(), tc::kUp);
        return;
    }
    tc::Quat goal = tc::lookRotation(Target->position() - arrow.position(), tc::kUp);
    // At 60 frames a second and damping 6 this is 0.1 of the remaining turn; the clamp keeps a
    // long frame from overshooting.
    float t = tc::clamp01(tc::Time::deltaTime() * damping);
    arrow.setRotation(glm::slerp(arrow.rotation(), goal, t));
}

TC_COMPONENT(LookAtTargetController, {
    t.field("Target", &LookAtTargetController::Target);
    t.field("smooth", &LookAtTargetController::smooth);
    t.field("damping", &LookAtTargetController::damping);
})

}  // namespace game
