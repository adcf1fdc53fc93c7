/*
 * Every handler but the hand brake's press hands a graphic to the tween package, which carries out
 * the turn over the following second. Scene bindings arrive with a path, which graphicAt resolves
 * to an object before the handler of the same name runs on it. No state is kept here about which
 * control is pressed.
 */
#include "game/vehicles/carcontrolbuttonsanim.h"

#include "engine/core/Registry.h"
#include "packages/tween/Tween.h"

namespace game {

namespace {
// The axis name becomes the key of the tween's argument, so a call names a single axis, "x", "y"
// or "z".
void turnTo(tc::SceneObject& g, const char* axis, float degrees) {
    tc::Tween::rotateTo(g, {{axis, degrees}, {"time", 1.0f}});
}
}  // namespace

// A press and its release must name the same axis, since the release undoes the tilt by turning
// that axis to 0. Left and right mirror each other, at 45 and -45 degrees about y.
void carcontrolbuttonsanim::racedown(tc::SceneObject& g) { turnTo(g, "x", 45.0f); }
void carcontrolbuttonsanim::raceup(tc::SceneObject& g) { turnTo(g, "x", 0.0f); }
void carcontrolbuttonsanim::breakdown(tc::SceneObject& g) { turnTo(g, "x", 30.0f); }
void carcontrolbuttonsanim::breakup(tc::SceneObject& g) { turnTo(g, "x", 0.0f); }
void carcontrolbuttonsanim::leftbuttondown(tc::SceneObject& g) { turnTo(g, "y", 45.0f); }
void carcontrolbuttonsanim::leftbuttonup(tc::SceneObject& g) { turnTo(g, "y", 0.0f); }
void carcontrolbuttonsanim::rightbuttondown(tc::SceneObject& g) { turnTo(g, "y", -45.0f); }
void carcontrolbuttonsanim::rightbuttonup(tc::SceneObject& g) { turnTo(g, "y", 0.0f); }
// Only sounds and leaves its graphic alone; the path version does not resolve its path either, so
// a wrong path goes unnoticed there.
void carcontrolbuttonsanim::handbrakedown(tc::SceneObject&) { HandBrakeSound->play(); }
void carcontrolbuttonsanim::handbrakeup(tc::SceneObject& g) { turnTo(g, "z", 0.0f); }
void carcontrolbuttonsanim::allbutton(tc::SceneObject& g) {
    // The one handler built on rotateFrom: the 90 degrees about z are given as the start of the
    // turn, not its goal.
    tc::Tween::rotateFrom(g, {{"z", 90.0f}, {"time", 1.0f}});
}

tc::SceneObject& carcontrolbuttonsanim::graphicAt(const std::string& path) {
    // The component's own object is the base from which a relative path is looked up.
    tc::SceneFieldContext ctx;
    tc::SceneObject* g = ctx.resolve(path, object());
    if (!g) throw tc::MissingReference("button graphic " + path);
    return *g;
}

using PathHandler = void (carcontrolbuttonsanim::*)(const std::string&);

// Each handler name has two overloads, so its address alone would be ambiguous; the PathHandler
// cast picks the one that takes a string.
TC_COMPONENT(carcontrolbuttonsanim, {
    t.field("HandBrakeSound", &carcontrolbuttonsanim::HandBrakeSound);
    t.method("racedown", PathHandler(&carcontrolbuttonsanim::racedown));
    t.method("raceup", PathHandler(&carcontrolbuttonsanim::raceup));
    t.method("breakdown", PathHandler(&carcontrolbuttonsanim::breakdown));
    t.method("breakup", PathHandler(&carcontrolbuttonsanim::breakup));
    t.method("leftbuttondown", PathHandler(&carcontrolbuttonsanim::leftbuttondown));
    t.method("leftbuttonup", PathHandler(&carcontrolbuttonsanim::leftbuttonup));
    t.method("rightbuttondown", PathHandler(&carcontrolbuttonsanim::rightbuttondown));
    t.method("rightbuttonup", PathHandler(&carcontrolbuttonsanim::rightbuttonup));
    t.method("handbrakedown", PathHandler(&carcontrolbuttonsanim::handbrakedown));
    t.method("handbrakeup", PathHandler(&carcontrolbuttonsanim::handbrakeup));
    t.method("allbutton", PathHandler(&carcontrolbuttonsanim::allbutton));
})

}  // namespace game
