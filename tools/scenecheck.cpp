// Builds scenes headless without running a frame (objects, components, references,
// bindings, then the extra checks registered for the scene's name) and prints every
// problem as file:line:column: at JSON path: message. Exit status 1 on any problem.
//
//   scenecheck [--content DIR] [PATH ...]
//
// A PATH that is a folder is a content folder: every scenes/*.json in it is checked.
// A PATH that is a file is checked with templates from --content, or else from the
// folder above its "scenes" folder, or else from its own folder. No PATH: content/.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/MeshFactory.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneChecks.h"
#include "engine/scene/SceneLoader.h"

namespace fs = std::filesystem;

namespace {

int buildIndexOf(const std::string& name) {
    const char* list[] = {"Splash", "Main_Menu", "Level1"};
    for (int i = 0; i < 3; ++i)
        if (name == list[i]) return i;
    return -1;
}

// Returns the number of problems.
size_t checkFile(const fs::path& file, const fs::path& contentRoot) {
    tc::Engine engine;  // components may look for the running engine while they are built
    tc::MeshFactory::installMaker(contentRoot.string());
    tc::SceneLoader loader(contentRoot.string());
    std::vector<tc::SceneIssue> issues;
    std::string name = file.stem().string();
    auto scene = loader.loadFile(file.string(), name, buildIndexOf(name), issues);
    if (scene) tc::SceneChecks::run(*scene, issues);
    for (auto& i : issues) std::printf("%s\n", i.text().c_str());
    if (issues.empty()) std::printf("ok %s (%zu objects)\n", file.string().c_str(), scene->objectCount());
    return issues.size();
}

}  // namespace

int main(int argc, char** argv) {
    std::string content;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--content" && i + 1 < argc) {
            content = argv[++i];
        } else if (a == "-h" || a == "--help") {
            std::printf("usage: scenecheck [--content DIR] [PATH ...]\n");
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "unknown option %s\nusage: scenecheck [--content DIR] [PATH ...]\n", a.c_str());
            return 1;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.empty()) paths.push_back(content.empty() ? "content" : content);

    size_t problems = 0, checked = 0;
    for (const std::string& p : paths) {
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> files;
            if (fs::is_directory(fs::path(p) / "scenes", ec))
                for (auto& e : fs::directory_iterator(fs::path(p) / "scenes"))
                    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path());
            std::sort(files.begin(), files.end());
            if (files.empty()) std::printf("note: no scenes in %s/scenes\n", p.c_str());
            for (auto& f : files) {
                problems += checkFile(f, p);
                ++checked;
            }
        } else if (fs::is_regular_file(p, ec)) {
            fs::path f(p);
            fs::path root = !content.empty() ? fs::path(content)
                            : f.parent_path().filename() == "scenes" ? f.parent_path().parent_path()
                                                                     : f.parent_path();
            problems += checkFile(f, root.empty() ? fs::path(".") : root);
            ++checked;
        } else {
            std::printf("%s: no such file or folder\n", p.c_str());
            ++problems;
        }
    }
    std::printf("%zu scene(s) checked, %zu problem(s)\n", checked, problems);
    return problems ? 1 : 0;
}
