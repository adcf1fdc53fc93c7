/*
 * Checks the mini map through the draw commands that a frame leaves in Gui::commands(): a test
 * arranges objects, runs frames, picks commands out by texture or tint and compares their corners
 * with positions worked out by hand. The fixture sets up a map that follows a truck, and the scene
 * goes live only at the first run(), so whatever a test sets before that is in place for the first
 * frame. On the map, world +z is up and +x is right, while screen y grows downwards, so 100 units
 * north is 50 pixels off y. The area tests build an engine per case instead, since each one
 * changes the scene after its first frame.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"
#include "engine/core/Registry.h"
#include "engine/ui/Gui.h"
#include "packages/minimap/MiniMap.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// Returns copies in drawing order. Tests with several markers rely on that order matching the
// order of creation when they index the result, and the copies stay usable after a later frame has
// drawn.
std::vector<GuiCommand> markersDrawn() {
    std::vector<GuiCommand> out;
    for (auto& c : Gui::commands())
        if (c.kind == GuiCommand::Texture && c.textureName == MiniMap::kMarker) out.push_back(c);
    return out;
}

// Corners 0 and 2 are opposite, so their average is the centre however the quad is turned. The
// corners carry the turn, while rect keeps the size and place from before it.
Vec2 middle(const GuiCommand& c) { return (c.corners[0] + c.corners[2]) * 0.5f; }

// A 960 x 640 screen: canvas units are pixels. The map: 200 pixels for 400 world
// units (half a pixel per unit) in the top right corner, 10 pixels in.
class MiniMapTest : public ::testing::Test {
protected:
    tctest::TestEngine t;
    MiniMap* map = nullptr;
    SceneObject* truck = nullptr;
    // Comes to (850, 110): the right edge less the margin and half the map, and the margin plus
    // half the map from the top.
    const Vec2 centre{960 - 10 - 100, 10 + 100};

    // Leaves the scene unstarted, so a test can still add objects or change the map before the
    // first frame.
    void SetUp() override {
        Platform::setScreenSize(960, 640);
        map = &t.scene->createObject("MiniMap").addComponent<MiniMap>();
        map->worldSize = 400;
        map->screenSize = 200;
        map->margin = 10;
        // North-up by default, so expected offsets need no rotation. The heading test switches
        // this on for itself.
        map->rotateWithTarget = false;
        truck = &t.scene->createObject("Truck");
        // Well away from the origin, so a map centred on the origin instead of its target would
        // not give the expected positions.
        truck->transform().setPosition({1000, 0, 1000});
        map->setFollowTarget(truck);
    }
    // The object is created in the scene and the marker added to it; the reference is for tests
    // that later remove, hide or compare that marker.
    MapMarker& marker(Vec3 at, Color colour = {1, 0, 0, 1}) {
        auto& o = t.scene->createObject("Marker");
        o.transform().setPosition(at);
        auto& m = o.addComponent<MapMarker>();
        m.color = colour;
        return m;
    }
    // Starts the scene on the first call only. Later calls just add frames, so a test can change
    // something and run again to see the new drawing.
    void run(int frames = 1) {
        if (!t.scene->live()) t.start();
        t.frames(frames);
    }
};

TEST_F(MiniMapTest, SitsInItsCornerWithTheTargetInTheCentre) {
    run();
    // 960 - 10 - 200 = 750 for the left edge; the top is simply the margin.
    Rect r = map->screenRect();
    EXPECT_EQ(r.x, 750.0f);
    EXPECT_EQ(r.y, 10.0f);
    EXPECT_EQ(r.width, 200.0f);
    const auto& cmds = Gui::commands();
    ASSERT_FALSE(cmds.empty());
    EXPECT_EQ(cmds.front().kind, GuiCommand::BeginGroup) << "everything is clipped to the map";
    EXPECT_EQ(cmds.back().kind, GuiCommand::EndGroup);
    // Without this flag a map that drew no target icon would pass, because the check inside the
    // loop would not run.
    bool target = false;
    for (auto& c : cmds)
        if (c.textureName == MiniMap::kTarget) {
            target = true;
            EXPECT_EQ(middle(c), centre);
        }
    EXPECT_TRUE(target);

    // Scales with the screen: on 1920 x 1080 every canvas unit is two pixels.
    Platform::setScreenSize(1920, 1080);
    // Asked without running a frame, so the rectangle must follow the screen size at the time of
    // the call. The expected factor is the width ratio, 1920 / 960 = 2; the height ratio would be
    // 1080 / 640, about 1.69.
    r = map->screenRect();
    EXPECT_EQ(r.width, 400.0f);
    EXPECT_EQ(r.x, 1920 - 20 - 400.0f);
    // Anchored bottom left, the margin is kept from the left and bottom edges: x is 20 and y is
    // 1080 - 20 - 400 = 660.
    map->anchor = {0, 1};
    r = map->screenRect();
    EXPECT_EQ(r.x, 20.0f);
    EXPECT_EQ(r.y, 1080 - 20 - 400.0f);
}

TEST_F(MiniMapTest, MarkersSitWhereTheirObjectsAreAroundTheTarget) {
    // Each marker has its own colour; this one lies exactly on the truck and so must land in the
    // centre.
    marker({1000, 0, 1000}, {1, 0, 0, 1});
    // The height of 7 must have no effect: only x and z place a marker.
    marker({1000, 7, 1100}, {0, 1, 0, 1});  // 100 north: 50 pixels up
    marker({940, 0, 1000}, {0, 0, 1, 1});   // 60 west: 30 pixels left
    run();
    auto m = markersDrawn();
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(middle(m[0]), centre);
    EXPECT_EQ(m[0].tint, (Color{1, 0, 0, 1}));
    EXPECT_EQ(middle(m[1]), (centre + Vec2{0, -50}));
    EXPECT_EQ(middle(m[2]), (centre + Vec2{-30, 0}));
    EXPECT_EQ(m[0].rect.width, 10.0f) << "icon size in canvas units";

    // The map moves with its target.
    truck->transform().setPosition({1000, 0, 1100});
    run();
    EXPECT_EQ(middle(markersDrawn()[1]), centre);
}

TEST_F(MiniMapTest, TurningWithTheTargetPutsItsHeadingUp) {
    map->rotateWithTarget = true;
    // A yaw of 90 degrees turns forward from +z to +x, so the truck faces east.
    truck->transform().setEulerAngles({0, 90, 0});
    marker({1100, 0, 1000});  // 100 east: straight ahead
    run();
    auto m = markersDrawn();
    ASSERT_EQ(m.size(), 1u);
    // Compared with a tolerance because turning the offset goes through sine and cosine, which do
    // not give exact values at 90 degrees.
    EXPECT_NEAR(middle(m[0]).x, centre.x, 1e-3f);
    EXPECT_NEAR(middle(m[0]).y, centre.y - 50, 1e-3f);
    for (auto& c : Gui::commands())
        if (c.textureName == MiniMap::kTarget) {
            // With the map doing the turning, the arrow must stay unturned: its first corner is
            // still the top left of its rect.
            EXPECT_NEAR(c.corners[0].x, c.rect.x, 1e-3f) << "the arrow points up";
            EXPECT_NEAR(c.corners[0].y, c.rect.y, 1e-3f);
        }

    // North-up instead: the marker is to the right and the arrow turns.
    map->rotateWithTarget = false;
    run();
    EXPECT_EQ(middle(markersDrawn()[0]), (centre + Vec2{50, 0}));
    for (auto& c : Gui::commands())
        if (c.textureName == MiniMap::kTarget) {
            // Turned a quarter clockwise: the top left corner went to the top right.
            EXPECT_NEAR(c.corners[0].x, c.rect.x + c.rect.width, 1e-3f);
            EXPECT_NEAR(c.corners[0].y, c.rect.y, 1e-3f);
        }
}

TEST_F(MiniMapTest, FarMarkersArePinnedToTheRim) {
    // 5000 units would be 2500 pixels to the right, far outside the 100 pixels from centre to
    // edge.
    marker({1000 + 5000, 0, 1000});
    marker({1000 - 3000, 0, 1000 - 3000});
    run();
    auto m = markersDrawn();
    ASSERT_EQ(m.size(), 2u);
    const float room = 100 - 5;  // half the map less half an icon
    EXPECT_NEAR(middle(m[0]).x, centre.x + room, 1e-3f);
    EXPECT_NEAR(middle(m[0]).y, centre.y, 1e-3f);
    const Vec2 d = middle(m[1]) - centre;
    // The rim is a circle, so the distance is checked rather than each axis: a marker on the
    // diagonal lies 95 pixels out, about 67 left and 67 down, not in the corner of the square.
    EXPECT_NEAR(glm::length(d), room, 1e-3f);
    EXPECT_NEAR(d.x, -d.y, 1e-3f);  // south-west: as far left as down
    EXPECT_LT(d.x, 0);
    EXPECT_GT(d.y, 0);
}

TEST_F(MiniMapTest, ImmediateRemovalTakesTheMarkerOffAtOnce) {
    auto& keep = marker({1000, 0, 1000}, {0, 1, 0, 1});
    auto& gone = marker({1010, 0, 1000}, {1, 0, 0, 1});
    run();
    ASSERT_EQ(markersDrawn().size(), 2u);
    // The argument asks for removal without a fade, and removed() must be true straight after the
    // call, before another frame runs.
    gone.remove(true);
    EXPECT_TRUE(gone.removed());
    EXPECT_FALSE(keep.removed());
    run();
    auto m = markersDrawn();
    ASSERT_EQ(m.size(), 1u);
    // The count alone would not show which marker went; the tint proves that the green one stayed.
    EXPECT_EQ(m[0].tint, keep.color);

    // Its object going inactive and back does not bring it back.
    gone.object().setActive(false);
    // Reactivating shows a marker that was merely hidden, so a removed one has to remember its
    // removal through this.
    gone.object().setActive(true);
    run();
    EXPECT_EQ(markersDrawn().size(), 1u);
}

TEST_F(MiniMapTest, GentleRemovalFadesTheMarkerOut) {
    auto& m = marker({1000, 0, 1000}, {1, 0, 0, 1});
    run();
    // removed() turns true when the fade begins, not when it ends, although the marker is still
    // being drawn.
    m.remove(false);
    EXPECT_TRUE(m.removed());
    run(6);  // 0.1 s of a 0.5 s fade
    auto d = markersDrawn();
    ASSERT_EQ(d.size(), 1u);
    // An even fade gives 1 - 0.1 / 0.5 = 0.8. The bounds around it allow for a frame more or less
    // without accepting an unfaded or nearly gone marker.
    EXPECT_LT(d[0].tint.a, 0.9f);
    EXPECT_GT(d[0].tint.a, 0.6f);
    // Makes 36 frames since the removal, 0.6 s, which is past the end of the fade.
    run(30);
    EXPECT_TRUE(markersDrawn().empty());
    EXPECT_EQ(m.opacity(), 0.0f);
    // More frames after the end must not take the opacity below zero or bring the marker back.
    run(10);
    EXPECT_TRUE(markersDrawn().empty());

    // The same call as a scene binding makes it.
    auto& other = marker({1000, 0, 1000});
    run();
    // The JSON true becomes the argument of remove. Had it been lost and the marker faded instead,
    // it would still be visible one frame later and the check below would fail.
    json now = true;
    ASSERT_TRUE(Registry::invoke(other, "remove", &now));
    run();
    EXPECT_TRUE(markersDrawn().empty());
}

TEST_F(MiniMapTest, InactiveMarkersAreNotDrawnUntilShownAgain) {
    auto& m = marker({1000, 0, 1000});
    run();
    // Hiding is the reversible counterpart of remove(): the marker itself is untouched and returns
    // with its object.
    m.object().setActive(false);
    run();
    EXPECT_TRUE(markersDrawn().empty());
    m.object().setActive(true);
    run();
    EXPECT_EQ(markersDrawn().size(), 1u);
}

TEST_F(MiniMapTest, AGoneTargetLeavesTheMapOnItsOwnObject) {
    // Puts the map's own object far from the truck. If the map held on to the truck's last place,
    // the marker would be pinned to the south-west rim instead of 10 pixels above the centre.
    map->object().transform().setPosition({0, 0, 0});
    marker({0, 0, 20});
    run();
    t.scene->destroy(*truck);
    run();
    EXPECT_EQ(map->followTarget(), nullptr);
    run();
    auto m = markersDrawn();
    ASSERT_EQ(m.size(), 1u);
    EXPECT_EQ(middle(m[0]), (centre + Vec2{0, -10}));
}

TEST_F(MiniMapTest, RoadsAreDrawnFromTheirFootprint) {
    auto& road = t.scene->createObject("Road");
    road.setTag("Road");
    road.transform().setPosition({1000, 0, 1040});
    // The scale is the footprint in world units: 10 by 100 becomes 5 by 50 pixels. The position,
    // 40 north of the truck, puts its middle 20 pixels up.
    road.transform().setLocalScale({10, 1, 100});
    auto& side = t.scene->createObject("SideRoad");
    side.setTag("Road");
    side.transform().setPosition({1000, 0, 1000});
    side.transform().setLocalScale({8, 1, 60});
    // Lying north-south it would be 4 by 30 pixels; the quarter turn has to swap the two on
    // screen.
    side.transform().setEulerAngles({0, 90, 0});
    run();
    std::vector<GuiCommand> roads;
    for (auto& c : Gui::commands())
        if (c.textureName == MiniMap::kWhite && c.tint == map->roadColor) roads.push_back(c);
    ASSERT_EQ(roads.size(), 2u);
    // The rect is enough for this road because it is not turned.
    EXPECT_EQ(roads[0].rect.width, 5.0f);
    EXPECT_EQ(roads[0].rect.height, 50.0f);
    EXPECT_EQ(middle(roads[0]), (centre + Vec2{0, -20}));
    // Turned east-west: 30 pixels wide on screen, 4 high.
    const float w = std::fabs(roads[1].corners[2].x - roads[1].corners[0].x);
    // Opposite corners give the size on screen only for quarter turns, and the absolute value is
    // needed because turning can swap which corner is further right or down.
    const float h = std::fabs(roads[1].corners[2].y - roads[1].corners[0].y);
    EXPECT_NEAR(w, 30, 1e-3f);
    EXPECT_NEAR(h, 4, 1e-3f);
}

// The map keeps each area's footprint between frames: whatever moves, turns, shows,
// hides, joins or leaves an area after the first frame is what the next frame draws.
TEST(MiniMapAreas, KeptFootprintsFollowWhatChangesAfterTheFirstFrame) {
    // Hands one case's objects to its change function. The references point into the engine of the
    // current loop pass and end with it.
    struct World {
        Scene& scene;
        MiniMap& map;
        SceneObject& town;
        SceneObject& road;
    };
    // One change made between the first frame and the frames checked, with what must be drawn
    // afterwards. With no roads expected, the two vectors are not looked at.
    struct Case {
        const char* what;
        std::function<void(World&)> change;
        size_t roads;
        Vec2 firstMiddle;  // of the first road drawn, when any
        Vec2 firstSize;    // of the first road on screen, corner to corner
    };
    // The map as in MiniMapTest: half a pixel per world unit, centred on the truck.
    const Vec2 centre{960 - 10 - 100, 10 + 100};
    // The unchanged road: 40 units north is 20 pixels up, and 10 by 100 units is 5 by 50 pixels.
    const Vec2 at = centre + Vec2{0, -20}, size{5, 50};
    const std::vector<Case> cases = {
        {"nothing", [](World&) {}, 1, at, size},
        {"road moved", [](World& w) { w.road.transform().setPosition({1020, 0, 1040}); }, 1,
         centre + Vec2{10, -20}, size},
        {"its parent moved", [](World& w) { w.town.transform().setPosition({0, 0, -20}); }, 1,
         centre + Vec2{0, -10}, size},
        {"widened", [](World& w) { w.road.transform().setLocalScale({20, 1, 100}); }, 1, at, {10, 50}},
        {"turned", [](World& w) { w.road.transform().setEulerAngles({0, 90, 0}); }, 1, at, {50, 5}},
        {"its parent turned",
         [](World& w) {
             // The town is first moved to the road's place and the road's offset cleared, so the
             // turn spins the road on the spot. Turned at the origin, the town would swing the
             // road from (1000, 1040) to (1040, -1000) in x and z, far off the map.
             w.town.transform().setPosition({1000, 0, 1040});
             w.road.transform().setLocalPosition({0, 0, 0});
             w.town.transform().setEulerAngles({0, 90, 0});
         },
         1, at, {50, 5}},
        {"hidden", [](World& w) { w.road.setActive(false); }, 0, {}, {}},
        {"its parent hidden", [](World& w) { w.town.setActive(false); }, 0, {}, {}},
        {"untagged", [](World& w) { w.road.setTag("Untagged"); }, 0, {}, {}},
        {"destroyed", [](World& w) { w.scene.destroy(w.road); }, 0, {}, {}},
        {"moved to another parent",
         [](World& w) {
             auto& harbour = w.scene.createObject("Harbour");
             // The road keeps its local position under the new parent, so 1040 - 40 = 1000 puts it
             // level with the truck, in the centre of the map.
             harbour.transform().setPosition({0, 0, -40});
             w.road.setParent(&harbour);
         },
         1, centre, size},
        {"another road joined",
         [](World& w) {
             auto& n = w.scene.createObject("NewRoad");
             n.transform().setPosition({1040, 0, 1000});
             n.transform().setLocalScale({4, 1, 4});
             // The old road must still come first, so the expected middle and size are its own and
             // the new one shows only in the count.
             n.setTag("Road");
         },
         2, at, size},
        {"the map reads another tag",
         [](World& w) {
             auto& n = w.scene.createObject("Street");
             n.transform().setPosition({1000, 0, 960});
             n.transform().setLocalScale({6, 1, 6});
             n.setTag("Street");
             // Nothing about the old road changes here, so the count of one shows that it is
             // dropped once its tag is no longer the one read.
             w.map.roadTag = "Street";
         },
         1, centre + Vec2{0, 20}, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh engine for each case keeps one case's change out of the next.
        tctest::TestEngine e;
        Platform::setScreenSize(960, 640);
        auto& map = e.scene->createObject("MiniMap").addComponent<MiniMap>();
        map.worldSize = 400;
        map.screenSize = 200;
        map.margin = 10;
        map.rotateWithTarget = false;
        auto& truck = e.scene->createObject("Truck");
        truck.transform().setPosition({1000, 0, 1000});
        map.setFollowTarget(&truck);
        auto& town = e.scene->createObject("Town");
        // The town stays unturned at the origin, so the road's local and world positions agree at
        // first; the cases that move or replace the parent count on it.
        auto& road = e.scene->createObject("Road", &town);
        road.setTag("Road");
        road.transform().setPosition({1000, 0, 1040});
        road.transform().setLocalScale({10, 1, 100});
        World w{*e.scene, map, town, road};
        e.start();
        // This frame must come before the change: it lets the map take its footprints, and without
        // it a map that never refreshed them would pass.
        e.frames(1);
        c.change(w);
        e.frames(2);
        std::vector<GuiCommand> roads;
        for (auto& g : Gui::commands())
            if (g.textureName == MiniMap::kWhite && g.tint == map.roadColor) roads.push_back(g);
        // Guards roads[0] below, and on a mismatch ends the whole test, so later cases do not run.
        ASSERT_EQ(roads.size(), c.roads);
        if (roads.empty()) continue;
        const Vec2 m = middle(roads[0]);
        EXPECT_NEAR(m.x, c.firstMiddle.x, 1e-3f);
        EXPECT_NEAR(m.y, c.firstMiddle.y, 1e-3f);
        EXPECT_NEAR(std::fabs(roads[0].corners[2].x - roads[0].corners[0].x), c.firstSize.x, 1e-3f);
        EXPECT_NEAR(std::fabs(roads[0].corners[2].y - roads[0].corners[0].y), c.firstSize.y, 1e-3f);
    }
}

TEST_F(MiniMapTest, AScenesFollowTargetIsAPath) {
    SceneFieldContext ctx;
    auto& jeep = t.scene->createObject("Jeep");
    // The path is resolved when the field is set, so the jeep must already exist. The scene need
    // not be live: this test runs no frame.
    ASSERT_TRUE(Registry::setField(*map, "followTarget", json("/Jeep"), ctx));
    EXPECT_EQ(map->followTarget(), &jeep);
    EXPECT_EQ(Registry::getField(*map, "followTarget"), json("/Jeep"));
    // A path that names no object throws and must leave the earlier target in place rather than
    // clear it.
    EXPECT_THROW(Registry::setField(*map, "followTarget", json("/Nowhere"), ctx), FieldError);
    EXPECT_EQ(map->followTarget(), &jeep);
    // A JSON null is the way to clear the target, unlike an unknown path.
    ASSERT_TRUE(Registry::setField(*map, "followTarget", json(nullptr), ctx));
    EXPECT_EQ(map->followTarget(), nullptr);
}

}  // namespace
