/*
 * Each frame compares the wanted state with the current one and writes to the materials only when
 * it changes. Since the materials are shared, one such component serves every vehicle that uses
 * them.
 */
#include "game/world/VehicleLamps.h"

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/render/Light.h"
#include "engine/core/Registry.h"

namespace game {

void VehicleLamps::onStart() {
    // Saved before onFrame first overwrites the glow, so that switching off can restore it.
    if (headLamp) headOff_ = headLamp->emission;
    if (tailLamp) tailOff_ = tailLamp->emission;
    on_ = false;
}

// The first reason found wins: rain, then a missing or inactive sun, then a weak light, then its
// height. With lowSun at 0.3, a sun 10 degrees up gives about 0.17 and lights the lamps, while one
// at 30 degrees gives 0.5 and does not.
bool VehicleLamps::wanted() const {
    for (tc::SceneObject* r : {rain.get(), rainCamera.get()})
        if (r && r->activeInScene()) return true;
    tc::SceneObject* s = sun.get();
    if (!s || !s->activeInScene()) return true;
    const tc::Light* l = s->getComponent<tc::Light>();
    if (!l || !l->enabled() || l->intensity < dimIntensity) return true;
    // The light shines along forward: its downward part is the sun's height.
    return -s->transform().forward().y < lowSun;
}

void VehicleLamps::onFrame() {
    const bool on = wanted();
    if (on == on_) return;
    on_ = on;
    if (headLamp) headLamp->emission = on ? headOn : headOff_;
    if (tailLamp) tailLamp->emission = on ? tailOn : tailOff_;
}

TC_COMPONENT(VehicleLamps, {
    t.field("sun", &VehicleLamps::sun);
    t.field("rain", &VehicleLamps::rain);
    t.field("rainCamera", &VehicleLamps::rainCamera);
    t.field("headLamp", &VehicleLamps::headLamp);
    t.field("tailLamp", &VehicleLamps::tailLamp);
    t.field("headOn", &VehicleLamps::headOn);
    t.field("tailOn", &VehicleLamps::tailOn);
    t.field("lowSun", &VehicleLamps::lowSun);
    t.field("dimIntensity", &VehicleLamps::dimIntensity);
})

}  // namespace game
