#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

// Layout rectangle of a user-interface element on the canvas (reference screen
// 960 x 640, scaled to the window). Anchors are fractions of the parent rectangle
// (the canvas for the topmost rectangles); position is the pivot's offset from the
// anchor point (between the anchors, by the pivot), in canvas units, y up. size is
// the rectangle's size where the anchors meet and is added to the span between them
// where they do not. Children are laid out in this rectangle, turned with it.
class UIRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    float rotation = 0;  // degrees, counter-clockwise

    void onActivate() override;
    void onDeactivate() override;
};

}  // namespace tc
