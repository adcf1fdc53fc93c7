#pragma once
#include "game/frontend/TruckPaint.h"

namespace game {

// Paints the truck's body (material slot 0).
class truckcolor : public TruckPaint {
public:
    size_t slot() const override { return 0; }
};

}  // namespace game
