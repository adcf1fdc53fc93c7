#pragma once
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace tc {
class CarController;
class Joystick;
class SceneObject;
}  // namespace tc

namespace game {
class HelicopterController;
}

namespace autoplay {

// Where a vehicle is along the points of a leg: the segment it is on and the point it
// is heading for. Points are compared on the ground plane (x, z).
class RouteTracker {
public:
    void setRoute(std::vector<tc::Vec3> points);
    const std::vector<tc::Vec3>& points() const { return points_; }
    bool empty() const { return points_.empty(); }
    const tc::Vec3& end() const { return points_.back(); }

    // Moves the tracked place forward to the projection of `at` (never back).
    void update(const tc::Vec3& at);
    // The route point `distance` ahead of the tracked place.
    tc::Vec3 ahead(float distance) const;
    // Length of the route left from the tracked place to the end.
    float remaining() const;
    // The largest change of direction (degrees) within `distance` ahead.
    float turnWithin(float distance) const;

private:
    std::vector<tc::Vec3> points_;
    size_t seg_ = 0;   // from points_[seg_] to points_[seg_ + 1]
    float t_ = 0;      // place on that segment, 0..1
};

// Signed angle (degrees) from `forward` to the direction from `from` to `to`, on the
// ground plane; positive when the target lies to the right.
float bearingError(const tc::Vec3& forward, const tc::Vec3& from, const tc::Vec3& to);
float groundDistance(const tc::Vec3& a, const tc::Vec3& b);

// Wheeled vehicles, through the gamepad's triggers, stick and A button (the engine's
// input), as a player with a gamepad drives.
class CarPilot {
public:
    void reset();
    // One frame of driving along the route; true while it stands at the route's end.
    bool drive(tc::CarController& car, RouteTracker& route, double now);
    // True once it could not free the car in many tries.
    bool stuck() const { return stuckTries_ >= kMaxTries; }
    void hold(tc::CarController& car);

private:
    static constexpr int kMaxTries = 8;
    bool onPad_ = false;  // holds gamepad input that a reset lets go
    double slowSince_ = -1;
    double reverseUntil_ = -1;
    float reverseSteer_ = 0;
    int stuckTries_ = 0;
    // After backing off, the car passes what held it up beside the route: `offset_`
    // metres to the right (negative: left) until `offsetEnd_` metres of route are left.
    float offset_ = 0;
    float offsetEnd_ = 0;
};

// The ship, through the joystick of its controls: turn on the spot toward the next
// point, sail on once it lies ahead, stop on the last point (the ship stops dead).
class ShipPilot {
public:
    void reset() {}
    bool sail(tc::Joystick& stick, tc::SceneObject& ship, RouteTracker& route);
};

// What the helicopter pilot wants of the control panel this frame.
struct HeliInput {
    bool liftUp = false, liftDown = false;
    float h = 0, v = 0;  // joystick
};

// The helicopter: lift off, fly forward (it climbs to its ceiling on its own) turning
// toward the next point, slow down before the last one, then sink onto it.
class HeliPilot {
public:
    void reset();
    HeliInput fly(game::HelicopterController& heli, RouteTracker& route, double now);

private:
    bool climbing_ = false;
    bool descending_ = false;
    float takeoffY_ = 0;
    double pulseUntil_ = -1;
    double nextPulse_ = -1;
};

}  // namespace autoplay
