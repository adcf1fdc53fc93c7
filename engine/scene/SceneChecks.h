#pragma once
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/scene/SceneLoader.h"

namespace tc {

// Checks the scene checker runs on a scene after it was built (say, that every
// mission group holds what its director uses), by scene name. Content code adds them
// from a static initialiser:
//   static const bool added = tc::SceneChecks::add("Level1", [](const tc::Scene& s, auto& issues) { ... });
class SceneChecks {
public:
    using Check = std::function<void(const Scene&, std::vector<SceneIssue>&)>;

    static bool add(const std::string& sceneName, Check check);
    // Runs the checks of the scene's name; returns how many issues they added.
    static size_t run(const Scene& scene, std::vector<SceneIssue>& issues);
    // An issue about an object of the built scene (no position in the file).
    static SceneIssue issue(const Scene& scene, const SceneObject* object, std::string message);
};

}  // namespace tc
