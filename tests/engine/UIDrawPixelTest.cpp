// Draws the canvas and a GUI pass through the ImGui backend into an off-screen
// framebuffer and reads the pixels back. Needs a display (Xvfb with Mesa's software
// OpenGL in CI); skipped without one.
#include <SDL.h>
#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/Window.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiBackend.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/HiddenWindow.h"
#include "tests/support/TestEngine.h"
#include "tests/support/UiRects.h"

using namespace tc;

namespace {

constexpr int kW = 96, kH = 64;

std::shared_ptr<Texture> solid(uint8_t r, uint8_t g, uint8_t b) {
    auto t = std::make_shared<Texture>();
    t->name = "solid";
    t->width = t->height = 2;
    for (int i = 0; i < 4; ++i) t->pixels.insert(t->pixels.end(), {r, g, b, 255});
    return t;
}

// Draws a green square half outside a clip group, and a blue one turned a quarter.
class GuiDrawer : public Behaviour {
public:
    std::shared_ptr<Texture> green = solid(0, 255, 0), blue = solid(0, 0, 255);
    void onGui() override {
        Gui::beginGroup({0, 0, 65, float(kH)});
        Gui::drawTexture({60, 10, 20, 20}, green);
        Gui::endGroup();
        // 30 wide, 4 high about its centre (80, 50): turned it is 4 wide and 30 high.
        Gui::rotateAroundPivot(90, {80, 50});
        Gui::drawTexture({65, 48, 30, 4}, blue);
    }
};

struct Rgb {
    int r, g, b;
};

class UiPixels : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = tctest::openHiddenWindow(window_, kW, kH); !why.empty()) GTEST_SKIP() << why;
        ASSERT_TRUE(UiBackend::init(window_.sdl(), window_.glContext()));
        glGenTextures(1, &colour_);
        glBindTexture(GL_TEXTURE_2D, colour_);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &fbo_);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour_, 0);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
    }
    void TearDown() override {
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (colour_) glDeleteTextures(1, &colour_);
        UiBackend::shutdown();
        window_.close();
    }
    Rgb at(int x, int y) {
        uint8_t p[4] = {};
        glReadPixels(x, kH - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);  // GL rows go up
        return {p[0], p[1], p[2]};
    }
    Window window_;
    GLuint fbo_ = 0, colour_ = 0;
};

TEST_F(UiPixels, CanvasFillAndGuiPassTexturesReachTheScreen) {
    tctest::TestEngine t;
    Platform::setScreenSize(kW, kH);
    UiSystem::reset();
    UiSystem::install(t.engine);
    auto& canvas = t.scene->createObject("Canvas");
    tctest::fillParent(canvas);
    // The left half of the screen, filled to its middle: red on the left quarter.
    auto& bar = t.scene->createObject("Bar", &canvas);
    auto& r = bar.addComponent<UIRect>();
    r.anchorMin = {0, 0};
    r.anchorMax = {0.5f, 1};
    r.pivot = {0, 0};
    r.size = {0, 0};
    auto& img = bar.addComponent<UIImage>();
    img.color = {1, 0, 0, 1};
    img.filled = true;
    img.setFillAmount(0.5f);
    t.scene->createObject("Radar").addComponent<GuiDrawer>();
    t.start();

    UiBackend::beginFrame();
    t.frames(1);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, kW, kH);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    UiBackend::render();
    glFinish();

    struct Case {
        int x, y;
        Rgb want;
        const char* what;
    } cases[] = {
        {5, 32, {255, 0, 0}, "filled part"},
        {30, 32, {0, 0, 0}, "beyond the fill"},
        {62, 20, {0, 255, 0}, "texture inside its group"},
        {70, 20, {0, 0, 0}, "texture outside its group"},
        {80, 38, {0, 0, 255}, "turned bar, above its centre"},
        {70, 50, {0, 0, 0}, "where the bar was before the turn"},
    };
    for (auto& c : cases) {
        Rgb got = at(c.x, c.y);
        EXPECT_NEAR(got.r, c.want.r, 8) << c.what;
        EXPECT_NEAR(got.g, c.want.g, 8) << c.what;
        EXPECT_NEAR(got.b, c.want.b, 8) << c.what;
    }
}

}  // namespace
