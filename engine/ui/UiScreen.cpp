/*
 * Works out which part of the screen is left for the canvas once an overlay's strip and the
 * device's insets are taken off.
 */
#include "engine/ui/UiScreen.h"

#include <algorithm>

#include "engine/ui/UiSystem.h"

namespace tc {

UiScreen UiScreen::make(float width, float height, float dpi, ScreenInsets insets, std::optional<Rect> strip) {
    UiScreen s;
    s.width = std::max(0.0f, width);
    s.height = std::max(0.0f, height);
    s.dpi = dpi > 0 ? dpi : 0;
    s.view = {0, 0, s.width, s.height};
    if (strip && strip->width > 0 && strip->height > 0) {
        s.banner = strip;
        const float top = strip->y, bottom = strip->y + strip->height;
        // The half pixel absorbs rounding. At height 800, a strip from 750 to 800 leaves a view
        // 750 high; one covering 0 to 800 matches neither branch and the view stays whole.
        if (bottom >= s.height - 0.5f && top > 0)
            s.view.height = std::max(0.0f, top);
        else if (top <= 0.5f && bottom < s.height)
            s.view = {0, bottom, s.width, s.height - bottom};
    }
    // Insets count from the screen's edges, so a strip already covering one is not subtracted
    // twice.
    const float l = std::max(s.view.x, insets.left), t = std::max(s.view.y, insets.top);
    const float r = std::min(s.view.x + s.view.width, s.width - insets.right);
    const float b = std::min(s.view.y + s.view.height, s.height - insets.bottom);
    s.safe = {l, t, std::max(0.0f, r - l), std::max(0.0f, b - t)};
    return s;
}

UiScreen UiScreen::current() {
    const float w = float(Platform::screenWidth()), h = float(Platform::screenHeight());
    const float dpi = Platform::screenDpi();
    return make(w, h, dpi, Platform::safeInsets(), UiSystem::reservedStrip(w, h, dpi));
}

}  // namespace tc
