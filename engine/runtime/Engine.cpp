#include "engine/runtime/Engine.h"

#include "engine/core/Input.h"
#include "engine/core/Random.h"
#include "engine/platform/HeapTuning.h"
#include "engine/routines/Routine.h"
#include "engine/ui/Gui.h"

namespace tc {
namespace {
Engine* g_current = nullptr;
}

Engine::Engine(EngineOptions options) : options_(options), previous_(g_current) {
    g_current = this;
    Scene::setActiveSource([]() -> Scene* { return g_current ? g_current->scene() : nullptr; });
    Time::reset();
    Input::reset();
    Random::seed(options.seed);
    // A new scene's physics starts on a whole step: what the previous scene left of a step
    // would otherwise shift every step of the next one by a different fraction of a frame.
    scenes_.sceneStarted.push_back([this](Scene&) { accumulator_ = 0; });
}

Engine::~Engine() {
    scenes_.replace(nullptr);
    g_current = previous_;
}

Engine* Engine::current() { return g_current; }

void Engine::frame(double realDt) {
    Time::beginFrame(realDt);

    // 1. input
    for (auto& src : inputSources) src();

    // 2. a finished background load
    scenes_.applyFinishedBackground(Time::realTime());

    Scene* s = scenes_.active();
    if (s) {
        // 3. pending starts
        s->runPendingStarts();

        // 4. physics steps on scaled time
        accumulator_ += double(Time::deltaTime());
        stepsLastFrame_ = 0;
        const double step = Time::kFixedStep;
        while (accumulator_ + 1e-9 >= step) {
            accumulator_ -= step;
            if (accumulator_ < 0) accumulator_ = 0;
            Time::setInPhysicsStep(true);
            s->runPhysicsStep(Time::kFixedStep);
            Time::setInPhysicsStep(false);
            ++stepsLastFrame_;
            // A step may have replaced nothing (loads wait for step 8), but keep the
            // number of steps per frame bounded, as the frame length is.
            if (stepsLastFrame_ >= 20) {
                accumulator_ = 0;
                break;
            }
        }

        // 5. per frame
        s->runFrame();
        // 6. routines and delayed calls
        s->routines().tick();
        // 7. after all per-frame work
        s->runAfterFrame();
        // 8. destroys
        s->flushDestroys();
    }
    // 8. a load at once
    scenes_.applyAtOnce();

    // 9. render, GUI pass, user interface
    if (Scene* cur = scenes_.active()) {
        for (auto& r : renderers) r(*cur);
        Gui::beginPass();
        if (beginGuiPass) beginGuiPass();
        cur->runGui(&Gui::resetState);
        if (endGuiPass) endGuiPass();
        Gui::endPass();
        for (auto& ui : userInterface) ui(*cur);
    }
    for (auto& f : frameEnd) f();
    Input::clearEdges();
    keepHeapOnHugePages();
}

void Engine::runFrames(int n, double dt) {
    for (int i = 0; i < n; ++i) frame(dt);
}

void Engine::runSeconds(double seconds, double dt) {
    long n = long(seconds / dt + 0.5);
    for (long i = 0; i < n; ++i) frame(dt);
}

}  // namespace tc
