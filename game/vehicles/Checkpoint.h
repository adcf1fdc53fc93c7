#pragma once
#include "engine/core/Component.h"
#include "game/vehicles/Event.h"

namespace game {

// A checkpoint of a course: reports anything entering its trigger volume.
class Checkpoint : public tc::Behaviour {
public:
    Event<> CheckpointActivated;

    void onTriggerEnter(tc::Collider& other) override;
};

}  // namespace game
