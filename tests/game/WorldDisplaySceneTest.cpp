/*
 * Loads a scene from its fixture file, runs two frames and checks the result from outside: which
 * objects are active, which textures the GUI commands name and whom the mini-map follows. The
 * loader must install the scene before it can be loaded by name, and the frames must run before
 * anything is drawn to count.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Gui.h"
#include "packages/minimap/MiniMap.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// Counts texture commands whose name matches exactly; other kinds of command are passed over.
int drawnWith(const std::string& texture) {
    int n = 0;
    for (auto& c : Gui::commands())
        if (c.kind == GuiCommand::Texture && c.textureName == texture) ++n;
    return n;
}

}  // namespace

// The rainy town scene that is looked at under a window: loaded from its file it must
// rain, show the truck's radar with its blips and hand the mini-map to the truck.
TEST(WorldDisplayScene, RainRadarAndMiniMapFromTheSceneFile) {
    tctest::TestEngine t;
    Platform::setScreenSize(1280, 720);
    SceneLoader loader(std::string(TC_SOURCE_DIR) + "/tests/fixtures/verify_world");
    std::vector<SceneIssue> issues;
    ASSERT_NE(loader.load("WorldDisplay", 0, issues), nullptr);
    // Each loading issue fails the test but lets it go on, so all of them are reported together.
    for (auto& i : issues) ADD_FAILURE() << i.text();
    loader.install(t.engine.scenes());
    ASSERT_TRUE(t.engine.scenes().loadNow("WorldDisplay"));
    t.frames(2);
    Scene& s = *t.engine.scene();

    EXPECT_TRUE(s.findByPath("/Camera/Rain")->activeInScene()) << "the only preset is rainy";

    EXPECT_EQ(drawnWith("radar_bg"), 1);
    EXPECT_EQ(drawnWith("radar_compass"), 1);
    EXPECT_EQ(drawnWith("radar_beam"), 1);
    EXPECT_EQ(drawnWith("blip_yellow"), 1) << "the zone 60 units ahead";
    EXPECT_EQ(drawnWith("blip_red"), 3) << "three cars, all within range";

    SceneObject* holder = s.findByPath("/MiniMapHolder");
    ASSERT_TRUE(holder->activeSelf()) << "the truck's MapSwitcher shows the map";
    auto* map = s.findByPath("/MiniMapHolder/Map")->getComponent<MiniMap>();
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->followTarget(), s.findByPath("/Truck"));
    // The off-road map must stay hidden while the truck's map shows.
    EXPECT_FALSE(s.findByPath("/OffroadMap")->activeSelf());
}
