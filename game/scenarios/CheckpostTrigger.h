#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/anim/AnimationPlayer.h"

namespace game {

// Raises the check-post barrier for the player and lowers it behind.
class CheckpostTrigger : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> CheckpostTriger;
    tc::Ref<tc::AnimationPlayer> Anim;
    void onStart() override;
    void onTriggerEnter(tc::Collider& other) override;
    void onTriggerLeave(tc::Collider& other) override;
};

}  // namespace game
