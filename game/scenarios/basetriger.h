#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// Props shown while the player is inside.
class basetriger : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> basestuff;
    void onTriggerEnter(tc::Collider& other) override;
    void onTriggerLeave(tc::Collider& other) override;
};

}  // namespace game
