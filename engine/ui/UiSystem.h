#pragma once
// The canvas in the frame: after the GUI pass it lays the canvas out and records what
// to draw; in the next frame's input step it hands the pointers to the controls of
// that same layout, what the player saw and touched (so their handlers run before any
// onFrame). The input step lays the canvas out afresh only where the layout drawn last
// is not the scene's now: another scene, another screen, rectangles shown or hidden
// since.
#include <functional>
#include <optional>
#include <vector>

#include "engine/core/Input.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiLayout.h"

namespace tc {

class Scene;

class UiSystem {
public:
    // Adds the input step and the drawing to the top loop's hooks (engine/runtime).
    template <class Loop>
    static void install(Loop& engine) {
        engine.inputSources.push_back([&engine] {
            if (Scene* s = engine.scene()) handleInput(*s, Input::pointerEvents());
        });
        engine.userInterface.push_back([](Scene& s) { buildDrawList(s); });
    }

    static void handleInput(Scene& scene, const std::vector<PointerEvent>& events);
    static void buildDrawList(Scene& scene);
    // What the canvas drew in the last frame.
    static const std::vector<UiDrawItem>& drawList();
    // The part of it the overlays drew (the ad cards, the leave-the-game question).
    static std::vector<UiDrawItem> overlayItems();
    static UiLayout layout(Scene& scene);  // for the current screen, built afresh
    // The layout the last frame drew, when it still holds for the scene; else a fresh one.
    static const UiLayout& currentLayout(Scene& scene);
    static void reset();                   // forget held pointers and the draw list

    // A layer drawn over the canvas that sees each pointer event first (the ad cards):
    // pointer returns true when it took the event, which the canvas then never sees;
    // draw appends to the frame's draw list for a screen of the given size. Layers
    // outlive scenes; reset keeps them.
    // reserve, where set, names a strip along the top or bottom of a screen of that
    // size and density that the overlay keeps for itself (the banner): the 3D view and
    // the canvas are laid out beside it (UiScreen).
    struct Overlay {
        std::function<bool(const PointerEvent&, float width, float height)> pointer;
        std::function<void(std::vector<UiDrawItem>&, float width, float height)> draw;
        std::function<std::optional<Rect>(float width, float height, float dpi)> reserve;
    };
    static void addOverlay(Overlay overlay);
    static void clearOverlays();
    // The first strip an overlay keeps now, if any.
    static std::optional<Rect> reservedStrip(float width, float height, float dpi);
};

}  // namespace tc
