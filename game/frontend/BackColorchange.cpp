/*
 * Registers the inherited colors and mats; TruckPaint does the painting.
 */
#include "game/frontend/BackColorchange.h"

#include "engine/core/Registry.h"

namespace game {

TC_COMPONENT(BackColorchange, {
    t.field("colors", &BackColorchange::colors);
    t.field("mats", &BackColorchange::mats);
})

}  // namespace game
