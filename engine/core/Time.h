#pragma once
#include <cstdint>

namespace tc {

// Game time. Frame duration (scaled) = real duration, clamped to 1/3 s, times the time
// scale; inside a physics step deltaTime() is the fixed step. Scaled time since start
// is kept in double so that long sessions do not drift.
class Time {
public:
    static float deltaTime();          // scaled; the fixed step inside a physics step
    static float unscaledDeltaTime();  // real frame duration (clamped)
    static float fixedDeltaTime() { return kFixedStep; }
    static double time();              // scaled seconds since the engine started
    static double realTime();          // real seconds since the engine started
    static float timeScale();
    static void setTimeScale(float s);
    static uint64_t frameCount();
    static bool inPhysicsStep();

    static constexpr float kFixedStep = 0.02f;
    static constexpr float kMaxFrame = 1.0f / 3.0f;

    // Driven by the engine's frame loop.
    static void reset();
    static void beginFrame(double realDt);
    static void setInPhysicsStep(bool on);
    static void advanceScaled(double dt);  // only the engine's frame loop
};

}  // namespace tc
