/*
 * Checks the easing curves by value, then the tweens that turn an object's local angles over time.
 * A tween is started from a table of named numbers plus an ease and then advances with the frames,
 * so each test starts one, lets time pass and reads the angles. The scene is live before each
 * tween test begins. Where a test looks at the finished value it adds one frame after the full
 * time, so that rounding in the summed frame times cannot leave the tween a step short.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "packages/tween/Ease.h"
#include "packages/tween/Tween.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

struct EaseCase {
    Ease ease;
    float at;
    float expected;
};

TEST(Ease, CurvesAtChosenPoints) {
    // Worked from the formulas: InOutQuad at 0.25 is 2 * 0.25^2 = 0.125, InExpo at 0.5 is 2^-5 =
    // 0.03125, and OutExpo mirrors it as 1 - 0.03125 = 0.96875.
    const std::vector<EaseCase> cases = {
        {Ease::Linear, 0.5f, 0.5f},      {Ease::InQuad, 0.5f, 0.25f},      {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::InOutQuad, 0.75f, 0.875f}, {Ease::InCubic, 0.5f, 0.125f},
        {Ease::OutCubic, 0.5f, 0.875f},  {Ease::InOutCubic, 0.25f, 0.0625f}, {Ease::InSine, 0.5f, 0.29289322f},
        {Ease::OutSine, 0.5f, 0.70710677f}, {Ease::InOutSine, 0.5f, 0.5f},  {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InExpo, 0.5f, 0.03125f},  {Ease::InOutExpo, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(applyEase(c.ease, c.at), c.expected, 1e-5f) << "ease " << int(c.ease) << " at " << c.at;
}

TEST(Ease, EveryCurveStartsAtZeroEndsAtOneAndClamps) {
    // Walks the enum by number, so it relies on Linear being first, OutBounce last and no gaps; a
    // curve added after OutBounce needs a new upper bound.
    for (int e = int(Ease::Linear); e <= int(Ease::OutBounce); ++e) {
        Ease ease = Ease(e);
        // Exact on purpose: a bare 2^(10(t - 1)) gives about 0.001 at 0, so such a curve needs its
        // ends fixed.
        EXPECT_EQ(applyEase(ease, 0), 0.0f) << e;
        EXPECT_EQ(applyEase(ease, 1), 1.0f) << e;
        EXPECT_EQ(applyEase(ease, -3), 0.0f) << e;
        EXPECT_EQ(applyEase(ease, 7), 1.0f) << e;
        // NaN fails both t < 0 and t > 1, so clamping by those tests alone would let it through
        // into the angle.
        EXPECT_EQ(applyEase(ease, std::numeric_limits<float>::quiet_NaN()), 0.0f) << e;
    }
}

class TweenTest : public ::testing::Test {
protected:
    tctest::TestEngine t;
    SceneObject* obj = nullptr;
    void SetUp() override {
        obj = &t.scene->createObject("Graphic");
        t.start();
    }
    Vec3 euler() const { return obj->transform().localEulerAngles(); }
};

TEST_F(TweenTest, TurnsOneAxisToTheValueOverTheTimeLeavingTheOthers) {
    obj->transform().setLocalEulerAngles({10, 20, 30});
    ASSERT_TRUE(Tween::rotateTo(*obj, {{"x", 40.0f}, {"time", 1.0f}}, Ease::Linear));
    t.seconds(0.5);
    // Half of the way from 10 to 40. At 0.9 s it is 10 + 27 = 37.
    EXPECT_NEAR(euler().x, 25, 0.1f);
    EXPECT_FLOAT_EQ(euler().y, 20);
    EXPECT_FLOAT_EQ(euler().z, 30);
    t.seconds(0.4);
    EXPECT_NEAR(euler().x, 37, 0.1f);
    EXPECT_EQ(Tween::running(*obj), 1u);
    t.seconds(0.1);
    t.frames(1);
    // Exact, not near: the last step must set the target value itself rather than a sum of steps.
    EXPECT_EQ(euler().x, 40.0f);
    EXPECT_FLOAT_EQ(euler().y, 20);
    EXPECT_FLOAT_EQ(euler().z, 30);
    EXPECT_EQ(Tween::running(*obj), 0u);
}

TEST_F(TweenTest, FromSetsTheValueAtOnceAndTurnsBack) {
    obj->transform().setLocalEulerAngles({0, 0, 12});
    ASSERT_TRUE(Tween::rotateFrom(*obj, {{"z", 90.0f}, {"time", 1.0f}}, Ease::Linear));
    // Read before any frame has run, so the start value is written by the call. The angle held
    // until then, 12, becomes the end, and half way is (90 + 12) / 2 = 51.
    EXPECT_EQ(euler().z, 90.0f);
    t.seconds(0.5);
    EXPECT_NEAR(euler().z, 51, 0.2f);
    t.seconds(0.5);
    t.frames(1);
    EXPECT_FLOAT_EQ(euler().z, 12);
}

TEST_F(TweenTest, TakesTheShorterWayRound) {
    obj->transform().setLocalEulerAngles({0, -45, 0});  // reads back as 315
    ASSERT_TRUE(Tween::rotateTo(*obj, {{"y", 0.0f}, {"time", 1.0f}}, Ease::Linear));
    t.seconds(0.5);
    // From 315 up through 360 is 45 degrees, half of it 22.5. The long way down would read 157.5
    // here.
    EXPECT_NEAR(euler().y, 337.5f, 0.2f);
    t.seconds(0.5);
    t.frames(1);
    // The end must read 0, not 360, although the turn went upwards.
    EXPECT_EQ(euler().y, 0.0f);
}

TEST_F(TweenTest, DefaultEaseAndTimeApplyWhenNotGiven) {
    ASSERT_TRUE(Tween::rotateTo(*obj, {{"x", 60.0f}}));
    t.seconds(0.5);
    // Only fits a default time of one second, since the half second run is taken as 0.5 of the
    // curve.
    EXPECT_NEAR(euler().x, 60 * applyEase(Tween::kDefaultEase, 0.5f), 0.5f);
    t.seconds(0.5);
    t.frames(1);
    EXPECT_FLOAT_EQ(euler().x, 60);
}

TEST_F(TweenTest, FollowsScaledTime) {
    Time::setTimeScale(0.5f);
    Tween::rotateTo(*obj, {{"x", 40.0f}, {"time", 1.0f}}, Ease::Linear);
    // One second at half speed is half the tween, 20 of 40 degrees.
    t.seconds(1.0);
    EXPECT_NEAR(euler().x, 20, 0.2f);
    Time::setTimeScale(0.00001f);
    // At this scale another second adds only 0.0004 degrees, as good as standing still.
    t.seconds(1.0);
    EXPECT_NEAR(euler().x, 20, 0.2f);
    // Set by a static call, not on this test's engine, so it is put back for the tests that
    // follow.
    Time::setTimeScale(1);
}

TEST_F(TweenTest, ANewTweenAboutTheSameAxisReplacesTheRunningOne) {
    Tween::rotateTo(*obj, {{"x", 80.0f}, {"time", 1.0f}}, Ease::Linear);
    Tween::rotateTo(*obj, {{"y", 30.0f}, {"time", 1.0f}}, Ease::Linear);
    t.seconds(0.5);
    Tween::rotateTo(*obj, {{"x", 0.0f}, {"time", 1.0f}}, Ease::Linear);
    // Two, not three: the new x tween took the place of the old one at about 40 degrees, while the
    // y tween runs on with half a second left.
    EXPECT_EQ(Tween::running(*obj), 2u);
    t.seconds(1.0);
    t.frames(1);
    EXPECT_FLOAT_EQ(euler().x, 0);
    EXPECT_FLOAT_EQ(euler().y, 30);
}

TEST_F(TweenTest, DelayWaitsBeforeTurning) {
    Tween::rotateTo(*obj, {{"x", 90.0f}, {"time", 1.0f}, {"delay", 0.5f}}, Ease::Linear);
    t.seconds(0.45);
    EXPECT_EQ(euler().x, 0.0f);
    // One second in all: 0.5 of waiting and 0.5 of turning, so 45 of 90 degrees.
    t.seconds(0.55);
    EXPECT_NEAR(euler().x, 45, 1.0f);
    t.seconds(0.5);
    t.frames(1);
    EXPECT_FLOAT_EQ(euler().x, 90);
}

TEST_F(TweenTest, ZeroTimeJumpsInTheNextFrame) {
    Tween::rotateTo(*obj, {{"z", 70.0f}, {"time", 0.0f}});
    // A time of zero leaves no span to divide by, so the tween has to finish in its first frame.
    t.frames(1);
    EXPECT_FLOAT_EQ(euler().z, 70);
    EXPECT_EQ(Tween::running(*obj), 0u);
}

TEST_F(TweenTest, PausesWhileTheObjectIsInactive) {
    Tween::rotateTo(*obj, {{"x", 40.0f}, {"time", 1.0f}}, Ease::Linear);
    t.seconds(0.5);
    float before = euler().x;
    obj->setActive(false);
    // Longer than the half second left, so a tween that kept counting while hidden would be over
    // by now. It needs its remaining half second after the object returns.
    t.seconds(2.0);
    EXPECT_EQ(euler().x, before);
    obj->setActive(true);
    t.seconds(0.5);
    t.frames(1);
    EXPECT_FLOAT_EQ(euler().x, 40);
}

TEST_F(TweenTest, EndsQuietlyWithADestroyedObject) {
    Tween::rotateTo(*obj, {{"x", 40.0f}, {"time", 1.0f}});
    t.frames(2);
    // Taken while the tween is running, so any line logged about the lost object shows as a higher
    // count.
    size_t lines = Log::count();
    t.scene->destroy(*obj);
    // Outlasts the default one second, so the moment the tween would have ended is covered too.
    t.seconds(1.5);
    EXPECT_EQ(Log::count(), lines) << (Log::lines().empty() ? "" : Log::lines().back());
    EXPECT_EQ(t.scene->findByPath("/Graphic"), nullptr);
}

TEST_F(TweenTest, RejectsBadTablesWithAMessageAndStartsNothing) {
    // The second table has a good axis and is still refused for its misspelt key. Each must log
    // exactly one line containing the given words.
    const std::vector<std::pair<TweenArgs, std::string>> cases = {
        {{{"time", 1.0f}}, "no axis"},
        {{{"x", 10.0f}, {"tmie", 1.0f}}, "unknown argument \"tmie\""},
        {{{"x", 10.0f}, {"time", -1.0f}}, "negative time"},
        {{{"x", std::numeric_limits<float>::infinity()}}, "not a number"},
    };
    for (const auto& [args, why] : cases) {
        size_t before = Log::count();
        EXPECT_FALSE(Tween::rotateTo(*obj, args)) << why;
        ASSERT_EQ(Log::count(), before + 1) << why;
        EXPECT_NE(Log::lines().back().find(why), std::string::npos) << Log::lines().back();
        EXPECT_EQ(Tween::running(*obj), 0u) << why;
    }
    // Longer than the default time, so a tween started in spite of the refusal would have turned
    // the object by now.
    t.seconds(1.1);
    EXPECT_EQ(euler(), Vec3(0, 0, 0));
}

TEST_F(TweenTest, StopLeavesTheAngleWhereItIs) {
    Tween::rotateTo(*obj, {{"x", 40.0f}, {"time", 1.0f}}, Ease::Linear);
    t.seconds(0.5);
    Tween::stop(*obj);
    float at = euler().x;
    t.seconds(1.0);
    EXPECT_EQ(euler().x, at);
    // Without this the test would also pass if the object had never turned; about 20 degrees are
    // expected.
    EXPECT_GT(at, 10.0f);
}

}  // namespace
