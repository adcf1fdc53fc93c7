/*
 * Steps the object along its own forward axis by the frame time, so turning it turns its path.
 */
#include "game/scenarios/DropMoveTo.h"

#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

void DropMoveTo::onFrame() { transform().translate(tc::kForward * tc::Time::deltaTime(), tc::Space::Self); }

TC_COMPONENT(DropMoveTo, {})

}  // namespace game
