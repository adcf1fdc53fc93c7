/*
 * Logs the path of a Player or LevelFailTrigger collider that enters, then calls the handler's
 * fail method. Nothing here remembers an earlier failure, so each such entry calls it again.
 */
#include "game/scenarios/Water_TriggreScript.h"

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

void Water_TriggreScript::onTriggerEnter(tc::Collider& other) {
    if (other.object().compareTag("Player") || other.object().compareTag("LevelFailTrigger")) {
        tc::Log::write("in the water: " + other.object().path());
        Gameplay_Script_handler->level_fail_dailoug();
    }
}

TC_COMPONENT(Water_TriggreScript, { t.field("Gameplay_Script_handler", &Water_TriggreScript::Gameplay_Script_handler); })

}  // namespace game
