#include <gtest/gtest.h>

#include <cmath>

#include "engine/ui/Gui.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

void expectCorners(const GuiCommand& c, std::initializer_list<Vec2> want, const char* what) {
    int i = 0;
    for (Vec2 w : want) {
        EXPECT_NEAR(c.corners[i].x, w.x, 1e-3f) << what << " corner " << i;
        EXPECT_NEAR(c.corners[i].y, w.y, 1e-3f) << what << " corner " << i;
        ++i;
    }
}

std::shared_ptr<Texture> tex(const char* name) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->width = t->height = 8;
    return t;
}

TEST(GuiPass, RotationsComposeAboutTheirPivotsClockwiseOnScreen) {
    Gui::reset();
    Gui::beginPass();
    auto t = tex("t");
    // A quarter turn about the origin: +x goes to +y (down on screen).
    Gui::rotateAroundPivot(90, {0, 0});
    Gui::drawTexture({10, 0, 4, 2}, t);
    // A second quarter turn about (100, 0) on top of the first: p -> R(p - q) + q.
    Gui::rotateAroundPivot(90, {100, 0});
    Gui::drawTexture({10, 0, 4, 2}, t);
    // Turning back about each pivot in reverse order restores the plain drawing.
    Gui::rotateAroundPivot(-90, {100, 0});
    Gui::rotateAroundPivot(-90, {0, 0});
    Gui::drawTexture({10, 0, 4, 2}, t);
    Gui::endPass();

    const auto& cmds = Gui::commands();
    ASSERT_EQ(cmds.size(), 3u);
    expectCorners(cmds[0], {{0, 10}, {0, 14}, {-2, 14}, {-2, 10}}, "one turn");
    // (10, 0) -> (0, 10) by the first, then about (100, 0): (0,10)-(100,0) = (-100,10) -> (-10,-100) -> (90,-100).
    expectCorners(cmds[1], {{90, -100}, {86, -100}, {86, -102}, {90, -102}}, "two turns");
    expectCorners(cmds[2], {{10, 0}, {14, 0}, {14, 2}, {10, 2}}, "undone");
    EXPECT_FLOAT_EQ(cmds[1].rect.x, 10) << "the rectangle is kept as given";
}

TEST(GuiPass, HeadingTurnCancelsWithinThePassAndTheBeamTurnsAboutTheCentre) {
    // The radar's pattern: turn the map by -yaw, draw, turn back by +yaw, draw the
    // compass upright, then the beam in a full-screen group turned by its angle.
    Gui::reset();
    Gui::beginPass();
    const Vec2 c{300, 200};
    const float yaw = 30;
    Gui::setColor({1, 1, 1, 0.5f});
    Gui::rotateAroundPivot(-yaw, c);
    Gui::drawTexture({200, 100, 200, 200}, tex("bg"));
    Gui::rotateAroundPivot(yaw, c);
    Gui::drawTexture({290, 190, 20, 20}, tex("compass"));
    Gui::beginGroup({0, 0, 1280, 720});
    Gui::rotateAroundPivot(90, c);
    Gui::drawTexture({200, 100, 200, 200}, tex("beam"));
    Gui::endGroup();
    Gui::endPass();

    const auto& cmds = Gui::commands();
    ASSERT_EQ(cmds.size(), 5u);
    // The background's top left corner, turned 30 degrees counter-clockwise on screen about c.
    const float a = glm::radians(-yaw);
    const Vec2 d{-100, -100};
    expectCorners(cmds[0], {{c.x + d.x * std::cos(a) - d.y * std::sin(a), c.y + d.x * std::sin(a) + d.y * std::cos(a)}},
                  "background");
    expectCorners(cmds[1], {{290, 190}, {310, 190}, {310, 210}, {290, 210}}, "compass");
    EXPECT_EQ(cmds[2].kind, GuiCommand::BeginGroup);
    // A quarter turn of the square about its centre: the top left corner goes to the top right.
    expectCorners(cmds[3], {{400, 100}, {400, 300}, {200, 300}, {200, 100}}, "beam");
    EXPECT_EQ(cmds[3].textureName, "beam");
    EXPECT_FLOAT_EQ(cmds[3].clip.width, 1280);
    for (int i : {0, 1, 3}) EXPECT_FLOAT_EQ(cmds[i].tint.a, 0.5f);
    EXPECT_EQ(cmds[4].kind, GuiCommand::EndGroup);
}

TEST(GuiPass, NestedGroupsClipToBothAndTheNextPassStartsPlain) {
    Gui::reset();
    Gui::beginPass();
    Gui::beginGroup({0, 0, 100, 100});
    Gui::beginGroup({50, 50, 100, 100});
    Gui::drawTexture({0, 0, 10, 10}, tex("inner"));
    Gui::endGroup();
    Gui::drawTexture({0, 0, 10, 10}, tex("outer"));
    Gui::endGroup();
    Gui::drawTexture({0, 0, 10, 10}, tex("none"));
    Gui::rotateAroundPivot(45, {5, 5});
    Gui::setColor({1, 0, 0, 1});
    Gui::endPass();
    const auto& cmds = Gui::commands();
    ASSERT_EQ(cmds.size(), 7u);
    EXPECT_FLOAT_EQ(cmds[2].clip.x, 50);
    EXPECT_FLOAT_EQ(cmds[2].clip.width, 50);
    EXPECT_FLOAT_EQ(cmds[4].clip.width, 100);
    EXPECT_FLOAT_EQ(cmds[6].clip.width, Gui::screenWidth());

    Gui::beginPass();
    Gui::drawTexture({0, 0, 10, 10}, tex("plain"));
    Gui::endPass();
    ASSERT_EQ(Gui::commands().size(), 1u);
    expectCorners(Gui::commands()[0], {{0, 0}, {10, 0}, {10, 10}, {0, 10}}, "next pass");
    EXPECT_FLOAT_EQ(Gui::commands()[0].tint.g, 1);
}

// Two components that each turn the drawing: the second draws unturned.
class Turner : public Behaviour {
public:
    void onGui() override {
        Gui::rotateAroundPivot(90, {0, 0});
        Gui::setColor({0, 1, 0, 1});
        Gui::drawTexture({10, 0, 1, 1}, nullptr);
    }
};

TEST(GuiPass, OneComponentsTurnDoesNotCarryIntoTheNext) {
    tctest::TestEngine t;
    t.scene->createObject("A").addComponent<Turner>();
    t.scene->createObject("B").addComponent<Turner>();
    t.start();
    t.frames(1);
    const auto& cmds = Gui::commands();
    ASSERT_EQ(cmds.size(), 2u);
    expectCorners(cmds[0], {{0, 10}}, "first");
    expectCorners(cmds[1], {{0, 10}}, "second");
}

}  // namespace
