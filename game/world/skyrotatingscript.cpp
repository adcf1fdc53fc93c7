/*
 * Adds a small turn to the current rotation each frame, scaled by the frame's time.
 */
#include "game/world/skyrotatingscript.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/Registry.h"

namespace game {

void skyrotatingscript::onFrame() { transform().rotate({0, 0, 0.5f * tc::Time::deltaTime()}, tc::Space::Self); }

TC_COMPONENT(skyrotatingscript, {})

}  // namespace game
