// The engine's Euler angles (order, directions, read-back) and its integer random range.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Random.h"
#include "engine/core/Transform.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// Compares component by component with a tolerance of 1e-5, because turning an axis by a
// quaternion leaves small rounding errors where the table has exact zeros and ones.
void expectNear(const Vec3& got, const Vec3& want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-5f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-5f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-5f) << what;
}

// The angle between two Euler readings, per axis, modulo 360.
float angleGap(float a, float b) {
    // The plain difference overstates readings on either side of the wrap: 359.9 against 0.1
    // differs by 359.8, and taking the smaller of that and 360 - 359.8 gives the true gap of 0.2.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return std::min(d, 360.0f - d);
}

// Sets the world angles, then turns an axis by the resulting rotation, so direction and order of
// turns are checked without reading angles back. The cases with a single nonzero angle fix the
// sign of each axis; those with two or three can hold only for the order z, x, y.
TEST(EulerAngles, TurnsAxesTheWayTheWorldIsLaidOut) {
    struct Case {
        Vec3 euler;
        Vec3 axis;  // turned
        Vec3 want;
        const char* what;
    };
    const std::vector<Case> cases = {
        {{0, 90, 0}, kForward, {1, 0, 0}, "+90 about y: forward to +x (a right turn)"},
        {{0, -90, 0}, kForward, {-1, 0, 0}, "-90 about y: forward to -x"},
        {{90, 0, 0}, kForward, {0, -1, 0}, "+90 about x: looks down"},
        {{90, 0, 0}, kUp, {0, 0, 1}, "+90 about x: up tips forward"},
        {{0, 0, 90}, kRight, {0, 1, 0}, "+90 about z: +x to +y"},
        {{0, 180, 0}, kRight, {-1, 0, 0}, "180 about y"},
        // z first, then x, then y: the right axis is untouched by x, then turned by y.
        {{90, 90, 0}, kRight, {0, 0, -1}, "x then y"},
        {{90, 90, 0}, kForward, {0, -1, 0}, "looking down stays down under y"},
        // z turns right to up, x then tips up to forward, y turns forward to right.
        {{90, 90, 90}, kRight, {1, 0, 0}, "z, then x, then y"},
    };
    tctest::TestEngine t;
    auto& o = t.scene->createObject("O");
    for (auto& c : cases) {
        o.transform().setEulerAngles(c.euler);
        expectNear(o.transform().rotation() * c.axis, c.want, c.what);
    }
    // The named directions must agree with turning the axes by hand: after a quarter turn to the
    // right, forward is +x and right is what used to be behind, -z.
    o.transform().setEulerAngles({0, 90, 0});
    expectNear(o.transform().forward(), {1, 0, 0}, "forward()");
    expectNear(o.transform().right(), {0, 0, -1}, "right()");
}

TEST(EulerAngles, ReadBackLiesInZeroTo360AndSetValuesComeBackExactly) {
    struct Case {
        Vec3 set;
        Vec3 read;
    };
    // Readings are wrapped into 0 up to but not including 360: -90 + 360 gives 270, 370 - 360
    // gives 10, and -370 needs two turns to reach 350. Values already in range must come back
    // untouched, even those like 123.456 that have no exact float.
    const std::vector<Case> cases = {
        {{10, 20, 30}, {10, 20, 30}},
        {{0.1f, 359.9f, 123.456f}, {0.1f, 359.9f, 123.456f}},
        {{-90, 0, 0}, {270, 0, 0}},
        {{0, -10, 0}, {0, 350, 0}},
        {{360, 720, -360}, {0, 0, 0}},
        {{370, -370, 45}, {10, 350, 45}},
        {{-1e-7f, 0, 0}, {0, 0, 0}},  // rounds to 360, which reads as 0
    };
    tctest::TestEngine t;
    auto& o = t.scene->createObject("O");
    auto& child = t.scene->createObject("Child", &o);
    for (auto& c : cases) {
        o.transform().setEulerAngles(c.set);
        Vec3 e = o.transform().eulerAngles();
        // Exact equality is deliberate. Angles worked out again from the quaternion would carry
        // rounding errors, so this holds only while the set angles themselves are kept.
        EXPECT_EQ(e, c.read) << c.set.x << " " << c.set.y << " " << c.set.z;
        // The parent has just been turned by the same angles, so a local reading that mixed in the
        // parent's turn would show here.
        child.transform().setLocalEulerAngles(c.set);
        EXPECT_EQ(child.transform().localEulerAngles(), c.read);
    }
}

