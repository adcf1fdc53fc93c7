/*
 * Registers the front body paint component with its two inherited material lists.
 */
#include "game/frontend/front_BodyColorChange.h"

#include "engine/core/Registry.h"

namespace game {

TC_COMPONENT(front_BodyColorChange, {
    t.field("colors", &front_BodyColorChange::colors);
    t.field("mats", &front_BodyColorChange::mats);
})

}  // namespace game
