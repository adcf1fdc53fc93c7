/*
 * Moves the camera a fraction of the way to its target at each physics step, so it trails behind
 * and closes in smoothly; without a target it stays put.
 */
#include "game/vehicles/FollowTargetCamera.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"

namespace game {

void FollowTargetCamera::onPhysicsStep() {
    if (!Target) return;
    const float dt = tc::Time::deltaTime();
    tc::Transform& target = *Target;
    tc::Vec3 d = target.forward();
    d.y = 0;
    // A heading of rounding noise (target pointing straight up or down) is no heading.
    d = glm::length(d) > 1e-5f ? glm::normalize(d) : tc::kForward;

    tc::Transform& tr = transform();
    tc::Vec3 p = tr.position(), goal = target.position();
    // With a force of 5 and a step of 0.02 s, k is 0.1: a tenth of the remaining gap is closed per
    // step.
    const float k = PositionFolowForce * dt;
    tr.setPosition({tc::lerp(p.x, goal.x, k), tc::lerp(p.y, goal.y, k), tc::lerp(p.z, goal.z, k)});
    // The clamp keeps a large force or a long step from turning past the goal.
    tr.setRotation(glm::slerp(tr.rotation(), tc::lookRotation(d), tc::clamp01(RotationFolowForce * dt)));
}

TC_COMPONENT(FollowTargetCamera, {
    t.field("Target", &FollowTargetCamera::Target);
    t.field("PositionFolowForce", &FollowTargetCamera::PositionFolowForce);
    t.field("RotationFolowForce", &FollowTargetCamera::RotationFolowForce);
})

}  // namespace game
