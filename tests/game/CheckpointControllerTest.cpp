/*
 * Walks a car through a short course of checkpoints and reads back which checkpoint is active, the
 * controller's index and the arrow's target. The tests call the trigger handler directly instead
 * of moving the car, so no physics contact is needed. Each test starts with build, which wires the
 * checkpoint list and the arrow into the controller before the engine starts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/core/Registry.h"
#include "game/hud/LookAtTargetController.h"
#include "game/vehicles/Checkpoint.h"
#include "game/vehicles/CheckpointController.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::Checkpoint;
using game::CheckpointController;
using game::LookAtTargetController;

namespace {

class Course : public ::testing::Test {
protected:
    tctest::TestEngine t;
    std::vector<Checkpoint*> points;
    LookAtTargetController* arrow = nullptr;
    CheckpointController* controller = nullptr;
    Collider* car = nullptr;

    void build(int n) {
        for (int i = 0; i < n; ++i) {
            auto& o = t.scene->createObject("Checkpoint" + std::to_string(i));
            // For n = 3 the checkpoints stand at z = 50, 100 and 150, apart from one another.
            o.transform().setPosition({0, 0, 50.0f * float(i + 1)});
            o.addComponent<BoxCollider>().isTrigger = true;
            points.push_back(&o.addComponent<Checkpoint>());
        }
        arrow = &t.scene->createObject("HeliArrow").addComponent<LookAtTargetController>();
        controller = &t.scene->createObject("Course").addComponent<CheckpointController>();
        for (auto* p : points) controller->CheckpointsList.emplace_back(p);
        controller->Arrow = arrow;
        car = &t.scene->createObject("Car").addComponent<BoxCollider>();
        t.start();
        t.engine.frame(0.02);
    }
    // Works on a hidden checkpoint too, since it bypasses the physics world. The index is not
    // checked, so i must be below the n given to build.
    void enter(int i) { points[size_t(i)]->onTriggerEnter(*car); }
    std::vector<bool> shown() const {
        std::vector<bool> out;
        for (auto* p : points) out.push_back(p->object().activeSelf());
        return out;
    }
};

TEST_F(Course, ShowsOnlyTheCurrentCheckpointAndPointsTheArrowAtIt) {
    build(3);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(controller->CheckpointId, 0);
    EXPECT_EQ(controller->CurrentCheckpoint.get(), points[0]);
    EXPECT_EQ(arrow->Target.get(), &points[0]->transform());

    enter(0);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(controller->CheckpointId, 1);
    EXPECT_EQ(arrow->Target.get(), &points[1]->transform());
    EXPECT_TRUE(arrow->object().activeSelf());
}

TEST_F(Course, APassedCheckpointCannotReportAgain) {
    build(3);
    enter(0);
    enter(0);  // even if it were touched again
    EXPECT_EQ(controller->CheckpointId, 1);
    // Passing a checkpoint drops its subscriber, so the second entry reaches nobody and the index
    // stays at 1 instead of moving to 2.
    EXPECT_EQ(points[0]->CheckpointActivated.size(), 0u);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
}

TEST_F(Course, TheLastCheckpointHidesTheArrowAndEndsTheCourse) {
    build(2);
    enter(0);
    enter(1);
    // The finished index equals the list size, one past the last valid entry, and a further entry
    // must not raise it.
    EXPECT_EQ(controller->CheckpointId, 2);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false}));
    EXPECT_FALSE(arrow->object().activeSelf());
    EXPECT_EQ(points[1]->CheckpointActivated.size(), 0u);
    enter(1);
    EXPECT_EQ(controller->CheckpointId, 2);
}

TEST_F(Course, AnEmptyListShowsNothingAndLeavesTheArrowAlone) {
    build(0);
    EXPECT_EQ(controller->CurrentCheckpoint.get(), nullptr);
    EXPECT_EQ(controller->CheckpointId, 0);
    EXPECT_TRUE(arrow->Target.empty());
    // Unlike a finished course, an empty one keeps the arrow visible.
    EXPECT_TRUE(arrow->object().activeSelf());
}

TEST_F(Course, ACheckpointLogsEveryEntryAndReportsToItsSubscribers) {
    build(1);
    int reports = 0;
    auto& lone = t.scene->createObject("Lone").addComponent<Checkpoint>();
    // The log may already hold lines, so the check counts from here.
    size_t before = Log::count();
    lone.onTriggerEnter(*car);  // no tag is tested, no subscriber needed
    EXPECT_EQ(Log::count(), before + 1);
    EXPECT_EQ(Log::lines().back(), "Activate");
    // Subscribed after the first entry, so two entries give one report.
    lone.CheckpointActivated.subscribe([&] { ++reports; });
    lone.onTriggerEnter(*car);
    EXPECT_EQ(reports, 1);
}

TEST_F(Course, CourseIsWrittenFromSceneReferences) {
    build(2);
    auto& other = t.scene->createObject("Course2").addComponent<CheckpointController>();
    SceneFieldContext ctx;
    // The paths are given in reverse, which shows that the list keeps the order of the JSON array
    // and not that of the scene.
    ASSERT_TRUE(Registry::setField(other, "CheckpointsList", json::array({"/Checkpoint1", "/Checkpoint0"}), ctx));
    ASSERT_TRUE(Registry::setField(other, "Arrow", "/HeliArrow", ctx));
    ASSERT_EQ(other.CheckpointsList.size(), 2u);
    EXPECT_EQ(other.CheckpointsList[0].get(), points[1]);
    EXPECT_EQ(other.Arrow.get(), arrow);
}

}  // namespace
