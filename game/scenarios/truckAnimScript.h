#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// Shows the ramp once, when the player arrives, then removes itself.
class truckAnimScript : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> Ramp;
    tc::Ref<tc::SceneObject> SliderPlane;
    void onTriggerEnter(tc::Collider& other) override;
};

}  // namespace game
