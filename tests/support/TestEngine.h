#pragma once
// A fresh engine with an empty scene, headless, for tests.
#include <memory>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"

namespace tctest {

struct TestEngine {
    tc::Engine engine;
    tc::Scene* scene = nullptr;

    explicit TestEngine(const char* sceneName = "Test") {
        tc::Log::clear();
        tc::Platform::reset();
        tc::Prefs::useMemory();
        auto s = std::make_unique<tc::Scene>(sceneName);
        scene = s.get();
        pending_ = std::move(s);
    }
    // Builds objects first with scene(), then start() makes the scene live.
    void start() { engine.scenes().replace(std::move(pending_)); }
    void frames(int n) { engine.runFrames(n); }
    void seconds(double s) { engine.runSeconds(s); }

private:
    std::unique_ptr<tc::Scene> pending_;
};

}  // namespace tctest