TEST(EulerAngles, AnglesReadFromARotationMatchTheTurn) {
    const std::vector<Vec3> cases = {{30, 45, 60},   {-30, 200, 10}, {80, 0, 0},   {0, 0, 179},
                                     {45, 300, 270}, {-89, 10, 20},  {89.5f, 5, 0}, {15, -15, -15}};
    for (const Vec3& e : cases) {
        Vec3 got = eulerFromQuat(quatFromEuler(e));
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(got[i], 0.0f);
            EXPECT_LT(got[i], 360.0f);
        }
        // The same turn, whatever triple represents it.
        Quat a = quatFromEuler(e), b = quatFromEuler(got);
        // A quaternion and its negative are the same turn, so the sign of the dot product is
        // dropped; for unit quaternions a magnitude of 1 means equal turns.
        EXPECT_NEAR(std::fabs(glm::dot(a, b)), 1.0f, 1e-5f) << e.x << " " << e.y << " " << e.z;
        // Close to straight up or down, y and z turn about almost the same axis and small errors
        // move angle from one to the other. The cases with x at -89 and 89.5 are therefore
        // compared as whole turns and not per axis.
        if (std::fabs(e.x) < 89) {
            EXPECT_LT(angleGap(got.x, e.x), 1e-3f);
            EXPECT_LT(angleGap(got.y, e.y), 1e-3f);
            EXPECT_LT(angleGap(got.z, e.z), 1e-3f);
        }
    }
    // Looking straight down or up: the whole heading reads as y.
    for (const Vec3& e : std::vector<Vec3>{{90, 30, 0}, {-90, 200, 0}, {90, 0, 0}}) {
        // With x at 90 or -90 the y and z turns share one axis, so many triples describe the same
        // rotation. The reading must settle on the one with z at 0.
        Vec3 got = eulerFromQuat(quatFromEuler(e));
        EXPECT_LT(angleGap(got.x, e.x), 1e-3f);
        EXPECT_LT(angleGap(got.y, e.y), 1e-3f);
        EXPECT_LT(angleGap(got.z, 0), 1e-3f);
    }
    // Turned rather than set: read from the rotation, wrapped.
    tctest::TestEngine t;
    auto& o = t.scene->createObject("O");
    // No triple was set here, so the reading has to come from the rotation: -90 about y reads as
    // 270.
    o.transform().rotate({0, -90, 0});
    Vec3 e = o.transform().eulerAngles();
    EXPECT_LT(angleGap(e.y, 270), 1e-3f);
    EXPECT_LT(angleGap(e.x, 0), 1e-3f);
    // A child of a turned parent reads the world turn.
    auto& child = t.scene->createObject("Child", &o);
    // World y is the parent's 270 plus the local 30, which is 300.
    child.transform().setLocalEulerAngles({0, 30, 0});
    EXPECT_LT(angleGap(child.transform().eulerAngles().y, 300), 1e-3f);
    // Setting a world angle must take the parent out again: 45 - 270 is -225, which wraps to 135
    // locally.
    child.transform().setEulerAngles({0, 45, 0});
    EXPECT_LT(angleGap(child.transform().localEulerAngles().y, 135), 1e-3f);
}

