#pragma once
#include <string>

union SDL_Event;
struct SDL_Window;

namespace tc {

struct WindowOptions {
    std::string title = "Transport Cadet";
    int width = 1280, height = 720;
    bool fullscreen = false;
    bool hidden = false;  // for tests and off-screen drawing
    bool vsync = true;
    bool gles = false;    // an OpenGL ES 3.0 context, as a phone has (to check the renderer on it)
};

struct DrawableSize {
    int width = 0, height = 0;
};

// The game's SDL window with its OpenGL 3.3 core context (made current on open).
class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // False with a message when there is no display or no suitable OpenGL.
    bool open(const WindowOptions& options, std::string& error);
    void close();
    bool isOpen() const { return window_ != nullptr; }

    // Window events: size changes, minimising, the full-screen key or button (F11 by
    // default). True when the event was the window's own business (the input handler
    // still may look at it).
    bool handleEvent(const SDL_Event& e);
    void setFullscreen(bool on);
    bool fullscreen() const { return fullscreen_; }
    bool minimized() const;

    // Size of the drawable surface in pixels: what the driver draws into where it can
    // tell (it is asked each time, so a resize is seen at once), SDL's figure otherwise.
    DrawableSize drawableSize() const;
    int width() const { return drawableSize().width; }
    int height() const { return drawableSize().height; }
    void swap();

    SDL_Window* sdl() const { return window_; }
    void* glContext() const { return context_; }

    // Sets the screen size the game lays out for (Platform::screenWidth/Height) to the
    // drawable's and returns it. The loop calls it once a frame; size events call it too.
    DrawableSize syncScreenSize();

private:
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool fullscreen_ = false;
    bool minimized_ = false;
    bool vsync_ = true;
    bool ownsVideo_ = false;
};

}  // namespace tc
