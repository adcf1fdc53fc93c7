#pragma once
// Scene files: JSON (comments allowed) describing a tree of scene objects. The format
// is documented in docs/scripting.md; in short:
//
//   {
//     "assets": {"materials": [{"name": "Road", "color": "#333333", "lit": true}]},
//     "objects": [
//       {"name": "GamePlay", "tag": "Untagged", "active": true,
//        "position": [0, 0, 0], "rotation": [0, 90, 0], "scale": [1, 1, 1],
//        "components": {"UIButton": {"onClick": [{"target": "/GamePlay", "call": "X.y"}]}},
//        "children": [ ... ]},
//       {"template": "templates/parking_zone.json", "name": "Zone0", "position": [4, 0, 9],
//        "overrides": {"Bar": {"UIImage": {"fillAmount": 0}}}}
//     ]
//   }
//
// Objects and components are created first; fields are written once every object of
// the file exists, so references may point forwards. Every problem is reported with
// file, line, column and JSON path, and a file with any problem builds no scene.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Scene.h"

namespace tc {

class SceneManager;

struct SceneIssue {
    std::string file;
    int line = 0, column = 0;
    std::string jsonPath;  // JSON pointer of the value, "" for the whole file
    std::string message;
    // "file:line:column: at /json/path: message"
    std::string text() const;
};

class SceneLoader {
public:
    // Template instances nested deeper than this are refused (the file nesting limit
    // is JsonDocument::kMaxDepth).
    static constexpr int kMaxTemplateDepth = 32;

    explicit SceneLoader(std::string contentRoot = "content");

    const std::string& contentRoot() const { return contentRoot_; }
    void setContentRoot(std::string root) { contentRoot_ = std::move(root); }
    // content/scenes/NAME.json
    std::string sceneFile(const std::string& name) const;

    // Builds the scene (not started: SceneManager::replace starts it). nullptr when
    // anything is wrong; issues then says what.
    std::unique_ptr<Scene> load(const std::string& name, int buildIndex, std::vector<SceneIssue>& issues) const;
    std::unique_ptr<Scene> loadFile(const std::string& file, const std::string& sceneName, int buildIndex,
                                    std::vector<SceneIssue>& issues) const;
    // fileLabel names the text in messages.
    std::unique_ptr<Scene> loadText(const std::string& text, const std::string& fileLabel,
                                    const std::string& sceneName, int buildIndex,
                                    std::vector<SceneIssue>& issues) const;

    // Makes this loader (a copy of it) the manager's: a failed load logs each issue,
    // tells onProblems (a window shows them) and keeps the current scene.
    using ProblemReport = std::function<void(const std::string& sceneName, const std::vector<SceneIssue>& issues)>;
    void install(SceneManager& scenes, ProblemReport onProblems = {}) const;

private:
    std::string contentRoot_;
};

}  // namespace tc
