/*
 * Drives audio sources through simulated frames and compares their own state and position with
 * what the audio device reports, then checks the synthesized clips and the WAV reader by
 * themselves. The source tests run twice, on the silent device and on OpenAL; source state and
 * time must come out alike in both, while voices are examined only on the real one. The device is
 * shared by the whole process, so it is opened or closed before a test builds its scene and closed
 * again afterwards. Engine frames are 1/60 s of simulated time, but a real voice advances by the
 * clock.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cmath>
#include <cstdlib>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/audio/AudioDevice.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundSynth.h"
#include "engine/audio/WavReader.h"
#include "engine/core/Assets.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

// The same state machine on the silent device and, where one opens, on OpenAL. When
// no sound card answers, OpenAL's own null output is the real library without one.
class AudioStates : public ::testing::TestWithParam<bool> {
protected:
    // Puts the shared device into the mode the parameter asks for. The probe result is static, so
    // the fork happens at most once per process, and the driver choice is made before this process
    // first opens OpenAL.
    void SetUp() override {
        if (GetParam()) {
            // OpenAL chooses its output once per process, so a child tries the sound card.
            static const bool cardOpens = [] {
                pid_t pid = fork();
                // _exit ends the child without running the exit handlers or flushing the output
                // buffers it copied from the test process.
                if (pid == 0) _exit(AudioDevice::open() ? 0 : 1);
                int status = 1;
                // A failed fork, a failed wait or a child that died from a signal all count as no
                // card, just like a clean exit with 1.
                return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            }();
            // The final 0 leaves a driver already chosen in the environment in force.
            if (!cardOpens) setenv("ALSOFT_DRIVERS", "null", 0);
            if (!AudioDevice::open()) GTEST_SKIP() << "no OpenAL device opens here";
        } else {
            AudioDevice::close();
        }
    }
    void TearDown() override { AudioDevice::close(); }

    // Makes a finished clip with its samples in place, so playing it involves no worker. A step of
    // 0.1 radian per sample at 22050 Hz is a tone of about 351 Hz.
    std::shared_ptr<AudioClip> clip(float seconds) {
        auto c = std::make_shared<AudioClip>();
        c->name = "tone";
        c->sampleRate = 22050;
        c->samples.resize(size_t(seconds * 22050));
        for (size_t i = 0; i < c->samples.size(); ++i) c->samples[i] = int16_t(8000 * std::sin(double(i) * 0.1));
        c->length = seconds;
        return c;
    }
    bool real() const { return GetParam(); }
};

TEST_P(AudioStates, PlayPauseResumeStop) {
    tctest::TestEngine t;
    auto& cam = t.scene->createObject("Camera");
    cam.addComponent<AudioListener>();
    auto& src = t.scene->createObject("Music").addComponent<AudioSource>();
    src.clip = clip(2.0f);
    t.start();
    EXPECT_EQ(AudioDevice::isReal(), real());

    src.play();
    EXPECT_EQ(src.state(), AudioSource::State::Playing);
    t.frames(30);
    // 30 frames of 1/60 s make half a second, whatever the real time spent running them.
    EXPECT_NEAR(src.time(), 0.5f, 1e-4f);
    if (real()) {
        EXPECT_TRUE(AudioDevice::voicePlaying(src.voice()));
    } else {
        // Voice 0 stands for no voice, which is what a source has on the silent device.
        EXPECT_EQ(src.voice(), 0u);
    }

    src.pause();
    t.frames(30);
    EXPECT_EQ(src.state(), AudioSource::State::Paused);
    EXPECT_NEAR(src.time(), 0.5f, 1e-4f);
    if (real()) {
        EXPECT_FALSE(AudioDevice::voicePlaying(src.voice()));
        const float at = AudioDevice::voiceOffset(src.voice());
        // The frames above pass in almost no real time, so it takes a real sleep to show that the
        // voice is not moving.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(AudioDevice::voiceOffset(src.voice()), at) << "a paused voice holds its place";
    }

    // Play after pause continues; it is not a new start.
    src.play();
    t.frames(6);
    // Six more frames add 0.1 s to the 0.5 s held during the pause. A restart would read 0.1 and
    // count a second start.
    EXPECT_NEAR(src.time(), 0.6f, 1e-4f);
    EXPECT_EQ(src.starts(), 1);
    if (real()) {
        EXPECT_TRUE(AudioDevice::voicePlaying(src.voice()));
    }

    src.stop();
    // Stop, unlike pause, gives up the position, so the next play counts as a new start.
    EXPECT_EQ(src.time(), 0);
    if (real()) {
        EXPECT_FALSE(AudioDevice::voicePlaying(src.voice()));
    }
    src.play();
    EXPECT_EQ(src.starts(), 2);

    // An inactive source falls silent.
    src.object().setActive(false);
    // Checked without running a frame: deactivating the object must stop the source at once.
    EXPECT_EQ(src.state(), AudioSource::State::Stopped);
    if (real()) {
        EXPECT_FALSE(AudioDevice::voicePlaying(src.voice()));
    }
}

TEST_P(AudioStates, ClipEndsOrLoopsAndPitchScalesThePosition) {
    tctest::TestEngine t;
    t.scene->createObject("Camera").addComponent<AudioListener>();
    auto& once = t.scene->createObject("Once").addComponent<AudioSource>();
    auto& loop = t.scene->createObject("Loop").addComponent<AudioSource>();
    // Both sources share one clip, so position, loop and pitch have to belong to the source.
    once.clip = loop.clip = clip(0.5f);
    loop.loop = true;
    loop.pitch = 1.5f;
    t.start();
    once.play();
    loop.play();
    t.frames(40);  // 0.667 s
    EXPECT_EQ(once.state(), AudioSource::State::Stopped);
    EXPECT_EQ(loop.state(), AudioSource::State::Playing);
    // At pitch 1.5 the 0.667 s cover 1.0 s of clip, exactly two passes of 0.5 s, so the expected
    // position is back at 0. The other source passed its end at 0.5 s and stopped.
    EXPECT_NEAR(loop.time(), std::fmod(40.0f / 60.0f * 1.5f, 0.5f), 1e-3f);
    if (real()) {
        EXPECT_FLOAT_EQ(AudioDevice::voicePitch(loop.voice()), 1.5f);
    }
}

TEST_P(AudioStates, HeardVolumeIsClampedAndNothingWithEveryListenerOff) {
    tctest::TestEngine t;
    auto& cam = t.scene->createObject("Camera");
    auto& listener = cam.addComponent<AudioListener>();
    auto& src = t.scene->createObject("Horn").addComponent<AudioSource>();
    src.clip = clip(5.0f);
    src.loop = true;
    t.start();
    src.play();

    struct Case {
        float volume;
        // What should be heard after clamping to 0..1. NaN fails every comparison, so a clamp has
        // to treat it deliberately to arrive at 0.
        float heard;
    } cases[] = {{0.5f, 0.5f}, {2.0f, 1.0f}, {-1.0f, 0.0f}, {std::nanf(""), 0.0f}};
    for (auto& c : cases) {
        src.volume = c.volume;
        // One frame passes before the check so that the new volume can reach the device's voice.
        t.frames(1);
        EXPECT_FLOAT_EQ(src.heardVolume(), c.heard) << c.volume;
        if (real()) {
            EXPECT_FLOAT_EQ(AudioDevice::voiceGain(src.voice()), c.heard) << c.volume;
        }
    }
    EXPECT_TRUE(std::isnan(src.volume)) << "the volume is kept as set";

    src.volume = 1;
    struct ListenerCase {
        bool enabled, active;
        float heard;
    } listeners[] = {{true, true, 1}, {false, true, 0}, {true, false, 0}, {true, true, 1}};
    // A disabled component and an inactive object each silence the scene alone. The last case
    // turns both back on, showing that the sound returns without another play.
    for (auto& l : listeners) {
        listener.setEnabled(l.enabled);
        cam.setActive(l.active);
        t.frames(1);
        EXPECT_EQ(AudioListener::anyEnabled(), l.heard > 0);
        EXPECT_FLOAT_EQ(src.heardVolume(), l.heard);
        if (real()) {
        EXPECT_FLOAT_EQ(AudioDevice::voiceGain(src.voice()), l.heard);
    }
    }
    // A second listener keeps the scene heard while the first is off.
    auto& cam2 = t.scene->createObject("Camera2");
    cam2.addComponent<AudioListener>();
    listener.setEnabled(false);
    t.frames(1);
    EXPECT_TRUE(AudioListener::anyEnabled());
    t.scene->destroy(cam2);
    // Destruction is carried out within a frame, so the second listener counts until this one has
    // run.
    t.frames(1);
    EXPECT_FALSE(AudioListener::anyEnabled());
}

// Clips made when first played: a long one on a worker that the test holds back until
// it lets it finish, so that "still being made" is certain and not a race.
TEST_P(AudioStates, ClipsMadeOnFirstPlayKeepTheSourceOnItsTimeline) {
    // The worker is held at a gate, which allows checks before, during and after the making of the
    // clip. The silent half runs the same steps and expects that playing never calls a maker.
    tctest::TestEngine t;
    t.scene->createObject("Camera").addComponent<AudioListener>();
    auto& music = t.scene->createObject("Music").addComponent<AudioSource>();
    auto& cue = t.scene->createObject("Cue").addComponent<AudioSource>();
    auto tone = [](float seconds) {
        std::vector<int16_t> v(size_t(seconds * 22050));
        for (size_t i = 0; i < v.size(); ++i) v[i] = int16_t(8000 * std::sin(double(i) * 0.1));
        return v;
    };
    std::promise<void> release;
    // A shared future can be copied into the maker, so the worker waits on its own copy.
    std::shared_future<void> gate = release.get_future().share();
    // Atomic because the long clip's maker counts on the worker while the test reads on its own
    // thread.
    std::atomic<int> musicMade{0}, cueMade{0};
    auto longClip = std::make_shared<AudioClip>();
    // The length is given before any samples exist, which is what lets a source keep time while
    // its clip is being made.
    longClip->length = 4.0f;
    longClip->makeLater([&, gate] {
        gate.wait_for(std::chrono::seconds(20));  // bounded: a maker run on the game's thread must not hang it
        ++musicMade;
        return tone(4.0f);
    });
    auto shortClip = std::make_shared<AudioClip>();
    shortClip->length = 0.5f;
    shortClip->makeLater([&] {
        ++cueMade;
        return tone(0.5f);
    });
    music.clip = longClip;
    music.loop = true;
    cue.clip = shortClip;
    t.start();

    cue.play();
    music.play();
    if (real()) {
        EXPECT_EQ(cueMade, 1) << "a short clip is made at once";
        EXPECT_TRUE(shortClip->ready());
        EXPECT_TRUE(AudioDevice::voicePlaying(cue.voice()));
        EXPECT_TRUE(longClip->preparing());
    } else {
        EXPECT_FALSE(shortClip->ready()) << "the silent device never needs the samples";
        EXPECT_FALSE(longClip->preparing());
    }
    // The source's state and position run on while its clip is made.
    t.frames(30);
    EXPECT_EQ(music.state(), AudioSource::State::Playing);
    EXPECT_NEAR(music.time(), 0.5f, 1e-4f);
    EXPECT_FALSE(longClip->ready());
    // The source reports Playing while nothing sounds yet: its state describes the timeline, not
    // the voice.
    EXPECT_FALSE(AudioDevice::voicePlaying(music.voice()));
    music.pause();
    t.frames(6);
    EXPECT_NEAR(music.time(), 0.5f, 1e-4f);
    music.play();
    EXPECT_EQ(music.starts(), 1) << "resumed, not started again";

    // Must come before prepare(), which would otherwise wait on a worker that is itself waiting at
    // the gate until its 20 s run out.
    release.set_value();
    if (real()) {
        longClip->prepare();  // waits for the worker
        // The source picks up the finished clip during a frame, not at the moment the worker ends.
        t.frames(1);
        EXPECT_TRUE(AudioDevice::voicePlaying(music.voice()));
        // A lower bound only, since the real voice moves on by the clock once started.
        EXPECT_GE(AudioDevice::voiceOffset(music.voice()), 0.5f) << "joins in where the source is";
        EXPECT_EQ(musicMade, 1);
        EXPECT_EQ(longClip->samples.size(), size_t(4 * 22050));
    } else {
        t.frames(1);
        EXPECT_EQ(musicMade, 0);
        EXPECT_TRUE(longClip->samples.empty());
    }
    // Just one frame has run since the resume at 0.5 s; neither the paused frames nor the wait for
    // the worker moved the position.
    EXPECT_NEAR(music.time(), 0.5f + 1.0f / 60.0f, 1e-4f);

    // Stopped while still being made: it does not start by itself when the clip is ready.
    auto slow = std::make_shared<AudioClip>();
    slow->length = 3.0f;
    std::promise<void> release2;
    std::shared_future<void> gate2 = release2.get_future().share();
    slow->makeLater([&, gate2] {
        gate2.wait_for(std::chrono::seconds(20));
        return tone(3.0f);
    });
    music.stop();
    music.clip = slow;
    music.play();
    // Stopping while the maker is still held must also cancel the pending start, or the clip would
    // begin to sound in the frames below.
    music.stop();
    release2.set_value();
    // Called in both modes, so the samples get made on the silent device too and the size check
    // below needs no branch.
    slow->prepare();
    t.frames(2);
    EXPECT_EQ(music.state(), AudioSource::State::Stopped);
    EXPECT_FALSE(AudioDevice::voicePlaying(music.voice()));
    EXPECT_EQ(slow->samples.size(), size_t(3 * 22050));
}

// false selects the silent device and true OpenAL; the names replace the bare parameter index in
// the test output.
INSTANTIATE_TEST_SUITE_P(Devices, AudioStates, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "OpenAL" : "Silent"; });

TEST(AudioClips, EverySynthesizedSoundIsAudibleAndLoopsJoinWithoutAClick) {
    const std::vector<std::string> want = {"click", "horn", "engine_hum", "heli_rotor", "cue_complete", "cue_fail",
                                           "ring", "dialog", "handbrake", "hit", "music_menu", "music_selection", "music_gameplay"};
    for (const std::string& name : want) {
        auto c = Assets::find<AudioClip>(name);
        ASSERT_TRUE(c) << name;
        // Named, not made: the length is known before the samples are.
        EXPECT_FALSE(c->ready()) << name;
        EXPECT_TRUE(c->samples.empty()) << name;
        const float length = c->length;
        c->prepare();
        ASSERT_TRUE(c->ready()) << name;
        ASSERT_FALSE(c->samples.empty()) << name;
        // The length announced beforehand must equal the finished one exactly, or a source's
        // timeline would shift once the samples arrive.
        EXPECT_EQ(c->length, length) << name;
        EXPECT_NEAR(c->length, float(c->samples.size()) / float(c->sampleRate), 1e-6f) << name;
        int peak = 0;
        double energy = 0;
        for (int16_t s : c->samples) {
            peak = std::max(peak, std::abs(int(s)));
            energy += double(s) * s;
        }
        // The peak must lie between roughly half and just under the full 16-bit scale of 32767.
        // The root mean square below also rules out a clip that is nearly silent apart from one
        // spike.
        EXPECT_GT(peak, 16000) << name << " is too quiet";
        EXPECT_LT(peak, 32000) << name << " clips";
        EXPECT_GT(std::sqrt(energy / double(c->samples.size())), 1000) << name;
        // Every sound starts from silence and fades out, so none pops, and a loop
        // meets its own start.
        EXPECT_LT(std::abs(int(c->samples.front())), 1500) << name;
        // When a loop wraps, the last sample is followed by the first, so their difference is the
        // jump that would be heard.
        EXPECT_LT(std::abs(int(c->samples.back()) - int(c->samples.front())), 1500) << name;
    }
    EXPECT_GT(Assets::find<AudioClip>("music_gameplay")->length, 5.0f);
    EXPECT_FALSE(Assets::find<AudioClip>("no_such_sound"));
}

TEST(AudioClips, WavFilesRoundTripAndMixDownToMono) {
    AudioClip c;
    c.sampleRate = 8000;
    // Includes both ends of the 16-bit range, so scaling or clamping on the way through would
    // show.
    c.samples = {0, 1000, -1000, 32767, -32768};
    auto back = WavReader::readBytes(WavReader::encode(c));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sampleRate, 8000);
    EXPECT_EQ(back->samples, c.samples);
    EXPECT_FLOAT_EQ(back->length, 5.0f / 8000.0f);

    // 8-bit stereo: left 255 (nearly full), right 128 (zero) -> half.
    std::vector<uint8_t> st = WavReader::encode(c);
    // WAV fields are little-endian, so the low byte goes first.
    auto put16 = [&](size_t at, uint16_t v) { st[at] = uint8_t(v), st[at + 1] = uint8_t(v >> 8); };
    put16(22, 2);   // channels
    put16(32, 2);   // block align
    put16(34, 8);   // bits
    // Keeps the 44-byte header and replaces the samples with two stereo frames of one byte per
    // channel; the data size at offset 40 is then set to those 4 bytes.
    st.resize(44);
    st.insert(st.end(), {255, 128, 0, 128});
    st[40] = 4, st[41] = st[42] = st[43] = 0;
    auto mixed = WavReader::readBytes(st);
    ASSERT_TRUE(mixed);
    ASSERT_EQ(mixed->samples.size(), 2u);
    // 8-bit samples are unsigned around 128. Left is (255 - 128) * 256 = 32512 and right is 0, so
    // the mean is 16256; in the second frame -32768 and 0 give -16384.
    EXPECT_NEAR(mixed->samples[0], 16256, 2);
    EXPECT_NEAR(mixed->samples[1], -16384, 2);
}

TEST(AudioClips, DamagedWavFilesAreRefusedWithAReason) {
    AudioClip c;
    c.sampleRate = 8000;
    c.samples = {1, 2, 3, 4};
    const std::vector<uint8_t> good = WavReader::encode(c);
    // Edits a fresh copy of the good file, so each case carries a single kind of damage.
    auto with = [&](auto edit) {
        std::vector<uint8_t> b = good;
        edit(b);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"empty", {}, "not a RIFF WAVE"},
        {"other file", with([](auto& b) { b[8] = 'X'; }), "not a RIFF WAVE"},
        {"compressed", with([](auto& b) { b[20] = 2; }), "not PCM"},
        {"no samples chunk", with([](auto& b) { b.resize(36); }), "no data chunk"},
        {"format chunk too big", with([](auto& b) { b[16] = 0xFF, b[17] = 0xFF; }), "past the end"},
        {"odd sample size", with([](auto& b) { b[34] = 12; }), "sample size"},
        {"no rate", with([](auto& b) { b[24] = b[25] = b[26] = b[27] = 0; }), "sample rate"},
    };
    for (auto& k : cases) {
        std::string why;
        EXPECT_FALSE(WavReader::readBytes(k.bytes, &why)) << k.what;
        // Looks for a fragment of the message, so a file refused for some other reason fails the
        // test.
        EXPECT_NE(why.find(k.reason), std::string::npos) << k.what << ": " << why;
    }
    // A file cut short in its samples plays as far as it goes.
    std::string why;
    auto cut = WavReader::readBytes(with([](auto& b) { b.resize(b.size() - 3); }), &why);
    ASSERT_TRUE(cut) << why;
    // Four samples take 8 bytes; losing 3 leaves 5, which hold two whole samples, and the odd byte
    // is dropped.
    EXPECT_EQ(cut->samples.size(), 2u);
    EXPECT_FALSE(WavReader::readFile("/nonexistent/x.wav", &why));
    EXPECT_NE(why.find("cannot open"), std::string::npos);
}

}  // namespace
