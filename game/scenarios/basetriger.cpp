/*
 * Ties the active state of basestuff to the player's presence: a Player-tagged collider switches
 * it on when entering and off when leaving.
 */
#include "game/scenarios/basetriger.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

void basetriger::onTriggerEnter(tc::Collider& other) {
    if (other.object().compareTag("Player")) basestuff->setActive(true);
}

void basetriger::onTriggerLeave(tc::Collider& other) {
    if (other.object().compareTag("Player")) basestuff->setActive(false);
}

TC_COMPONENT(basetriger, { t.field("basestuff", &basetriger::basestuff); })

}  // namespace game
