#include "game/world/trafficcarScript.h"

#include "engine/scene/Registry.h"

namespace game {

TC_COMPONENT(trafficcarScript, {})

}  // namespace game
