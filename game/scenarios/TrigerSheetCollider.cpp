/*
 * Activates LiveCharcter when a Player-tagged collider enters. There is no leave handler, and a
 * repeated entry just sets it active again.
 */
#include "game/scenarios/TrigerSheetCollider.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

void TrigerSheetCollider::onTriggerEnter(tc::Collider& other) {
    if (other.object().compareTag("Player")) LiveCharcter->setActive(true);
}

TC_COMPONENT(TrigerSheetCollider, { t.field("LiveCharcter", &TrigerSheetCollider::LiveCharcter); })

}  // namespace game