TEST(EulerAngles, LookAtPointsForwardAtTheTargetWithUpKeptUp) {
    struct Case {
        Vec3 target;
        float yaw;  // expected y angle
        float pitch;  // expected x angle
    };
    // The object sits at the origin, so a target is also the direction to it. Positive pitch looks
    // down: {0, -4, 4} is 45 below the horizon, while {3, 3, 0} is 45 above it and reads as 315.
    const std::vector<Case> cases = {
        {{5, 0, 0}, 90, 0}, {{0, 0, -3}, 180, 0}, {{-2, 0, 0}, 270, 0}, {{0, -4, 4}, 0, 45}, {{3, 3, 0}, 90, 315}};
    tctest::TestEngine t;
    auto& o = t.scene->createObject("O");
    for (auto& c : cases) {
        o.transform().lookAt(c.target);
        expectNear(o.transform().forward(), glm::normalize(c.target), "forward");
        EXPECT_GT(o.transform().up().y, 0.0f);
        // A level right axis means the look added no roll.
        EXPECT_NEAR(o.transform().right().y, 0.0f, 1e-5f);
        Vec3 e = o.transform().eulerAngles();
        EXPECT_LT(angleGap(e.y, c.yaw), 1e-3f) << c.target.x << " " << c.target.y << " " << c.target.z;
        EXPECT_LT(angleGap(e.x, c.pitch), 1e-3f);
        EXPECT_LT(angleGap(e.z, 0), 1e-3f);
    }
    // Here the view direction is parallel to world up, so up cannot fix the heading and only
    // forward is checked.
    o.transform().lookAt({0, -10, 0});  // straight down: still a valid turn
    expectNear(o.transform().forward(), {0, -1, 0}, "down");
}

TEST(RandomRange, UpperBoundIsExcludedAndEmptyRangesGiveTheLowerBound) {
    struct Case {
        int lo, hi;
    };
    const std::vector<Case> cases = {{0, 3}, {-2, 1}, {5, 6}, {0, 2}};
    Random::seed(3);
    for (auto& c : cases) {
        std::set<int> seen;
        for (int i = 0; i < 2000; ++i) {
            int v = Random::range(c.lo, c.hi);
            ASSERT_GE(v, c.lo);
            ASSERT_LT(v, c.hi);
            seen.insert(v);
        }
        // All draws lie within the bounds, so as many distinct values as the range is wide means
        // that each one came up. With at most three values, 2000 draws make a miss practically
        // impossible, and the fixed seed keeps the run repeatable.
        EXPECT_EQ(int(seen.size()), c.hi - c.lo) << c.lo << ".." << c.hi;
    }
    // An upper bound equal to or below the lower one leaves nothing to draw: {7, 2} gives 7.
    for (auto& c : std::vector<Case>{{4, 4}, {7, 2}, {0, 0}, {-1, -5}}) EXPECT_EQ(Random::range(c.lo, c.hi), c.lo);
    // Wide ranges do not overflow.
    for (int i = 0; i < 100; ++i) {
        // The width of this range is 2^32 - 1, which does not fit in an int, so a plain signed hi
        // - lo would overflow.
        int v = Random::range(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
        EXPECT_LT(v, std::numeric_limits<int>::max());
    }
}

TEST(RandomRange, TheSameSeedGivesTheSameDrawsAndFloatsStayInside) {
    auto draw = [] {
        std::vector<int> v;
        for (int i = 0; i < 50; ++i) v.push_back(Random::range(0, 1000));
        return v;
    };
    Random::seed(11);
    auto a = draw();
    Random::seed(11);
    EXPECT_EQ(draw(), a);
    Random::seed(12);
    EXPECT_NE(draw(), a);
    for (int i = 0; i < 1000; ++i) {
        // Float arguments pick the float overload, whose upper bound may itself be returned,
        // unlike the integer one.
        float f = Random::range(-1.5f, 2.5f);
        ASSERT_GE(f, -1.5f);
        ASSERT_LE(f, 2.5f);
    }
    EXPECT_EQ(Random::range(3.0f, 3.0f), 3.0f);
}

}  // namespace
