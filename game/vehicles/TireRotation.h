#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "packages/vehicle/CarController.h"

namespace game {

// Spins a wheel model about its own x axis: at a fixed rate while the vehicle follows
// a scripted path, otherwise at the rate of its physics wheel.
class TireRotation : public tc::Behaviour {
public:
    tc::Ref<tc::Wheel> Wheel;
    bool OnWayPoint = false;
    float SpeedOfTireRot = 150;  // revolutions per minute

    void StopWayPoint() { OnWayPoint = false; }

    void onFrame() override;
};

}  // namespace game
