#pragma once
#include "engine/core/Component.h"

namespace game {

// Spins its object about the vertical axis at a fixed 270-degree tilt, one degree per
// rendered frame whatever the time scale.
class rotatingyaxis : public tc::Behaviour {
public:
    float x = 0;  // current yaw, degrees; grows without bound

    void onFrame() override;
};

}  // namespace game
