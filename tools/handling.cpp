// Prints the handling figures of the game's wheeled vehicles, each driven alone on
// flat ground through the gamepad's input (packages/vehicle/Handling.h):
//
//   handling [--content DIR] [KIND ...]      KIND: car jeep truck carrier
//
// (The jet ski rides its mission's water box, which its template names; it is not
// measured here.)
//
// The targets these figures are tuned to are in docs/vehicles.md.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/MeshFactory.h"
#include "engine/scene/SceneLoader.h"
#include "packages/vehicle/Handling.h"

// What the content's vehicles point at beside the ground: the mini-map, the gameplay
// controller (asleep here).
const std::string kContentRefs = R"({"name": "UI", "children": [{"name": "MiniMap", "children": [{"name": "Offroad"}]}]},
    {"name": "GamePlay", "active": false, "components": {"Gameplay_Script_Handler": {}}})";

int main(int argc, char** argv) {
    std::string content = "content";
    std::vector<std::string> kinds;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--content" && i + 1 < argc)
            content = argv[++i];
        else if (a == "--help" || a == "-h") {
            std::printf("usage: handling [--content DIR] [car|jeep|truck|carrier ...]\n");
            return 0;
        } else
            kinds.push_back(a);
    }
    if (kinds.empty()) kinds = {"car", "jeep", "truck", "carrier"};
    tc::Log::setEcho(false);
    tc::Engine engine;
    tc::MeshFactory::installMaker(content);
    tc::SceneLoader loader(content);
    std::printf("%-8s %8s %9s %9s %12s %7s %10s %8s %6s %8s\n", "vehicle", "0-50 s", "0-100 s", "top km/h",
                "brake50 m", "brake g", "corner g", "at km/h", "roll", "circle m");
    int failed = 0;
    for (const std::string& kind : kinds) {
        bool loaded = true;
        auto make = [&](tc::SceneObject** vehicle) -> std::unique_ptr<tc::Scene> {
            std::vector<tc::SceneIssue> issues;
            auto scene = loader.loadText(tc::Handling::groundSceneText("templates/vehicles/" + kind + ".json", kContentRefs),
                                         kind, "Handling", -1, issues);
            for (const auto& i : issues) std::fprintf(stderr, "%s\n", i.text().c_str());
            if (!scene) {
                loaded = false;
                scene = std::make_unique<tc::Scene>("Handling");
            }
            *vehicle = scene->findByPath("/Vehicle");
            return scene;
        };
        tc::HandlingRunner runner{[&](std::unique_ptr<tc::Scene> s) { engine.scenes().replace(std::move(s)); },
                                  [&](double dt) { engine.frame(dt); }};
        tc::HandlingFigures f = tc::Handling::measure(runner, make);
        if (!loaded) {
            ++failed;
            continue;
        }
        auto secs = [](float s) { return s < 0 ? std::string("-") : std::to_string(s).substr(0, 5); };
        std::printf("%-8s %8s %9s %9.0f %12.1f %7.2f %10.2f %8.0f %6.1f %8.1f\n", kind.c_str(), secs(f.zeroTo50).c_str(),
                    secs(f.zeroTo100).c_str(), f.topSpeed, f.brakingDistance, f.brakingG, f.corneringG,
                    f.corneringSpeed, f.heaviestRoll, f.turningCircle);
    }
    return failed ? 1 : 0;
}
