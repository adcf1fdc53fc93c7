/*
 * Registers the component with an empty field list; TrafficStopper supplies the behaviour.
 */
#include "game/world/trafficcarScript.h"

#include "engine/core/Registry.h"

namespace game {

TC_COMPONENT(trafficcarScript, {})

}  // namespace game
