#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

// Which screen shapes an element is laid out on: it is left out (not drawn, not
// touched) on the others, without being deactivated.
enum class ShowIn { Always = 0, Landscape = 1, Portrait = 2 };

// Layout rectangle of a user-interface element on the canvas (reference screen
// 960 x 640, scaled to the window: see Canvas). Anchors are fractions of the parent
// rectangle (the canvas for the topmost rectangles); position is the pivot's offset
// from the anchor point (between the anchors, by the pivot), in canvas units, y up.
// size is the rectangle's size where the anchors meet and is added to the span
// between them where they do not. Children are laid out in this rectangle, turned
// with it. A UIPortraitRect on the same object replaces these values on a portrait
// screen, a UITouchRect on a touch screen held sideways (see UiScreen::touch); a UIFlow
// on the parent places it instead of its anchors.
class UIRect : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
    float rotation = 0;  // degrees, counter-clockwise
    ShowIn showIn = ShowIn::Always;
    // Shrunk about its pivot, with everything in it, where it is larger than its parent
    // less fitMargin on each side (a panel on a small screen): never cut off.
    bool fitInParent = false;
    float fitMargin = 0;
    // Left where its own values put it by a UIFlow on its parent (a title over a grid).
    bool ignoreFlow = false;

    void onActivate() override;
    void onDeactivate() override;
};

// The anchors, pivot, position and size of the UIRect beside it on some screens only.
class UIRectVariant : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 position{0, 0};
    Vec2 size{100, 100};
};

// On a portrait screen (one taller than wide), touch or not.
class UIPortraitRect : public UIRectVariant {};

// On a touch screen held sideways: controls there are laid out for a finger, where a
// desktop window keeps the UIRect's own values. On a portrait touch screen the
// UIPortraitRect holds where there is one, else this.
class UITouchRect : public UIRectVariant {};

// Places the elements under it in rows, in hierarchy order, from the top: as many in a
// row as fit the width (at most maxColumns when that is above 0), each centred in a
// cell of cellSize (its own size where cellSize is 0), the block of rows put in the
// rectangle by alignment (0 left / bottom, 1 right / top). Inactive elements and those
// not shown on this screen take no cell, so the others close up, and so do those with
// ignoreFlow, which keep their own places. Objects without a UIRect between it and an
// element are looked through. With shrinkToFit, a block of rows that would not fit is
// made smaller, cells, spacing and elements alike, to the largest scale at which it fits
// (more to a row where they then fit). The rows keep paddingMin (left, bottom) and
// paddingMax (right, top) from the rectangle's edges.
class UIFlow : public Component {
public:
    Vec2 cellSize{0, 0};
    Vec2 paddingMin{0, 0};
    Vec2 paddingMax{0, 0};
    Vec2 spacing{10, 10};
    int maxColumns = 0;
    Vec2 alignment{0.5f, 0.5f};
    bool shrinkToFit = false;
};

}  // namespace tc
