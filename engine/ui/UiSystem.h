#pragma once
// The canvas in the frame: in the input step it lays the canvas out and hands the
// frame's pointers to the controls (so their handlers run before any onFrame); after
// the GUI pass it lays it out again and records what to draw.
#include <functional>
#include <vector>

#include "engine/core/Input.h"
#include "engine/ui/UiDrawList.h"
#include "engine/ui/UiLayout.h"

namespace tc {

class Engine;
class Scene;

class UiSystem {
public:
    // Adds the input step and the drawing to the engine's hooks.
    static void install(Engine& engine);

    static void handleInput(Scene& scene, const std::vector<PointerEvent>& events);
    static void buildDrawList(Scene& scene);
    // What the canvas drew in the last frame.
    static const std::vector<UiDrawItem>& drawList();
    static UiLayout layout(Scene& scene);  // for the current screen size
    static void reset();                   // forget held pointers and the draw list

    // A layer drawn over the canvas that sees each pointer event first (the ad cards):
    // pointer returns true when it took the event, which the canvas then never sees;
    // draw appends to the frame's draw list for a screen of the given size. Layers
    // outlive scenes; reset keeps them.
    struct Overlay {
        std::function<bool(const PointerEvent&, float width, float height)> pointer;
        std::function<void(std::vector<UiDrawItem>&, float width, float height)> draw;
    };
    static void addOverlay(Overlay overlay);
    static void clearOverlays();
};

}  // namespace tc
