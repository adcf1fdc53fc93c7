/*
 * Checks that showing a vehicle hands the mini map over to it: the mini map turns on and follows
 * that vehicle, and the off-road map turns off. Maps builds the scene with the mini map hidden; a
 * test then adds hidden vehicles, starts the engine and activates one.
 */
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "game/hud/MapSwitcher.h"
#include "packages/minimap/MiniMap.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

struct Maps {
    tctest::TestEngine t;
    SceneObject* miniMap = nullptr;
    MiniMap* map = nullptr;
    SceneObject* offroad = nullptr;

    explicit Maps(bool withMapComponent = true) {
        miniMap = &t.scene->createObject("MiniMap");
        auto& holder = t.scene->createObject("Map", miniMap);
        // Without the component, map stays null but the child object is still there, so a switcher
        // has a mini map object to work on and misses only its component.
        if (withMapComponent) map = &holder.addComponent<MiniMap>();
        miniMap->setActive(false);
        offroad = &t.scene->createObject("OffroadMap");
    }
    SceneObject& vehicle(const char* name) {
        auto& v = t.scene->createObject(name);
        // Hidden before the switcher is added, so that both map references are set by the time the
        // vehicle first becomes active.
        v.setActive(false);
        auto& s = v.addComponent<game::MapSwitcher>();
        s.mini_map = miniMap;
        s.offroad_map = offroad;
        return v;
    }
};

TEST(MapSwitcher, TheMiniMapFollowsTheVehicleThatBecomesActive) {
    Maps m;
    auto& truck = m.vehicle("Truck");
    auto& jeep = m.vehicle("Jeep");
    m.t.start();
    m.t.frames(1);
    EXPECT_FALSE(m.miniMap->activeSelf()) << "nothing happens while no vehicle is active";
    EXPECT_TRUE(m.offroad->activeSelf());

    truck.setActive(true);
    EXPECT_TRUE(m.miniMap->activeSelf());
    EXPECT_EQ(m.map->followTarget(), &truck);
    EXPECT_FALSE(m.offroad->activeSelf());

    jeep.setActive(true);
    EXPECT_EQ(m.map->followTarget(), &jeep);

    // Shown again later: it takes the map back.
    truck.setActive(false);
    truck.setActive(true);
    EXPECT_EQ(m.map->followTarget(), &truck);
}

TEST(MapSwitcher, AMapWithoutItsComponentIsReportedAndTheGameGoesOn) {
    Maps m(false);
    auto& truck = m.vehicle("Truck");
    m.t.start();
    truck.setActive(true);
    EXPECT_TRUE(Log::contains("mini_map"));
    EXPECT_TRUE(m.offroad->activeSelf()) << "the step stopped where the scene lacked the map";
    m.t.frames(2);
}

}  // namespace
