#pragma once
// A scenario script's `joystick` action sets an on-screen stick's deflection as a held
// finger would; the runner lives in the engine, the stick in a package, so the app joins them.
#include "engine/core/SceneObject.h"
#include "engine/scripting/ScenarioRunner.h"
#include "packages/joystick/Joystick.h"

inline void connectScriptJoystick(tc::ScenarioRunner& runner) {
    runner.joystick = [](tc::SceneObject& o, float h, float v) {
        auto* j = o.getComponent<tc::Joystick>();
        if (!j) return false;
        j->setHeld(h != 0 || v != 0);
        j->setDeflection(h, v);
        return true;
    };
}
