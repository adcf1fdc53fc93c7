#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace game {

// The arrow of the helicopter legs and checkpoint courses: eases toward its target
// after the frame's other work.
class LookAtTargetController : public tc::Behaviour {
public:
    tc::Ref<tc::Transform> Target;
    bool smooth = true;
    float damping = 6;

    void onAfterFrame() override;
};

}  // namespace game
