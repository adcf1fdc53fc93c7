#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// A parking zone: the player's vehicle must stay inside until the bar is full; the
// zone then reports to the director on its parent.
class Parking : public tc::Behaviour {
public:
    bool last = false;
    tc::Ref<tc::SceneObject> ParkingBar;
    float speed = 0.01f;

    void onTriggerEnter(tc::Collider& other) override;
    void onTriggerStay(tc::Collider& other) override;
    void onTriggerLeave(tc::Collider& other) override;
};

}  // namespace game
