/*
 * Keeps checks by scene name and runs those of a built scene, which append to one list of issues.
 * The table is created on first use, so static initialisers can add to it in whatever order they
 * run.
 */
#include "engine/scene/SceneChecks.h"

#include <map>

namespace tc {
namespace {
std::map<std::string, std::vector<SceneChecks::Check>>& table() {
    static std::map<std::string, std::vector<SceneChecks::Check>> t;
    return t;
}
}  // namespace

bool SceneChecks::add(const std::string& sceneName, Check check) {
    table()[sceneName].push_back(std::move(check));
    return true;
}

size_t SceneChecks::run(const Scene& scene, std::vector<SceneIssue>& issues) {
    // The caller's list may already hold issues: 3 before and 5 after returns 2.
    size_t before = issues.size();
    auto it = table().find(scene.name());
    if (it == table().end()) return 0;
    for (auto& check : it->second) {
        // A check that throws becomes an issue itself, and the remaining checks still run.
        try {
            check(scene, issues);
        } catch (const std::exception& e) {
            issues.push_back(issue(scene, nullptr, std::string("a scene check failed: ") + e.what()));
        }
    }
    return issues.size() - before;
}

SceneIssue SceneChecks::issue(const Scene& scene, const SceneObject* object, std::string message) {
    return {scene.sourceFile.empty() ? scene.name() : scene.sourceFile, 0, 0, "",
            object ? object->path() + ": " + message : message};
}

}  // namespace tc
