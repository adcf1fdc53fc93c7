/*
 * Checks two behaviours that turn an arrow toward a target: one snaps to it in every frame, the
 * other closes a share of the remaining angle that grows with the frame's length. Each test builds
 * an ArrowScene, which starts the engine with no target set, then assigns the target and steps
 * frames. The outcome is read as the angle left between the arrow's forward vector and the
 * direction to the target. Tests that change the global time scale put it back to 1 before they go
 * on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "game/hud/Arrowm.h"
#include "game/hud/LookAtTargetController.h"
#include "tests/support/TestEngine.h"

namespace {

// Gives the angle in degrees, from 0 to 180. Rounding can push the dot product of two unit vectors
// just past 1, where acos returns NaN, hence the clamp. Neither vector may have zero length.
float angleBetween(const tc::Vec3& a, const tc::Vec3& b) {
    float c = glm::dot(glm::normalize(a), glm::normalize(b));
    return glm::degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

template <class A>
struct ArrowScene {
    tctest::TestEngine t;
    tc::SceneObject* arrow;
    tc::SceneObject* target;
    A* behaviour;

    ArrowScene() {
        arrow = &t.scene->createObject("Arrow");
        arrow->transform().setPosition({0, 1, 0});
        target = &t.scene->createObject("Zone");
        target->transform().setPosition({10, 1, 0});  // due right of an arrow facing +z
        behaviour = &arrow->addComponent<A>();
        t.start();
    }
    tc::Vec3 toTarget() const { return target->transform().position() - arrow->transform().position(); }
    float remaining() const { return angleBetween(arrow->transform().forward(), toTarget()); }
};

}  // namespace

TEST(GameplayArrows, ArrowmWithoutTargetKeepsItsRotation) {
    ArrowScene<game::Arrowm> s;
    s.arrow->transform().setEulerAngles({0, 33, 0});
    s.t.frames(3);
    EXPECT_NEAR(s.arrow->transform().eulerAngles().y, 33, 1e-4);
}

TEST(GameplayArrows, ArrowmSnapsEveryFrame) {
    ArrowScene<game::Arrowm> s;
    s.behaviour->target = &s.target->transform();
    s.t.frames(1);
    EXPECT_LT(s.remaining(), 1e-3f);
    // Behind, above and to the left, so an arrow that had aimed only once would now be far off.
    s.target->transform().setPosition({-3, 5, -8});
    s.t.frames(1);
    EXPECT_LT(s.remaining(), 1e-3f);
    EXPECT_NEAR(s.arrow->transform().right().y, 0, 1e-5) << "turned with the world's up";
}

TEST(GameplayArrows, ArrowmSnapsWhilePaused) {
    ArrowScene<game::Arrowm> s;
    // At this scale almost no game time passes, so a turn that depended on delta time would hardly
    // start.
    tc::Time::setTimeScale(0.00001f);
    s.behaviour->target = &s.target->transform();
    s.t.frames(1);
    tc::Time::setTimeScale(1);
    EXPECT_LT(s.remaining(), 1e-3f);
}

TEST(GameplayArrows, LookAtClosesDurationTimesDampingOfTheAngle) {
    struct Case {
        double dt;
        float remainingFraction;  // of the angle, after one frame
    };
    // The fractions fit 1 - 6 * dt, held at zero: 1/60 s closes 0.1 and 1/120 s closes 0.05. At
    // 0.25 s the product is 1.5, and the turn must stop at the target instead of swinging past it.
    const Case cases[] = {{1.0 / 60, 0.9f}, {1.0 / 120, 0.95f}, {1.0 / 6, 0.0f}, {0.25, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dt);
        ArrowScene<game::LookAtTargetController> s;
        s.t.frames(1);
        s.behaviour->Target = &s.target->transform();
        float before = s.remaining();
        ASSERT_NEAR(before, 90, 1e-3);
        s.t.engine.frame(c.dt);
        EXPECT_NEAR(s.remaining(), before * c.remainingFraction, 0.05f);
    }
}

TEST(GameplayArrows, LookAtTenthPerFrameAtSixtyFrames) {
    ArrowScene<game::LookAtTargetController> s;
    s.behaviour->Target = &s.target->transform();
    // The share is taken from what is left, not from the first 90 degrees: 81, 72.9, 65.6 and so
    // on, down to about 53.1 after five frames.
    float expected = 90;
    for (int i = 0; i < 5; ++i) {
        s.t.engine.frame(1.0 / 60);
        expected *= 0.9f;
        EXPECT_NEAR(s.remaining(), expected, 0.05f) << "frame " << i;
    }
}

TEST(GameplayArrows, LookAtWithoutSmoothingSnapsInTheSameFrame) {
    ArrowScene<game::LookAtTargetController> s;
    s.behaviour->smooth = false;
    s.behaviour->Target = &s.target->transform();
    s.t.engine.frame(1.0 / 60);
    EXPECT_LT(s.remaining(), 1e-3f);
}

TEST(GameplayArrows, LookAtStandsWithoutTargetWhilePausedOrInactive) {
    {
        ArrowScene<game::LookAtTargetController> s;
        s.arrow->transform().setEulerAngles({0, 12, 0});
        s.t.frames(3);
        EXPECT_NEAR(s.arrow->transform().eulerAngles().y, 12, 1e-4);
    }
    {
        ArrowScene<game::LookAtTargetController> s;
        s.behaviour->Target = &s.target->transform();
        tc::Time::setTimeScale(0.00001f);
        s.t.frames(10);
        tc::Time::setTimeScale(1);
        EXPECT_GT(s.remaining(), 89.9f);
    }
    {
        ArrowScene<game::LookAtTargetController> s;
        s.behaviour->Target = &s.target->transform();
        s.arrow->setActive(false);
        s.t.frames(10);
        EXPECT_NEAR(s.remaining(), 90, 1e-3);
    }
}

TEST(GameplayArrows, LookAtTurnsAfterTheFramesOtherWork) {
    // A target moved during onFrame is already aimed at in the same frame.
    struct Mover : tc::Behaviour {
        tc::SceneObject* target = nullptr;
        void onFrame() override { target->transform().setPosition({0, 1, 10}); }
    };
    ArrowScene<game::LookAtTargetController> s;
    s.behaviour->smooth = false;
    s.behaviour->Target = &s.target->transform();
    // An arrow that turned before onFrame ran would face this spot and end 90 degrees away from
    // where Mover puts the target.
    s.target->transform().setPosition({-10, 1, 0});
    s.t.scene->createObject("Mover").addComponent<Mover>().target = s.target;
    s.t.engine.frame(1.0 / 60);
    EXPECT_LT(angleBetween(s.arrow->transform().forward(), {0, 0, 1}), 1e-3f);
}
