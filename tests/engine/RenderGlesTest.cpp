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

// Each look tier's program variants compile and link on ES 3.0 as on desktop GL: the
// full tier's five waves, the soft patches laid over textures and anisotropic filtering
// where offered, and the fast tier's three waves; both draw a textured box with
// variation over open water. The browser and phones compile the same sources.
TEST_F(RenderGles, BothLookTiersBuildAndDrawTexturedAndWaterMaterials) {
    for (Renderer::LookTier tier : {Renderer::LookTier::Full, Renderer::LookTier::Fast}) {
        SCOPED_TRACE(tier == Renderer::LookTier::Full ? "full tier" : "fast tier");
        Renderer renderer;
        renderer.look = tier;
        std::string error;
        ASSERT_TRUE(renderer.init(error)) << error;
        EXPECT_EQ(renderer.lookTier(), tier);

        tctest::TestEngine t;
        auto& cam = t.scene->createObject("Camera");
        cam.transform().setPosition({0, 1, -5});
        cam.addComponent<Camera>();
        auto& sun = t.scene->createObject("Sun");
        sun.transform().setEulerAngles({40, 0, 0});
        sun.addComponent<Light>();
        // Fresh meshes and texture for each renderer: a renderer owns what it uploads.
        auto fresh = [] {
            auto m = std::make_shared<Mesh>(*MeshFactory::box());
            m->gpuHandle = 0;
            return m;
        };
        auto tex = std::make_shared<Texture>();
        tex->width = tex->height = 4;
        for (int i = 0; i < 16; ++i) tex->pixels.insert(tex->pixels.end(), {40, uint8_t(i % 2 ? 200 : 160), 40, 255});
        auto patched = std::make_shared<Material>();
        patched->texture = tex;
        patched->variation = 2;
        auto& box = t.scene->createObject("Box");
        box.transform().setPosition({0, 1, 0});
        auto& br = box.addComponent<MeshRenderer>();
        br.mesh = fresh();
        br.materials = {patched};
        auto sea = std::make_shared<Material>();
        sea->water = true;
        sea->color = {0.07f, 0.29f, 0.4f, 1};
        auto& water = t.scene->createObject("Water");
        water.transform().setPosition({0, -0.05f, 0});
        water.transform().setLocalScale({40, 0.1f, 40});
        auto& wr = water.addComponent<MeshRenderer>();
        wr.mesh = fresh();
        wr.materials = {sea};
        t.start();

        bindTarget();
        renderer.render(*t.scene, kW, kH);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        auto c = centre();
        EXPECT_GT(c[1], c[0] + 40) << "the green box: " << c[0] << "," << c[1] << "," << c[2];
        EXPECT_GT(c[1], c[2] + 40);
        auto px = Screenshot::readPixels(kW, kH);
        const uint8_t* w = px.data() + (size_t(2) * kW + kW / 2) * 4;  // near the bottom: the water
        EXPECT_GT(int(w[2]), int(w[0]) + 20) << "the sea: " << int(w[0]) << "," << int(w[1]) << "," << int(w[2]);
        target_.release();
        t.engine.scenes().replace(nullptr);
    }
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
