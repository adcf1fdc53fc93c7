// The game's window after it opens: resized, switched to full screen and back, and
// minimised. Each frame is drawn into the window's own back buffer and read back, so a
// drawable, viewport or canvas that keeps an old size shows as undrawn rows. Needs a
// display (Xvfb with Mesa's software OpenGL in CI); the clock part needs none.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/platform/FrameClock.h"
#include "engine/platform/Platform.h"
#include "engine/platform/Screenshot.h"
#include "engine/platform/SdlInput.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/GlApi.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiBackend.h"
#include "engine/ui/UiSystem.h"
#include "tests/support/TestEngine.h"
#include "tests/support/UiRects.h"

using namespace tc;

namespace {

struct Rgb {
    int r, g, b;
};
std::ostream& operator<<(std::ostream& o, Rgb p) { return o << "(" << p.r << ", " << p.g << ", " << p.b << ")"; }

bool near(Rgb a, Rgb b, int tol = 8) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

constexpr Rgb kSky{51, 115, 217};     // the sky material's one colour
constexpr Rgb kRed{255, 0, 0};        // the unlit box
constexpr Rgb kGreen{0, 255, 0};      // the canvas's corner square
constexpr Rgb kMagenta{255, 0, 255};  // the buffer before the frame: what stays of it was not drawn
constexpr float kCorner = 60;         // the corner square's side in canvas units

class WindowSize : public ::testing::Test {
protected:
    void SetUp() override {
        if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no display: " << SDL_GetError();
    }
    void TearDown() override {
        UiSystem::reset();
        UiBackend::shutdown();
        renderer_.reset();
        t_.engine.scenes().replace(nullptr);
        RenderSettings::reset();
        window_.close();
    }

    // Opens the window and builds the scene: an unlit red box ahead of the camera
    // under a one-colour sky, and a green square in the canvas's top right corner.
    // False (with skip_ saying why) when there is no OpenGL display to open it on.
    bool open(WindowOptions o) {
        o.vsync = false;
        std::string error;
        if (!window_.open(o, error)) {
            skip_ = "no OpenGL display (" + error + "); run under Xvfb";
            return false;
        }
        renderer_ = std::make_unique<Renderer>();
        if (!renderer_->init(error) || !UiBackend::init(window_.sdl(), window_.glContext())) {
            ADD_FAILURE() << "the renderer or the user interface did not start: " << error;
            return false;
        }

        RenderSettings::reset();
        auto sky = std::make_shared<Material>();
        sky->sky = true;
        sky->skyTop = sky->skyHorizon = sky->skyBottom = {kSky.r / 255.0f, kSky.g / 255.0f, kSky.b / 255.0f, 1};
        RenderSettings::current().skybox = sky;
        auto& cam = t_.scene->createObject("Camera");
        cam.transform().setPosition({0, 1, -5});
        cam.addComponent<Camera>();
        auto& box = t_.scene->createObject("Box");
        box.transform().setPosition({0, 1, 0});
        auto& r = box.addComponent<MeshRenderer>();
        r.mesh = MeshFactory::box();
        auto red = std::make_shared<Material>();
        red->color = {1, 0, 0, 1};
        red->lit = false;
        r.materials = {red};

        auto& canvas = t_.scene->createObject("Canvas");
        canvas.addComponent<Canvas>();
        tctest::fillParent(canvas);
        auto& corner = t_.scene->createObject("Corner", &canvas);
        auto& rr = corner.addComponent<UIRect>();
        rr.anchorMin = rr.anchorMax = rr.pivot = {1, 1};
        rr.size = {kCorner, kCorner};
        corner.addComponent<UIImage>().color = {0, 1, 0, 1};
        UiSystem::reset();
        UiSystem::install(t_.engine);
        t_.start();
        return true;
    }
    bool open(int width, int height) {
        WindowOptions o;
        o.width = width;
        o.height = height;
        return open(o);
    }

    // Pumps events into the window until SDL reports its size changed (true) or a
    // bounded number of tries has passed (false).
    bool pumpUntilSizeChanged() {
        const Uint32 id = SDL_GetWindowID(window_.sdl());
        bool changed = false;
        for (int tries = 0; tries < 400 && !changed; ++tries) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                window_.handleEvent(e);
                if (e.type == SDL_WINDOWEVENT && e.window.windowID == id && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    changed = true;
            }
            if (!changed) SDL_Delay(5);
        }
        // Whatever else came with it (the resize's other events).
        SDL_Event e;
        while (SDL_PollEvent(&e)) window_.handleEvent(e);
        return changed;
    }

