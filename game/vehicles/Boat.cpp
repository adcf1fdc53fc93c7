#include "game/vehicles/Boat.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/core/Registry.h"

namespace game {

namespace {
constexpr float kRollDegrees = 3;
constexpr double kRollLead = 1.5;
}  // namespace

void Boat::onStart() { orgY = transform().position().y; }

void Boat::onPhysicsStep() {
    // Double precision: the phase stays smooth in long sessions.
    const double phase = tc::Time::time() * double(waveSpeed);
    tc::Transform& tr = transform();
    tc::Vec3 p = tr.position();
    tr.setPosition({p.x, orgY + moveDis * float(std::sin(phase)), p.z});
    tc::Vec3 e = tr.localEulerAngles();
    tr.setLocalEulerAngles({e.x, e.y, kRollDegrees * float(std::sin(phase + kRollLead))});
    // The wave sets the height, so a fall speed gathered under gravity must not carry
    // over into the next step (it would grow into an ever deeper dip).
    if (auto* body = object().getComponent<tc::Rigidbody>(); body && !body->isKinematic()) {
        tc::Vec3 v = body->velocity();
        if (v.y != 0) body->setVelocity({v.x, 0, v.z});
    }
}

TC_COMPONENT(Boat, {
    t.field("orgY", &Boat::orgY);
    t.field("waveSpeed", &Boat::waveSpeed);
    t.field("moveDis", &Boat::moveDis);
})

}  // namespace game
