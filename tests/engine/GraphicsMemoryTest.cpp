// The graphics memory size: what the driver tells where it tells it, the setting
// otherwise; and the real query on the test machine's driver (Mesa's software
// OpenGL tells nothing), which must leave no GL error behind.
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "engine/platform/DesktopPlatform.h"
#include "engine/platform/GraphicsMemory.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Window.h"
#include "engine/render/GlApi.h"
#include "tests/support/HiddenWindow.h"

using namespace tc;

namespace {

// Three tests work outwards from the rule to the real driver: graphicsMemoryFromDriver on
// hand-made reports, then Platform::graphicsMemoryMB over a fake backend, then the same call over
// a DesktopPlatform with a live GL context. Reports hold kilobytes and answers are whole
// megabytes, so 257 * 1024 + 1023 gives 257, while 1023 alone rounds down to zero and counts as no
// answer. Platform's state is static, so the two tests that use it reset it before setting up and
// again at the end.
TEST(GraphicsMemory, TheDriversReportDecidesOrNothingDoes) {
    struct Case {
        const char* what;
        DriverMemoryReport report;
        std::optional<int> mb;
    } cases[] = {
        {"NVX dedicated memory", {true, 4096 * 1024, false, std::nullopt}, 4096},
        {"NVX rounds down to whole megabytes", {true, 257 * 1024 + 1023, false, std::nullopt}, 257},
        {"ATI free texture pool", {false, std::nullopt, true, 1024 * 1024}, 1024},
        {"NVX wins over ATI", {true, 2048 * 1024, true, 512 * 1024}, 2048},
        {"NVX says zero, ATI tells", {true, 0, true, 300 * 1024}, 300},
        {"neither extension", {}, std::nullopt},
        {"a value without its extension is not believed", {false, 4096 * 1024, false, 4096 * 1024}, std::nullopt},
        {"NVX listed, query refused", {true, std::nullopt, false, std::nullopt}, std::nullopt},
        {"NVX zero", {true, 0, false, std::nullopt}, std::nullopt},
        {"NVX negative", {true, -1, false, std::nullopt}, std::nullopt},
        {"ATI negative", {false, std::nullopt, true, -4096}, std::nullopt},
        {"under a megabyte", {true, 1023, true, 512}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(graphicsMemoryFromDriver(c.report), c.mb) << c.what;
}

// What the game reads: the backend's answer when it has one, else the setting.
class FixedDriver : public PlatformBackend {
public:
    explicit FixedDriver(int mb) : mb_(mb) {}
    // Zero and negative figures both stand for a driver that has no answer; the rows below use -1,
    // 0 and -7 for it.
    int graphicsMemoryMB() override { return mb_; }

private:
    int mb_;
};

TEST(GraphicsMemory, TheGameReadsTheDriverOrTheSetting) {
    struct Case {
        // A driver's 2048 beats the setting's 256, while 0 with a setting of 258 gives 258.
        // Neighbouring rows differ in their setting, so a value left over from the row before
        // would fail the comparison.
        int driver, setting, want;
    } cases[] = {{2048, 256, 2048}, {-1, 256, 256}, {0, 258, 258}, {-7, 257, 257}, {-1, 512, 512}};
    for (auto c : cases) {
        Platform::reset();
        Platform::setGraphicsMemoryMB(c.setting);
        Platform::setBackend(std::make_unique<FixedDriver>(c.driver));
        EXPECT_EQ(Platform::graphicsMemoryMB(), c.want) << "driver " << c.driver << ", setting " << c.setting;
    }
    Platform::reset();
}

TEST(GraphicsMemory, TheRealQueryOnThisDriverFallsBackWithoutAGlError) {
    Window window;
    if (auto why = tctest::openHiddenWindow(window, 64, 64); !why.empty()) GTEST_SKIP() << why;
    // Errors left by opening the window are drained first, so that the check after the query can
    // only see an error the query itself raised.
    while (glGetError() != GL_NO_ERROR) {
    }
    const DriverMemoryReport report = queryDriverMemory();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The flags must agree with the context's own extension list, whichever driver runs the test.
    EXPECT_EQ(report.hasNvx, epoxy_has_gl_extension("GL_NVX_gpu_memory_info"));
    EXPECT_EQ(report.hasAti, epoxy_has_gl_extension("GL_ATI_meminfo"));
    const std::string renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    RecordProperty("renderer", renderer);

    Platform::reset();
    Platform::setGraphicsMemoryMB(257);
    Platform::setBackend(std::make_unique<DesktopPlatform>(window.sdl(), window.glContext(), ""));
    const int mb = Platform::graphicsMemoryMB();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    if (report.hasNvx || report.hasAti) {
        // A driver that tells: its figure, the same when asked again.
        EXPECT_EQ(std::optional<int>(mb), graphicsMemoryFromDriver(report)) << renderer;
        EXPECT_GT(mb, 0);
    } else {
        // Mesa's software driver lists neither extension: the setting stands.
        EXPECT_EQ(mb, 257) << renderer;
        EXPECT_FALSE(report.nvxDedicatedKb.has_value());
        EXPECT_FALSE(report.atiTextureFreeKb.has_value());
    }
    EXPECT_EQ(Platform::graphicsMemoryMB(), mb);
    // The backend was built from this window's handle and GL context, so Platform is reset before
    // the window closes.
    Platform::reset();
    window.close();
}

}  // namespace
