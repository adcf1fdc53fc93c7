#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// A ring of a course: when the player's vehicle (or the submarine) passes through,
// it sounds, switches on the next ring, leaves the mini-map and is destroyed.
class RingCollisionEnabler : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> nextRing;

    void onTriggerEnter(tc::Collider& other) override;
};

}  // namespace game
