// transport-cadet in window mode (needs a display: Xvfb in CI). A scene that fails to
// load must be told on screen while the game keeps running.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>

namespace {

namespace fs = std::filesystem;

std::string quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

struct Picture {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // Pixels in the band of rows [y0, y1) that look like the notice's pale yellow text.
    int noticeLike(int y0, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < w; ++x) {
                const unsigned char* p = &rgb[(size_t(y) * w + x) * 3];
                if (p[0] > 200 && p[1] > 180 && p[2] < 190 && p[0] > p[2] + 40) ++n;
            }
        return n;
    }
};

Picture load(const std::string& file) {
    Picture p;
    int n = 0;
    unsigned char* d = stbi_load(file.c_str(), &p.w, &p.h, &n, 3);
    if (d) p.rgb.assign(d, d + size_t(p.w) * p.h * 3);
    stbi_image_free(d);
    return p;
}

TEST(WindowRun, AFailedSceneLoadIsShownAndTheGameGoesOn) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display; run under Xvfb";
    const fs::path dir = fs::path(::testing::TempDir()) / ("window_run_" + std::to_string(::getpid()));
    fs::create_directories(dir / "content" / "scenes");
    // The splash finds no video, so it goes straight on to a scene file that is broken.
    std::ofstream(dir / "content" / "scenes" / "Splash.json") << R"({"objects": [
        {"name": "Cam", "components": {"Camera": {}}},
        {"name": "Splash", "components": {"SplashVideo": {"sceneToLoad": "Main_Menu"}}}]})";
    std::ofstream(dir / "content" / "scenes" / "Main_Menu.json") << "{\"objects\": [ {\"name\": }";
    const std::string shot = (dir / "shot.png").string(), out = (dir / "out.txt").string();
    std::string cmd = quote(std::string(TC_BINARY_DIR) + "/transport-cadet") + " --content " +
                      quote((dir / "content").string()) + " --data-dir " + quote((dir / "data").string()) +
                      " --screenshot " + quote(shot) + " --at 1 --quit-after 1.2 > " + quote(out) + " 2>&1";
    int raw = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    std::ifstream in(out);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (WEXITSTATUS(raw) == 1 && text.find("cannot") != std::string::npos) GTEST_SKIP() << text;
    EXPECT_EQ(WEXITSTATUS(raw), 0) << text;

    Picture p = load(shot);
    ASSERT_GT(p.w, 0) << "no screenshot: " << text;
    // The notice is written across the top; the rest of the screen is the splash's view.
    EXPECT_GT(p.noticeLike(0, p.h / 4), 50);
    EXPECT_EQ(p.noticeLike(p.h / 2, p.h), 0);
    fs::remove_all(dir);
}

}  // namespace
