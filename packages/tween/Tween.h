#pragma once
#include <cstddef>
#include <map>
#include <string>

#include "packages/tween/Ease.h"

namespace tc {

class SceneObject;

// Argument table of a tween: "x", "y", "z" name the axes to turn, with the angle in
// degrees; "time" is the duration in seconds (default 1); "delay" waits that many
// seconds first (default 0).
using TweenArgs = std::map<std::string, float>;

// Turns a scene object's local Euler angles about single axes over a time, on scaled
// game time, leaving the other angles as they are. The tweens of an object run on a
// TweenRunner added to it; they pause while the object is inactive and end quietly
// with it. A new tween about an axis replaces the one running about that axis. Turns
// take the shorter way round (from 315 to 0 is +45).
class Tween {
public:
    static constexpr float kDefaultTime = 1;
    static constexpr Ease kDefaultEase = Ease::OutExpo;

    // From the current angle to the value. False, with a log line, when the table
    // names no axis or holds an unknown key or a bad number (nothing starts then).
    static bool rotateTo(SceneObject& obj, const TweenArgs& args, Ease ease = kDefaultEase);
    // Sets the value at once and turns back to the angle the object had.
    static bool rotateFrom(SceneObject& obj, const TweenArgs& args, Ease ease = kDefaultEase);

    // Ends the object's tweens where they are.
    static void stop(SceneObject& obj);
    // Tweens of the object not yet finished.
    static size_t running(const SceneObject& obj);
};

}  // namespace tc
