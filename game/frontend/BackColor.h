#pragma once
#include "game/frontend/TruckPaint.h"

namespace game {

// Paints the truck's rear (material slot 6).
class BackColor : public TruckPaint {
public:
    size_t slot() const override { return 6; }
};

}  // namespace game
