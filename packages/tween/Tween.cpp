/*
 * Checks a whole argument table, then hands one tween per named axis to the object's TweenRunner,
 * adding the runner if there is none. Checking comes first, so a rejected table leaves the running
 * tweens untouched. A rotate-to leaves its start for the runner to read when the turn begins; a
 * rotate-from fixes the start and takes the present angle as its end.
 */
#include "packages/tween/Tween.h"

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "packages/tween/TweenRunner.h"

namespace tc {

namespace {
bool start(SceneObject& obj, const TweenArgs& args, Ease ease, bool from) {
    auto fail = [&](const std::string& why) {
        Log::write("tween on " + obj.path() + " not started: " + why);
        return false;
    };
    if (obj.destroyed()) return false;
    float time = Tween::kDefaultTime, delay = 0;
    std::vector<std::pair<int, float>> axes;
    for (const auto& [key, value] : args) {
        if (!std::isfinite(value)) return fail("\"" + key + "\" is not a number");
        if (key == "x" || key == "y" || key == "z")
            axes.emplace_back(key[0] - 'x', value);
        else if (key == "time")
            time = value;
        else if (key == "delay")
            delay = value;
        else
            return fail("unknown argument \"" + key + "\"");
    }
    if (axes.empty()) return fail("no axis (\"x\", \"y\" or \"z\")");
    // Zero is allowed: the runner then puts the angle at its end in the first frame after any
    // delay.
    if (time < 0) return fail("negative time");

    auto* runner = obj.getComponent<TweenRunner>();
    if (!runner) runner = &obj.addComponent<TweenRunner>();
    for (auto [axis, value] : axes) {
        RotationTween t;
        t.axis = axis;
        t.time = time;
        t.delay = delay;
        t.ease = ease;
        if (from) {
            t.startFixed = true;
            t.start = value;
            // Must be read before the add below, which sets this axis to the start value at once.
            t.end = obj.transform().localEulerAngles()[axis];
        } else {
            t.end = value;
        }
        runner->add(t);
    }
    return true;
}
}  // namespace

bool Tween::rotateTo(SceneObject& obj, const TweenArgs& args, Ease ease) { return start(obj, args, ease, false); }

bool Tween::rotateFrom(SceneObject& obj, const TweenArgs& args, Ease ease) { return start(obj, args, ease, true); }

void Tween::stop(SceneObject& obj) {
    if (auto* r = obj.getComponent<TweenRunner>()) r->clear();
}

size_t Tween::running(const SceneObject& obj) {
    auto* r = obj.getComponent<TweenRunner>();
    // Tweens still waiting out their delay count too.
    return r ? r->count() : 0;
}

}  // namespace tc
