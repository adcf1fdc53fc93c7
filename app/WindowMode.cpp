#include "app/WindowMode.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"
#include "engine/render/GlApi.h"
#include "engine/render/Renderer.h"

#if __has_include("engine/platform/SdlInput.h")
#include "engine/platform/SdlInput.h"
#define TC_HAVE_SDL_INPUT 1
#endif
#if __has_include("engine/ui/UiBackend.h")
#include "engine/ui/UiBackend.h"
#define TC_HAVE_UI_BACKEND 1
#endif

namespace {

#ifndef TC_HAVE_SDL_INPUT
// Keys by lower-case SDL name, until the full input handler is in the build.
void basicInput(const SDL_Event& e) {
    if ((e.type != SDL_KEYDOWN && e.type != SDL_KEYUP) || e.key.repeat) return;
    std::string name = SDL_GetKeyName(e.key.keysym.sym);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (name.empty()) return;
    if (e.type == SDL_KEYDOWN)
        tc::Input::pressKey(name);
    else
        tc::Input::releaseKey(name);
}
#endif

void handle(const SDL_Event& e) {
#ifdef TC_HAVE_SDL_INPUT
    tc::SdlInput::handleEvent(e);
#else
    basicInput(e);
#endif
}

struct PendingShot {
    std::string file;
    double at;
    bool done = false;
};

}  // namespace

int runWindowMode(const AppOptions& options, tc::Engine& engine) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cannot start SDL: %s (use --headless to run without a display)\n", SDL_GetError());
        return 1;
    }
    int status = 0;
    {
        tc::Window window;
        tc::WindowOptions wo;
        wo.fullscreen = options.fullscreen;
        std::string error;
        if (!window.open(wo, error)) {
            std::fprintf(stderr, "%s (use --headless to run without a display)\n", error.c_str());
            SDL_Quit();
            return 1;
        }
        tc::Renderer renderer;
        if (!renderer.init(error)) {
            std::fprintf(stderr, "the renderer cannot start: %s\n", error.c_str());
            SDL_Quit();
            return 1;
        }
#ifdef TC_HAVE_SDL_INPUT
        tc::SdlInput::init();
#endif
#ifdef TC_HAVE_UI_BACKEND
        tc::UiBackend::init(window.sdl(), window.glContext());
#endif

        engine.renderers.push_back([&](tc::Scene& s) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            renderer.render(s, window.width(), window.height());
        });
#ifdef TC_HAVE_UI_BACKEND
        engine.frameEnd.push_back([] { tc::UiBackend::render(); });
#endif

        std::vector<PendingShot> shots;
        for (auto& s : options.screenshots) shots.push_back({s.file, s.seconds});
        // After the user interface has drawn, before the frame is shown.
        engine.frameEnd.push_back([&] {
            for (auto& s : shots) {
                if (s.done || tc::Time::time() + 1e-9 < s.at) continue;
                s.done = true;
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glReadBuffer(GL_BACK);
                std::string err;
                if (tc::Screenshot::save(s.file, window.width(), window.height(), err))
                    tc::Log::write("screenshot " + s.file + " at " + std::to_string(tc::Time::time()) + " s");
                else
                    std::fprintf(stderr, "screenshot failed: %s\n", err.c_str());
            }
        });

        if (!engine.scenes().loadNow(options.scene)) {
            std::fprintf(stderr, "cannot load the scene \"%s\"\n", options.scene.c_str());
            status = 1;
        }

        const double ticks = double(SDL_GetPerformanceFrequency());
        Uint64 last = SDL_GetPerformanceCounter();
        bool running = status == 0;
        while (running) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) running = false;
                window.handleEvent(e);
                handle(e);
            }
            if (!running) break;
            if (window.minimized()) {
                // Nothing is drawn and game time stands still until the window is back.
                SDL_WaitEventTimeout(nullptr, 100);
                last = SDL_GetPerformanceCounter();
                continue;
            }
            Uint64 now = SDL_GetPerformanceCounter();
            double dt = double(now - last) / ticks;
            last = now;
#ifdef TC_HAVE_UI_BACKEND
            tc::UiBackend::beginFrame();
#endif
            engine.frame(dt);
            window.swap();
            if (options.quitAfter && tc::Time::time() + 1e-9 >= *options.quitAfter) running = false;
        }
        engine.renderers.clear();
        engine.frameEnd.clear();
        // The scene's meshes and textures are dropped while the context still exists.
        engine.scenes().replace(nullptr);
#ifdef TC_HAVE_SDL_INPUT
        tc::SdlInput::shutdown();
#endif
    }
    SDL_Quit();
    return status;
}
