/*
 * Activates the ramp and slider plane for a Player-tagged collider, then destroys its own object.
 * Destruction comes last because both references are members of this component.
 */
#include "game/scenarios/truckAnimScript.h"

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"

namespace game {

void truckAnimScript::onTriggerEnter(tc::Collider& other) {
    if (!other.object().compareTag("Player")) return;
    Ramp->setActive(true);
    SliderPlane->setActive(true);
    scene().destroy(object());
}

TC_COMPONENT(truckAnimScript, {
    t.field("Ramp", &truckAnimScript::Ramp);
    t.field("SliderPlane", &truckAnimScript::SliderPlane);
})

}  // namespace game
