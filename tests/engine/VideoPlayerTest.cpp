/*
 * Makes a half-second clip with ffmpeg once for the suite, then checks that it decodes, plays and
 * cancels as expected. The fixture keeps the clip's directory and the encoder's result in static
 * accessors, because suite set-up runs before any test object exists. Its tests are skipped
 * without ffmpeg and fail if encoding failed. They read frames one by one, play into a counting
 * sink, or go through the desktop platform. The VideoEvents tests need no clip.
 */
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/platform/DesktopPlatform.h"
#include "engine/platform/VideoPlayer.h"

using namespace tc;
namespace fs = std::filesystem;

namespace {

// Tries two fixed places and not PATH, since run() uses execv, which does no search. An empty
// result makes the fixture skip its tests.
std::string ffmpegPath() {
    for (const char* p : {"/usr/bin/ffmpeg", "/usr/local/bin/ffmpeg"})
        if (access(p, X_OK) == 0) return p;
    return "";
}

// Runs ffmpeg with a fixed argument vector (no shell) and waits for it.
bool run(const std::vector<std::string>& args) {
    // The pointers lead into the strings of args, which outlive the call; execv needs the closing
    // null.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return false;
    if (pid == 0) {
        execv(argv[0], argv.data());
        // Reached only if execv failed. _exit keeps the forked copy from running the test
        // program's exit handlers, and 127 makes run() return false.
        _exit(127);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A small test clip: 64 x 48 pixels, 10 frames a second.
class VideoFile : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string ff = ffmpegPath();
        if (ff.empty()) return;
        dir() = (fs::temp_directory_path() / ("tc-video-" + std::to_string(getpid()))).string();
        fs::create_directories(dir());
        made() = run({ff, "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                      "testsrc=size=64x48:rate=10:duration=0.5", "-c:v", "mpeg4", "-pix_fmt", "yuv420p",
                      dir() + "/clip.mp4"});
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        // The directory name stays empty when ffmpeg was not found. The error code overload keeps
        // a failed removal from throwing.
        if (!dir().empty()) fs::remove_all(dir(), ec);
    }
    void SetUp() override {
        if (ffmpegPath().empty()) GTEST_SKIP() << "ffmpeg is not installed";
        ASSERT_TRUE(made()) << "ffmpeg could not make the test clip";
    }
    static std::string& dir() {
        static std::string d;
        return d;
    }
    static bool& made() {
        static bool m = false;
        return m;
    }
    static std::string clip() { return dir() + "/clip.mp4"; }
};

TEST_F(VideoFile, DecodesEveryFrameAtItsSize) {
    VideoPlayer p;
    std::string error;
    ASSERT_TRUE(p.open(clip(), &error)) << error;
    EXPECT_EQ(p.width(), 64);
    EXPECT_EQ(p.height(), 48);
    EXPECT_NEAR(p.duration(), 0.5, 0.05);
    VideoFrame f;
    std::vector<double> times;
    while (p.nextFrame(f)) {
        EXPECT_EQ(f.width, 64);
        EXPECT_EQ(f.height, 48);
        // Fatal, because the alpha byte is indexed next.
        ASSERT_EQ(f.rgba.size(), 64u * 48u * 4u);
        EXPECT_EQ(f.rgba[3], 255) << "opaque";
        times.push_back(f.time);
    }
    // Half a second at 10 frames a second is 5 frames, stamped 0, 0.1, 0.2, 0.3 and 0.4.
    ASSERT_EQ(times.size(), 5u);
    for (size_t i = 0; i < times.size(); ++i) EXPECT_NEAR(times[i], 0.1 * double(i), 1e-3) << i;
    // The test picture is not one flat colour: the pixels were really converted.
    bool varied = false;
    // f must still hold the last picture after the nextFrame that returned false; each pixel's red
    // and green are compared with the first pixel's.
    for (size_t i = 4; i < f.rgba.size(); i += 4) varied |= f.rgba[i] != f.rgba[0] || f.rgba[i + 1] != f.rgba[1];
    EXPECT_TRUE(varied);
    EXPECT_FALSE(p.nextFrame(f));
}

// A negative cancelAfter never cancels. With 2, poll() turns true once two frames were shown, so
// play() returns 2.
class CountingSink : public VideoPlayer::Sink {
public:
    int cancelAfter = -1;
    int shown = 0, polls = 0;
    bool poll() override {
        ++polls;
        return cancelAfter >= 0 && shown >= cancelAfter;
    }
    void show(const VideoFrame&) override { ++shown; }
};

TEST_F(VideoFile, PlaysToTheEndOrStopsWhenCancelled) {
    VideoPlayer p;
    ASSERT_TRUE(p.open(clip()));
    CountingSink all;
    EXPECT_EQ(p.play(all), 5);
    EXPECT_FALSE(p.cancelled());

    VideoPlayer q;
    ASSERT_TRUE(q.open(clip()));
    CountingSink some;
    some.cancelAfter = 2;
    EXPECT_EQ(q.play(some), 2);
    EXPECT_TRUE(q.cancelled());
    VideoFrame f;
    EXPECT_FALSE(q.nextFrame(f)) << "nothing after a cancel";
}

TEST_F(VideoFile, TheWindowPlayerEndsAtAnyKeyAndFinishesEitherWay) {
    // Must be set before SDL's video starts, as the driver is chosen then; SDL_Init here starts
    // only the events.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_EVENTS), 0) << SDL_GetError();
    DesktopPlatform platform(nullptr, nullptr, dir());

    int finished = 0;
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_SPACE;
    // Queued before playback begins, so the cancel comes before the first frame and the frame
    // count is 0.
    SDL_PushEvent(&key);
    platform.playVideo("clip.mp4", [&] { ++finished; });
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(platform.lastVideoCancelled());
    EXPECT_EQ(platform.lastVideoFrames(), 0);

    // Plays to the end only if the first call took the key press off the queue.
    platform.playVideo("clip.mp4", [&] { ++finished; });
    EXPECT_EQ(finished, 2);
    EXPECT_FALSE(platform.lastVideoCancelled());
    EXPECT_EQ(platform.lastVideoFrames(), 5);

    // A missing file is said in the log and the game goes on.
    platform.playVideo("missing.mp4", [&] { ++finished; });
    EXPECT_EQ(finished, 3);
    SDL_Quit();
}

TEST(VideoEvents, TouchClickKeyOrButtonCancelsAndMotionDoesNot) {
    struct Case {
        Uint32 type;
        bool cancels;
    } cases[] = {{SDL_KEYDOWN, true},   {SDL_MOUSEBUTTONDOWN, true}, {SDL_FINGERDOWN, true},
                 {SDL_CONTROLLERBUTTONDOWN, true}, {SDL_MOUSEMOTION, false}, {SDL_KEYUP, false},
                 {SDL_WINDOWEVENT, false}, {SDL_FINGERMOTION, false}};
    for (auto& c : cases) {
        SDL_Event e{};
        e.type = c.type;
        EXPECT_EQ(VideoPlayer::isCancelEvent(e), c.cancels) << c.type;
    }
}

TEST(VideoEvents, FilesThatAreNoVideoAreRefusedWithAMessage) {
    const fs::path junk = fs::temp_directory_path() / ("tc-junk-" + std::to_string(getpid()) + ".mp4");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // open() reads it.
    std::ofstream(junk) << "this is not a video";
    VideoPlayer p;
    std::string error;
    EXPECT_FALSE(p.open(junk.string(), &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(p.open("/nonexistent/intro.mp4", &error));
    // error still held the first refusal's message, so finding the path shows that the second call
    // wrote its own.
    EXPECT_NE(error.find("/nonexistent/intro.mp4"), std::string::npos);
    VideoFrame f;
    EXPECT_FALSE(p.nextFrame(f));
    fs::remove(junk);
}

}  // namespace
