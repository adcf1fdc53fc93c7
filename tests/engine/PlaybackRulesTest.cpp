// What play, pause, stop and volume do to a sound player, as the game's audio relies on.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// Each test gets a fresh engine with a 10-second clip on one source, already started and one frame
// in, but not yet playing.
class Playback : public ::testing::Test {
protected:
    void SetUp() override {
        auto clip = std::make_shared<AudioClip>();
        clip->name = "music";
        clip->length = 10;
        src = &t.scene->createObject("Speaker").addComponent<AudioSource>();
        src->clip = clip;
        t.start();
        t.frames(1);
    }
    tctest::TestEngine t;
    AudioSource* src = nullptr;
};

TEST_F(Playback, PlayPauseStopAndResumeFollowTheRules) {
    src->play();  // a stopped clip starts from the beginning
    EXPECT_EQ(src->state(), AudioSource::State::Playing);
    t.seconds(1);
    EXPECT_NEAR(src->time(), 1.0f, 0.02f);

    src->pause();
    EXPECT_EQ(src->state(), AudioSource::State::Paused);
    EXPECT_FALSE(src->isPlaying());
    // Time advances by frames, so the position is only near 1.0; the exact value is kept so that
    // the checks below can demand no drift at all during the pause.
    const float heldAt = src->time();
    t.seconds(2);
    EXPECT_EQ(src->time(), heldAt);

    src->play();  // a paused clip goes on from where it was
    EXPECT_EQ(src->time(), heldAt);
    EXPECT_TRUE(src->isPlaying());
    t.seconds(0.5);
    EXPECT_NEAR(src->time(), heldAt + 0.5f, 0.02f);
    // Resuming is not a start: play, pause, play still counts 1, while the play() on a running
    // clip below makes it 2.
    EXPECT_EQ(src->starts(), 1);

    src->play();  // playing: starts over
    EXPECT_EQ(src->time(), 0.0f);
    EXPECT_EQ(src->starts(), 2);
    t.seconds(0.5);

    src->stop();
    EXPECT_EQ(src->state(), AudioSource::State::Stopped);
    EXPECT_EQ(src->time(), 0.0f);
    src->pause();  // pausing a stopped source leaves it stopped
    EXPECT_EQ(src->state(), AudioSource::State::Stopped);

    src->play();
    t.seconds(0.5);
    src->pause();
    src->stop();  // a stop while paused forgets the position too
    src->play();
    EXPECT_EQ(src->time(), 0.0f);
    // The four starts are the first play, the restart while playing, the play after stop, and the
    // play after the paused stop.
    EXPECT_EQ(src->starts(), 4);
}

TEST_F(Playback, AClipEndsOrLoopsAtItsLength) {
    src->play();
    // Runs half a second past the 10-second length, so the end falls inside the span whatever the
    // frame rounding.
    t.seconds(10.5);
    EXPECT_EQ(src->state(), AudioSource::State::Stopped);
    EXPECT_EQ(src->time(), 0.0f);
    src->loop = true;
    src->play();
    t.seconds(12);
    EXPECT_TRUE(src->isPlaying());
    // 12 seconds into a 10-second loop wraps to 2.
    EXPECT_NEAR(src->time(), 2.0f, 0.05f);
}

TEST_F(Playback, HeardVolumeIsClampedAndTheStoredValueKept) {
    struct Case {
        float set;
        float heard;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Out-of-range values are heard at the nearer end, so 1.7 gives 1 and -0.3 gives 0; NaN has no
    // nearer end and must be silent.
    const std::vector<Case> cases = {{0.5f, 0.5f}, {0, 0}, {1, 1}, {1.7f, 1}, {-0.3f, 0},
                                     {nan, 0},     {inf, 1}, {-inf, 0}};
    for (auto& c : cases) {
        src->volume = c.set;
        EXPECT_EQ(src->effectiveVolume(), c.heard) << c.set;
        // NaN never equals itself, so EXPECT_EQ would fail even when the stored value was kept.
        if (std::isnan(c.set))
            EXPECT_TRUE(std::isnan(src->volume));
        else
            EXPECT_EQ(src->volume, c.set);
    }
}

}  // namespace
