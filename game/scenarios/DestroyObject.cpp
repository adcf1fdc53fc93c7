/*
 * Destroys the object of each collider that enters; there is no tag check, so vehicles go too.
 */
#include "game/scenarios/DestroyObject.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

void DestroyObject::onTriggerEnter(tc::Collider& other) { scene().destroy(other.object()); }

TC_COMPONENT(DestroyObject, {})

}  // namespace game
