#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace game {

// Eases the camera to its target's position and a level view along the target's
// heading, every physics step.
class FollowTargetCamera : public tc::Behaviour {
public:
    tc::Ref<tc::Transform> Target;
    float PositionFolowForce = 5;
    float RotationFolowForce = 5;

    void onPhysicsStep() override;
};

}  // namespace game
