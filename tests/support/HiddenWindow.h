#pragma once
// A hidden window of a test's own, with an OpenGL context (OpenGL ES 3.0 when `gles`),
// for tests that need the window itself (its size, its context's kind); the others
// share HiddenGlContext. Returns why it did not open, "" when it did:
//   if (auto why = tctest::openHiddenWindow(window_, 96, 64); !why.empty()) GTEST_SKIP() << why;
#include <SDL.h>

#include <string>

#include "engine/platform/Window.h"

namespace tctest {

inline std::string openHiddenWindow(tc::Window& window, int width, int height, bool gles = false) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return std::string("no display: ") + SDL_GetError();
    tc::WindowOptions o;
    o.hidden = true;
    o.width = width;
    o.height = height;
    o.vsync = false;
    o.gles = gles;
    std::string error;
    if (!window.open(o, error))
        return (gles ? "no OpenGL ES 3.0 context here: " : "no OpenGL display (run under Xvfb): ") + error;
    return "";
}

}  // namespace tctest
