/*
 * Registers the inherited colors and mats; the painting is TruckPaint's.
 */
#include "game/frontend/BackColor.h"

#include "engine/core/Registry.h"

namespace game {

TC_COMPONENT(BackColor, {
    t.field("colors", &BackColor::colors);
    t.field("mats", &BackColor::mats);
})

}  // namespace game
