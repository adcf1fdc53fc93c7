/*
 * Starts a timed routine when a Player object enters: flight controls go at once, the helicopter
 * gives way to the scene after 0.5 seconds, and the completion dialog follows 5 seconds later.
 */
#include "game/scenarios/CutSceneTriger.h"

#include "game/gameplay/Gameplay_Script_Handler.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

void CutSceneTriger::onTriggerEnter(tc::Collider& other) {
    if (other.object().compareTag("Player")) CutSceneHandler();
}

tc::Routine CutSceneTriger::CutSceneHandler() {
    HeliControl->setActive(false);
    co_await tc::wait(0.5);
    CutScene->setActive(true);
    Heli->setActive(false);
    co_await tc::wait(5);
    // Looked up only after both waits, so a missing handler shows itself 5.5 seconds after entry.
    auto* controller = &GamePlayHandler->requireComponent<Gameplay_Script_Handler>("GamePlayHandler (Gameplay_Script_Handler)");
    controller->level_complete_dailoug();
}

TC_COMPONENT(CutSceneTriger, {
    t.field("HeliControl", &CutSceneTriger::HeliControl);
    t.field("CutScene", &CutSceneTriger::CutScene);
    t.field("Heli", &CutSceneTriger::Heli);
    t.field("GamePlayHandler", &CutSceneTriger::GamePlayHandler);
    t.routine("CutSceneHandler", &CutSceneTriger::CutSceneHandler);
})

}  // namespace game
