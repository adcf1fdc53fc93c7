#pragma once
// Draws the GUI pass (tc::Gui's recorded commands) and the canvas (UiSystem's draw
// list) over the 3D view with Dear ImGui's background draw list. The window loop
// calls init once, beginFrame before the engine's frame, render after it (before the
// buffers are swapped) and shutdown at the end.
#include <cstdint>

struct SDL_Window;

namespace tc {

class Texture;

class UiBackend {
public:
    static bool init(SDL_Window* window, void* glContext);
    static void beginFrame();
    // The drawable's size in pixels, which the canvas and the GUI pass are laid out in;
    // used by every frame begun after it. 0 x 0 (the start) takes SDL's window figures.
    static void setDisplaySize(int width, int height);
    static void render();
    static void shutdown();
    static bool ready();

    // One picture letterboxed on black over the whole window, drawn and rendered at
    // once (the intro video); the caller swaps the buffers.
    static void drawFullScreen(uint32_t glTexture, int width, int height);
    // The GL texture of a texture's pixels, uploaded on first use and again after a
    // change (Texture::changed); 0 without a context or pixels.
    static uint32_t textureFor(Texture& texture);
    // Replaces the pixels of a texture the caller owns (0: make one); its name.
    static uint32_t uploadRgba(uint32_t glTexture, int width, int height, const uint8_t* rgba);
};

}  // namespace tc
