/*
 * Drives the mission countdown through a gameplay fixture, checking its two text formats, its
 * one-second ticks and the way it ends the mission. The timed tests build a harness with a
 * starting value, start it, advance it by frames or seconds, and then read TimerVal and the text
 * on screen. Waits such as 2.05 s end just past a tick, so frame rounding cannot decide the
 * result.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Time.h"
#include "engine/prefs/Prefs.h"
#include "game/gameplay/TimeScript.h"
#include "tests/support/GameplayFixture.h"

using game::TimeScript;
using tctest::GameplayFixtureOptions;
using tctest::GameplayHarness;

TEST(GameplayTimer, PlainNumberText) {
    struct Case {
        float value;
        const char* text;
    };
    // Very large and very small magnitudes switch to an exponent with a sign and at least two
    // digits: 1e-5 gives 1E-05.
    const Case cases[] = {{300, "300"}, {2.5f, "2.5"}, {0, "0"}, {-1, "-1"}, {-4.5f, "-4.5"},
                          {0.1f, "0.1"}, {59, "59"},  {1e15f, "1E+15"}, {1e-5f, "1E-05"}};
    for (const Case& c : cases) EXPECT_EQ(TimeScript::plainNumber(c.value), c.text) << c.value;
}

TEST(GameplayTimer, MinutesSecondsText) {
    struct Case {
        float minutes, seconds;
        const char* text;
    };
    // Both parts are padded to two digits, but minutes are not capped at 99. The half in 2.5 s
    // goes up to 03; rounding to even would give 02.
    const Case cases[] = {{2, 5, "02:05"},  {0, 59, "00:59"},  {10, 0, "10:00"},
                          {100, 1, "100:01"}, {-1, -1, "-01:-01"}, {0, 2.5f, "00:03"}};
    for (const Case& c : cases) EXPECT_EQ(TimeScript::minutesSeconds(c.minutes, c.seconds), c.text);
}

TEST(GameplayTimer, ThreeSecondsInMinutesAndSecondsThenFail) {
    GameplayHarness h(GameplayFixtureOptions{.timerVal = 3, .mm_ss = true});
    h.start();
    std::vector<std::pair<uint64_t, std::string>> shown;
    uint64_t zeroFrame = 0, failFrame = 0;
    // 300 frames are 5 s at 60 a second, enough for three ticks; the bound keeps the loop finite
    // if the mission never fails.
    for (int i = 0; i < 300 && !failFrame; ++i) {
        h.frames(1);
        std::string t = h.timerText();
        // Only changes of text are recorded, with the frame they appeared in, so the gaps between
        // entries measure the ticks.
        if (shown.empty() || shown.back().second != t) shown.push_back({tc::Time::frameCount(), t});
        if (!zeroFrame && h.timer().TimerVal == 0) zeroFrame = tc::Time::frameCount();
        if (h.active("/Canvas/LevelFail")) failFrame = tc::Time::frameCount();
    }
    ASSERT_EQ(shown.size(), 4u);
    // The starting value shows as a plain number even in mm_ss mode; the split form first appears
    // with the first tick.
    EXPECT_EQ(shown[0].second, "3");
    EXPECT_EQ(shown[1].second, "00:02");
    EXPECT_EQ(shown[2].second, "00:01");
    EXPECT_EQ(shown[3].second, "00:00");
    // One second (60 frames) between ticks.
    EXPECT_NEAR(double(shown[2].first - shown[1].first), 60, 1);
    EXPECT_NEAR(double(shown[3].first - shown[2].first), 60, 1);
    EXPECT_EQ(zeroFrame, shown[3].first);
    EXPECT_EQ(failFrame, zeroFrame + 1) << "the mission fails in the first frame after the third tick";
    EXPECT_FLOAT_EQ(h.timer().minutes, 0);
    EXPECT_FLOAT_EQ(h.timer().seconds, 0);
}

TEST(GameplayTimer, SixtyOneSecondsShowsMinuteThenSeconds) {
    GameplayHarness h(GameplayFixtureOptions{.timerVal = 61, .mm_ss = true});
    h.start();
    h.frames(1);
    EXPECT_EQ(h.timerText(), "61");
    h.seconds(1);
    // The tick takes 61 to 60, which splits into 1 minute and 0 seconds.
    EXPECT_EQ(h.timerText(), "01:00");
    EXPECT_FLOAT_EQ(h.timer().minutes, 1);
    EXPECT_FLOAT_EQ(h.timer().seconds, 0);
    h.seconds(1);
    EXPECT_EQ(h.timerText(), "00:59");
}

TEST(GameplayTimer, StopHoldsValueAndText) {
    for (bool mmss : {false, true}) {
        SCOPED_TRACE(mmss ? "mm_ss" : "plain");
        GameplayHarness h(GameplayFixtureOptions{.timerVal = 125, .mm_ss = mmss});
        h.start();
        // Two ticks: 125 becomes 123, which is 2 x 60 + 3.
        h.seconds(2.05);
        EXPECT_FLOAT_EQ(h.timer().TimerVal, 123);
        std::string before = h.timerText();
        EXPECT_EQ(before, mmss ? "02:03" : "123");
        h.timer().Stop = true;
        h.seconds(5);
        EXPECT_FLOAT_EQ(h.timer().TimerVal, 123);
        EXPECT_EQ(h.timerText(), before);
        h.timer().Stop = false;
        // The 5 s spent stopped are not made up: one more second takes off just one.
        h.seconds(1);
        EXPECT_FLOAT_EQ(h.timer().TimerVal, 122);
        EXPECT_EQ(h.timerText(), mmss ? "02:02" : "122");
    }
}

TEST(GameplayTimer, PauseOfThirtySecondsChangesNothing) {
    GameplayHarness h(GameplayFixtureOptions{.timerVal = 20});
    h.start();
    h.frames(1);
    h.call("Ok_dailoug_pressed");
    // Three ticks have passed and half of the fourth second has run, which is the part the pause
    // must preserve.
    h.seconds(3.5);
    ASSERT_FLOAT_EQ(h.timer().TimerVal, 17);
    h.call("pause_game_play");
    h.seconds(30);
    EXPECT_FLOAT_EQ(h.timer().TimerVal, 17);
    EXPECT_EQ(h.timerText(), "17");
    h.call("resume_game_play");
    // 3.5 + 0.4 = 3.9 s of running time is still short of the fourth tick; the next 0.2 s passes
    // it.
    h.seconds(0.4);
    EXPECT_FLOAT_EQ(h.timer().TimerVal, 17);
    h.seconds(0.2);
    EXPECT_FLOAT_EQ(h.timer().TimerVal, 16) << "the second that was running when paused completes";
}

TEST(GameplayTimer, HalfSecondsNeverFail) {
    GameplayHarness h(GameplayFixtureOptions{.timerVal = 10.5f});
    h.start();
    // Fifteen ticks take 10.5 to -4.5, stepping from 0.5 to -0.5. The value is never exactly zero,
    // and that is what ends the mission.
    h.seconds(15.1);
    EXPECT_FLOAT_EQ(h.timer().TimerVal, -4.5f);
    EXPECT_EQ(h.timerText(), "-4.5");
    EXPECT_FALSE(h.active("/Canvas/LevelFail"));
}

TEST(GameplayTimer, SecondChainDoublesTheRate) {
    GameplayHarness h(GameplayFixtureOptions{.timerVal = 100});
    h.start();
    h.seconds(1.05);
    ASSERT_FLOAT_EQ(h.timer().TimerVal, 99);
    // Starting again does not replace the running chain, so two ticks land in each second: 99 - 2
    // x 2 = 95.
    h.timer().startTimer();
    h.seconds(2);
    EXPECT_FLOAT_EQ(h.timer().TimerVal, 95);
}

TEST(GameplayTimer, ReactivationAddsAChainAndDeactivationStopsCounting) {
    GameplayHarness h(GameplayFixtureOptions{.timerVal = 100});
    h.start();
    h.seconds(0.5);
    h.obj("/GamePlay").setActive(false);
    h.seconds(3);
    EXPECT_FLOAT_EQ(h.timer().TimerVal, 100) << "the chain ends with the active object";
    h.obj("/GamePlay").setActive(true);
    // Only the chain started by the reactivation counts: two ticks give 98. A surviving first
    // chain would have taken off more.
    h.seconds(2.05);
    EXPECT_FLOAT_EQ(h.timer().TimerVal, 98);
}

TEST(GameplayTimer, CountingGoesOnBelowZeroAfterTheEnd) {
    GameplayHarness h(GameplayFixtureOptions{.timerVal = 2, .mm_ss = true});
    h.start();
    h.seconds(2.05);
    EXPECT_TRUE(h.active("/Canvas/LevelFail"));
    h.seconds(1);
    EXPECT_FLOAT_EQ(h.timer().TimerVal, -1);
    // The minutes part of -1 is -1 as well, not 0 as truncation toward zero would give.
    EXPECT_EQ(h.timerText(), "-01:-01");
    EXPECT_EQ(h.designEvents("Level_Fail"), 1) << "the zero frame test repeats but the controller acts once";
}
