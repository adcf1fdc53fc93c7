#pragma once
// The canvas in the frame: in the input step it lays the canvas out and hands the
// frame's pointers to the controls (so their handlers run before any onFrame); after
// the GUI pass it lays it out again and records what to draw.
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
};

}  // namespace tc
