#include "game/world/TrafficMovementHandler.h"

#include "engine/scene/Registry.h"

namespace game {

TC_COMPONENT(TrafficMovementHandler, {})

}  // namespace game
