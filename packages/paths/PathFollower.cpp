/*
 * Each frame turns speed and frame time into a distance budget and spends it walking from point to
 * point. The position is written once at the end of the walk, and the object then turns toward the
 * last direction travelled. The target index carries over between frames, while the points
 * themselves are read afresh, so a path may change as it is followed.
 */
#include "packages/paths/PathFollower.h"

#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"

namespace tc {

void PathFollower::pause() { paused_ = true; }
void PathFollower::resume() { paused_ = false; }

// Leaves the pause alone: a paused follower stays where it is until resume.
void PathFollower::restart() {
    target_ = 0;
    finished_ = false;
}

std::vector<Vec3> PathFollower::waypoints() const {
    // A path object wins over `points` even when it has no children; the result is then empty.
    if (SceneObject* p = path.get()) {
        std::vector<Vec3> out;
        out.reserve(p->childCount());
        for (SceneObject* c : p->children()) out.push_back(c->transform().position());
        return out;
    }
    return points;
}

void PathFollower::onFrame() {
    if (paused_ || finished_ || speed <= 0) return;
    // Only the points this frame reaches are read (a marker's world position walks its
    // parents), not the whole path.
    SceneObject* markers = path.get();
    const size_t count = markers ? markers->childCount() : points.size();
    if (count == 0) return;
    auto point = [&](int i) { return markers ? markers->child(size_t(i))->transform().position() : points[size_t(i)]; };
    // The path may have shrunk since the last frame; the lookup above does no range check of its
    // own.
    if (target_ >= int(count)) target_ = 0;

    const float dt = Time::deltaTime();
    float budget = speed * dt;
    Vec3 pos = transform().position();
    Vec3 heading{0, 0, 0};
    // Walk through as many points as this frame's distance reaches, so speed holds
    // however close the points are; a bound on the steps keeps degenerate paths (all
    // points in one place) from spinning.
    for (size_t steps = 0; budget > 0 && steps <= count; ++steps) {
        const Vec3 at = point(target_);
        Vec3 to = at - pos;
        float len = glm::length(to);
        // A point this close gives no usable direction, so the heading of the previous step stays
        // and a division by nearly zero is avoided.
        if (len > 1e-6f) heading = to / len;
        // With speed 5 and a 0.1 s frame the budget is 0.5: points 0.2 apart use up 0.2 and 0.2,
        // and the last 0.1 goes toward the third.
        if (len > budget) {
            pos += heading * budget;
            budget = 0;
            break;
        }
        pos = at;
        budget -= len;
        if (target_ + 1 < int(count)) {
            ++target_;
        } else if (loop) {
            target_ = 0;
        } else {
            // The position is still written after the loop, so the object ends exactly on the last
            // point.
            finished_ = true;
            break;
        }
    }
    transform().setPosition(pos);
    if (faceDirection && glm::length(heading) > 0) face(heading, dt);
}

void PathFollower::face(const Vec3& dir, float dt) {
    Vec3 d = dir;
    if (keepLevel) {
        d.y = 0;
        if (glm::length(d) < 1e-6f) return;
        d = glm::normalize(d);
    }
    // Straight up or down has no heading to take.
    if (std::fabs(glm::dot(d, kUp)) > 0.9999f) return;
    Quat want = lookRotation(d, kUp);
    if (turnSpeed <= 0) {
        transform().setRotation(want);
        return;
    }
    Quat have = transform().rotation();
    // A quaternion and its negative are the same rotation, hence the absolute value. A dot product
    // of 0.7071 gives 45 degrees, doubled to a turn of 90.
    float cosHalf = std::fabs(glm::dot(have, want));
    float angle = glm::degrees(2.0f * std::acos(std::fmin(1.0f, cosHalf)));
    float stepDeg = turnSpeed * dt;
    if (angle <= stepDeg || angle < 1e-4f) {
        transform().setRotation(want);
        return;
    }
    // The angle exceeds the step here, so the fraction stays below 1: 3 of 90 degrees is 1/30 of
    // the way.
    transform().setRotation(glm::slerp(have, want, stepDeg / angle));
}

TC_COMPONENT(PathFollower, {
    t.field("path", &PathFollower::path);
    t.field("points", &PathFollower::points);
    t.field("speed", &PathFollower::speed);
    t.field("loop", &PathFollower::loop);
    t.field("faceDirection", &PathFollower::faceDirection);
    t.field("turnSpeed", &PathFollower::turnSpeed);
    t.field("keepLevel", &PathFollower::keepLevel);
    t.method("pause", &PathFollower::pause);
    t.method("resume", &PathFollower::resume);
    t.method("restart", &PathFollower::restart);
    t.property("paused", FieldType::Bool, [](const PathFollower& f) { return json(f.paused()); });
    t.property("targetIndex", FieldType::Int, [](const PathFollower& f) { return json(f.targetIndex()); });
})

}  // namespace tc