    // One frame as the window loop draws it, over a buffer first cleared to magenta;
    // read back from the back buffer before it is shown.
    void drawFrame() {
        size_ = window_.syncScreenSize();
        UiBackend::setDisplaySize(size_.width, size_.height);
        UiBackend::beginFrame();
        t_.frames(1);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        glDisable(GL_SCISSOR_TEST);
        glClearColor(1, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        renderer_->render(*t_.scene, size_.width, size_.height);
        glGetIntegerv(GL_VIEWPORT, viewport_);
        UiBackend::render();
        glFinish();
        glReadBuffer(GL_BACK);
        pixels_ = Screenshot::readPixels(size_.width, size_.height);
        window_.swap();
    }

    // A click at window coordinates lands on the screen pixel under it (the window
    // really is as big as its drawable here: no high-density display under test).
    void expectClickLandsAt(int x, int y) {
        Input::reset();
        SdlInput::reset();
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.windowID = SDL_GetWindowID(window_.sdl());
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        SdlInput::handleEvent(e);
        ASSERT_EQ(Input::pointerEvents().size(), 1u);
        EXPECT_EQ(Input::pointerEvents()[0].position, Vec2(float(x), float(y)));
        SdlInput::reset();
        Input::reset();
    }

    // From the top left.
    Rgb at(int x, int y) const {
        const uint8_t* p = pixels_.data() + (size_t(y) * size_t(size_.width) + size_t(x)) * 4;
        return {p[0], p[1], p[2]};
    }

    // The whole drawable was drawn at its size: the viewport covers it, the sky fills the
    // top rows and the bottom right corner, the box is at the centre, and the canvas's
    // corner square sits in the top right corner at the scale for this size.
    void expectDrawnAtSize(int w, int h, const std::string& what) {
        SCOPED_TRACE(what + " at " + std::to_string(w) + " x " + std::to_string(h));
        ASSERT_EQ(size_.width, w);
        ASSERT_EQ(size_.height, h);
        EXPECT_EQ(Platform::screenWidth(), w);
        EXPECT_EQ(Platform::screenHeight(), h);
        EXPECT_EQ(viewport_[0], 0);
        EXPECT_EQ(viewport_[1], 0);
        EXPECT_EQ(viewport_[2], w);
        EXPECT_EQ(viewport_[3], h);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        const int side = int(std::lround(kCorner * Canvas::scaleFor(float(w), float(h), {960, 640}, 0.5f)));
        // Top rows, left of the corner square, and the bottom right corner: sky.
        for (int y : {0, 1, 2}) {
            for (int x : {0, w / 4, w / 2, w - side - 4}) {
                EXPECT_PRED3(near, at(x, y), kSky, 8) << "(" << x << ", " << y << ") is " << at(x, y);
            }
        }
        EXPECT_PRED3(near, at(w - 1, h - 1), kSky, 8) << "bottom right " << at(w - 1, h - 1);
        EXPECT_PRED3(near, at(0, h - 1), kSky, 8) << "bottom left " << at(0, h - 1);
        EXPECT_PRED3(near, at(w / 2, h / 2), kRed, 8) << "centre " << at(w / 2, h / 2);
        // The corner square: both of its inner corners, and just outside it below.
        EXPECT_PRED3(near, at(w - 2, 1), kGreen, 8) << "top right " << at(w - 2, 1);
        EXPECT_PRED3(near, at(w - side + 2, side - 3), kGreen, 8) << "inner corner " << at(w - side + 2, side - 3);
        EXPECT_PRED3(near, at(w - 2, side + 3), kSky, 8) << "below the square " << at(w - 2, side + 3);
        for (int y = 0; y < h; y += std::max(1, h / 16))
            for (int x = 0; x < w; x += std::max(1, w / 16))
                ASSERT_FALSE(near(at(x, y), kMagenta, 2)) << "(" << x << ", " << y << ") was not drawn";
    }

    tctest::TestEngine t_;
    std::string skip_;
    Window window_;
    std::unique_ptr<Renderer> renderer_;
    DrawableSize size_;
    GLint viewport_[4] = {0, 0, 0, 0};
    std::vector<uint8_t> pixels_;
};

TEST_F(WindowSize, DrawingFollowsTheWindowThroughResizes) {
    if (!open(320, 240)) GTEST_SKIP() << skip_;
    drawFrame();
    expectDrawnAtSize(320, 240, "as opened");

    // Larger, larger than the screen, and back smaller than at first.
    struct Case {
        int w, h;
    } cases[] = {{800, 600}, {1600, 900}, {400, 300}, {1280, 720}};
    for (auto c : cases) {
        SDL_SetWindowSize(window_.sdl(), c.w, c.h);
        EXPECT_TRUE(pumpUntilSizeChanged()) << "no size-changed event for " << c.w << " x " << c.h;
        int dw = 0, dh = 0;
        SDL_GL_GetDrawableSize(window_.sdl(), &dw, &dh);
        EXPECT_EQ(dw, c.w);
        EXPECT_EQ(dh, c.h);
        drawFrame();
        expectDrawnAtSize(c.w, c.h, "resized");
        expectClickLandsAt(c.w - 3, 3);
        // A second frame at the same size stays right (nothing was set up for one frame only).
        drawFrame();
        expectDrawnAtSize(c.w, c.h, "resized, next frame");
    }
}

// F11 switches full screen on and off. Without a window manager (bare Xvfb) SDL
// reports the desktop's size while the X window keeps its own: then the game has to go
// on drawing the buffer that really is there, whole.
TEST_F(WindowSize, FullScreenByKeyDrawsTheWholeBufferThereIs) {
    if (!open(640, 360)) GTEST_SKIP() << skip_;
    drawFrame();
    expectDrawnAtSize(640, 360, "windowed");

    SDL_Event f11{};
    f11.type = SDL_KEYDOWN;
    f11.key.keysym.sym = SDLK_F11;
    f11.key.windowID = SDL_GetWindowID(window_.sdl());
    EXPECT_TRUE(window_.handleEvent(f11));
    EXPECT_TRUE(window_.fullscreen());
    pumpUntilSizeChanged();
    drawFrame();
    int sdlW = 0, sdlH = 0;
    SDL_GL_GetDrawableSize(window_.sdl(), &sdlW, &sdlH);
    RecordProperty("fullscreen_sdl_size", std::to_string(sdlW) + "x" + std::to_string(sdlH));
    RecordProperty("fullscreen_drawable", std::to_string(size_.width) + "x" + std::to_string(size_.height));
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    if (size_.width != desktop.w || size_.height != desktop.h)
        std::printf("full screen was not carried out (no window manager?): SDL says %d x %d, the drawable is %d x %d\n",
                    sdlW, sdlH, size_.width, size_.height);
    expectDrawnAtSize(size_.width, size_.height, "full screen");
    expectClickLandsAt(size_.width - 3, 3);

    EXPECT_TRUE(window_.handleEvent(f11));
    EXPECT_FALSE(window_.fullscreen());
    pumpUntilSizeChanged();
    drawFrame();
    expectDrawnAtSize(640, 360, "windowed again");
}

// Full screen from the start (the command-line flag) is made at the desktop's size.
TEST_F(WindowSize, FullScreenFromTheStartCoversTheDesktop) {
    ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), Uint32(SDL_INIT_VIDEO));
    SDL_DisplayMode desktop;
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    WindowOptions o;
    o.fullscreen = true;
    if (!open(o)) GTEST_SKIP() << skip_;
    EXPECT_TRUE(window_.fullscreen());
    drawFrame();
    expectDrawnAtSize(desktop.w, desktop.h, "full screen from the start");
}

