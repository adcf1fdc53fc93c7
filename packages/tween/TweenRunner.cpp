/*
 * Takes each tween from its delay through the turn to removal, holding at most one per axis.
 * Beginning a tween settles its start and moves its end to within half a turn of it, so plain
 * interpolation goes the short way. Each frame writes the eased angles first and drops the
 * finished tweens afterwards.
 */
#include "packages/tween/TweenRunner.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"

namespace tc {

namespace {
// The signed turn in (-180, 180] from a to b.
float shortestTurn(float a, float b) {
    // fmod keeps the sign: from 315 to 0 it gives -315, which becomes +45. A half turn either way
    // comes out as +180.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d;
}

void setAxis(Transform& tr, int axis, float value) {
    Vec3 e = tr.localEulerAngles();
    e[axis] = value;
    tr.setLocalEulerAngles(e);
}
}  // namespace

void TweenRunner::add(const RotationTween& t) {
    std::erase_if(tweens_, [&](const RotationTween& o) { return o.axis == t.axis; });
    tweens_.push_back(t);
    RotationTween& added = tweens_.back();
    if (added.startFixed) setAxis(transform(), added.axis, added.start);
    if (added.delay <= 0) begin(added);
}

// Runs once per tween, since it overwrites the end. After a delay the start is the angle at that
// moment, not the one when the tween was added.
void TweenRunner::begin(RotationTween& t) {
    t.begun = true;
    if (!t.startFixed) t.start = transform().localEulerAngles()[t.axis];
    t.end = t.start + shortestTurn(t.start, t.end);
}

void TweenRunner::onFrame() {
    float dt = Time::deltaTime();
    for (auto& t : tweens_) {
        if (!t.begun) {
            t.delay -= dt;
            if (t.delay > 0) continue;
            // The part of the frame after the delay counts toward the turn.
            float over = -t.delay;
            // With 0.3 s of delay left and a 0.5 s frame, the turn starts 0.2 s in.
            begin(t);
            t.elapsed = over;
        } else {
            t.elapsed += dt;
        }
        float p = t.time > 0 ? std::min(1.0f, t.elapsed / t.time) : 1.0f;
        float value = p >= 1 ? t.end : t.start + (t.end - t.start) * applyEase(t.ease, p);
        setAxis(transform(), t.axis, value);
    }
    std::erase_if(tweens_, [](const RotationTween& t) { return t.begun && (t.time <= 0 || t.elapsed >= t.time); });
}

TC_COMPONENT(TweenRunner, {
    t.property("running", FieldType::Int, [](const TweenRunner& r) { return json(r.count()); });
})

}  // namespace tc
