// Prints the handling figures of the game's vehicles: the wheeled ones each driven alone
// on flat ground (the jet ski on its sea box) through the gamepad's input
// (packages/vehicle/Handling.h), the ship and the helicopter through their on-screen
// controls (game/vehicles/CraftHandling.h):
//
//   handling [--content DIR] [KIND ...]   KIND: car jeep truck carrier jetski ship helicopter
//
// The targets these figures are tuned to are in docs/vehicles.md.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/MeshFactory.h"
#include "engine/runtime/Engine.h"
#include "engine/scene/SceneLoader.h"
#include "game/vehicles/CraftHandling.h"
#include "packages/vehicle/Handling.h"

namespace {

// Measures each requested vehicle kind in turn on one shared engine and prints a table row for it
// on standard output. For each kind, main passes a measuring routine two things: a runner that
// swaps scenes into the engine and steps its frames, and a callback that builds the test scene
// around that kind's template. The callback reports failure through a flag that main reads once
// the measuring returns, so a kind that could not be built gets no row and the rest still run.
// Times pass through a helper that shows a negative value as a dash and otherwise cuts the text to
// five characters without rounding: 12.3456 becomes "12.34".
std::string secs(float s) { return s < 0 ? std::string("-") : std::to_string(s).substr(0, 5); }

}  // namespace

int main(int argc, char** argv) {
    std::string content = "content";
    std::vector<std::string> kinds;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--content" && i + 1 < argc)
            content = argv[++i];
        else if (a == "--help" || a == "-h") {
            std::printf("usage: handling [--content DIR] [car|jeep|truck|carrier|jetski|ship|helicopter ...]\n");
            return 0;
        } else
            kinds.push_back(a);
    }
    // Kinds named on the command line replace this list rather than add to it, and they run in the
    // order given.
    if (kinds.empty()) kinds = {"car", "jeep", "truck", "carrier", "jetski", "ship", "helicopter"};
    tc::Log::setEcho(false);
    tc::Engine engine;
    tc::MeshFactory::installMaker(content);
    tc::SceneLoader loader(content);
    // Both callbacks hold the engine by reference, so the engine must be declared before the
    // runner and outlive it.
    tc::HandlingRunner runner{[&](std::unique_ptr<tc::Scene> s) { engine.scenes().replace(std::move(s)); },
                              [&](double dt) { engine.frame(dt); }};
    int failed = 0;
    // One flag per table layout: a header is printed just before the first row that succeeds in
    // its layout, so a failed kind leaves no header behind.
    bool wheelsHeader = false, shipHeader = false, heliHeader = false;
    for (const std::string& kind : kinds) {
        const bool water = kind == "jetski" || kind == "ship";
        // Lives outside the callback because the scene is handed away. It is only ever cleared, so
        // one failed build marks the kind as failed however often the callback is called.
        bool loaded = true;
        auto make = [&](tc::SceneObject** vehicle) -> std::unique_ptr<tc::Scene> {
            const std::string tpl = "templates/vehicles/" + kind + ".json";
            const std::string refs = game::CraftHandling::contentReferences();
            std::vector<tc::SceneIssue> issues;
            const std::string text = kind == "ship"     ? tc::Handling::openSeaSceneText(tpl, refs)
                                     : kind == "jetski" ? tc::Handling::waterSceneText(tpl, refs)
                                                        : tc::Handling::groundSceneText(tpl, refs);
            auto scene = loader.loadText(text, kind, "Handling", -1, issues);
            // Issues go to standard error, apart from the tables. They don't fail the kind by
            // themselves; a null scene or a missing vehicle does.
            for (const auto& i : issues) std::fprintf(stderr, "%s: %s\n", kind.c_str(), i.text().c_str());
            if (!scene) {
                loaded = false;
                // An empty scene stands in so that the caller still receives a non-null one; the
                // figures taken from it are thrown away below.
                scene = std::make_unique<tc::Scene>("Handling");
            }
            *vehicle = scene->findByPath(water ? tc::Handling::kWaterVehicle : tc::Handling::kGroundVehicle);
            // A scene that loads but has no object at the expected path counts as a failure too.
            if (!*vehicle) loaded = false;
            return scene;
        };
        if (kind == "ship") {
            const game::ShipFigures f = game::CraftHandling::measureShip(runner, make);
            // The flag means something only after the measuring call, since the scene is built
            // inside it.
            if (!loaded) {
                ++failed;
                continue;
            }
            if (!shipHeader)
                std::printf("\n%-10s %9s %10s %12s %9s %10s %9s\n", "ship", "top km/h", "to top s", "reverse km/h",
                            "circle m", "stop m", "stop s");
            shipHeader = true;
            std::printf("%-10s %9.1f %10s %12.1f %9.1f %10.2f %9.2f\n", kind.c_str(), f.topSpeed, secs(f.timeToTop).c_str(),
                        f.reverseSpeed, f.turningCircle, f.stopDistance, f.stopTime);
        } else if (kind == "helicopter") {
            const game::HeliFigures f = game::CraftHandling::measureHelicopter(runner, make);
            if (!loaded) {
                ++failed;
                continue;
            }
            if (!heliHeader)
                std::printf("\n%-10s %9s %10s %9s %11s %8s %9s %7s %10s\n", "aircraft", "lift-off s", "climb m/s",
                            "hover m/s", "fwd km/h", "to 90% s", "stop s", "stop m", "down m/s");
            heliHeader = true;
            std::printf("%-10s %9s %10.2f %9.2f %11.1f %8s %9s %7.1f %10.2f\n", kind.c_str(), secs(f.liftOff).c_str(),
                        f.climbRate, f.hoverDrift, f.forwardSpeed, secs(f.timeToForward).c_str(), secs(f.stopTime).c_str(),
                        f.stopDistance, f.descentRate);
        } else {
            const tc::HandlingFigures f = tc::Handling::measure(runner, make);
            if (!loaded) {
                ++failed;
                continue;
            }
            if (!wheelsHeader)
                std::printf("%-8s %8s %9s %9s %10s %8s %7s %9s %8s %6s %7s %9s %6s %6s\n", "vehicle", "0-50 s",
                            "0-100 s", "top km/h", "brake50 m", "brake g", "coast g", "corner g", "at km/h", "roll",
                            "drift", "circle m", "dive", "squat");
            wheelsHeader = true;
            std::printf("%-8s %8s %9s %9.0f %10.1f %8.2f %7.2f %9.2f %8.0f %6.1f %7.1f %9.1f %6.2f %6.2f\n",
                        kind.c_str(), secs(f.zeroTo50).c_str(), secs(f.zeroTo100).c_str(), f.topSpeed,
                        f.brakingDistance, f.brakingG, f.coastingG, f.corneringG, f.corneringSpeed, f.heaviestRoll,
                        f.driftAngle, f.turningCircle, f.brakingDive, f.launchSquat);
        }
    }
    // One failed kind is enough for status 1, even when the other rows were printed.
    return failed ? 1 : 0;
}
