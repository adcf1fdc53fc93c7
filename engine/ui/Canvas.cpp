#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Registry.h"

namespace tc {

float Canvas::scaleFor(float screenW, float screenH, Vec2 reference, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screenW <= 0 || screenH <= 0) return 1;
    match = match != match ? 0 : std::clamp(match, 0.0f, 1.0f);
    const float lw = std::log2(screenW / reference.x), lh = std::log2(screenH / reference.y);
    return std::exp2(lw + (lh - lw) * match);
}

TC_COMPONENT(Canvas, {
    t.field("referenceSize", &Canvas::referenceSize);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
})

}  // namespace tc
