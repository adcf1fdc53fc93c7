// Scenario script text: parsed into actions, or refused with a ScriptError naming
// the line; nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/scripting/ScenarioScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        tc::ScenarioScript s = tc::ScenarioScript::parse(text, "fuzz.script");
        tc::ScenarioScript copy = s;  // scripts are copied and kept by their runners
        (void)copy;
    } catch (const tc::ScriptError& e) {
        if (e.line() < 1) __builtin_trap();
    }
    return 0;
}
