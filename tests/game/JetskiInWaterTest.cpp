/*
 * Builds a small scene by hand and runs the JetskiInWater component through its first second of
 * frames. The fixture lays out the objects before each test, and each test then calls start() and
 * steps 1/60 s frames, so changes to the scene must come before start(). One test checks what is
 * switched off and what is left alone, the other a model with a child missing.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "game/vehicles/JetskiInWater.h"
#include "packages/vehicle/CarController.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::JetskiInWater;

namespace {

class Jetski : public ::testing::Test {
protected:
    tctest::TestEngine t;
    SceneObject* jetski = nullptr;
    BoxCollider* waterBox = nullptr;
    SkidMarkManager* inactiveMarks = nullptr;
    SkidMarkManager* marks = nullptr;
    SkidMarkManager* secondMarks = nullptr;
    SceneObject* parts = nullptr;

    void SetUp() override {
        auto& water = t.scene->createObject("Water");
        waterBox = &water.addComponent<BoxCollider>();
        // Off beforehand, so finding it enabled later shows that the component did it.
        waterBox->setEnabled(false);
        auto& hidden = t.scene->createObject("OldMarks");
        inactiveMarks = &hidden.addComponent<SkidMarkManager>();
        // Only the object is deactivated; the component's own flag stays true, which the first
        // test relies on.
        hidden.setActive(false);
        marks = &t.scene->createObject("SkidMarks").addComponent<SkidMarkManager>();
        secondMarks = &t.scene->createObject("MoreMarks").addComponent<SkidMarkManager>();
        jetski = &t.scene->createObject("Jetski");
        // Nine children make index 8 valid; that last one holds the eight pieces.
        for (int i = 0; i < 9; ++i) t.scene->createObject("Part" + std::to_string(i), jetski);
        parts = jetski->child(8);
        for (int i = 0; i < 8; ++i) t.scene->createObject("Piece" + std::to_string(i), parts);
        jetski->addComponent<JetskiInWater>().water = &water;
    }
};

TEST_F(Jetski, EnablesTheWaterAtStartAndAfterOneSecondHidesMarksAndTwoParts) {
    t.start();
    t.engine.frame(1.0 / 60);
    EXPECT_TRUE(waterBox->enabled());
    t.engine.runFrames(55, 1.0 / 60);  // just under a second
    EXPECT_TRUE(marks->enabled());
    EXPECT_TRUE(parts->child(6)->activeSelf());
    // 1 + 55 + 6 frames is 62/60, about 1.03 s.
    t.engine.runFrames(6, 1.0 / 60);
    EXPECT_FALSE(marks->enabled());
    EXPECT_TRUE(secondMarks->enabled()) << "only the first one in the scene";
    EXPECT_TRUE(inactiveMarks->enabled()) << "an inactive one is not found";
    for (int i = 0; i < 8; ++i) EXPECT_EQ(parts->child(i)->activeSelf(), i != 5 && i != 6) << i;
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(jetski->child(i)->activeSelf()) << i;
}

TEST_F(Jetski, AModelWithoutTheChildrenIsReportedNotFatal) {
    // Highest index first, so index 6 still means the same piece; 0 to 5 remain.
    t.scene->destroy(*parts->child(7));
    t.scene->destroy(*parts->child(6));
    t.start();
    t.engine.runFrames(70, 1.0 / 60);
    EXPECT_FALSE(marks->enabled());
    EXPECT_FALSE(parts->child(5)->activeSelf());
    bool reported = false;
    // The path reads as child 8 of the jetski, then its child 6.
    for (auto& l : Log::lines()) reported = reported || l.find("no child 8/6") != std::string::npos;
    EXPECT_TRUE(reported);
}

}  // namespace
