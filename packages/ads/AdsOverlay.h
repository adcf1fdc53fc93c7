#pragma once
// What the local ad service shows, drawn over the canvas: the banner in a strip of its
// own at the bottom (kept from the game's layout), a native panel over the top of the
// dialog, the leave-the-game question, and over all of these a full-screen card with a
// Close button or the rewarded countdown (watch to the end, or Close early for no
// reward), and the "no video" notice. While a full-screen layer is up, presses go to it
// and never to the game's controls beneath.
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UiDrawList.h"
#include "packages/ads/AdsState.h"

namespace tc {

class AdsOverlay {
public:
    struct Button {
        std::string name;  // "ads.close", "ads.videoClose", "ads.leave", "ads.stay"
        float x, y, width, height;
        bool contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
    };

    // The buttons the player can press now, topmost first, for a screen of width x height.
    static std::vector<Button> buttons(const AdsState& state, float width, float height);
    static void draw(const AdsState& state, std::vector<UiDrawItem>& out, float width, float height);
    // The banner's strip along the bottom while one shows: the game is laid out beside it.
    static std::optional<Rect> bannerRect(const AdsState& state, float width, float height, float dpi);
    // Acts on a press of one of the buttons; true when the overlay took the event.
    static bool pointer(const PointerEvent& e, float width, float height);

    // Draws over the canvas and takes presses from now on (once per process).
    static void install();
};

}  // namespace tc
