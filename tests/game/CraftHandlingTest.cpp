// The content's ship and helicopter, sailed and flown through their on-screen controls
// alone in a scene: the figures docs/vehicles.md gives for them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/MeshFactory.h"
#include "engine/scene/SceneLoader.h"
#include "game/vehicles/CraftHandling.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::CraftHandling;

namespace {

const std::string kContent = std::string(TC_SOURCE_DIR) + "/content";

HandlingScene contentCraft(const std::string& kind) {
    return [kind](SceneObject** vehicle) {
        MeshFactory::installMaker(kContent);
        SceneLoader loader(kContent);
        std::vector<SceneIssue> issues;
        const std::string tpl = "templates/vehicles/" + kind + ".json";
        const bool ship = kind == "ship";
        auto scene = loader.loadText(ship ? Handling::openSeaSceneText(tpl, CraftHandling::contentReferences())
                                          : Handling::groundSceneText(tpl, CraftHandling::contentReferences()),
                                     kind, "Handling", -1, issues);
        for (auto& i : issues) ADD_FAILURE() << i.text();
        if (!scene) scene = std::make_unique<Scene>("Handling");
        *vehicle = scene->findByPath(ship ? Handling::kWaterVehicle : Handling::kGroundVehicle);
        return scene;
    };
}

struct Runner {
    tctest::TestEngine e;
    HandlingRunner runner{[this](std::unique_ptr<Scene> s) { e.engine.scenes().replace(std::move(s)); },
                          [this](double dt) { e.engine.frame(dt); }};
};

struct Expect {
    const char* what;
    float value, low, high;
};

void expectAll(const std::vector<Expect>& table) {
    for (const Expect& x : table) {
        EXPECT_GE(x.value, x.low) << x.what;
        EXPECT_LE(x.value, x.high) << x.what;
    }
}

}  // namespace

// The ship is moved, not pushed: it ramps to its full speed in a second and a half,
// turns at its fixed rate on a wide circle and stops where it is when the stick is let go.
TEST(CraftHandlingFigures, TheShipSailsAtItsSetSpeedsAndStopsDead) {
    Runner r;
    const game::ShipFigures f = CraftHandling::measureShip(r.runner, contentCraft("ship"));
    expectAll({
        {"top speed, km/h (ForwardSpeed 12 m/s)", f.topSpeed, 41, 45.5f},
        {"to top speed, s", f.timeToTop, 0.8f, 3},
        {"reverse, km/h (BackWardSpeed 4 m/s)", f.reverseSpeed, 13, 16},
        {"turning circle, m (15 degrees a second)", f.turningCircle, 80, 105},
        {"moved after letting go, m", f.stopDistance, 0, 0.5f},
        {"moving after letting go, s", f.stopTime, 0, 0.2f},
    });
}

// Lift-up takes the helicopter off its pad within a second or two and climbs fast; let
// go, it hovers; the stick flies it forward at about 9 m/s, and it comes to a stop a
// few seconds after the stick is let go; lift-down brings it down fast.
TEST(CraftHandlingFigures, TheHelicopterLiftsOffHoversFliesAndStops) {
    Runner r;
    const game::HeliFigures f = CraftHandling::measureHelicopter(r.runner, contentCraft("helicopter"));
    expectAll({
        {"lift-off, s", f.liftOff, 0.3f, 2},
        {"climb, m/s", f.climbRate, 5, 30},
        {"hovering drift, m/s", f.hoverDrift, -0.3f, 0.3f},
        {"forward, km/h", f.forwardSpeed, 25, 40},
        {"to 90 % of it, s", f.timeToForward, 0.5f, 6},
        {"to a stop, s", f.stopTime, 0.5f, 6},
        {"flown while stopping, m", f.stopDistance, 2, 30},
        {"lift-down, m/s", f.descentRate, 5, 30},
    });
}