// Minimising (as the window manager reports it; bare Xvfb has none to do it, so the
// events are pushed as SDL would deliver them) stops the game's clock, and restoring
// it goes on without the minimised time.
TEST_F(WindowSize, MinimisedWindowHoldsTheFrameClock) {
    if (!open(320, 240)) GTEST_SKIP() << skip_;
    const Uint32 id = SDL_GetWindowID(window_.sdl());
    auto push = [&](Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = id;
        e.window.event = event;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        SDL_Event got;
        while (SDL_PollEvent(&got)) window_.handleEvent(got);
    };
    FrameClock clock(1000, 0);
    ASSERT_FALSE(window_.minimized());
    EXPECT_DOUBLE_EQ(clock.next(16, window_.minimized()).value_or(-1), 0.016);

    push(SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_TRUE(window_.minimized());
    // Ten seconds minimised: no frames.
    for (uint64_t t = 100; t <= 10000; t += 100) EXPECT_FALSE(clock.next(t, window_.minimized()).has_value()) << t;

    push(SDL_WINDOWEVENT_RESTORED);
    EXPECT_FALSE(window_.minimized());
    EXPECT_DOUBLE_EQ(clock.next(10016, window_.minimized()).value_or(-1), 0.016);

    // Hidden and shown again counts the same way.
    push(SDL_WINDOWEVENT_HIDDEN);
    EXPECT_TRUE(window_.minimized());
    EXPECT_FALSE(clock.next(12000, window_.minimized()).has_value());
    push(SDL_WINDOWEVENT_SHOWN);
    EXPECT_FALSE(window_.minimized());
    EXPECT_DOUBLE_EQ(clock.next(12020, window_.minimized()).value_or(-1), 0.020);

    // Another window's events are not this one's.
    SDL_Event other{};
    other.type = SDL_WINDOWEVENT;
    other.window.windowID = id + 1000;
    other.window.event = SDL_WINDOWEVENT_MINIMIZED;
    EXPECT_FALSE(window_.handleEvent(other));
    EXPECT_FALSE(window_.minimized());
}

TEST(FrameClock, FixedStepsRunEvenMinimisedAndTheRealClockRestartsAfterAHold) {
    FrameClock clock(1000, 500);
    EXPECT_DOUBLE_EQ(clock.next(510, false).value_or(-1), 0.010);
    // A script's fixed frames go on while minimised (they are not the real clock).
    EXPECT_DOUBLE_EQ(clock.next(511, true, 1.0 / 60).value_or(-1), 1.0 / 60);
    // Something held the loop for five seconds (a scripted run, a video).
    clock.restart(5511);
    EXPECT_DOUBLE_EQ(clock.next(5530, false).value_or(-1), 0.019);
    // A counter that did not move (or went back) gives a zero step, never a negative one.
    EXPECT_DOUBLE_EQ(clock.next(5530, false).value_or(-1), 0.0);
    EXPECT_DOUBLE_EQ(clock.next(5000, false).value_or(-1), 0.0);
}

}  // namespace
