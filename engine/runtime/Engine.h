#pragma once
// One frame, in this order (the contract every behaviour relies on):
//   1. input is read (keys that went down this frame, pointers, controls);
//   2. a finished background scene load replaces the scene;
//   3. pending onStart calls;
//   4. physics steps: an accumulator of scaled time runs zero or more fixed steps of
//      0.02 s; each step calls onPhysicsStep, then the scene systems advance the
//      physics world by one step and deliver the trigger and collision events it
//      buffered;
//   5. onFrame;
//   6. timed routines and delayed calls whose scaled wait has elapsed resume;
//   7. onAfterFrame;
//   8. deferred destroys; a scene load requested "at once" happens here;
//   9. render, then the GUI pass (onGui) and the user interface.
// Frame duration (scaled) = real duration clamped to 1/3 s, times the time scale.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/scene/SceneManager.h"

namespace tc {

struct EngineOptions {
    bool headless = true;
    uint64_t seed = 1;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine* current();

    SceneManager& scenes() { return scenes_; }
    const SceneManager& scenes() const { return scenes_; }
    Scene* scene() const { return scenes_.active(); }
    bool headless() const { return options_.headless; }
    uint64_t seed() const { return options_.seed; }

    // One frame of the order above, with the given real duration.
    void frame(double realDt);
    void runFrames(int n, double dt = 1.0 / 60.0);
    void runSeconds(double seconds, double dt = 1.0 / 60.0);

    int physicsStepsLastFrame() const { return stepsLastFrame_; }

    // Step 1 sources (window events, scenario scripts, autoplay).
    std::vector<std::function<void()>> inputSources;
    // Step 9: drawing the scene; the GUI pass runs after these.
    std::vector<std::function<void(Scene&)>> renderers;
    // Around the GUI pass: the drawing backend begins and ends it.
    std::function<void()> beginGuiPass, endGuiPass;
    // After the GUI pass: the user interface (canvas) draws and takes pointers.
    std::vector<std::function<void(Scene&)>> userInterface;
    // After everything else in the frame (presenting, screenshots).
    std::vector<std::function<void()>> frameEnd;

private:
    EngineOptions options_;
    SceneManager scenes_;
    double accumulator_ = 0;
    int stepsLastFrame_ = 0;
    Engine* previous_ = nullptr;
};

}  // namespace tc
