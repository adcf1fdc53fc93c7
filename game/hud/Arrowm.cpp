/*
 * Turns its object to face the target, and leaves the rotation alone while no target is set.
 */
#include "game/hud/Arrowm.h"

#include "engine/core/Registry.h"

namespace game {

void Arrowm::onFrame() {
    if (!target) return;
    transform().lookAt(target->position(), tc::kUp);
}

TC_COMPONENT(Arrowm, { t.field("target", &Arrowm::target); })

}  // namespace game
