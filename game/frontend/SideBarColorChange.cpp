/*
 * Registers the inherited colors and mats; the painting itself is done by TruckPaint.
 */
#include "game/frontend/SideBarColorChange.h"

#include "engine/core/Registry.h"

namespace game {

TC_COMPONENT(SideBarColorChange, {
    t.field("colors", &SideBarColorChange::colors);
    t.field("mats", &SideBarColorChange::mats);
})

}  // namespace game
