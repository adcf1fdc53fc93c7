#pragma once
#include "engine/core/Component.h"

namespace game {

// Rides a floating object on two sine waves of scaled game time: its height about
// where it started, and its roll, 1.5 radians ahead. Set directly every physics step.
class Boat : public tc::Behaviour {
public:
    float orgY = 0;
    float waveSpeed = 1;
    float moveDis = 0.2f;

    void onStart() override;
    void onPhysicsStep() override;
};

}  // namespace game
