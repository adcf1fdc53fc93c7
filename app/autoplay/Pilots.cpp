#include "app/autoplay/Pilots.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Input.h"
#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/HelicopterController.h"
#include "packages/joystick/Joystick.h"
#include "packages/vehicle/CarController.h"

namespace autoplay {

namespace {

constexpr float kPi = 3.14159265358979f;

tc::Vec3 flat(const tc::Vec3& v) { return {v.x, 0, v.z}; }

float wrap180(float deg) {
    while (deg > 180) deg -= 360;
    while (deg < -180) deg += 360;
    return deg;
}

float headingOf(const tc::Vec3& d) { return std::atan2(d.x, d.z) * 180 / kPi; }

float sign(float v) { return v > 0 ? 1.0f : (v < 0 ? -1.0f : 0.0f); }

// The driver's hands on the gamepad: the triggers for the pedals, the left stick to
// steer; the car reads them as a player's. (No handbrake: a stopped car holds itself,
// and the A button is the helicopter's lift too.)
void gamepad(float throttle, float steer) {
    throttle = std::clamp(throttle, -1.0f, 1.0f);
    tc::Input::setAxis(tc::GamepadAxis::RightTrigger, std::max(0.0f, throttle));
    tc::Input::setAxis(tc::GamepadAxis::LeftTrigger, std::max(0.0f, -throttle));
    tc::Input::setAxis(tc::GamepadAxis::LeftX, steer);
}

}  // namespace

float groundDistance(const tc::Vec3& a, const tc::Vec3& b) { return glm::length(flat(b - a)); }

float bearingError(const tc::Vec3& forward, const tc::Vec3& from, const tc::Vec3& to) {
    tc::Vec3 d = flat(to - from);
    if (glm::length(d) < 1e-4f) return 0;
    return wrap180(headingOf(d) - headingOf(flat(forward)));
}

// ---- route ------------------------------------------------------------------------

void RouteTracker::setRoute(std::vector<tc::Vec3> points) {
    points_ = std::move(points);
    seg_ = 0;
    t_ = 0;
}

void RouteTracker::update(const tc::Vec3& at) {
    if (points_.size() < 2) return;
    // The nearest projection on this segment or the next two; a vehicle that cuts a
    // corner moves on, one that falls back keeps its place.
    float best = 1e30f;
    size_t bestSeg = seg_;
    float bestT = t_;
    for (size_t s = seg_; s < std::min(seg_ + 3, points_.size() - 1); ++s) {
        tc::Vec3 a = flat(points_[s]), b = flat(points_[s + 1]);
        tc::Vec3 ab = b - a;
        float len2 = glm::dot(ab, ab);
        float t = len2 > 1e-6f ? std::clamp(glm::dot(flat(at) - a, ab) / len2, 0.0f, 1.0f) : 1.0f;
        if (s == seg_) t = std::max(t, t_);
        float d = glm::length(flat(at) - (a + ab * t));
        if (d < best - 0.01f) {
            best = d;
            bestSeg = s;
            bestT = t;
        }
    }
    seg_ = bestSeg;
    t_ = bestT;
    if (t_ >= 1 && seg_ + 2 < points_.size()) {
        ++seg_;
        t_ = 0;
    }
}

tc::Vec3 RouteTracker::ahead(float distance) const {
    if (points_.empty()) return {0, 0, 0};
    if (points_.size() == 1) return points_[0];
    size_t s = seg_;
    float t = t_;
    while (true) {
        tc::Vec3 a = points_[s], b = points_[s + 1];
        float len = groundDistance(a, b);
        float left = len * (1 - t);
        if (distance <= left || s + 2 >= points_.size()) {
            if (len < 1e-4f) return b;
            float u = std::min(1.0f, t + distance / len);
            return a + (b - a) * u;
        }
        distance -= left;
        ++s;
        t = 0;
    }
}

float RouteTracker::remaining() const {
    if (points_.size() < 2) return 0;
    float sum = groundDistance(points_[seg_], points_[seg_ + 1]) * (1 - t_);
    for (size_t s = seg_ + 1; s + 1 < points_.size(); ++s) sum += groundDistance(points_[s], points_[s + 1]);
    return sum;
}

float RouteTracker::turnWithin(float distance) const {
    float worst = 0;
    float along = -groundDistance(points_[seg_], points_[std::min(seg_ + 1, points_.size() - 1)]) * t_;
    for (size_t s = seg_; s + 2 < points_.size(); ++s) {
        along += groundDistance(points_[s], points_[s + 1]);
        if (along > distance) break;
        tc::Vec3 d1 = flat(points_[s + 1] - points_[s]), d2 = flat(points_[s + 2] - points_[s + 1]);
        if (glm::length(d1) < 1e-3f || glm::length(d2) < 1e-3f) continue;
        worst = std::max(worst, std::abs(wrap180(headingOf(d2) - headingOf(d1))));
    }
    return worst;
}

// ---- wheeled vehicles ---------------------------------------------------------------

void CarPilot::reset() {
    if (onPad_) gamepad(0, 0);
    onPad_ = false;
    slowSince_ = -1;
    reverseUntil_ = -1;
    stuckTries_ = 0;
    offset_ = 0;
}

void CarPilot::hold(tc::CarController& car) {
    float kmh = car.speedKmh();
    onPad_ = true;
    gamepad(kmh > 1 ? -1.0f : (kmh < -1 ? 1.0f : 0.0f), 0);
}

bool CarPilot::drive(tc::CarController& car, RouteTracker& route, double now) {
    onPad_ = true;
    if (route.empty()) {
        hold(car);
        return true;
    }
    const tc::Transform& tf = car.transform();
    const tc::Vec3 pos = tf.position();
    const float kmh = car.speedKmh();
    route.update(pos);
    const float toEnd = groundDistance(pos, route.end());
    const float left = std::max(route.remaining(), route.remaining() < 1 ? toEnd : 0.0f);

    if (toEnd < 2.0f || (route.remaining() < 0.5f && toEnd < 5.0f)) {
        hold(car);
        slowSince_ = -1;
        return std::abs(kmh) < 1;
    }

    if (now < reverseUntil_) {
        gamepad(-0.8f, reverseSteer_);
        return false;
    }

    // Pure pursuit: steer toward a point ahead on the route, further ahead when fast.
    const float mps = std::abs(kmh) / 3.6f;
    const float look = std::clamp(5.0f + 0.6f * mps, 6.0f, 16.0f);
    tc::Vec3 target = left < look ? route.end() : route.ahead(look);
    if (offset_ != 0 && (left < offsetEnd_ || left < 15)) offset_ = 0;
    if (offset_ != 0) {
        tc::Vec3 dir = flat(route.ahead(look + 2) - route.ahead(look));
        if (glm::length(dir) > 1e-3f) {
            dir = glm::normalize(dir);
            target += tc::Vec3(dir.z, 0, -dir.x) * offset_;
        }
    }
    const float err = bearingError(tf.forward(), pos, target);
    const float steer = std::clamp(err / 22.0f, -1.0f, 1.0f);

    // A last point beside the car, inside the circle it drives with the wheel full
    // over, cannot be reached going forward (it would circle it for ever): back up
    // with the wheel the other way, which swings the nose toward it, then try again.
    if (toEnd < 25 && std::abs(steer) >= 1 && mps > 0.5f) {
        const float endErr = std::abs(bearingError(tf.forward(), pos, route.end()));
        const auto* rb = car.object().getComponent<tc::Rigidbody>();
        const float yaw = rb ? std::abs(rb->angularVelocity().y) : 0.0f;
        if (endErr > 45 && yaw > 0.05f) {
            const float turning = mps / yaw;
            const float needed = toEnd / (2 * std::sin(endErr * kPi / 180));
            if (needed < 0.9f * turning) {
                reverseUntil_ = now + 2.5;
                reverseSteer_ = err >= 0 ? -1.0f : 1.0f;
                slowSince_ = -1;
                gamepad(-0.8f, reverseSteer_);
                return false;
            }
        }
    }

    // Speed: a cruise, less before corners and when pointing away, and a braking
    // curve that ends on the last point.
    float wanted = 50.0f;
    wanted = std::min(wanted, std::max(14.0f, 50.0f - 0.45f * route.turnWithin(30 + mps * 2)));
    if (std::abs(err) > 40) wanted = std::min(wanted, 12.0f);
    wanted = std::min(wanted, 3.6f * std::sqrt(2 * 1.8f * std::max(0.0f, left - 1.5f)) + 4.0f);

    float throttle = std::clamp((wanted - kmh) * 0.15f, -1.0f, 1.0f);
    if (kmh < 1 && throttle < 0) throttle = 0;  // a negative pedal would reverse
    gamepad(throttle, steer);

    // Stuck against something: back off with the wheel turned the other way.
    if (wanted > 8 && std::abs(kmh) < 2) {
        if (slowSince_ < 0) slowSince_ = now;
        if (now - slowSince_ > 3) {
            ++stuckTries_;
            reverseUntil_ = now + 2.5;
            reverseSteer_ = steer >= 0 ? -1.0f : 1.0f;
            slowSince_ = -1;
            // Right of the route first, then left, wider each time round.
            offset_ = (stuckTries_ % 2 ? 1.0f : -1.0f) * (3.5f + 1.5f * float((stuckTries_ - 1) / 2));
            offsetEnd_ = left - 30;
        }
    } else {
        slowSince_ = -1;
    }
    return false;
}

// ---- ship ---------------------------------------------------------------------------

bool ShipPilot::sail(tc::Joystick& stick, tc::SceneObject& ship, RouteTracker& route) {
    auto deflect = [&](float h, float v) {
        stick.setHeld(h != 0 || v != 0);
        stick.setDeflection(h, v);
    };
    if (route.empty()) {
        deflect(0, 0);
        return true;
    }
    const tc::Vec3 pos = ship.transform().position();
    route.update(pos);
    const float toEnd = groundDistance(pos, route.end());
    if (toEnd < 2.5f) {
        deflect(0, 0);
        return true;
    }
    const tc::Vec3 target = route.remaining() < 30 ? route.end() : route.ahead(30);
    const float err = bearingError(ship.transform().forward(), pos, target);
    if (std::abs(err) > 20)
        deflect(sign(err), 0);  // turn on the spot
    else if (std::abs(err) > 3)
        deflect(sign(err), 1);
    else
        deflect(0, 1);
    return false;
}

// ---- helicopter ---------------------------------------------------------------------

void HeliPilot::reset() {
    climbing_ = false;
    descending_ = false;
    takeoffY_ = 0;
    pulseUntil_ = -1;
    nextPulse_ = -1;
}

HeliInput HeliPilot::fly(game::HelicopterController& heli, RouteTracker& route, double now) {
    HeliInput in;
    tc::Rigidbody* body = heli.HelicopterModel.get();
    if (!body || route.empty() || heli.isBlast) return in;
    const tc::Transform& tf = body->transform();
    const tc::Vec3 pos = tf.position();
    const tc::Vec3 vel = body->velocity();
    const tc::Vec3 end = route.end();
    route.update(pos);
    const float toEnd = groundDistance(pos, end);
    const float hSpeed = glm::length(flat(vel));

    if (heli.IsOnGround) {
        // Landed on the end point: stay. Anywhere else: lift off.
        if (toEnd < 5 && pos.y < end.y + 1.5f) return in;
        takeoffY_ = pos.y;
        climbing_ = true;
        descending_ = false;
        in.liftUp = true;
        return in;
    }
    if (climbing_) {
        // Clear of the pad; forward flight climbs on its own from here.
        if (pos.y < takeoffY_ + 4 && vel.y < 4) {
            in.liftUp = true;
            return in;
        }
        climbing_ = false;
    }

    if (descending_ ? toEnd > 6 : toEnd > 3) {
        descending_ = false;
        const bool lastStretch = route.remaining() < 40;
        const tc::Vec3 target = lastStretch ? end : route.ahead(40);
        const float err = bearingError(tf.forward(), pos, target);
        // Drag stops the helicopter in about its speed in metres, plus the input's decay.
        const float stopping = hSpeed * 1.0f + 5.0f;
        if (std::abs(err) > 10) in.h = sign(err);
        const bool far = !lastStretch || toEnd > stopping;
        if (far && std::abs(err) < 35) {
            in.v = 1;
        } else if (!far && hSpeed < 1.0f && std::abs(err) < 15) {
            // Short, spaced pushes for the last metres.
            if (now >= nextPulse_) {
                pulseUntil_ = now + 0.25;
                nextPulse_ = now + 1.5;
            }
            if (now < pulseUntil_) in.v = 1;
        }
        return in;
    }

    // Over the end point: sink onto it, slower as it comes near.
    descending_ = true;
    const float above = pos.y - end.y;
    const float sink = std::clamp(above * 0.35f, 0.0f, 3.0f);
    if (above > 0.5f && vel.y > -sink) in.liftDown = true;
    return in;
}

}  // namespace autoplay
