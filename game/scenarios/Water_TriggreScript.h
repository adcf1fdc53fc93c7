#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/gameplay/Gameplay_Script_Handler.h"

namespace game {

// A water volume: the mission fails when the player's vehicle, or anything tagged
// "LevelFailTrigger", falls in.
class Water_TriggreScript : public tc::Behaviour {
public:
    tc::Ref<Gameplay_Script_Handler> Gameplay_Script_handler;
    void onTriggerEnter(tc::Collider& other) override;
};

}  // namespace game
