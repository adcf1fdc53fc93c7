/*
 * Registers the type without fields; its behaviour comes from TrafficStopper.
 */
#include "game/world/TrafficMovementHandler.h"

#include "engine/core/Registry.h"

namespace game {

TC_COMPONENT(TrafficMovementHandler, {})

}  // namespace game
