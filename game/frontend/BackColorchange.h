#pragma once
#include "game/frontend/TruckPaint.h"

namespace game {

// Paints the truck's back (material slot 3).
class BackColorchange : public TruckPaint {
public:
    size_t slot() const override { return 3; }
};

}  // namespace game
