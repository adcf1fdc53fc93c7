// Scenario script text: parsed into actions, or refused with a ScriptError naming
// the line; nothing else may escape. Text holding a NUL byte is always refused.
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
        if (text.find('\0') != std::string::npos) __builtin_trap();
    } catch (const tc::ScriptError& e) {
        if (e.line() < 1 || e.column() < 0) __builtin_trap();
    }
    return 0;
}
