#include "engine/core/Time.h"

#include <algorithm>

namespace tc {
namespace {
struct TimeState {
    float delta = 0, unscaled = 0, scale = 1;
    double time = 0, real = 0;
    uint64_t frames = 0;
    bool inPhysics = false;
};
TimeState& st() {
    static TimeState s;
    return s;
}
}  // namespace

float Time::deltaTime() { return st().inPhysics ? kFixedStep : st().delta; }
float Time::unscaledDeltaTime() { return st().unscaled; }
double Time::time() { return st().time; }
double Time::realTime() { return st().real; }
float Time::timeScale() { return st().scale; }
// NaN would poison scaled time for the rest of the run; it counts as 0 like a negative.
void Time::setTimeScale(float s) { st().scale = (s > 0) ? s : 0; }
uint64_t Time::frameCount() { return st().frames; }
bool Time::inPhysicsStep() { return st().inPhysics; }
void Time::reset() { st() = TimeState{}; }

void Time::beginFrame(double realDt) {
    auto& s = st();
    double clamped = std::min(std::max(realDt, 0.0), double(kMaxFrame));
    s.unscaled = float(clamped);
    s.delta = float(clamped * s.scale);
    s.real += realDt;
    // Summed in double from the real duration, not from the float delta: frame
    // lengths such as 0.02 s then add up to whole seconds.
    s.time += clamped * double(s.scale);
    ++s.frames;
}

void Time::setInPhysicsStep(bool on) { st().inPhysics = on; }
void Time::advanceScaled(double dt) { st().time += dt; }

}  // namespace tc
