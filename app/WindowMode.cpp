#include "app/WindowMode.h"
#include "app/ScriptJoystick.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/AudioDevice.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/FrameRateLog.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/SdlInput.h"
#include "engine/platform/Window.h"
#include "engine/platform/WindowPlatform.h"
#include "engine/render/GlApi.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/Renderer.h"
#include "engine/render/RendererWarmUp.h"
#include "engine/runtime/Engine.h"
#include "engine/scripting/ScenarioRunner.h"
#include "engine/scripting/ScenarioScript.h"
#include "engine/ui/Notice.h"
#include "engine/ui/UiBackend.h"
#include "engine/ui/UiScreen.h"
#include "engine/ui/UiSystem.h"
#include "packages/ads/AdsService.h"

namespace {

// The CPU time of the whole process, every thread included, in seconds.
double processCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

struct PendingShot {
    std::string file;
    double at;
    bool done = false;
};

}  // namespace

int runWindowMode(const AppOptions& options, tc::Engine& engine, const std::function<bool()>& finished) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "cannot start SDL: %s (use --headless to run without a display)\n", SDL_GetError());
        return 1;
    }
    // SDL stops last, on every way out: the renderer and the window let go of the GL
    // context's objects first (in the browser the context is gone once SDL stops).
    struct SdlSession {
        ~SdlSession() { SDL_Quit(); }
    } sdlSession;
    int status = 0;
    {
        tc::Window window;
        tc::WindowOptions wo;
        wo.fullscreen = options.fullscreen;
        wo.vsync = options.vsync;
        if (options.windowWidth > 0 && options.windowHeight > 0) {
            wo.width = options.windowWidth;
            wo.height = options.windowHeight;
        }
        std::string error;
        if (!window.open(wo, error)) {
            std::fprintf(stderr, "%s (use --headless to run without a display)\n", error.c_str());
            return 1;
        }
        tc::Renderer renderer;
        // The tier is chosen before the shaders are built: they are built for it.
        renderer.look = options.look == "full"   ? tc::Renderer::LookTier::Full
                        : options.look == "fast" ? tc::Renderer::LookTier::Fast
                                                 : tc::Renderer::LookTier::Auto;
        if (!renderer.init(error)) {
            std::fprintf(stderr, "the renderer cannot start: %s\n", error.c_str());
            return 1;
        }
        tc::Renderer::parseShadowQuality(options.shadows, renderer.shadowQuality);  // main checked the word
        tc::Log::write(std::string("sun shadows: ") +
                       (renderer.shadowTier() == tc::Renderer::ShadowQuality::Fast ? "fast" : "full") + " filter");
        tc::Renderer::parseAntialias(options.antialias, renderer.antialias);  // main checked the word
        // main checked the range of a given one
        renderer.renderScale = tc::Renderer::resolveRenderScale(options.renderScale, tc::Renderer::driverName());
        if (renderer.renderScale < 1)
            tc::Log::write("3D view drawn at " + std::to_string(int(std::lround(renderer.renderScale * 100))) +
                           " % of the window's width and height, stretched over it");
        {
            const tc::Renderer::Antialias aa = renderer.antialiasTier();
            tc::Log::write(std::string("look: ") + (renderer.lookTier() == tc::Renderer::LookTier::Fast ? "fast" : "full") +
                           " tier, edges " +
                           (aa == tc::Renderer::Antialias::Multisample ? "multisampled"
                            : aa == tc::Renderer::Antialias::Post      ? "smoothed by a pass"
                                                                       : "as drawn"));
        }
        const std::string& content = options.content;  // main found it
        tc::MeshFactory::installMaker(content);
        auto desktop = std::make_unique<tc::WindowPlatform>(window.sdl(), window.glContext(), content);
        tc::WindowPlatform* platform = desktop.get();
        tc::Platform::setBackend(std::move(desktop));
        if (options.dpi > 0) tc::Platform::setScreenDpi(options.dpi);
        if (options.safeInsets) tc::Platform::setSafeInsets(*options.safeInsets);
        // Pads SDL's own list does not know: a mapping file beside the saves.
        tc::SdlInput::init(options.dataDir.empty() ? std::string() : options.dataDir + "/gamecontrollerdb.txt");
        if (!tc::UiBackend::init(window.sdl(), window.glContext()))
            std::fprintf(stderr, "the user interface cannot draw (no fonts or OpenGL state); going on without it\n");
        tc::UiSystem::install(engine);
        // Sources made from here on play on the device; without one the game runs silent.
        if (tc::AudioDevice::open())
            tc::Log::write(std::string("sound on ") + tc::AudioDevice::deviceName());
        tc::AdsService::setQuitHandler([] {
            SDL_Event q{};
            q.type = SDL_QUIT;
            SDL_PushEvent(&q);
        });
        engine.frameEnd.push_back([] { tc::Notice::update(tc::Time::unscaledDeltaTime()); });

        // The drawable's size, taken once a frame before the frame runs.
        tc::DrawableSize frameSize = window.syncScreenSize();
        engine.renderers.push_back([&](tc::Scene& s) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            // Beside the banner's strip, like the canvas.
            const tc::Rect view = tc::UiScreen::current().view;
            const int x = int(std::lround(view.x)), top = int(std::lround(view.y));
            const int w = int(std::lround(view.width)), h = int(std::lround(view.height));
            renderer.render(s, x, frameSize.height - top - h, w, h);
        });
        engine.frameEnd.push_back([] {
            if (tc::UiBackend::ready()) tc::UiBackend::render();
        });

        std::vector<PendingShot> shots;
        for (auto& s : options.screenshots) shots.push_back({s.file, s.seconds});
        auto takeShots = [&](double now) {
            for (auto& s : shots) {
                if (s.done || now + 1e-9 < s.at) continue;
                s.done = true;
                glBindFramebuffer(GL_FRAMEBUFFER, 0);
                glReadBuffer(GL_BACK);
                std::string err;
                const tc::DrawableSize size = window.drawableSize();
                if (tc::Screenshot::save(s.file, size.width, size.height, err))
                    tc::Log::write("screenshot " + s.file + " at " + std::to_string(now) + " s");
                else
                    std::fprintf(stderr, "screenshot failed: %s\n", err.c_str());
            }
        };
        // After the user interface has drawn, before the frame is shown.
        engine.frameEnd.push_back([&] { takeShots(tc::Time::time()); });
        // A video holds the frame loop (and game time) while it plays: its frames count
        // from the moment it started.
        platform->setVideoFrameHook([&](double videoSeconds) { takeShots(tc::Time::time() + videoSeconds); });

        if (!engine.scenes().loadNow(options.scene)) {
            std::fprintf(stderr, "cannot load the scene \"%s\"\n", options.scene.c_str());
            status = 1;
        }

        tc::FrameClock clock(SDL_GetPerformanceFrequency(), SDL_GetPerformanceCounter());
        bool running = status == 0;
        // Frames drawn on the real clock and the real time they took, for the log.
        long realFrames = 0;
        double realSeconds = 0;
        double realCpuStart = 0, realCpuSeconds = 0;  // the process's CPU clock over those frames
        // With --log, each second of the real clock: frames shown and the process's CPU
        // time per frame; and, for each scene asked for, the time from the request to its
        // first frame shown (uploads, shader work and the swap included).
        tc::FrameRateLog rateLog;
        std::optional<tc::SceneManager::Request> shownRequest;
        // One pass of the loop: events, then (unless minimised) a frame of dt seconds,
        // or of the real time since the last frame when dt is 0.
        long framesShown = 0;
        auto step = [&](double fixedDt) {
            // Once the first frame is on screen, the programs the levels use are made
            // ready (see engine/render/RendererWarmUp.h); the clock does not count the time it takes.
            if (framesShown == 1) {
                tc::warmUpRenderer(renderer, frameSize.width, frameSize.height);
                // The other scenes of the build list are built once and dropped, so that
                // their meshes and textures are read before they are asked for.
                tc::SceneManager& scenes = engine.scenes();
                if (const auto& build = scenes.loader())
                    for (const std::string& name : scenes.buildList())
                        if (name != scenes.activeName()) (void)build(name, scenes.indexOf(name));
                clock.restart(SDL_GetPerformanceCounter());
            }
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) running = false;
                window.handleEvent(e);
                tc::SdlInput::handleEvent(e);
            }
            tc::SdlInput::pollAxes();
            if (!running) return;
            const std::optional<double> dt = clock.next(SDL_GetPerformanceCounter(), window.minimized(), fixedDt);
            if (!dt) {
                // Nothing is drawn and game time stands still until the window is back.
                SDL_WaitEventTimeout(nullptr, 100);
                return;
            }
            frameSize = window.syncScreenSize();
            tc::UiBackend::setDisplaySize(frameSize.width, frameSize.height);
            if (tc::UiBackend::ready()) tc::UiBackend::beginFrame();
            const double cpuBefore = processCpuSeconds();
            engine.frame(*dt);
            window.swap();
            ++framesShown;
            if (const auto asked = engine.scenes().activeRequest(); asked && asked != shownRequest) {
                shownRequest = asked;
                const tc::SceneManager::Request now = tc::SceneManager::requestNow();
                const double ms = std::chrono::duration<double, std::milli>(now.at - asked->at).count();
                tc::Log::write("scene " + engine.scenes().activeName() + " on screen " + fixed(ms, 1) +
                               " ms after it was asked for (" + fixed((now.threadCpu - asked->threadCpu) * 1000.0, 1) +
                               " ms of the game thread's CPU)");
            }
            if (fixedDt == 0) {
                if (realFrames++ == 0) realCpuStart = cpuBefore;
                realSeconds += *dt;
                const double cpuNow = processCpuSeconds();
                realCpuSeconds = cpuNow - realCpuStart;
                if (options.echoLog)
                    if (auto sec = rateLog.frameShown(steadySeconds(), cpuNow))
                        tc::Log::write("frame rate second " + std::to_string(sec->index) + ": " +
                                       std::to_string(sec->frames) + " frames in " + fixed(sec->seconds, 3) + " s, " +
                                       fixed(sec->fps(), 2) + " per second, " + fixed(sec->cpuMsPerFrame, 2) +
                                       " ms of process CPU per frame");
            }
        };

        // A scenario script plays first, visibly, on the fixed clock of a headless run.
        if (running && !options.script.empty()) {
            try {
                tc::ScenarioScript script = tc::ScenarioScript::parseFile(options.script);
                tc::ScenarioRunner runner(engine, 1.0 / 60.0);
                connectScriptJoystick(runner);
                struct WindowClosed {};
                runner.stepFrame = [&](double dt) {
                    if (!running) throw WindowClosed{};
                    step(dt);
                };
                try {
                    runner.run(script);
                } catch (const WindowClosed&) {
                }
                clock.restart(SDL_GetPerformanceCounter());
                rateLog.restart();
            } catch (const tc::ScriptError& e) {
                std::fprintf(stderr, "%s\n", e.what());
                status = 2;
                running = false;
            }
        }
        while (running) {
            step(0);
            if (options.quitAfter && tc::Time::time() + 1e-9 >= *options.quitAfter) running = false;
            if (finished && finished()) running = false;
        }
        // Only a run of some length says anything about the frame rate.
        if (realFrames > 0 && realSeconds >= 1)
            tc::Log::write("drew " + std::to_string(realFrames) + " frames in " + std::to_string(realSeconds) +
                           " s on the real clock: " + std::to_string(double(realFrames) / realSeconds) + " per second, " +
                           fixed(realCpuSeconds * 1000.0 / double(realFrames), 2) + " ms of process CPU per frame");
        engine.renderers.clear();
        engine.frameEnd.clear();
        engine.inputSources.clear();
        engine.userInterface.clear();
        platform->setVideoFrameHook(nullptr);
        tc::AdsService::setQuitHandler(nullptr);
        // The scene's meshes, textures and voices are dropped while the context and the
        // audio device still exist.
        engine.scenes().replace(nullptr);
        tc::AudioDevice::close();
        tc::UiSystem::reset();
        tc::UiBackend::shutdown();
        tc::SdlInput::shutdown();
        tc::Platform::setBackend(nullptr);
    }
    return status;
}
