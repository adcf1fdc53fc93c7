/*
 * Checks two spinners that measure their turning differently: the sky turns by scaled game time,
 * the other object by frames. The tests therefore vary the time scale and the frame length and
 * watch which of the two reacts.
 */
#include <gtest/gtest.h>

#include "engine/core/Time.h"
#include "game/world/rotatingyaxis.h"
#include "game/world/skyrotatingscript.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

struct Spinners {
    tctest::TestEngine t;
    SceneObject* sky = nullptr;
    SceneObject* spinner = nullptr;
    game::rotatingyaxis* yaxis = nullptr;

    Spinners() {
        sky = &t.scene->createObject("Sky");
        // A heading other than zero tells a turn about the sky's own z from one that disturbs its
        // other angles.
        sky->transform().setEulerAngles({0, 30, 0});
        sky->addComponent<game::skyrotatingscript>();
        spinner = &t.scene->createObject("Spinner");
        yaxis = &spinner->addComponent<game::rotatingyaxis>();
        t.start();
    }
};

TEST(SkyRotation, TheSkyTurnsHalfADegreePerSecondAboutItsOwnZ) {
    Spinners s;
    s.t.seconds(4);
    const Vec3 e = s.sky->transform().eulerAngles();
    EXPECT_NEAR(e.z, 2.0f, 1e-3f);
    EXPECT_NEAR(e.y, 30.0f, 1e-3f) << "about its own axis, its heading stays";
    EXPECT_NEAR(e.x, 0.0f, 1e-3f);
}

TEST(SkyRotation, PausingStopsTheSkyButNotTheFrameSpinner) {
    Spinners s;
    // Nearly zero, so 120 frames add almost no game time while still counting as 120 frames.
    Time::setTimeScale(0.00001f);
    s.t.frames(120);
    EXPECT_NEAR(s.sky->transform().eulerAngles().z, 0.0f, 1e-3f);
    EXPECT_EQ(s.yaxis->x, 120.0f);
}

TEST(SkyRotation, TheSpinnerTurnsOneDegreePerFrameAtAFixedTilt) {
    Spinners s;
    s.t.frames(1);
    EXPECT_EQ(s.yaxis->x, 1.0f);
    EXPECT_EQ(s.spinner->transform().eulerAngles(), (Vec3{270, 0, 0}));
    // Frame length does not matter: 45 long frames are 45 degrees.
    s.t.engine.runFrames(45, 0.1);
    // The angle is written before the counter goes up: 46 frames leave the counter at 46 and the
    // angle at 45.
    EXPECT_EQ(s.yaxis->x, 46.0f);
    EXPECT_EQ(s.spinner->transform().eulerAngles(), (Vec3{270, 45, 0}));
    // Tilted by 270 about x, the object's forward axis points straight up.
    const Vec3 f = s.spinner->transform().forward();
    EXPECT_NEAR(f.y, 1.0f, 1e-5f);
}

}  // namespace
