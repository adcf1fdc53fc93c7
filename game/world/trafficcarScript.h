#pragma once
#include "game/world/TrafficStopper.h"

namespace game {

// A traffic car: stops for the player's vehicle; four animated parts.
class trafficcarScript : public TrafficStopper {
public:
    trafficcarScript() : TrafficStopper(4) {}
};

}  // namespace game
