#pragma once
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace game {

// Gives the on-screen driving controls a physical feel: a press tilts or turns the
// control's graphic and a release turns it back, each over one second. Bound in the
// scene with the graphic's path as the argument (absolute, or relative to this
// component's object).
class carcontrolbuttonsanim : public tc::Behaviour {
public:
    tc::Ref<tc::AudioSource> HandBrakeSound;

    void racedown(tc::SceneObject& graphic);
    void raceup(tc::SceneObject& graphic);
    void breakdown(tc::SceneObject& graphic);
    void breakup(tc::SceneObject& graphic);
    void leftbuttondown(tc::SceneObject& graphic);
    void leftbuttonup(tc::SceneObject& graphic);
    void rightbuttondown(tc::SceneObject& graphic);
    void rightbuttonup(tc::SceneObject& graphic);
    void handbrakedown(tc::SceneObject& graphic);
    void handbrakeup(tc::SceneObject& graphic);
    void allbutton(tc::SceneObject& graphic);

    // The same, with the graphic's path, for bindings.
    void racedown(const std::string& graphicPath) { racedown(graphicAt(graphicPath)); }
    void raceup(const std::string& graphicPath) { raceup(graphicAt(graphicPath)); }
    void breakdown(const std::string& graphicPath) { breakdown(graphicAt(graphicPath)); }
    void breakup(const std::string& graphicPath) { breakup(graphicAt(graphicPath)); }
    void leftbuttondown(const std::string& graphicPath) { leftbuttondown(graphicAt(graphicPath)); }
    void leftbuttonup(const std::string& graphicPath) { leftbuttonup(graphicAt(graphicPath)); }
    void rightbuttondown(const std::string& graphicPath) { rightbuttondown(graphicAt(graphicPath)); }
    void rightbuttonup(const std::string& graphicPath) { rightbuttonup(graphicAt(graphicPath)); }
    void handbrakedown(const std::string&) { HandBrakeSound->play(); }
    void handbrakeup(const std::string& graphicPath) { handbrakeup(graphicAt(graphicPath)); }
    void allbutton(const std::string& graphicPath) { allbutton(graphicAt(graphicPath)); }

    // The graphic named by a binding's argument; throws MissingReference when absent.
    tc::SceneObject& graphicAt(const std::string& path);
};

}  // namespace game
