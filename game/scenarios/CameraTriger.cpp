/*
 * Sets the chase camera to distance 5 and height 1.5 when a Player object enters, and to 10 and 5
 * when it leaves; the camera's earlier values are not kept.
 */
#include "game/scenarios/CameraTriger.h"

#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

void CameraTriger::onTriggerEnter(tc::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    tailCamera->distance = 5;
    tailCamera->height = 1.5f;
}

void CameraTriger::onTriggerLeave(tc::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    tailCamera->distance = 10;
    tailCamera->height = 5;
}

TC_COMPONENT(CameraTriger, { t.field("tailCamera", &CameraTriger::tailCamera); })

}  // namespace game
