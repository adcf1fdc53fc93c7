// The renderer and the user interface's drawing on an OpenGL ES 3.0 context, the kind
// a phone gives: every shader must compile and link there, and a frame with shadows
// and rain must draw. Needs a display whose driver offers ES contexts (Mesa does).
#include <SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/GlApi.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/ui/UiBackend.h"
#include "tests/support/HiddenWindow.h"
#include "tests/support/OffscreenTarget.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

constexpr int kW = 96, kH = 64;

class RenderGles : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto why = tctest::openHiddenWindow(window_, kW, kH, true); !why.empty()) GTEST_SKIP() << why;
        ASSERT_FALSE(epoxy_is_desktop_gl());
        RenderSettings::reset();
    }
    void bindTarget() { ASSERT_TRUE(target_.create(kW, kH)); }
    std::array<int, 3> centre() {
        glFinish();
        auto px = Screenshot::readPixels(kW, kH);
        const uint8_t* c = px.data() + (size_t(kH / 2) * kW + kW / 2) * 4;
        return {c[0], c[1], c[2]};
    }
    void TearDown() override {
        target_.release();
        UiBackend::shutdown();
        RenderSettings::reset();
        window_.close();
        SDL_Quit();
    }
    Window window_;
    tctest::OffscreenTarget target_;
};

TEST_F(RenderGles, ShadersBuildAndALitBoxWithShadowsAndRainDraws) {
    EXPECT_STREQ(glslVersionLine(), "#version 300 es\n");
    Renderer renderer;
    std::string error;
    ASSERT_TRUE(renderer.init(error)) << error;
    renderer.shadows = true;

    tctest::TestEngine t;
    auto& cam = t.scene->createObject("Camera");
    cam.transform().setPosition({0, 1, -5});
    cam.addComponent<Camera>();
    auto& sun = t.scene->createObject("Sun");
    sun.transform().setEulerAngles({30, 0, 0});
    auto& light = sun.addComponent<Light>();
    light.shadows = true;
    auto& box = t.scene->createObject("Box");
    box.transform().setPosition({0, 1, 0});
    auto& r = box.addComponent<MeshRenderer>();
    r.mesh = MeshFactory::box();
    auto red = std::make_shared<Material>();
    red->color = {1, 0, 0, 1};
    r.materials = {red};
    auto& rain = t.scene->createObject("Rain");
    rain.addComponent<ParticleEmitter>().simulate(0.5f);
    t.start();

    bindTarget();
    renderer.render(*t.scene, kW, kH);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    auto c = centre();
    EXPECT_GT(c[0], 120) << c[0] << "," << c[1] << "," << c[2];
    EXPECT_LT(c[1], 60);
    EXPECT_LT(c[2], 60);
    t.engine.scenes().replace(nullptr);
}

TEST_F(RenderGles, TheUserInterfaceDrawsAPictureOnIt) {
    ASSERT_TRUE(UiBackend::init(window_.sdl(), window_.glContext()));
    bindTarget();
    const uint8_t green[4 * 4] = {0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255, 0, 200, 0, 255};
    uint32_t tex = UiBackend::uploadRgba(0, 2, 2, green);
    ASSERT_NE(tex, 0u);
    // No glGetError check here: Debian's Dear ImGui backend is built for desktop GL and
    // asks for desktop-only state (polygon mode); a phone build compiles it for ES.
    UiBackend::drawFullScreen(tex, 2, 2);
    auto c = centre();
    EXPECT_LT(c[0], 30) << c[0] << "," << c[1] << "," << c[2];
    EXPECT_GT(c[1], 170);
    GLuint t = tex;
    glDeleteTextures(1, &t);
}

}  // namespace
