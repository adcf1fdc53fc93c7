/*
 * Works out how many screen pixels one canvas unit takes. The static scaleFor compares screen and
 * reference size; the UiScreen overload starts from that, raises it for touch, then lowers it to
 * fit.
 */
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Registry.h"
#include "engine/ui/UiScreen.h"

namespace tc {

float Canvas::scaleFor(float screenW, float screenH, Vec2 reference, float match) {
    if (reference.x <= 0 || reference.y <= 0 || screenW <= 0 || screenH <= 0) return 1;
    // NaN fails every comparison, so clamp would pass it through; it counts as 0 here.
    match = match != match ? 0 : std::clamp(match, 0.0f, 1.0f);
    const float lw = std::log2(screenW / reference.x), lh = std::log2(screenH / reference.y);
    // A 1920x640 screen against 960x640 at match 0.5 gives logs 1 and 0, so 2^0.5, about 1.41.
    return std::exp2(lw + (lh - lw) * match);
}

float Canvas::scaleFor(const UiScreen& screen) const {
    // The whole screen, not the safe part: a banner coming and going does not resize
    // the interface.
    float k = scaleFor(screen.width, screen.height);
    if (screen.dpi > 0 && touchSize > 0 && touchMillimetres > 0)
        k = std::max(k, touchMillimetres / 25.4f * screen.dpi / touchSize);
    const Vec2 least = screen.portrait() ? Vec2{minSize.y, minSize.x} : minSize;
    // Comes after the touch step, so fitting wins where the two conflict.
    if (least.x > 0 && least.y > 0 && screen.safe.width > 0 && screen.safe.height > 0)
        k = std::min(k, std::min(screen.safe.width / least.x, screen.safe.height / least.y));
    return k > 0 && std::isfinite(k) ? k : 1;
}

TC_COMPONENT(Canvas, {
    t.field("referenceSize", &Canvas::referenceSize);
    t.field("matchWidthOrHeight", &Canvas::matchWidthOrHeight);
    t.field("minSize", &Canvas::minSize);
    t.field("touchSize", &Canvas::touchSize);
    t.field("touchMillimetres", &Canvas::touchMillimetres);
})

}  // namespace tc
