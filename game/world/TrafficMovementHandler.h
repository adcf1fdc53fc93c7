#pragma once
#include "game/world/TrafficStopper.h"

namespace game {

// A longer traffic vehicle: stops for the player's vehicle; ten animated parts.
class TrafficMovementHandler : public TrafficStopper {
public:
    TrafficMovementHandler() : TrafficStopper(10) {}
};

}  // namespace game
