#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// Opens the police-station doors for the player and closes them behind.
class PoliceStationDoorHandler : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> leftDoor;
    tc::Ref<tc::SceneObject> rightDoor;
    void onTriggerEnter(tc::Collider& other) override;
    void onTriggerLeave(tc::Collider& other) override;
};

}  // namespace game
