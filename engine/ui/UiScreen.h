#pragma once
// The screen the canvas is laid out on: its size and pixel density, the strip an
// overlay keeps for itself (the banner ad), the view beside that strip (where the 3D
// view and the canvas go) and the safe rectangle inside the device's insets (where the
// canvas's own rectangle lies). Pixels, origin top left, y down.
#include <optional>

#include "engine/platform/Platform.h"
#include "engine/ui/Gui.h"

namespace tc {

struct UiScreen {
    float width = 0, height = 0;
    float dpi = 0;                // 0: not known (a desktop window: see Platform::screenDpi)
    std::optional<Rect> banner;   // the reserved strip, while one shows
    Rect view;
    Rect safe;

    bool portrait() const { return safe.height > safe.width; }
    // The density is known only for touch screens (and screens simulated as one), and
    // there controls are laid out for a finger (UITouchRect) and sized by it (Canvas).
    bool touch() const { return dpi > 0; }
    // The screen of the given size with a strip kept along its top or bottom edge (a
    // strip elsewhere takes nothing from the view) and the device's insets.
    static UiScreen make(float width, float height, float dpi = 0, ScreenInsets insets = {},
                         std::optional<Rect> strip = std::nullopt);
    // The platform's screen now, with what the overlays keep (UiSystem::addOverlay).
    static UiScreen current();
};

}  // namespace tc
