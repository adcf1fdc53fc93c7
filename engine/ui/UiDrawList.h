#pragma once
// What the canvas draws in one frame, in screen pixels, in drawing order. The drawing
// backend turns it into triangles; headless runs keep it for tests.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"

namespace tc {

class UiLayout;

struct UiDrawItem {
    enum Kind { Shape, Text } kind = Shape;
    std::string name;  // the element's object
    // Shape: a fan of triangles about points[0] (a quad is its four corners).
    // Text: the four corners of the text's rectangle.
    std::vector<Vec2> points;
    std::vector<Vec2> uvs;  // per point, (0, 0) the texture's top left
    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> texture;
    std::string text;
    float fontSize = 0;  // pixels
    int alignment = 1;
    bool bold = false;

    float area() const;  // of the fan
};

class UiDrawList {
public:
    static std::vector<UiDrawItem> build(const UiLayout& layout);
};

}  // namespace tc
