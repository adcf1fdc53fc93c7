#pragma once
// A fixture for pixel tests: a scene of the test engine drawn by the game's renderer
// into a small off-screen framebuffer and read back. Skips without a display (Xvfb with
// Mesa's software OpenGL in CI). A derived fixture calls SetUp() first, returns if it
// skipped or failed, then builds its scene.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "engine/platform/Screenshot.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "tests/support/HiddenGlContext.h"
#include "tests/support/OffscreenTarget.h"
#include "tests/support/TestEngine.h"

namespace tctest {

struct Rgb {
    int r, g, b;
};
inline std::ostream& operator<<(std::ostream& o, Rgb p) { return o << "(" << p.r << ", " << p.g << ", " << p.b << ")"; }

class RenderedScene : public ::testing::Test {
protected:
    static constexpr int kW = 160, kH = 120;

    void SetUp() override {
        if (!HiddenGlContext::get().ok())
            GTEST_SKIP() << "no OpenGL display could be opened (" << HiddenGlContext::get().error()
                         << "); run under Xvfb to draw these scenes";
        tc::RenderSettings::reset();
        tc::RenderSettings::current().ambientLight = {0.2f, 0.2f, 0.2f, 1};
        ASSERT_TRUE(target_.create(kW, kH));
        renderer_ = std::make_unique<tc::Renderer>();
        std::string error;
        ASSERT_TRUE(renderer_->init(error)) << error;
    }
    bool ready() const { return !IsSkipped() && !HasFatalFailure(); }

    void TearDown() override {
        renderer_.reset();
        target_.release();
        tc::RenderSettings::reset();
    }

    // Starts the scene on the first call, then draws a frame and reads it back.
    void draw() {
        if (!started_) {
            t_.start();
            started_ = true;
        }
        target_.bind();
        renderer_->render(*t_.scene, kW, kH);
        glFinish();
        pixels_ = tc::Screenshot::readPixels(kW, kH);
    }
    // x, y from the top left.
    Rgb at(int x, int y) const {
        const uint8_t* p = pixels_.data() + (size_t(y) * kW + x) * 4;
        return {p[0], p[1], p[2]};
    }

    TestEngine t_;
    OffscreenTarget target_;
    std::unique_ptr<tc::Renderer> renderer_;
    std::vector<uint8_t> pixels_;
    bool started_ = false;
};

}  // namespace tctest
