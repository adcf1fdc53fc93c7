// Sun shadows in both filter tiers: which tier a driver gets, and that each draws the
// shadow where it belongs (pixels read back from an off-screen target). Needs a display
// (Xvfb with Mesa's software OpenGL in CI) for the pixel cases.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>

#include "engine/platform/Screenshot.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/GlApi.h"
#include "engine/render/Light.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "tests/support/HiddenGlContext.h"
#include "tests/support/RenderedScene.h"

using namespace tc;
using Quality = Renderer::ShadowQuality;

namespace {

TEST(ShadowTier, FollowsTheDriverNameUnlessASettingForcesIt) {
    struct Case {
        Quality wanted;
        const char* driver;
        Quality expected;
    } cases[] = {
        {Quality::Auto, "llvmpipe (LLVM 15.0.6, 256 bits)", Quality::Fast},
        {Quality::Auto, "softpipe", Quality::Fast},
        {Quality::Auto, "Mesa Software Rasterizer swrast", Quality::Fast},
        {Quality::Auto, "LLVMPIPE", Quality::Fast},
        // a browser's unmasked renderer (headless chromium without a GPU)
        {Quality::Auto, "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)",
         Quality::Fast},
        {Quality::Auto, "ANGLE (Intel, Mesa Intel(R) UHD Graphics 620 (KBL GT2), OpenGL 4.6)", Quality::Full},
        {Quality::Auto, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", Quality::Full},
        {Quality::Auto, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", Quality::Full},
        {Quality::Auto, "", Quality::Full},
        {Quality::Full, "llvmpipe (LLVM 15.0.6, 256 bits)", Quality::Full},
        {Quality::Fast, "NVIDIA GeForce RTX 3060/PCIe/SSE2", Quality::Fast},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Renderer::resolveShadowQuality(c.wanted, c.driver), c.expected) << c.driver;
}

// The 3D picture's share of the window: a software rasteriser (desktop or browser) draws
// three quarters of the width and height, a graphics chip all of it; a share asked for wins.
TEST(RenderScale, FollowsTheDriverNameUnlessOneIsAskedFor) {
    struct Case {
        float wanted;
        const char* driver;
        float expected;
    } cases[] = {
        {0, "llvmpipe (LLVM 15.0.6, 256 bits)", 0.75f},
        {0, "ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero) (0x0000C0DE)), SwiftShader driver)", 0.75f},
        {0, "softpipe", 0.75f},
        {0, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", 1},
        {0, "ANGLE (Qualcomm, Adreno (TM) 650, OpenGL ES 3.2)", 1},
        {0, "", 1},
        {1, "llvmpipe (LLVM 15.0.6, 256 bits)", 1},
        {0.5f, "NVIDIA GeForce RTX 3060/PCIe/SSE2", 0.5f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Renderer::resolveRenderScale(c.wanted, c.driver), c.expected) << c.wanted << " on " << c.driver;
}

TEST(ShadowTier, SettingWordsAreExact) {
    Quality q = Quality::Full;
    ASSERT_TRUE(Renderer::parseShadowQuality("fast", q));
    EXPECT_EQ(q, Quality::Fast);
    ASSERT_TRUE(Renderer::parseShadowQuality("auto", q));
    EXPECT_EQ(q, Quality::Auto);
    ASSERT_TRUE(Renderer::parseShadowQuality("full", q));
    EXPECT_EQ(q, Quality::Full);
    for (const char* bad : {"", "Fast", "off", "fast ", "high"}) {
        EXPECT_FALSE(Renderer::parseShadowQuality(bad, q)) << '"' << bad << '"';
        EXPECT_EQ(q, Quality::Full) << "a refused word leaves the setting alone";
    }
}

TEST(FlushInterval, FollowsTheDriverNameUnlessASettingForcesIt) {
    struct Case {
        int wanted;
        const char* driver;
        int expected;
    } cases[] = {
        {-1, "llvmpipe (LLVM 15.0.6, 256 bits)", Renderer::kSoftwareFlushEvery},
        {-1, "softpipe", Renderer::kSoftwareFlushEvery},
        {-1, "AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", 0},
        {-1, "", 0},
        {0, "llvmpipe (LLVM 15.0.6, 256 bits)", 0},
        {5, "NVIDIA GeForce RTX 3060/PCIe/SSE2", 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Renderer::resolveFlushEvery(c.wanted, c.driver), c.expected) << c.wanted << " on " << c.driver;
}

using tctest::Rgb;

using GlContext = tctest::HiddenGlContext;

std::shared_ptr<Material> white() {
    auto m = std::make_shared<Material>();
    m->color = {1, 1, 1, 1};
    return m;
}

// A white 1 m box over a white ground plane under a sun shining straight down, flat
// ambient light of 0.2: lit ground reads about 255, shadowed ground about 51.
class SunShadow : public tctest::RenderedScene {
protected:
    void SetUp() override {
        RenderedScene::SetUp();
        if (!ready()) return;
        auto& cam = t_.scene->createObject("Camera");
        cam.transform().setPosition({0, 6, -6});
        cam.transform().lookAt({0, 0, 0});
        camera_ = &cam.addComponent<Camera>();
        auto& sun = t_.scene->createObject("Sun");
        sun.transform().setEulerAngles({90, 0, 0});
        auto& light = sun.addComponent<Light>();
        light.color = {1, 1, 1, 1};
        light.shadows = true;
        auto& ground = t_.scene->createObject("Ground");
        ground_ = &ground;
        ground.transform().setLocalScale({10, 1, 10});
        auto& gr = ground.addComponent<MeshRenderer>();
        gr.mesh = MeshFactory::plane();
        gr.materials = {white()};
        box_ = &addBox({0, 1.5f, 0});
    }
    SceneObject& addBox(Vec3 at, Vec3 size = {1, 1, 1}) {
        auto& o = t_.scene->createObject("Box");
        o.transform().setPosition(at);
        o.transform().setLocalScale(size);
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = MeshFactory::box();
        r.materials = {white()};
        return o;
    }

    // The colour of the pixel where a world point lands.
    Rgb ground(Vec3 w) const {
        const auto& v = renderer_->lastFrame().views.at(0);
        Vec4 c = v.viewProjection * Vec4(w, 1);
        int x = int((c.x / c.w * 0.5f + 0.5f) * kW), y = int((0.5f - c.y / c.w * 0.5f) * kH);
        EXPECT_TRUE(x >= 0 && x < kW && y >= 0 && y < kH) << "off screen: " << x << "," << y;
        x = std::clamp(x, 0, kW - 1);
        y = std::clamp(y, 0, kH - 1);
        return at(x, y);
    }

    Camera* camera_ = nullptr;
    SceneObject* box_ = nullptr;
    SceneObject* ground_ = nullptr;
};

// The box's shadow lies straight under it (x and z within 0.5 m of the centre): a point
// 0.2 m inside its edge is dark, one 0.3 m outside and one well to the side are lit.
void expectShadowUnderTheBox(Rgb inside, Rgb outside, Rgb side, const char* what) {
    EXPECT_LT(inside.r, 90) << what << ": under the box " << inside;
    EXPECT_GT(outside.r, 200) << what << ": just past the shadow's edge " << outside;
    EXPECT_GT(side.r, 200) << what << ": open ground " << side;
}

TEST_F(SunShadow, EachTierDrawsTheBoxShadowInPlace) {
    struct Case {
        Quality quality;
        float nearRadius;  // the fast tier's fine map: 8.5 m covers the box, 1 m does not
        const char* what;
    } cases[] = {
        {Quality::Full, 16, "full filter"},
        {Quality::Fast, 8.5f, "fast, in the fine map"},
        {Quality::Fast, 1, "fast, in the coarse map"},
    };
    for (const Case& c : cases) {
        renderer_->shadowQuality = c.quality;
        renderer_->nearShadowRadius = c.nearRadius;
        ASSERT_EQ(renderer_->shadowTier(), c.quality);
        draw();
        expectShadowUnderTheBox(ground({0, 0, -0.3f}), ground({0, 0, -0.8f}), ground({3, 0, -0.3f}), c.what);
    }
    renderer_->shadows = false;
    draw();
    EXPECT_GT(ground({0, 0, -0.3f}).r, 200) << "without shadows";
}

TEST_F(SunShadow, AOneSidedSurfaceTurnedToTheSunThrowsItsShadowInEachMap) {
    // The maps take only the faces turned to the light. A single plane facing the sun
    // (a roof, an awning) has nothing else to throw its shadow with; with the winding
    // read the wrong way round it would throw none.
    box_->setActive(false);
    auto& roof = t_.scene->createObject("Roof");
    roof.transform().setPosition({0, 1.5f, 0});
    roof.transform().setLocalScale({0.1f, 1, 0.1f});  // 1 m square, facing up
    auto& r = roof.addComponent<MeshRenderer>();
    r.mesh = MeshFactory::plane();
    r.materials = {white()};
    struct Case {
        Quality quality;
        float nearRadius;
        const char* what;
    } cases[] = {
        {Quality::Full, 16, "full filter"},
        {Quality::Fast, 8.5f, "fast, in the fine map"},
        {Quality::Fast, 1, "fast, in the coarse map"},
    };
    for (const Case& c : cases) {
        renderer_->shadowQuality = c.quality;
        renderer_->nearShadowRadius = c.nearRadius;
        draw();
        expectShadowUnderTheBox(ground({0, 0, -0.3f}), ground({0, 0, -0.8f}), ground({3, 0, -0.3f}), c.what);
    }
}

TEST_F(SunShadow, AnObjectMostlyOffTheShadowMapStillReceivesShadows) {
    // Objects wholly off the map are drawn without the shadow look-up; one whose middle
    // is far off but which reaches under the box is not: ground 200 m long ending 1 m
    // past the box.
    ground_->transform().setPosition({0, 0, -99});
    ground_->transform().setLocalScale({10, 1, 20});
    for (Quality q : {Quality::Full, Quality::Fast}) {
        renderer_->shadowQuality = q;
        draw();
        const char* what = q == Quality::Full ? "full filter" : "fast";
        expectShadowUnderTheBox(ground({0, 0, -0.3f}), ground({0, 0, -0.8f}), ground({3, 0, -0.3f}), what);
    }
}

TEST_F(SunShadow, AHighCameraStillSeesShadowsOnTheGroundBelowTheFineMap) {
    // From 30 m up the ground lies far down the light from the fine map's middle (12 m
    // either side of a point 12 m along the view, 19 m up): a map that stopped short of
    // it would leave the ground to the other map.
    renderer_->shadowQuality = Quality::Fast;
    renderer_->nearShadowRadius = 12;
    camera_->transform().setPosition({0, 30, -12});
    camera_->transform().lookAt({0, 0, 0});
    draw();
    expectShadowUnderTheBox(ground({0, 0, -0.3f}), ground({0, 0, -0.8f}), ground({3, 0, -0.3f}), "from high up");
}

TEST_F(SunShadow, ABoxInTheFineMapShadowsGroundFarBelowIt) {
    // The same view from 30 m up, the box lifted to 10 m, inside the fine map's volume:
    // the coarse map leaves it out, so the ground 10 m below must find its shadow in the
    // fine map, which has to reach that deep along the light (as deep as the coarse map).
    renderer_->shadowQuality = Quality::Fast;
    renderer_->nearShadowRadius = 12;
    camera_->transform().setPosition({0, 30, -12});
    camera_->transform().lookAt({0, 0, 0});
    box_->transform().setPosition({0, 10, 0});
    for (int frame = 0; frame < 2; ++frame) {  // with the coarse map drawn, and read again
        draw();
        expectShadowUnderTheBox(ground({0, 0, -0.3f}), ground({0, 0, -0.8f}), ground({3, 0, -0.3f}),
                                frame ? "the next frame" : "from high up, the box high");
    }
}

TEST_F(SunShadow, TheFastTierHasNoShadowPastItsMapsEdge) {
    // Looking straight down with a wide view over a shadow square of 10 m either side of
    // the point below the camera. Long boxes lie across the square's edges at x = -10
    // and x = 10: past the edges, where the look-ups are clamped to the border texels,
    // the ground must stay lit.
    renderer_->shadowQuality = Quality::Fast;
    renderer_->shadowDistance = 20;
    renderer_->nearShadowRadius = 4;
    camera_->transform().setPosition({0, 10, 0});
    camera_->transform().setEulerAngles({90, 0, 0});
    camera_->fieldOfView = 120;
    box_->setActive(false);
    addBox({10, 0.5f, 0}, {3, 1, 1});
    addBox({-10, 0.5f, 0}, {3, 1, 1});
    // And boxes in the fine map, above the camera, where a coarse look-up past the edge
    // next to the fine half would land if it were not kept within the coarse half.
    addBox({2.8f, 12, 0}, {1.5f, 1, 1});
    addBox({-2.8f, 12, 0}, {1.5f, 1, 1});
    ground_->transform().setLocalScale({30, 1, 30});
    draw();
    for (float x : {-14.0f, -13.0f, 13.0f, 14.0f}) EXPECT_GT(ground({x, 0, 0}).r, 200) << "past the edge at x = " << x;
    EXPECT_GT(ground({9, 0, 0.8f}).r, 200) << "beside a box, inside the map";
}

TEST_F(SunShadow, TheFastTiersShadowRunsOnAcrossTheFineMapsEdge) {
    // A bar 10 m long across the view; the fine map (3.5 m either side of a point in
    // front of the camera) holds its shadow's middle, the coarse map its ends.
    renderer_->shadowQuality = Quality::Fast;
    renderer_->nearShadowRadius = 3.5f;
    box_->setActive(false);
    addBox({0, 1.5f, 0}, {10, 1, 1});
    draw();
    for (float x : {0.0f, 2.5f, 3.4f, 3.6f, 4.5f, -4.5f})
        EXPECT_LT(ground({x, 0, -0.3f}).r, 90) << "under the bar at x = " << x;
    for (Vec3 p : {Vec3(2.5f, 0, -0.8f), Vec3(4.5f, 0, -0.8f), Vec3(5.5f, 0, -0.3f)})
        EXPECT_GT(ground(p).r, 200) << "open ground at " << p.x << "," << p.z;
}

// A mesh of three 1 m boxes side by side at x = -1.5, 0 and 1.5, one slot each.
std::shared_ptr<Mesh> threeBoxes() {
    auto one = MeshFactory::box();
    auto m = std::make_shared<Mesh>();
    for (float x : {-1.5f, 0.0f, 1.5f}) {
        const uint32_t base = uint32_t(m->vertices.size());
        for (Vertex v : one->vertices) {
            v.position.x += x;
            m->vertices.push_back(v);
        }
        std::vector<uint32_t> indices;
        for (const auto& sub : one->submeshes)
            for (uint32_t i : sub) indices.push_back(base + i);
        m->submeshes.push_back(std::move(indices));
    }
    m->submeshes.push_back({});  // an empty last slot
    m->computeBounds();
    return m;
}

TEST_F(SunShadow, TheOpaqueSlotsOfAMeshThrowShadowsAndItsGlassSlotDoesNot) {
    // The shadow map draws runs of slots as one range: the glass box in the middle must
    // break the run, and the slots on either side must both be drawn.
    box_->setActive(false);
    auto& o = t_.scene->createObject("Slots");
    o.transform().setPosition({0, 1.5f, 0});
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = threeBoxes();
    auto glass = white();
    glass->color.a = 0.3f;
    glass->transparent = true;
    r.materials = {white(), glass, white(), white()};
    for (Quality q : {Quality::Full, Quality::Fast}) {
        renderer_->shadowQuality = q;
        draw();
        const char* what = q == Quality::Full ? "full filter" : "fast";
        EXPECT_LT(ground({-1.5f, 0, -0.3f}).r, 90) << what << ": under the left box";
        EXPECT_LT(ground({1.5f, 0, -0.3f}).r, 90) << what << ": under the right box";
        EXPECT_GT(ground({0, 0, -0.3f}).r, 200) << what << ": under the glass box";
    }
}

TEST_F(SunShadow, HandingTheCallsOverWithinTheFrameDrawsTheSameImage) {
    addBox({2, 0.5f, 1});
    addBox({-2, 0.8f, 1}, {0.5f, 1.6f, 0.5f});
    renderer_->flushEvery = 0;
    draw();
    EXPECT_EQ(renderer_->stats().flushes, 0);
    const std::vector<uint8_t> whole = pixels_;
    struct Case {
        int every;
        int64_t triangles;
        const char* what;
    } cases[] = {{1, 1'000'000, "after every call"}, {1000, 1, "after every triangle count"}, {2, 1'000'000, "every second call"}};
    for (const Case& c : cases) {
        renderer_->flushEvery = c.every;
        renderer_->flushTriangles = c.triangles;
        draw();
        const int draws = renderer_->stats().drawCalls;
        EXPECT_EQ(renderer_->stats().flushes, c.every == 2 ? draws / 2 : draws) << c.what;
        EXPECT_TRUE(pixels_ == whole) << c.what << ": the image differs from the one drawn without hand-overs";
    }
}

TEST_F(SunShadow, AMeshSpreadOverHundredsOfMetresDrawsTheSquaresInViewAndTheirShadows) {
    // 101 boxes of 1 m every 3 m along x, from -150 m to 150 m, in one mesh whose
    // vertices lie 100 m to the left of its object: cut into squares, of which the view
    // and the shadow maps draw only the few near the camera, placed by the object.
    box_->setActive(false);
    ground_->transform().setLocalScale({400, 1, 400});
    auto one = MeshFactory::box();
    auto row = std::make_shared<Mesh>();
    row->submeshes.emplace_back();
    for (int i = -50; i <= 50; ++i) {
        const uint32_t base = uint32_t(row->vertices.size());
        for (Vertex v : one->vertices) {
            v.position.x += 3.0f * float(i) - 100;
            row->vertices.push_back(v);
        }
        for (const auto& sub : one->submeshes)
            for (uint32_t k : sub) row->submeshes[0].push_back(base + k);
    }
    row->computeBounds();
    auto& o = t_.scene->createObject("Row");
    o.transform().setPosition({100, 1.5f, 0});
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = row;
    r.materials = {white()};
    for (Quality q : {Quality::Full, Quality::Fast}) {
        renderer_->shadowQuality = q;
        draw();
        const char* what = q == Quality::Full ? "full filter" : "fast";
        for (float x : {-3.0f, 0.0f, 3.0f}) EXPECT_LT(ground({x, 0, -0.3f}).r, 90) << what << ": under the box at x = " << x;
        for (float x : {-1.5f, 1.5f}) EXPECT_GT(ground({x, 0, -0.3f}).r, 200) << what << ": between boxes at x = " << x;
        EXPECT_LT(renderer_->stats().triangles, int64_t(row->triangleCount()) / 2) << what << ": the view drew most of the row";
        EXPECT_LT(renderer_->stats().shadowTriangles, int64_t(row->triangleCount())) << what << ": the shadow maps drew all of it";
    }
}

TEST(ShadowTierOnThisDriver, AutoFollowsTheContextsRendererString) {
    if (!GlContext::get().ok()) GTEST_SKIP() << "no OpenGL display: " << GlContext::get().error();
    Renderer r;
    EXPECT_EQ(r.shadowTier(), Quality::Full) << "before init there is no driver name: the full filter";
    std::string error;
    ASSERT_TRUE(r.init(error)) << error;
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    ASSERT_NE(name, nullptr);
    bool software = std::string(name).find("llvmpipe") != std::string::npos;
    if (software) {
        EXPECT_EQ(r.shadowTier(), Quality::Fast) << name;
    }
    EXPECT_EQ(r.shadowTier(), Renderer::resolveShadowQuality(Quality::Auto, name)) << name;
    r.shadowQuality = Quality::Full;
    EXPECT_EQ(r.shadowTier(), Quality::Full) << "the setting wins over the driver name";
}

}  // namespace
