/*
 * Each frame estimates the parent's speed from its change of position, smooths it, turns it into a
 * wanted length and moves the current length towards that at a limited rate. The result reaches
 * the scene through apply, which scales the object along z.
 */
#include "game/vehicles/VesselWake.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/render/MeshRenderer.h"
#include "engine/core/Registry.h"

namespace game {

void VesselWake::onStart() {
    baseScale_ = transform().localScale();
    // No previous position yet: the first frame only records one, or the distance from the origin
    // would count as speed.
    known_ = false;
    length_ = speed_ = 0;
    apply();
}

void VesselWake::apply() {
    if (auto* r = object().getComponent<tc::MeshRenderer>()) r->setEnabled(length_ > 0.02f);
    // The floor keeps the z scale from reaching zero while the wake is hidden.
    transform().setLocalScale({baseScale_.x, baseScale_.y, baseScale_.z * std::max(length_, 0.02f)});
}

void VesselWake::onFrame() {
    const float dt = tc::Time::deltaTime();
    tc::Transform* boat = transform().parent();
    if (!boat || dt <= 0) return;  // paused: the wake stays as it is
    const tc::Vec3 p = boat->position();
    if (known_) {
        // Frames between physics steps see no movement: smooth over a few tenths of a second.
        const float dx = p.x - last_.x, dz = p.z - last_.z;
        const float now = std::sqrt(dx * dx + dz * dz) / dt;
        // A frame of 0.03 s closes a tenth of the gap; the cap at 1 keeps a long frame from
        // overshooting.
        speed_ += (now - speed_) * std::min(1.0f, dt / 0.3f);
    }
    last_ = p;
    known_ = true;
    // With the defaults, 4.5 metres per second asks for half the length, and anything just above
    // minSpeed for a quarter.
    float wanted = 0;
    if (speed_ > minSpeed)
        wanted = std::clamp((speed_ - minSpeed) / std::max(0.01f, fullSpeed - minSpeed), 0.25f, 1.0f);
    const float stepMax = response * dt;
    length_ += std::clamp(wanted - length_, -stepMax, stepMax);
    apply();
}

TC_COMPONENT(VesselWake, {
    t.field("minSpeed", &VesselWake::minSpeed);
    t.field("fullSpeed", &VesselWake::fullSpeed);
    t.field("response", &VesselWake::response);
})

}  // namespace game
