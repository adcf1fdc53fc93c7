#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// On a vehicle: when it becomes active, the mini-map follows it and the off-road
// map is hidden.
class MapSwitcher : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> mini_map;
    tc::Ref<tc::SceneObject> offroad_map;

    void onActivate() override;
};

}  // namespace game
