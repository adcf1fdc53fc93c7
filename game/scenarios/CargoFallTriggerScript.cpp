/*
 * Sends the mission to its fail dialog when an object tagged "Terren" enters; that spelling has to
 * match the tag in the scene.
 */
#include "game/scenarios/CargoFallTriggerScript.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

void CargoFallTriggerScript::onTriggerEnter(tc::Collider& other) {
    if (other.object().compareTag("Terren")) Gameplay_Script_handler->level_fail_dailoug();
}

TC_COMPONENT(CargoFallTriggerScript, {
    t.field("Gameplay_Script_handler", &CargoFallTriggerScript::Gameplay_Script_handler);
})

}  // namespace game
