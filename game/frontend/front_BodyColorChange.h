#pragma once
#include "game/frontend/TruckPaint.h"

namespace game {

// Paints the truck's front body (material slot 1).
class front_BodyColorChange : public TruckPaint {
public:
    size_t slot() const override { return 1; }
};

}  // namespace game
