#pragma once
#include "game/frontend/TruckPaint.h"

namespace game {

// Paints the truck's side bars (material slot 4).
class SideBarColorChange : public TruckPaint {
public:
    size_t slot() const override { return 4; }
};

}  // namespace game
