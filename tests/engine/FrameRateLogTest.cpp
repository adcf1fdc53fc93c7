// The window game's per-second frame figures: which frames fall in which second, and
// the process CPU time per frame of that second.
#include <gtest/gtest.h>

#include <vector>

#include "engine/platform/FrameRateLog.h"

using tc::FrameRateLog;

namespace {

struct Sample {
    double wall, cpu;
};

std::vector<FrameRateLog::Second> feed(FrameRateLog& log, const std::vector<Sample>& samples) {
    std::vector<FrameRateLog::Second> out;
    for (const Sample& s : samples)
        if (auto sec = log.frameShown(s.wall, s.cpu)) out.push_back(*sec);
    return out;
}

TEST(FrameRateLog, EachSecondCountsItsFramesAndTheirCpuTime) {
    struct Case {
        const char* what;
        std::vector<Sample> samples;
        std::vector<int> frames;      // per closed second
        std::vector<double> cpuMs;    // per frame in it
        std::vector<double> seconds;  // real time it covers
    };
    const std::vector<Case> cases{
        // The first frame only starts the clock; ten frames of 0.1 s then close a second.
        {"steady ten a second",
         {{5.0, 1.0}, {5.1, 1.02}, {5.2, 1.04}, {5.3, 1.06}, {5.4, 1.08}, {5.5, 1.1}, {5.6, 1.12}, {5.7, 1.14},
          {5.8, 1.16}, {5.9, 1.18}, {6.0, 1.2}},
         {10},
         {20.0},
         {1.0}},
        // A long frame is not split: it closes the second it ends in, which then covers
        // more than a second; the next second starts where it ended.
        {"a long frame",
         {{0.0, 0.0}, {0.5, 0.1}, {2.5, 0.9}, {3.0, 1.0}, {3.6, 1.3}},
         {2, 2},
         {450.0, 200.0},
         {2.5, 1.1}},
        // Under a second of frames closes nothing.
        {"too short", {{0.0, 0.0}, {0.3, 0.1}, {0.9, 0.2}}, {}, {}, {}},
        // Several threads make the CPU clock run faster than the real one.
        {"CPU faster than the clock", {{0.0, 0.0}, {0.5, 2.0}, {1.0, 4.0}}, {2}, {2000.0}, {1.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameRateLog log;
        const auto secs = feed(log, c.samples);
        ASSERT_EQ(secs.size(), c.frames.size());
        for (size_t i = 0; i < secs.size(); ++i) {
            EXPECT_EQ(secs[i].index, int(i));
            EXPECT_EQ(secs[i].frames, c.frames[i]);
            EXPECT_NEAR(secs[i].cpuMsPerFrame, c.cpuMs[i], 1e-6);
            EXPECT_NEAR(secs[i].seconds, c.seconds[i], 1e-9);
            EXPECT_NEAR(secs[i].fps(), c.frames[i] / c.seconds[i], 1e-9);
        }
    }
}

TEST(FrameRateLog, RestartForgetsTheFramesSoFar) {
    FrameRateLog log;
    feed(log, {{0.0, 0.0}, {0.6, 1.0}, {0.9, 2.0}});
    log.restart();
    const auto secs = feed(log, {{10.0, 5.0}, {10.5, 5.1}, {11.0, 5.2}});
    ASSERT_EQ(secs.size(), 1u);
    EXPECT_EQ(secs[0].index, 0);
    EXPECT_EQ(secs[0].frames, 2);
    EXPECT_NEAR(secs[0].cpuMsPerFrame, 100.0, 1e-6);
}

}  // namespace
