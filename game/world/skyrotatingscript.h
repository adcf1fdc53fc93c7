#pragma once
#include "engine/core/Component.h"

namespace game {

// Turns its object (the sky) about its own z axis, half a degree per second of game
// time, so it stands still while the game is paused.
class skyrotatingscript : public tc::Behaviour {
public:
    void onFrame() override;
};

}  // namespace game
