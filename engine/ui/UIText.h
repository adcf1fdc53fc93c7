#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace tc {

// Text in its rectangle, wrapped at the rectangle's width and centred vertically.
// fontSize is in canvas units.
class UIText : public Component {
public:
    std::string text;
    Color color{1, 1, 1, 1};
    float fontSize = 24;
    int alignment = 1;  // 0 left, 1 centre, 2 right
    bool bold = false;
};

}  // namespace tc
