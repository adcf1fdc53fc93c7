/*
 * Drives a car along a path for a fixed number of frames, sixty to the second, and compares where
 * it is and which way it faces with distance worked out as speed times time. The path comes from a
 * list of points or from the children of a path object, and the tests cover what happens at
 * corners, at the end, on pause and restart, and when a point moves on the way. The car starts at
 * the origin unless a test moves it, and path and speed are set before the first go(), which
 * starts the scene.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Registry.h"
#include "packages/paths/PathFollower.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// The tolerance takes up the rounding of adding many small steps; tests that need an exact
// standstill compare with EXPECT_EQ instead.
void expectNear(const Vec3& got, const Vec3& want, float tol = 1e-3f) {
    EXPECT_NEAR(got.x, want.x, tol);
    EXPECT_NEAR(got.y, want.y, tol);
    EXPECT_NEAR(got.z, want.z, tol);
}

// A plain struct rather than a fixture, so one test can run several independent cars, each in its
// own engine.
struct Route {
    tctest::TestEngine t;
    SceneObject* car = nullptr;
    PathFollower* f = nullptr;

    Route() {
        car = &t.scene->createObject("Car");
        f = &car->addComponent<PathFollower>();
        f->speed = 5;
    }
    void go(int frames) {
        if (!t.scene->live()) t.start();
        t.frames(frames);
    }
};

TEST(PathFollower, DrivesAtItsSpeedAndFacesItsWay) {
    Route r;
    r.f->points = {{0, 0, 10}, {10, 0, 10}};
    r.f->loop = false;
    r.go(60);  // one second
    // 5 units of a 10-unit leg, so the first point is still the target.
    expectNear(r.car->transform().position(), {0, 0, 5});
    expectNear(r.car->transform().forward(), {0, 0, 1});
    EXPECT_EQ(r.f->targetIndex(), 0);

    r.go(120);  // two more: round the corner, 5 along the second leg
    // 15 units in all: 10 to the corner and 5 beyond it.
    expectNear(r.car->transform().position(), {5, 0, 10});
    expectNear(r.car->transform().forward(), {1, 0, 0});
    EXPECT_NEAR(r.car->transform().eulerAngles().y, 90.0f, 1e-2f);
    EXPECT_EQ(r.f->targetIndex(), 1);
}

TEST(PathFollower, DistanceLeftAtAPointCarriesOntoTheNextLeg) {
    Route r;
    r.f->speed = 6;  // 0.1 per frame
    // Three frames cover 0.3: 0.25 to the first point and 0.05 on the next leg. Stopping at the
    // point for the rest of the frame would leave x at 0, which is why the tolerance here is
    // tighter.
    r.f->points = {{0, 0, 0.25f}, {1, 0, 0.25f}, {1, 0, 5}};
    r.f->loop = false;
    r.go(3);
    expectNear(r.car->transform().position(), {0.05f, 0, 0.25f}, 1e-4f);
    // Several points inside one frame's reach are all passed.
    r.f->speed = 600;
    // One frame now reaches 10 units, while only 0.95 + 4.75 = 5.7 are left, so it passes the
    // middle point and stops at the last.
    r.go(1);
    expectNear(r.car->transform().position(), {1, 0, 5});
    EXPECT_TRUE(r.f->finished());
}

TEST(PathFollower, PauseHoldsItAndResumeGoesOnFromThere) {
    Route r;
    // Far enough away not to be reached in this test, so only pausing can stop the car.
    r.f->points = {{0, 0, 100}};
    r.go(30);
    const Vec3 at = r.car->transform().position();
    r.f->pause();
    EXPECT_TRUE(r.f->paused());
    r.go(60);
    EXPECT_EQ(r.car->transform().position(), at);
    r.f->resume();
    r.go(60);
    // Only the second after resume() counts, 5 units; the paused second is not made up.
    expectNear(r.car->transform().position(), at + Vec3{0, 0, 5});

    // The same through the registry, as scenes and bindings call it.
    ASSERT_TRUE(Registry::invoke(*r.f, "pause", nullptr));
    EXPECT_TRUE(r.f->paused());
    ASSERT_TRUE(Registry::invoke(*r.f, "resume", nullptr));
    EXPECT_FALSE(r.f->paused());
}

TEST(PathFollower, LoopsBackToTheFirstPointOrStopsAtTheLast) {
    // Round a 10 x 10 square at 5 units per second.
    struct Case {
        bool loop;
        Vec3 after;  // two seconds after passing (5, 0, 0)
    };
    // At 35 units the car is at (5, 0, 0) and goes 10 more: 5 close the square, and the other 5
    // lead toward the first point again when looping, or are dropped when not.
    for (Case c : {Case{true, {0, 0, 5}}, Case{false, {0, 0, 0}}}) {
        SCOPED_TRACE(c.loop);
        Route r;
        r.f->points = {{0, 0, 10}, {10, 0, 10}, {10, 0, 0}, {0, 0, 0}};
        r.f->loop = c.loop;
        r.car->transform().setPosition({0, 0, 0});
        r.go(60 * 7);  // 35 units: the first three legs and half the fourth
        expectNear(r.car->transform().position(), {5, 0, 0});
        r.go(60 * 2);
        expectNear(r.car->transform().position(), c.after);
        EXPECT_EQ(r.f->finished(), !c.loop);
    }
}

TEST(PathFollower, ThePathCanBeTheChildrenOfAPathObject) {
    Route r;
    auto& path = r.t.scene->createObject("Path");
    // Away from the origin, so the children's local positions differ from the world positions the
    // car must drive to: (-10, 0, 20) becomes (90, 0, 20).
    path.transform().setPosition({100, 0, 0});
    for (Vec3 p : {Vec3{0, 0, 10}, Vec3{0, 0, 20}, Vec3{-10, 0, 20}}) {
        auto& wp = r.t.scene->createObject("P", &path);
        wp.transform().setLocalPosition(p);
    }
    r.f->path = &path;
    r.f->points = {{-50, 0, -50}};  // not used while a path object is set
    r.car->transform().setPosition({100, 0, 0});
    auto pts = r.f->waypoints();
    ASSERT_EQ(pts.size(), 3u);
    expectNear(pts[2], {90, 0, 20});
    // 10 north, 10 north and 5 west.
    r.go(60 * 5);  // 25 units
    expectNear(r.car->transform().position(), {95, 0, 20});
    expectNear(r.car->transform().forward(), {-1, 0, 0});
}

TEST(PathFollower, AMarkerMovedOnTheWayMovesThePath) {
    Route r;
    auto& path = r.t.scene->createObject("Path");
    SceneObject* marks[2] = {};
    int i = 0;
    for (Vec3 p : {Vec3{0, 0, 10}, Vec3{0, 0, 20}}) {
        marks[i] = &r.t.scene->createObject("P", &path);
        marks[i++]->transform().setLocalPosition(p);
    }
    r.f->path = &path;
    r.f->loop = false;
    r.go(60);  // 5 units toward the first point
    expectNear(r.car->transform().position(), {0, 0, 5});
    // Moved after driving has begun, so a list of points copied at the start would send the car to
    // (0, 0, 20) instead.
    marks[1]->transform().setLocalPosition({10, 0, 10});  // the next point, not yet reached
    r.go(60 * 3);  // 5 to the first point, 10 on to the moved one
    expectNear(r.car->transform().position(), {10, 0, 10});
    expectNear(r.car->transform().forward(), {1, 0, 0});
    // A few spare frames, so that finished() does not hang on rounding in the last step; the
    // position must not change in them.
    r.go(10);
    EXPECT_TRUE(r.f->finished());
    expectNear(r.car->transform().position(), {10, 0, 10});
}

TEST(PathFollower, TurnsGraduallyWithATurnSpeedAndStaysLevelWhenAsked) {
    Route r;
    r.f->points = {{0, 0, 1}, {100, 0, 1}};
    // Degrees per second: the 90-degree corner takes one second while the car drives on.
    r.f->turnSpeed = 90;
    r.go(12);  // reaches the corner after 0.2 s, facing north
    r.go(30);  // half a second later: half way round the 90-degree turn
    // One frame turns 1.5 degrees, so the tolerance covers being a frame early or late.
    EXPECT_NEAR(r.car->transform().eulerAngles().y, 45.0f, 2.0f);
    r.go(60);
    EXPECT_NEAR(r.car->transform().eulerAngles().y, 90.0f, 1e-2f);

    Route hill;
    hill.f->points = {{0, 10, 10}};
    hill.f->keepLevel = true;
    hill.go(10);
    // The slope is 45 degrees, but with keepLevel the climb is left out of the heading only. The
    // car without it, further down, must tilt to a forward y of sqrt(0.5).
    EXPECT_NEAR(hill.car->transform().forward().y, 0.0f, 1e-5f);
    EXPECT_NEAR(hill.car->transform().forward().z, 1.0f, 1e-5f);
    EXPECT_GT(hill.car->transform().position().y, 0.1f) << "it still climbs";

    Route free;
    free.f->points = {{0, 10, 10}};
    free.go(10);
    EXPECT_NEAR(free.car->transform().forward().y, std::sqrt(0.5f), 1e-4f);
}

TEST(PathFollower, AnEmptyPathOrNoSpeedLeavesItWhereItIs) {
    for (float speed : {5.0f, 0.0f, -3.0f}) {
        Route r;
        r.car->transform().setPosition({1, 2, 3});
        r.f->speed = speed;
        // The positive speed keeps its empty path; zero and negative speeds get a point to drive
        // to, so there the speed alone holds the car. A negative speed must not drive it
        // backwards.
        if (speed <= 0) r.f->points = {{0, 0, 50}};
        r.go(30);
        EXPECT_EQ(r.car->transform().position(), (Vec3{1, 2, 3})) << speed;
    }
}

TEST(PathFollower, RestartHeadsForTheFirstPointAgain) {
    Route r;
    r.f->points = {{0, 0, 5}, {5, 0, 5}};
    r.f->loop = false;
    // 15 units on a path of 10, so it is surely at the end.
    r.go(60 * 3);
    ASSERT_TRUE(r.f->finished());
    r.f->restart();
    EXPECT_FALSE(r.f->finished());
    // From the last point back to the first is 5 units, one second.
    r.go(60);
    expectNear(r.car->transform().position(), {0, 0, 5});
}

}  // namespace
