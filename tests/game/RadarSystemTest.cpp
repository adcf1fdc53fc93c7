/*
 * Checks where the radar sits, how it scales to the screen, how it maps world positions to screen
 * points and what it draws, by running frames and reading the recorded GUI commands. Fields are
 * set between building the radar and the first frame, because the rescaling to the screen happens
 * once, at start. Helpers pick commands by texture name and compare their corners with corners
 * computed here. The beam angle is static and outlives a test, so it is compared with an earlier
 * reading. The last tests run no frames: they inspect the textures and the setting of fields from
 * JSON.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/core/Assets.h"
#include "engine/core/Registry.h"
#include "engine/ui/Gui.h"
#include "game/hud/RadarSystem.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::AlignmentOfRadar;
using game::RadarSystem;

namespace {

// An opaque white texture of four bytes a pixel. The name matters most: drawn() finds commands by
// it, so textures that a test tells apart need different names.
std::shared_ptr<Texture> tex(const std::string& name, int w, int h) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->width = w;
    t->height = h;
    t->pixels.assign(size_t(w * h * 4), 255);
    return t;
}

// Finds the latest pass only: after three frames a compass is still found once.
std::vector<GuiCommand> drawn(const std::string& name) {
    std::vector<GuiCommand> out;
    for (auto& c : Gui::commands())
        if (c.kind == GuiCommand::Texture && c.textureName == name) out.push_back(c);
    return out;
}

Vec2 middle(const GuiCommand& c) { return (c.corners[0] + c.corners[2]) * 0.5f; }

// Compares in the order top left, top right, bottom right, bottom left, as named before turning. A
// square turned by 90 degrees covers the same area, so only this order shows the turn. want must
// hold four points.
void expectCorners(const GuiCommand& c, std::vector<Vec2> want, const char* what) {
    SCOPED_TRACE(what);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(c.corners[i].x, want[size_t(i)].x, 1e-3f) << "corner " << i;
        EXPECT_NEAR(c.corners[i].y, want[size_t(i)].y, 1e-3f) << "corner " << i;
    }
}

// The rect's corners (top left, top right, bottom right, bottom left) unturned.
std::vector<Vec2> cornersOf(const Rect& r) {
    return {{r.x, r.y}, {r.x + r.width, r.y}, {r.x + r.width, r.y + r.height}, {r.x, r.y + r.height}};
}

// The rect's corners turned clockwise on screen by degrees about pivot.
std::vector<Vec2> turned(const Rect& r, Vec2 pivot, float degrees) {
    // Screen y grows downwards, so this turns clockwise: at 90 degrees the offset (0, -1),
    // straight up, becomes (1, 0), to the right.
    const float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
    std::vector<Vec2> out;
    for (Vec2 p : cornersOf(r)) {
        Vec2 d = p - pivot;
        out.push_back(pivot + Vec2{c * d.x - s * d.y, s * d.x + c * d.y});
    }
    return out;
}

// build() must come first: carrier and radar are null until then, and they point into the scene of
// t.
class RadarTest : public ::testing::Test {
protected:
    tctest::TestEngine t;
    SceneObject* carrier = nullptr;
    RadarSystem* radar = nullptr;

    // On the default 960 x 640 screen, start leaves Size, Scale and PositionOffset as they are.
    // Size 400 puts the centre 200 pixels from each edge, and at Scale 1 a world unit takes one
    // pixel.
    void build(int w = 960, int h = 640) {
        Platform::setScreenSize(w, h);
        carrier = &t.scene->createObject("Radar");
        radar = &carrier->addComponent<RadarSystem>();
        radar->Size = 400;
        radar->Distance = 200;
    }
    SceneObject& thing(const std::string& tag, Vec3 at) {
        auto& o = t.scene->createObject(tag + "Thing");
        o.setTag(tag);
        o.transform().setPosition(at);
        return o;
    }
    void run(int frames = 1) {
        // Only the first call starts the engine, so fields that start rescales must be set before
        // it.
        if (!t.scene->live()) t.start();
        t.frames(frames);
    }
};

// Right and bottom alignments subtract the radar's size from the screen before adding the offset.
// LeftBot with offset (5, -5) on 960 x 640 gives x = 5 and y = 640 - 400 - 5 = 235.
TEST_F(RadarTest, PlacementFollowsTheAlignmentAndTheScreen) {
    struct Case {
        AlignmentOfRadar align;
        int w, h;
        Vec2 offset;
        float size;    // after start
        Vec2 corner;   // inposition
    };
    const float s1280 = 400.0f * 1280 / 960;
    const Case cases[] = {
        {AlignmentOfRadar::None, 960, 640, {10, 20}, 400, {10, 20}},
        {AlignmentOfRadar::None, 1920, 1280, {10, 20}, 800, {20, 40}},
        {AlignmentOfRadar::LeftTop, 960, 640, {0, 0}, 400, {0, 0}},
        {AlignmentOfRadar::RightTop, 1280, 720, {0, 0}, s1280, {1280 - s1280, 0}},
        {AlignmentOfRadar::LeftBot, 960, 640, {5, -5}, 400, {5, 235}},
        {AlignmentOfRadar::RightBot, 1920, 1080, {0, 0}, 800, {1120, 280}},
        {AlignmentOfRadar::MiddleTop, 960, 640, {0, 0}, 400, {280, 400}},
        {AlignmentOfRadar::MiddleBot, 960, 640, {0, 0}, 400, {280, 240}},
        // Half of an odd width is truncated before it meets the floats.
        {AlignmentOfRadar::MiddleTop, 961, 640, {0, 0}, 400.0f * 961 / 960, {480 - 200.0f * 961 / 960, 400.0f * 961 / 960}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.align));
        SCOPED_TRACE(c.w);
        // A fresh engine and radar for each case, since the rescaling is done only at start; the
        // screen must have its size by then.
        tctest::TestEngine local;
        Platform::setScreenSize(c.w, c.h);
        auto& r = local.scene->createObject("Radar").addComponent<RadarSystem>();
        r.PositionAlignment = c.align;
        r.PositionOffset = c.offset;
        local.start();
        local.frames(1);
        EXPECT_NEAR(r.Size, c.size, 1e-3f);
        EXPECT_NEAR(r.inposition.x, c.corner.x, 1e-3f);
        EXPECT_NEAR(r.inposition.y, c.corner.y, 1e-3f);
    }
}

// The width factor is 1920 / 960 = 2 and the height factor 1080 / 640 = 1.6875. Size is multiplied
// by the width factor and Scale divided by it, so 400 x 2 and 800 x 1 cover the same 800 units.
// The offset takes one factor per axis: 30 x 2 = 60 and 64 x 1.6875 = 108.
TEST_F(RadarTest, StartRescalesOnceAndKeepsTheCoveredWorldWidth) {
    build(1920, 1080);
    radar->Scale = 2;
    radar->PositionOffset = {30, 64};
    run(5);
    EXPECT_EQ(radar->Size, 800.0f);
    EXPECT_EQ(radar->Scale, 1.0f);
    EXPECT_EQ(radar->Size * radar->Scale, 800.0f);
    EXPECT_EQ(radar->PositionOffset, (Vec2{60, 108}));
    EXPECT_EQ(radar->Distance, 200.0f) << "the range is not rescaled";

    // A later change of screen moves the placement but does not rescale again.
    radar->PositionAlignment = AlignmentOfRadar::RightTop;
    Platform::setScreenSize(1280, 720);
    run(1);
    EXPECT_EQ(radar->Size, 800.0f);
    EXPECT_EQ(radar->inposition, (Vec2{1280 - 800 + 60, 108}));
}

TEST_F(RadarTest, AnUnknownAlignmentKeepsTheLastPosition) {
    build();
    radar->PositionAlignment = AlignmentOfRadar::RightBot;
    run(1);
    ASSERT_EQ(radar->inposition, (Vec2{560, 240}));
    SceneFieldContext ctx;
    // A plain number reaches the enum field even when no alignment has it. Nothing then moves the
    // radar; RightBot on the new screen would have given (880, 320).
    Registry::setField(*radar, "PositionAlignment", json(7), ctx);
    Platform::setScreenSize(1280, 720);
    run(1);
    EXPECT_EQ(radar->inposition, (Vec2{560, 240}));
}

// The player is at the centre, (200, 200). East adds to x, and north (+z) takes from y. From
// (1000, -300) to (900, -400) is 100 west and 100 south, so (100, 300); the height of 80 is
// ignored. Nothing is clipped either: 200 units east gives 400, the radar's edge.
TEST_F(RadarTest, ConvertsWorldPositionsAroundThePlayer) {
    build();
    auto& player = t.scene->createObject("Truck");
    player.transform().setPosition({1000, 5, -300});
    radar->Player = &player;
    run(1);
    ASSERT_EQ(radar->inposition, (Vec2{0, 0}));
    struct Case {
        Vec3 world;
        Vec2 nav;
    };
    for (Case c : {Case{{1000, 0, -300}, {200, 200}}, Case{{1150, 0, -300}, {350, 200}},
                   Case{{1000, 0, -250}, {200, 150}}, Case{{900, 80, -400}, {100, 300}},
                   Case{{1200, 0, -300}, {400, 200}}}) {
        Vec2 r = radar->ConvertToNavPosition(c.world);
        EXPECT_EQ(r, c.nav) << c.world.x << "," << c.world.z;
    }
}

TEST_F(RadarTest, WithoutAPlayerConversionGivesZeroUntilTheRadarTakesItsOwnObject) {
    build();
    carrier->transform().setPosition({50, 0, 50});
    // A corner other than zero, so that the zero result below cannot be mistaken for the radar's
    // corner.
    radar->inposition = {100, 100};
    EXPECT_EQ(radar->ConvertToNavPosition({60, 0, 50}), (Vec2{0, 0}));
    run(1);
    EXPECT_EQ(radar->Player.get(), carrier);
    EXPECT_EQ(radar->ConvertToNavPosition({60, 0, 50}), (Vec2{210, 200}));

    // A destroyed player is replaced the same way.
    auto& truck = t.scene->createObject("Truck");
    radar->Player = &truck;
    t.scene->destroy(truck);
    run(2);
    EXPECT_EQ(radar->Player.get(), carrier);
}

// The first value is present at start, the second is set on a running radar, so correcting Scale
// at start alone would not be enough.
TEST_F(RadarTest, AScaleOfZeroOrLessIsResetToOne) {
    build();
    for (float bad : {0.0f, -3.0f}) {
        radar->Scale = bad;
        run(1);
        EXPECT_EQ(radar->Scale, 1.0f);
    }
}

// Start divides Scale by the width factor, so the range is 100 x 1 on 960 pixels and 100 x 0.5 =
// 50 on 1920. The limit itself is in range: (60, 0, 80) is exactly 100 away. Height counts here,
// unlike in the conversion: 100.01 straight up is out, though it would land on the centre.
TEST_F(RadarTest, RangeIsDistanceTimesTheRescaledScaleInThreeDimensions) {
    struct Case {
        int w;
        Vec3 at;
        bool shown;
    };
    // Distance 100: 100 units on a 960-wide screen, 50 on a 1920-wide one.
    for (Case c : {Case{960, {0, 0, 100}, true}, Case{960, {0, 0, 100.01f}, false}, Case{960, {60, 0, 80}, true},
                   Case{960, {0, 100.01f, 0}, false}, Case{1920, {30, 0, 40}, true}, Case{1920, {30, 0, 40.01f}, false},
                   Case{1920, {0, 0, 60}, false}}) {
        SCOPED_TRACE(c.w);
        SCOPED_TRACE(c.at.z);
        tctest::TestEngine local;
        Platform::setScreenSize(c.w, 640);
        auto& r = local.scene->createObject("Radar").addComponent<RadarSystem>();
        r.Size = 400;
        r.Distance = 100;
        r.EnemyTag = {"Enemy"};
        r.Navtexture = {tex("blip", 16, 16)};
        // No Player is set, so the radar measures from its own object at the origin.
        auto& o = local.scene->createObject("Enemy");
        o.setTag("Enemy");
        o.transform().setPosition(c.at);
        local.start();
        local.frames(1);
        auto b = drawn("blip");
        ASSERT_EQ(b.size(), c.shown ? 1u : 0u);
        // A Scale below one (the wide screen) never enlarges the blips.
        if (c.shown) {
            EXPECT_EQ(b[0].rect.width, 16.0f);
        }
    }
}

// A blip is drawn if its distance from the centre plus half its side stays below half of Size. The
// small one gives 150 + 32 = 182 against 200 and is centred on x = 200 + 150 = 350.
TEST_F(RadarTest, BlipsAreDrawnOnlyWhileTheyFitInsideTheCircle) {
    build();
    radar->EnemyTag = {"Small", "Large"};
    radar->Navtexture = {tex("blip64", 64, 64), tex("blip100", 100, 100)};
    thing("Small", {150, 0, 0});
    thing("Large", {150, 0, 0});
    run(1);
    auto small = drawn("blip64");
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].rect.x, 350 - 32.0f);
    EXPECT_EQ(small[0].rect.y, 200 - 32.0f);
    EXPECT_EQ(small[0].rect.width, 64.0f);
    EXPECT_EQ(small[0].rect.height, 64.0f);
    EXPECT_TRUE(drawn("blip100").empty()) << "150 + 50 reaches the rim";

    // The boundary itself: 168 + 32 = 200 is out, 167 is in.
    struct Case {
        float east;
        bool shown;
    };
    for (Case c : {Case{167, true}, Case{168, false}, Case{-167, true}, Case{0, true}}) {
        tctest::TestEngine local;
        Platform::setScreenSize(960, 640);
        auto& r = local.scene->createObject("Radar").addComponent<RadarSystem>();
        r.Size = 400;
        r.Distance = 200;
        r.EnemyTag = {"Small"};
        r.Navtexture = {tex("blip64", 64, 64)};
        auto& o = local.scene->createObject("S");
        o.setTag("Small");
        o.transform().setPosition({c.east, 0, 0});
        local.start();
        local.frames(1);
        EXPECT_EQ(drawn("blip64").size(), c.shown ? 1u : 0u) << c.east;
    }
}

// Scale is world units per pixel: 40 units east at Scale 4 is 10 pixels, so the middle is at x =
// 210. The size is divided by Scale too, but a Scale below one leaves it alone.
TEST_F(RadarTest, BlipSizeFollowsScaleIndicatorAndShrinksWithLargeScales) {
    build();
    radar->Scale = 4;
    radar->Distance = 100;
    radar->ScaleIndicator = 1.5f;
    radar->EnemyTag = {"Enemy"};
    radar->Navtexture = {tex("blip", 32, 16)};
    thing("Enemy", {40, 0, 0});
    run(1);
    auto b = drawn("blip");
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].rect.width, 12.0f);  // 1.5 x 32 / 4
    EXPECT_EQ(b[0].rect.height, 6.0f);
    EXPECT_EQ(middle(b[0]), (Vec2{210, 200}));
}

// The Enemy is created before the Checkpoint, so the expected order can come only from EnemyTag.
TEST_F(RadarTest, TagsDrawInOrderAndOnlyActiveObjects) {
    build();
    radar->EnemyTag = {"Checkpoint", "Enemy"};
    radar->Navtexture = {tex("blip_a", 8, 8), tex("blip_b", 8, 8)};
    thing("Enemy", {10, 0, 0});
    thing("Checkpoint", {-10, 0, 0});
    thing("Checkpoint", {0, 0, 10}).setActive(false);
    thing("Nothing", {0, 0, 0});
    run(1);
    std::vector<std::string> order;
    for (auto& c : Gui::commands())
        if (c.kind == GuiCommand::Texture) order.push_back(c.textureName);
    EXPECT_EQ(order, (std::vector<std::string>{"blip_a", "blip_b"}));
}

TEST_F(RadarTest, AMissingBlipTextureSkipsThatTagOnlyAndIsSaidOnce) {
    build();
    radar->EnemyTag = {"Enemy", "Friend"};
    // One slot for two tags: the slot of Enemy is empty and Friend has none. Neither may stop the
    // compass.
    radar->Navtexture = {nullptr};
    radar->NavCompass = tex("compass", 20, 20);
    thing("Enemy", {10, 0, 0});
    thing("Friend", {10, 0, 0});
    run(3);
    EXPECT_EQ(drawn("compass").size(), 1u) << "the rest of the radar still draws";
    size_t said = 0;
    for (auto& l : Log::lines())
        if (l.find("no blip texture for tag Enemy") != std::string::npos) ++said;
    EXPECT_EQ(said, 1u);
}

TEST_F(RadarTest, HiddenRadarDrawsNothingButStillMoves) {
    build();
    radar->Show = false;
    radar->PositionAlignment = AlignmentOfRadar::RightBot;
    radar->NavBG = tex("bg", 64, 64);
    radar->NavCompass = tex("compass", 20, 20);
    radar->radarRotate = tex("beam", 64, 64);
    radar->MapRotation = true;
    radar->EnemyTag = {"Enemy"};
    radar->Navtexture = {tex("blip", 8, 8)};
    thing("Enemy", {10, 0, 0});
    // The angle carries over from earlier tests, hence this reading. It must not move even with
    // MapRotation on, because a hidden radar does not advance its beam.
    const int angle = RadarSystem::rotationAngle;
    run(2);
    EXPECT_TRUE(Gui::commands().empty());
    EXPECT_EQ(radar->inposition, (Vec2{560, 240}));
    EXPECT_EQ(RadarSystem::rotationAngle, angle);
}

TEST_F(RadarTest, EverythingIsTintedWithColorMult) {
    build();
    radar->ColorMult = {1, 0.5f, 0.5f, 0.8f};
    radar->NavBG = tex("bg", 64, 64);
    radar->radarRotate = tex("beam", 64, 64);
    radar->EnemyTag = {"Enemy"};
    radar->Navtexture = {tex("blip", 8, 8)};
    thing("Enemy", {10, 0, 0});
    run(1);
    int textures = 0;
    for (auto& c : Gui::commands())
        if (c.kind == GuiCommand::Texture) {
            ++textures;
            EXPECT_EQ(c.tint, radar->ColorMult) << c.textureName;
        }
    // Background, beam and blip, as no compass is set. The count keeps the loop from passing on an
    // empty list.
    EXPECT_EQ(textures, 3);
}

// Heading east (yaw 90) on the radar's own object; the player faces elsewhere, which
// must not matter.
class RadarTurnTest : public RadarTest {
protected:
    // The player's yaw of 200 differs from the carrier's 90, so taking the heading from the player
    // would fail these tests. The enemy lies 150 units east, straight ahead of the carrier.
    void SetUp() override {
        build();
        auto& truck = t.scene->createObject("Truck");
        truck.transform().setEulerAngles({0, 200, 0});
        radar->Player = &truck;
        carrier->transform().setEulerAngles({0, 90, 0});
        radar->NavBG = tex("bg", 64, 64);
        radar->NavCompass = tex("compass", 20, 30);
        radar->radarRotate = tex("beam", 64, 64);
        radar->EnemyTag = {"Enemy"};
        radar->Navtexture = {tex("blip", 10, 10)};
        thing("Enemy", {150, 0, 0});
    }
    const Vec2 c{200, 200};
    const Rect square{0, 0, 400, 400};
    // Centred on (200, 200): x = 200 - 10 and y = 200 - 15. The unequal sides make a quarter turn
    // show in the outline.
    const Rect compass{190, 185, 20, 30};
};

TEST_F(RadarTurnTest, WithMapRotationTheMapTurnsTheCompassStaysUprightAndTheBeamSweeps) {
    radar->MapRotation = true;
    run(1);
    // Read after the frame, because the angle advances before the beam is drawn; this is the angle
    // of the beam just recorded.
    const int angle = RadarSystem::rotationAngle;

    auto bg = drawn("bg");
    ASSERT_EQ(bg.size(), 1u);
    expectCorners(bg[0], turned(square, c, -90), "background turned against the heading");
    EXPECT_NEAR(bg[0].corners[0].x, 0, 1e-3f) << "its top left corner went to the bottom left";
    EXPECT_NEAR(bg[0].corners[0].y, 400, 1e-3f);

    auto blip = drawn("blip");
    ASSERT_EQ(blip.size(), 1u);
    // Unturned, the blip would be at (350, 200). Its offset (150, 0) turned by -90 degrees is (0,
    // -150), which gives (200, 50).
    const Vec2 m = middle(blip[0]);
    EXPECT_NEAR(m.x, 200, 1e-3f);
    EXPECT_NEAR(m.y, 50, 1e-3f) << "east is ahead, so it is drawn straight up";

    auto comp = drawn("compass");
    ASSERT_EQ(comp.size(), 1u);
    expectCorners(comp[0], cornersOf(compass), "compass upright");

    auto beam = drawn("beam");
    ASSERT_EQ(beam.size(), 1u);
    expectCorners(beam[0], turned(square, c, float(angle)), "beam at the shared angle");

    // One more pass: one more degree.
    run(1);
    EXPECT_EQ(RadarSystem::rotationAngle, angle + 1);
    expectCorners(drawn("beam")[0], turned(square, c, float(angle + 1)), "next pass");
}

TEST_F(RadarTurnTest, WithoutMapRotationTheMapIsNorthUpAndCompassAndBeamTurnWithTheHeading) {
    radar->MapRotation = false;
    const int angle = RadarSystem::rotationAngle;
    // Several frames, so that a beam still sweeping would have moved the shared angle.
    run(3);
    EXPECT_EQ(RadarSystem::rotationAngle, angle) << "the beam does not sweep";

    expectCorners(drawn("bg")[0], cornersOf(square), "background north-up");
    EXPECT_EQ(middle(drawn("blip")[0]), (Vec2{350, 200}));
    expectCorners(drawn("compass")[0], turned(compass, c, 90), "compass turned by the heading");
    expectCorners(drawn("beam")[0], turned(square, c, 90), "still beam turned by the heading");
}

// No background, compass or tags are set, so the beam's group is the whole list. It must span the
// screen and not just the radar's square, which is about 533 pixels wide here.
TEST_F(RadarTest, TheBeamIsDrawnInAWholeScreenGroup) {
    build(1280, 720);
    radar->radarRotate = tex("beam", 64, 64);
    run(1);
    const auto& cmds = Gui::commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_EQ(cmds[0].kind, GuiCommand::BeginGroup);
    EXPECT_EQ(cmds[0].rect.width, 1280.0f);
    EXPECT_EQ(cmds[0].rect.height, 720.0f);
    EXPECT_EQ(cmds[1].textureName, "beam");
    EXPECT_EQ(cmds[2].kind, GuiCommand::EndGroup);
}

// Each radar adds one degree to the static angle in every frame, so three frames add 3 x 2 = 6.
// The second radar's corner is at x = 960 - 200 = 760, so its beam turns about (860, 100).
TEST_F(RadarTest, TwoSweepingRadarsShareTheBeamAngle) {
    build();
    radar->MapRotation = true;
    radar->radarRotate = tex("beam1", 64, 64);
    auto& second = t.scene->createObject("Radar2").addComponent<RadarSystem>();
    second.Size = 200;
    second.PositionAlignment = AlignmentOfRadar::RightTop;
    second.MapRotation = true;
    second.radarRotate = tex("beam2", 64, 64);
    // Turned carriers: a turn of one radar must not leak into the other's drawing.
    carrier->transform().setEulerAngles({0, 30, 0});
    second.object().transform().setEulerAngles({0, 300, 0});
    run(1);
    const int before = RadarSystem::rotationAngle;
    run(3);
    EXPECT_EQ(RadarSystem::rotationAngle, before + 6);
    // In the last pass the first radar drew at before + 5, the second at before + 6.
    expectCorners(drawn("beam1")[0], turned({0, 0, 400, 400}, {200, 200}, float(before + 5)), "first beam");
    expectCorners(drawn("beam2")[0], turned({760, 0, 200, 200}, {860, 100}, float(before + 6)), "second beam");
}

TEST(RadarTextures, TheGameMakesRadarTexturesThatLookTheirPart) {
    // Pixels are stored row by row from the top, four bytes each with alpha last.
    auto alpha = [](const Texture& t, int x, int y) { return t.pixels[(size_t(y) * size_t(t.width) + size_t(x)) * 4 + 3]; };
    auto px = [](const Texture& t, int x, int y) { return &t.pixels[(size_t(y) * size_t(t.width) + size_t(x)) * 4]; };

    auto bg = Assets::find<Texture>("radar_bg");
    ASSERT_TRUE(bg);
    EXPECT_EQ(bg->name, "radar_bg");
    ASSERT_EQ(bg->pixels.size(), size_t(bg->width * bg->height * 4));
    EXPECT_EQ(alpha(*bg, 0, 0), 0) << "round: the corners are clear";
    EXPECT_GT(alpha(*bg, bg->width / 2, bg->height / 3), 150) << "the scope is solid inside";
    const uint8_t* in = px(*bg, bg->width / 2 + 20, bg->height / 2 + 30);
    EXPECT_GT(in[1], in[0]) << "green";
    EXPECT_GT(in[1], in[2]);

    auto beam = Assets::find<Texture>("radar_beam");
    ASSERT_TRUE(beam);
    const int bw = beam->width, bh = beam->height;
    EXPECT_GT(alpha(*beam, bw / 2, bh / 4), 180) << "the leading edge points up";
    // The sweep is clockwise, so the trail of an edge that points up lies to its left, at the
    // smaller x.
    EXPECT_GT(alpha(*beam, bw / 2 - 20, bh / 4), alpha(*beam, bw / 2 + 20, bh / 4)) << "trail behind the edge only";
    EXPECT_EQ(alpha(*beam, bw / 2, bh * 3 / 4), 0) << "most of the square is clear";

    auto compass = Assets::find<Texture>("radar_compass");
    ASSERT_TRUE(compass);
    EXPECT_GT(alpha(*compass, compass->width / 2, compass->height / 2), 200);
    EXPECT_EQ(alpha(*compass, 1, 1), 0);

    struct Blip {
        const char* name;
        int channel;  // the strongest one
    };
    for (Blip b : {Blip{"blip_red", 0}, Blip{"blip_green", 1}, Blip{"blip_blue", 2}}) {
        auto t = Assets::find<Texture>(b.name);
        ASSERT_TRUE(t) << b.name;
        const uint8_t* m = px(*t, t->width / 2, t->height / 2);
        for (int ch = 0; ch < 3; ++ch)
            if (ch != b.channel) {
                EXPECT_GT(m[b.channel], m[ch]) << b.name;
            }
        EXPECT_EQ(alpha(*t, 0, 0), 0) << b.name;
    }
    // An unknown name gives null from the lookup and from the maker alike.
    EXPECT_FALSE(Assets::find<Texture>("blip_plaid"));
    EXPECT_FALSE(RadarSystem::makeTexture("radar_unknown"));
}

}  // namespace

namespace {

// The engine is not started, so the fields are read as the JSON set them, before any rescaling. An
// enum is given by name, an object by path, a texture by name and a vector as an array.
TEST(RadarFields, AScenesValuesReachTheRadar) {
    tctest::TestEngine t;
    auto& o = t.scene->createObject("Radar");
    auto& r = o.addComponent<RadarSystem>();
    // Must exist before the values are set, so that the path /Truck leads to an object.
    t.scene->createObject("Truck");
    SceneFieldContext ctx;
    const json values = json::parse(R"({
        "Size": 220, "Distance": 150, "Scale": 2, "ScaleIndicator": 0.5, "MapRotation": true, "Show": true,
        "PositionAlignment": "RightBot", "PositionOffset": [-12, -12], "Player": "/Truck",
        "EnemyTag": ["Enemy", "Checkpoint"], "Navtexture": ["blip_red", "blip_green"],
        "NavBG": "radar_bg", "NavCompass": "radar_compass", "radarRotate": "radar_beam",
        "ColorMult": [1, 1, 1, 0.9]
    })");
    for (auto it = values.begin(); it != values.end(); ++it)
        EXPECT_TRUE(Registry::setField(r, it.key(), it.value(), ctx)) << it.key();
    EXPECT_EQ(r.PositionAlignment, AlignmentOfRadar::RightBot);
    ASSERT_EQ(r.Navtexture.size(), 2u);
    EXPECT_EQ(r.Navtexture[1]->name, "blip_green");
    EXPECT_EQ(r.EnemyTag[1], "Checkpoint");
    EXPECT_EQ(r.Player->name(), "Truck");
    EXPECT_EQ(r.NavBG->width, 256);
    // Written by name, read back as a number.
    EXPECT_EQ(Registry::getField(r, "PositionAlignment"), json(4));
    // An unknown name is an error, unlike the unknown number 7 in the alignment test.
    EXPECT_THROW(Registry::setField(r, "PositionAlignment", json("Centre"), ctx), FieldError);
    EXPECT_THROW(Registry::setField(r, "Navtexture", json::parse(R"(["blip_plaid"])"), ctx), FieldError);
}

}  // namespace
