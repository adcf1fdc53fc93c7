#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "game/gameplay/Gameplay_Script_Handler.h"

namespace game {

// On a piece of cargo: the mission fails when it touches the terrain.
class CargoFallTriggerScript : public tc::Behaviour {
public:
    tc::Ref<Gameplay_Script_Handler> Gameplay_Script_handler;
    void onTriggerEnter(tc::Collider& other) override;
};

}  // namespace game
