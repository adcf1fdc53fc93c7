#include "packages/vehicle/Drivetrain.h"

#include <algorithm>
#include <cmath>

namespace tc {

namespace {
// Shape constants of the grip curve (the "magic formula" of tyre data with its
// stiffness and shape factors): the peak lies where 1.6 atan(11 a) = pi / 2.
constexpr float kGripStiffness = 11.0f, kGripShape = 1.6f;
}  // namespace

float tyreGripCurve(float a) {
    a = std::abs(a);
    if (!std::isfinite(a)) return kSlidingGrip;
    return std::max(0.0f, std::sin(kGripShape * std::atan(kGripStiffness * a)));
}

float tyrePeakSlipAngle() { return std::tan(1.5707963f / kGripShape) / kGripStiffness; }

float engineTorqueCurve(float rpm, float maxRpm) {
    if (!(maxRpm > 0) || !(rpm >= 0)) return 0;
    // Share of peak torque at shares of the limiter speed.
    static const float kAt[] = {0.0f, 0.15f, 0.3f, 0.45f, 0.7f, 0.9f, 1.0f};
    static const float kShare[] = {0.5f, 0.62f, 0.85f, 1.0f, 1.0f, 0.86f, 0.72f};
    float x = rpm / maxRpm;
    if (x > 1.02f) return 0;  // the limiter
    x = std::min(x, 1.0f);
    for (int i = 1; i < 7; ++i)
        if (x <= kAt[i]) {
            float t = (x - kAt[i - 1]) / (kAt[i] - kAt[i - 1]);
            return kShare[i - 1] + (kShare[i] - kShare[i - 1]) * t;
        }
    return kShare[6];
}

void Gearbox::reset() {
    gear_ = 1;
    rpm_ = 0;
    shiftLeft_ = 0;
}

float Gearbox::ratio(const Setup& s) const {
    if (shiftLeft_ > 0 || s.ratios.empty()) return 0;
    if (gear_ < 0) return -s.ratios.front() * s.finalDrive;
    return s.ratios[size_t(std::clamp(gear_, 1, int(s.ratios.size())) - 1)] * s.finalDrive;
}

void Gearbox::update(const Setup& s, float wheelRpm, float throttle, bool reverse, float dt) {
    const int n = int(s.ratios.size());
    if (n == 0) {
        rpm_ = s.idleRpm;
        return;
    }
    if (!std::isfinite(wheelRpm)) wheelRpm = 0;
    throttle = std::clamp(std::isfinite(throttle) ? throttle : 0.0f, 0.0f, 1.0f);
    shiftLeft_ = std::max(0.0f, shiftLeft_ - dt);
    const float wheel = std::abs(wheelRpm);
    // Into reverse or out of it only when nearly stopped.
    if (wheel * s.ratios.front() * s.finalDrive < s.idleRpm) {
        if (reverse && gear_ > 0) gear_ = -1;
        if (!reverse && gear_ < 0) gear_ = 1;
    }
    gear_ = gear_ < 0 ? -1 : std::clamp(gear_, 1, n);
    auto coupled = [&](int g) { return wheel * s.ratios[size_t(g - 1)] * s.finalDrive; };
    if (gear_ > 0 && shiftLeft_ <= 0) {
        if (gear_ < n && coupled(gear_) > 0.9f * s.maxRpm) {
            ++gear_;
            shiftLeft_ = s.shiftTime;
        } else if (gear_ > 1 && coupled(gear_) < 0.4f * s.maxRpm && coupled(gear_ - 1) < 0.8f * s.maxRpm) {
            --gear_;
            shiftLeft_ = s.shiftTime * 0.5f;
        }
    }
    const float engaged = gear_ < 0 ? wheel * s.ratios.front() * s.finalDrive : coupled(gear_);
    // The torque converter lets the engine run above the wheels at low speed.
    const float stall = s.idleRpm + throttle * (0.45f * s.maxRpm - s.idleRpm);
    rpm_ = std::max(engaged, std::max(s.idleRpm, stall));
}

}  // namespace tc
