#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

// Layout rectangle of a user-interface element on the canvas (reference screen
// 960 x 640, scaled to the window). Anchors are fractions of the parent rectangle;
// position is the pivot's offset from the anchor point, in canvas units, y up.
class UIRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    float rotation = 0;  // degrees, counter-clockwise
};

}  // namespace tc
