#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/Transform.h"

namespace game {

// The arrow of the wheeled-vehicle legs: points straight at its target every frame.
class Arrowm : public tc::Behaviour {
public:
    tc::Ref<tc::Transform> target;

    void onFrame() override;
};

}  // namespace game
