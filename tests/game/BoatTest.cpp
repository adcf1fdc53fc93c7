/*
 * Compares a boat's motion with sine waves of game time: height is the start height plus moveDis *
 * sin(waveSpeed * time), and roll is 3 * sin(waveSpeed * time + 1.5) degrees. The fixture places
 * the ship at height 2.5 but leaves starting the engine to each test, so settings and components
 * can be changed first. Frames of 0.02 s then run, and the transform is checked against the wave
 * at the current time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/Boat.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::Boat;

namespace {

// Roll read back in -180..180.
float roll(const SceneObject& o) {
    // A roll of -3 degrees can read back as 357, which this turns into -3 again.
    float z = o.transform().localEulerAngles().z;
    return z > 180 ? z - 360 : z;
}

class BoatTest : public ::testing::Test {
protected:
    tctest::TestEngine t;
    SceneObject* ship = nullptr;
    Boat* b = nullptr;
    void SetUp() override {
        ship = &t.scene->createObject("Ship");
        ship->transform().setPosition({5, 2.5f, -8});
        b = &ship->addComponent<Boat>();
    }
};

TEST_F(BoatTest, AtGameTimeZeroHeightIsTheStartAndRollLeadsByOnePointFive) {
    t.start();
    ASSERT_EQ(Time::time(), 0.0);
    // Called by hand instead of running a frame, so time stays 0: the height offset is sin(0) = 0,
    // while the roll is already 3 * sin(1.5), about 2.99.
    b->onStart();
    b->onPhysicsStep();
    EXPECT_EQ(b->orgY, 2.5f);
    EXPECT_EQ(ship->transform().position(), Vec3(5, 2.5f, -8));
    EXPECT_NEAR(roll(*ship), 3 * std::sin(1.5f), 1e-4f);
    EXPECT_NEAR(roll(*ship), 2.99f, 0.01f);
}

TEST_F(BoatTest, StaysWithinTheWaveBoundsAndFollowsTheWaves) {
    t.start();
    float lowest = 1e9f, highest = -1e9f, minRoll = 1e9f, maxRoll = -1e9f;
    for (int i = 0; i < 700; ++i) {  // 14 s: more than two periods
        t.engine.frame(0.02);
        float y = ship->transform().position().y;
        double time = Time::time();
        EXPECT_NEAR(y, 2.5f + 0.2f * float(std::sin(time)), 1e-5f) << time;
        EXPECT_NEAR(roll(*ship), 3 * float(std::sin(time + 1.5)), 1e-3f) << time;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
        minRoll = std::min(minRoll, roll(*ship));
        maxRoll = std::max(maxRoll, roll(*ship));
    }
    EXPECT_GE(lowest, 2.3f - 1e-5f);
    EXPECT_LE(highest, 2.7f + 1e-5f);
    // Coming within 0.01 of both limits shows that the boat swings the full 0.2 each way; one that
    // stood still would pass the two checks above.
    EXPECT_LT(lowest, 2.31f);
    EXPECT_GT(highest, 2.69f);
    EXPECT_GE(minRoll, -3.0f - 1e-4f);
    EXPECT_LE(maxRoll, 3.0f + 1e-4f);
    EXPECT_EQ(ship->transform().position().x, 5.0f);
    EXPECT_EQ(ship->transform().position().z, -8.0f);
}

TEST_F(BoatTest, WaveSettingsScaleHeightAndSpeed) {
    b->waveSpeed = 2;
    b->moveDis = 1.5f;
    t.start();
    // 40 frames make 0.8 s, so the phase is 1.6 and the height about 4.0. The roll keeps its 3
    // degrees whatever moveDis is.
    t.engine.runFrames(40, 0.02);
    double time = Time::time();
    EXPECT_NEAR(ship->transform().position().y, 2.5f + 1.5f * float(std::sin(2 * time)), 1e-5f);
    EXPECT_NEAR(roll(*ship), 3 * float(std::sin(2 * time + 1.5)), 1e-3f);
}

TEST_F(BoatTest, APausedGameFreezesTheWaves) {
    t.start();
    t.engine.runFrames(30, 0.02);
    Vec3 p = ship->transform().position();
    float r = roll(*ship);
    Time::setTimeScale(0.00001f);
    t.engine.runFrames(600, 0.02);  // 12 s of play, about a tenth of a millisecond of game time
    EXPECT_NEAR(ship->transform().position().y, p.y, 1e-4f);
    EXPECT_NEAR(roll(*ship), r, 1e-3f);
    // The time scale is global, so later tests would inherit the near-standstill.
    Time::setTimeScale(1);
}

TEST_F(BoatTest, KeepsPitchAndYawAndUndoesOutsideHeightChanges) {
    t.start();
    t.engine.runFrames(10, 0.02);
    // Height 40 must be gone after one frame, while pitch 7 and yaw 123 must survive the boat's
    // writing of its roll.
    ship->transform().setLocalEulerAngles({7, 123, 0});
    ship->transform().setPosition({5, 40, -8});
    t.engine.frame(0.02);
    Vec3 e = ship->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 7, 1e-4f);
    EXPECT_NEAR(e.y, 123, 1e-4f);
    EXPECT_NEAR(ship->transform().position().y, 2.5f + 0.2f * float(std::sin(Time::time())), 1e-5f);
}

TEST_F(BoatTest, AFloatingBodyUnderGravityStaysOnTheWave) {
    auto& body = ship->addComponent<Rigidbody>();
    body.setMass(20000);
    ship->addComponent<BoxCollider>().size = {6, 3, 20};
    t.start();
    // Under gravity of 9.81 one 0.02 s step from rest drops about 0.004 m. If the fall speed built
    // up between steps, the drop would pass 0.01 m by the third.
    for (int i = 0; i < 300; ++i) {
        t.engine.frame(0.02);
        // After the world step: at most one step of free fall below the wave.
        ASSERT_NEAR(ship->transform().position().y, 2.5f + 0.2f * float(std::sin(Time::time())), 0.01f) << i;
    }
}

}  // namespace
