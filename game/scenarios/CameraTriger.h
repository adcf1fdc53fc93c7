#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "packages/vehicle/CarController.h"

namespace game {

// Brings the chase camera closer in tight places.
class CameraTriger : public tc::Behaviour {
public:
    tc::Ref<tc::ChaseCamera> tailCamera;
    void onTriggerEnter(tc::Collider& other) override;
    void onTriggerLeave(tc::Collider& other) override;
};

}  // namespace game
