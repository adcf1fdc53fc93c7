/*
 * Plays a scene without a window: opens the optional dump, parses the script, loads the first
 * scene, then steps the engine at a fixed frame length through one runner. The script is parsed
 * before the scene loads, so a faulty one ends the run early.
 */
#include "app/HeadlessMode.h"
#include "app/ScriptJoystick.h"

#include <cstdio>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scripting/ScenarioRunner.h"
#include "engine/scripting/StateDump.h"

int runHeadlessMode(const AppOptions& options, tc::Engine& engine) {
    tc::StateDump dump;
    if (!options.dump.empty() && !dump.open(options.dump)) {
        std::fprintf(stderr, "cannot write the state dump %s\n", options.dump.c_str());
        return 1;
    }
    // Each return after the dump is opened goes through here, so a failed run still closes its
    // dump with an "end" record.
    auto finish = [&](int status) {
        if (dump.isOpen()) dump.write(engine, "end");
        return status;
    };

    tc::ScenarioScript script;
    if (!options.script.empty()) {
        try {
            script = tc::ScenarioScript::parseFile(options.script);
        } catch (const tc::ScriptError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return finish(2);
        }
    }

    if (!engine.scenes().loadNow(options.scene)) {
        std::fprintf(stderr, "the first scene %s was not loaded\n", options.scene.c_str());
        return finish(1);
    }

    const double dt = 1.0 / options.frameRate;
    tc::ScenarioRunner runner(engine, dt, dump.isOpen() ? &dump : nullptr);
    connectScriptJoystick(runner);
    try {
        runner.run(script);
    } catch (const tc::ScriptError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return finish(2);
    }
    // With both options given, the frames run first and the seconds are added after them.
    if (options.frames) runner.frames(*options.frames);
    if (options.seconds) runner.seconds(*options.seconds);
    return finish(0);
}
