#pragma once
// One hidden window with an OpenGL context for the whole test program: a context per
// test would make the software driver spin up its threads again and again.
#include <SDL.h>

#include <string>

#include "engine/platform/Window.h"

namespace tctest {

class HiddenGlContext {
public:
    static HiddenGlContext& get() {
        static HiddenGlContext c;
        return c;
    }
    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }

private:
    HiddenGlContext() {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) {
            error_ = SDL_GetError();
            return;
        }
        tc::WindowOptions o;
        o.hidden = true;
        o.width = 64;
        o.height = 64;
        o.vsync = false;
        ok_ = window_.open(o, error_);
    }
    tc::Window window_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace tctest
