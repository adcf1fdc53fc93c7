#pragma once
#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace game {

// The foam behind a boat, on this object's renderer: shown only while the boat (this
// object's parent) moves over the water faster than `minSpeed` metres per second, its
// length growing with the speed up to its full length at `fullSpeed`, and shrinking
// away again when the boat slows down.
class VesselWake : public tc::Behaviour {
public:
    float minSpeed = 1.0f;
    float fullSpeed = 8.0f;
    float response = 1.5f;  // per second: how fast the length follows the speed

    void onStart() override;
    void onFrame() override;
    float length() const { return length_; }  // 0 (hidden) .. 1 (full)
    float speed() const { return speed_; }    // the boat's, smoothed, metres per second

private:
    void apply();
    tc::Vec3 last_{0, 0, 0};
    tc::Vec3 baseScale_{1, 1, 1};
    float length_ = 0, speed_ = 0;
    bool known_ = false;
};

}  // namespace game
