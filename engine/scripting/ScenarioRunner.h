#pragma once
#include <functional>
#include <string>

#include "engine/scripting/ScenarioScript.h"

namespace tc {

class Engine;
class SceneObject;
class StateDump;

// Runs a scenario script against an engine, between frames. Controls act at once;
// key actions run the frames they last. Throws ScriptError on an action that cannot
// run (a missing object, component or member, a bad value, a scene that does not load).
class ScenarioRunner {
public:
    ScenarioRunner(Engine& engine, double frameSeconds = 1.0 / 60.0, StateDump* dump = nullptr);

    // Sets a joystick's deflection on the object; false when it has none. The
    // joystick is a package, so whoever links it installs this.
    std::function<bool(SceneObject&, float h, float v)> joystick;

    // Runs one frame of dt seconds; by default the engine's frame. A window sets it to
    // its own loop step, so that a script plays visibly and screenshots see it.
    std::function<void(double dt)> stepFrame;

    void run(const ScenarioScript& script);
    void run(const ScriptAction& action, const std::string& file);

    void frames(long n);
    void seconds(double s);

private:
    Engine& engine_;
    double dt_;
    StateDump* dump_;
};

}  // namespace tc
