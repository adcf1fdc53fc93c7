/*
 * Plays one barrier clip as a Player object enters and another as it leaves, both through the
 * animation player found at start.
 */
#include "game/scenarios/CheckpostTrigger.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

// Replaces whatever the Anim field was given, so CheckpostTriger must carry the animation player.
void CheckpostTrigger::onStart() { Anim = CheckpostTriger->getComponent<tc::AnimationPlayer>(); }

void CheckpostTrigger::onTriggerEnter(tc::Collider& other) {
    if (other.object().compareTag("Player")) Anim->play("CheckpostAnim");
}

void CheckpostTrigger::onTriggerLeave(tc::Collider& other) {
    if (other.object().compareTag("Player")) Anim->play("ChekpostCloseAnim");
}

TC_COMPONENT(CheckpostTrigger, {
    t.field("CheckpostTriger", &CheckpostTrigger::CheckpostTriger);
    t.field("Anim", &CheckpostTrigger::Anim);
})

}  // namespace game
