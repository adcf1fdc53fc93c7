#pragma once
// The parts of a car's handling that need no physics world: the tyre's grip curve,
// the engine's torque curve and the automatic gearbox. The car controller feeds them
// from its wheels and applies what they give.
#include <vector>

namespace tc {

// Grip of a tyre against its slip angle, as a share of its peak grip: rises steeply,
// peaks near 8 degrees and falls off to about 0.6 when the tyre slides sideways, so a
// car past its limit slides progressively instead of turning on rails.
float tyreGripCurve(float slipAngleRadians);
// The slip angle of the peak.
float tyrePeakSlipAngle();
// The share of peak grip a locked or spinning tyre keeps.
constexpr float kSlidingGrip = 0.6f;

// Engine torque against engine speed, as a share of the peak torque: a petrol or
// diesel shape, flat through the middle and falling toward the limiter.
float engineTorqueCurve(float rpm, float maxRpm);

// An automatic gearbox with a torque converter: picks gears by engine speed, cuts the
// drive while it shifts, and lets the engine run up to its launch speed at a standstill.
class Gearbox {
public:
    struct Setup {
        std::vector<float> ratios{3.5f, 2.1f, 1.4f, 1.0f, 0.8f};
        float finalDrive = 3.9f;
        float idleRpm = 900, maxRpm = 6000;
        float shiftTime = 0.3f;  // seconds without drive while a gear changes
    };

    void reset();
    // One step: `wheelRpm` is the driven wheels' mean speed (revolutions per minute,
    // negative rolling back), `throttle` 0..1 the pedal, `reverse` the driver's wish.
    void update(const Setup& s, float wheelRpm, float throttle, bool reverse, float dt);

    int gear() const { return gear_; }        // 1.. forward, -1 reverse
    float rpm() const { return rpm_; }        // engine speed
    bool shifting() const { return shiftLeft_ > 0; }
    // Overall ratio from engine to wheel (negative in reverse); 0 while shifting.
    float ratio(const Setup& s) const;

private:
    int gear_ = 1;
    float rpm_ = 0;
    float shiftLeft_ = 0;
};

}  // namespace tc
