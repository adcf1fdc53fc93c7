/*
 * Passing a ring starts a chain: the hit ring activates the one held in nextRing and then destroys
 * itself, so a course advances ring by ring and a ring with no nextRing simply ends it.
 */
#include "game/vehicles/RingCollisionEnabler.h"

#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"
#include "game/gameplay/soundManagerGamePlay.h"
#include "packages/minimap/MiniMap.h"

namespace game {

void RingCollisionEnabler::onTriggerEnter(tc::Collider& other) {
    tc::SceneObject& body = other.object();
    // The submarine is recognised by its root's tag, but a player vehicle only by the tag on the
    // very object that carries the collider.
    if (!body.root()->compareTag("Submarine") && !body.compareTag("Player")) return;

    // Goes first, so that the vehicle's other colliders do not set the same ring off again.
    if (auto* box = object().getComponent<tc::BoxCollider>()) box->setEnabled(false);
    // Without the audio manager the course still goes on, only silently.
    if (soundManagerGamePlay* sound = soundManagerGamePlay::instance.get())
        sound->playRingCheckpoint();
    else
        tc::Log::write(describe() + ": no gameplay audio manager for the ring sound");
    if (nextRing) nextRing->setActive(true);
    if (auto* marker = object().getComponentInChildren<tc::MapMarker>(true)) marker->remove(true);
    scene().destroy(object());
}

TC_COMPONENT(RingCollisionEnabler, {
    t.field("nextRing", &RingCollisionEnabler::nextRing);
})

}  // namespace game
