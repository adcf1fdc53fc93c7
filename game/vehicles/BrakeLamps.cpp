/*
 * Compares the car's brake share with the threshold each frame and touches the renderer only when
 * the result changes.
 */
#include "game/vehicles/BrakeLamps.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Registry.h"
#include "packages/vehicle/CarController.h"

namespace game {

void BrakeLamps::show(bool on) {
    lit_ = on;
    if (tc::MeshRenderer* r = lamps.get()) r->setEnabled(on);
}

// Forces the renderer to match lit_ at the start, since onFrame acts only on a difference.
void BrakeLamps::onStart() { show(false); }

void BrakeLamps::onFrame() {
    const auto* car = object().getComponent<tc::CarController>();
    const bool on = car && car->brakeShare() > threshold;
    if (on != lit_) show(on);
}

TC_COMPONENT(BrakeLamps, {
    t.field("lamps", &BrakeLamps::lamps);
    t.field("threshold", &BrakeLamps::threshold);
})

}  // namespace game
