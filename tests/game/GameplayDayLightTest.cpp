/*
 * Checks how the day light system turns a sun object and changes the intensity of its light. Most
 * tests build a small scene with one sun and one system, start the system with callDay_lightSystem
 * and then run frames of a chosen length. The turn scales with the frame's duration while the
 * intensity moves by a fixed step per frame, so the two are measured separately. The first test
 * goes through the full gameplay scene instead.
 */
#include <gtest/gtest.h>

#include "engine/render/Light.h"
#include "game/gameplay/LevelTimer_System.h"
#include "tests/support/GameplayFixture.h"
#include "tests/support/TestEngine.h"

using tctest::GameplayFixtureOptions;
using tctest::GameplayHarness;

namespace {

struct Sun {
    tctest::TestEngine t;
    tc::SceneObject* sun;
    tc::Light* light;
    game::LevelTimer_System* system;

    // The fields are filled in before t.start(), so the system starts with its sun, delay, factor
    // and step in place. Nothing turns yet: a test still has to call callDay_lightSystem.
    Sun(float delay, float dividingFactor, float step, float startAngle) {
        sun = &t.scene->createObject("Sun");
        light = &sun->addComponent<tc::Light>();
        light->intensity = 1;
        sun->transform().setEulerAngles({startAngle, 0, 0});
        system = &t.scene->createObject("DayLight").addComponent<game::LevelTimer_System>();
        system->directionalLight = sun;
        system->directionalLight_Rotation_TimingLevel = delay;
        system->dividingFactor = dividingFactor;
        system->factor_ForIntensity = step;
        t.start();
    }
    float angle() const { return sun->transform().eulerAngles().x; }
};

}  // namespace

TEST(GameplayDayLight, NeverMovesWithoutSkyboxRotation) {
    GameplayHarness h;  // skyboxrotation false
    h.start();
    h.frames(1);
    h.call("Ok_dailoug_pressed");
    h.seconds(20);
    EXPECT_FALSE(h.controller().lts->limitTill_now);
    EXPECT_FLOAT_EQ(h.obj("/Sun").transform().eulerAngles().x, 0);
    EXPECT_FLOAT_EQ(h.obj("/Sun").getComponent<tc::Light>()->intensity, 1);
}

TEST(GameplayDayLight, WaitsTheDelayThenTurnsByFrameDurationOverTheFactor) {
    Sun s(10, 2, 0.001f, 0);
    s.system->callDay_lightSystem();
    // 9.9 s stays short of the 10 s delay; the 0.12 s run below brings the total to 10.02 s.
    s.t.engine.runSeconds(9.9, 0.02);
    EXPECT_FALSE(s.system->limitTill_now);
    EXPECT_FLOAT_EQ(s.angle(), 0);
    EXPECT_FLOAT_EQ(s.light->intensity, 1);

    s.t.engine.runSeconds(0.12, 0.02);
    ASSERT_TRUE(s.system->limitTill_now);
    float a0 = s.angle(), i0 = s.light->intensity;
    s.t.engine.runFrames(50, 0.02);
    // 50 frames at 50 per second: 0.01 degree and one intensity step per frame.
    EXPECT_NEAR(s.angle() - a0, 0.5f, 1e-3);
    EXPECT_NEAR(s.light->intensity - i0, 50 * 0.001f, 1e-5);
    EXPECT_NEAR(s.sun->transform().eulerAngles().y, 0, 1e-3);
    EXPECT_NEAR(s.sun->transform().eulerAngles().z, 0, 1e-3);
}

TEST(GameplayDayLight, IntensityStepFollowsFramesNotSeconds) {
    // Ten frames last 0.2 s at 0.02 and 0.1 s at 0.01, yet both must add 10 * 0.01 = 0.1.
    for (double dt : {0.02, 0.01}) {
        SCOPED_TRACE(dt);
        Sun s(0, 2, 0.01f, 10);
        s.system->callDay_lightSystem();
        s.t.engine.runFrames(2, dt);
        ASSERT_TRUE(s.system->limitTill_now);
        float i0 = s.light->intensity;
        s.t.engine.runFrames(10, dt);
        EXPECT_NEAR(s.light->intensity - i0, 0.1f, 1e-5);
    }
}

TEST(GameplayDayLight, BrightensThenDimsAfterAnExactNinety) {
    // 89.8 leaves 0.2 degree to go. At 0.02 / 2 = 0.01 degree per frame that takes about 20
    // frames, so the 60 frames below cover both sides of 90.
    Sun s(0, 2, 0.01f, 89.8f);
    s.system->callDay_lightSystem();
    s.t.engine.runFrames(2, 0.02);
    ASSERT_TRUE(s.system->limitTill_now);
    float last = s.light->intensity;
    int brighter = 0, dimmer = 0, toggleFrame = -1;
    for (int i = 0; i < 60; ++i) {
        // Read before the frame, because the frame that reaches 90 and sets the toggle still
        // brightens; dimming starts with the next one.
        bool toggledBefore = s.system->toggle_sunlight;
        s.t.engine.frame(0.02);
        float now = s.light->intensity;
        if (toggledBefore) {
            EXPECT_LT(now, last) << "frame " << i << ": dims once 90 was seen";
            ++dimmer;
        } else {
            EXPECT_GT(now, last) << "frame " << i;
            ++brighter;
        }
        if (!toggledBefore && s.system->toggle_sunlight) {
            toggleFrame = i;
            EXPECT_EQ(s.angle(), 90.0f) << "set only on an exact 90";
        }
        last = now;
    }
    EXPECT_GT(toggleFrame, 0);
    EXPECT_GT(brighter, 0);
    EXPECT_GT(dimmer, 0);
}

// Ten frames at this scale turn the sun by 10 * 0.02 * 0.00001 / 2 = 0.000001 degree, far below
// the tolerance, while ten intensity steps still add 0.1.
TEST(GameplayDayLight, PausedTurnStandsButIntensityStillSteps) {
    Sun s(0, 2, 0.01f, 20);
    s.system->callDay_lightSystem();
    s.t.engine.runFrames(2, 0.02);
    tc::Time::setTimeScale(0.00001f);
    float a0 = s.angle(), i0 = s.light->intensity;
    s.t.engine.runFrames(10, 0.02);
    tc::Time::setTimeScale(1);
    EXPECT_NEAR(s.angle(), a0, 1e-4);
    EXPECT_NEAR(s.light->intensity - i0, 0.1f, 1e-5);
}
