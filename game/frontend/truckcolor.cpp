/*
 * Registers the truck body paint component with its inherited material lists.
 */
#include "game/frontend/truckcolor.h"

#include "engine/core/Registry.h"

namespace game {

TC_COMPONENT(truckcolor, {
    t.field("colors", &truckcolor::colors);
    t.field("mats", &truckcolor::mats);
})

}  // namespace game
