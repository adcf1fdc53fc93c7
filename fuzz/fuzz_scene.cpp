// Scene text from anywhere: the loader reports problems and never crashes, hangs or
// leaks; text holding a NUL byte is always refused. Templates resolve against a small
// fixture folder (good, broken and cyclic).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneLoader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static tc::Engine* engine = new tc::Engine();  // components may look for the running engine
    (void)engine;
    static const tc::SceneLoader loader(TC_SOURCE_DIR "/tests/fixtures/scene/errors");
    std::vector<tc::SceneIssue> issues;
    std::string text(reinterpret_cast<const char*>(data), size);
    auto scene = loader.loadText(text, "fuzz.json", "Fuzz", -1, issues);
    if (!scene && issues.empty()) __builtin_trap();  // a refused file always says why
    if (scene && text.find('\0') != std::string::npos) __builtin_trap();
    for (auto& i : issues) (void)i.text();
    tc::Log::clear();
    return 0;
}
