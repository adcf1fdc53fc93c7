// Draws small scenes with the OpenGL renderer into an off-screen framebuffer and reads
// the pixels back. Needs a display (Xvfb with Mesa's software OpenGL in CI).
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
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
#include "engine/render/Texture.h"
#include "tests/support/HiddenGlContext.h"
#include "tests/support/RenderedScene.h"

using namespace tc;

namespace {

std::shared_ptr<Material> material(Color c, bool lit = true) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->lit = lit;
    return m;
}

using tctest::Rgb;

class RenderPixels : public tctest::RenderedScene {
protected:
    void SetUp() override {
        RenderedScene::SetUp();
        if (!ready()) return;
        auto sky = std::make_shared<Material>();
        sky->sky = true;
        sky->skyTop = sky->skyHorizon = sky->skyBottom = kSky;
        RenderSettings::current().skybox = sky;

        // The fixture: a camera 5 m behind a red 1 m box, a sun shining forward and
        // down onto the box's near face.
        auto& cam = t_.scene->createObject("Camera");
        cam.transform().setPosition({0, 1, -5});
        camera_ = &cam.addComponent<Camera>();
        auto& sun = t_.scene->createObject("Sun");
        sun.transform().setEulerAngles({30, 0, 0});
        light_ = &sun.addComponent<Light>();
        light_->color = {1, 1, 1, 1};
        light_->shadows = false;
        box_ = &addBox("Box", {0, 1, 0}, material({1, 0, 0, 1}));
    }

    MeshRenderer& addBox(const std::string& name, Vec3 at, std::shared_ptr<Material> m) {
        auto& o = t_.scene->createObject(name);
        o.transform().setPosition(at);
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = MeshFactory::box();
        r.materials = {std::move(m)};
        return r;
    }

    Rgb centre() const { return at(kW / 2, kH / 2); }

    static bool near(Rgb a, Rgb b, int tol = 6) {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
    }
    static Rgb bytes(Color c) { return {int(c.r * 255 + 0.5f), int(c.g * 255 + 0.5f), int(c.b * 255 + 0.5f)}; }

    static constexpr Color kSky{0.2f, 0.45f, 0.85f, 1};
    Camera* camera_ = nullptr;
    Light* light_ = nullptr;
    MeshRenderer* box_ = nullptr;
};

::testing::AssertionResult isRed(Rgb p) {
    if (p.r > 120 && p.g < 30 && p.b < 30) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << p.r << ", " << p.g << ", " << p.b << ") is not red";
}

TEST_F(RenderPixels, LitRedBoxAtTheCentreAndSkyAtTheTop) {
    draw();
    EXPECT_TRUE(isRed(centre()));
    // Lit: brighter than the ambient light alone would make it (0.2 -> 51).
    EXPECT_GT(centre().r, 150);
    EXPECT_PRED3(near, at(kW / 2, 2), bytes(kSky), 6) << at(kW / 2, 2);
    EXPECT_PRED3(near, at(3, 3), bytes(kSky), 6) << at(3, 3);
    EXPECT_EQ(renderer_->lastFrame().views.size(), 1u);
}

TEST_F(RenderPixels, ObjectsBeyondTheFarClipAreNotDrawn) {
    struct Case {
        float farClip;
        bool boxVisible;
    } cases[] = {{3.0f, false}, {4.4f, false}, {5.6f, true}, {100.0f, true}};
    for (auto c : cases) {
        camera_->farClip = c.farClip;
        draw();
        EXPECT_EQ(isRed(centre()), c.boxVisible) << "far clip " << c.farClip << ": " << centre();
        if (!c.boxVisible) {
            EXPECT_PRED3(near, centre(), bytes(kSky), 6) << "far clip " << c.farClip;
        }
    }
}

TEST_F(RenderPixels, LightIntensityIsReadEveryFrame) {
    draw();
    int bright = centre().r;
    light_->intensity = 0.25f;
    draw();
    int dim = centre().r;
    EXPECT_LT(dim, bright - 60) << "intensity 1 gave " << bright << ", 0.25 gave " << dim;
    EXPECT_GT(dim, 40);  // ambient light still reaches it
    light_->intensity = 1;
    light_->color = {0, 0, 1, 1};  // blue light adds nothing to a red surface
    draw();
    EXPECT_NEAR(centre().r, 51, 6);
}

TEST_F(RenderPixels, LightDirectionFollowsTheObjectsForwardAxis) {
    draw();
    int facing = centre().r;
    // Turned round, the sun shines on the box's far side.
    light_->transform().setEulerAngles({30, 180, 0});
    draw();
    EXPECT_NEAR(centre().r, 51, 6) << "was " << facing;
}

TEST_F(RenderPixels, MaterialSlotChangeShowsTheNewColour) {
    draw();
    EXPECT_TRUE(isRed(centre()));
    box_->materials[0] = material({0, 1, 0, 1}, false);
    draw();
    EXPECT_PRED3(near, centre(), (Rgb{0, 255, 0}), 2) << centre();
}

TEST_F(RenderPixels, SubMeshesTakeTheMaterialOfTheirSlot) {
    // Left half and right half of a wall facing the camera, in two slots.
    std::string err;
    auto wall = MeshFactory::parseObj(
        "v -1 -1 0\nv 0 -1 0\nv 0 1 0\nv -1 1 0\nv 1 -1 0\nv 1 1 0\n"
        "usemtl left\nf 1 2 3 4\nusemtl right\nf 2 5 6 3\n",
        err);
    ASSERT_TRUE(wall) << err;
    box_->mesh = wall;
    box_->materials = {material({1, 0, 0, 1}, false), material({0, 0, 1, 1}, false)};
    draw();
    // parseObj mirrors z only, so x keeps its side: the left slot is on screen left.
    EXPECT_PRED3(near, at(kW / 2 - 10, kH / 2), (Rgb{255, 0, 0}), 2) << at(kW / 2 - 10, kH / 2);
    EXPECT_PRED3(near, at(kW / 2 + 10, kH / 2), (Rgb{0, 0, 255}), 2) << at(kW / 2 + 10, kH / 2);
    box_->materials[1] = material({0, 1, 0, 1}, false);
    draw();
    EXPECT_PRED3(near, at(kW / 2 - 10, kH / 2), (Rgb{255, 0, 0}), 2);
    EXPECT_PRED3(near, at(kW / 2 + 10, kH / 2), (Rgb{0, 255, 0}), 2) << at(kW / 2 + 10, kH / 2);
}

TEST_F(RenderPixels, WorldAxesXRightYUp) {
    box_->object().setActive(false);
    addBox("Right", {1.2f, 1, 0}, material({0, 0, 1, 1}, false));
    addBox("Up", {0, 2.2f, 0}, material({0, 1, 0, 1}, false));
    draw();
    // x right, y up, seen from a camera looking along +z.
    int third = kW / 2 + 24, up = kH / 2 - 22;
    EXPECT_PRED3(near, at(third, kH / 2), (Rgb{0, 0, 255}), 2) << at(third, kH / 2);
    EXPECT_PRED3(near, at(kW / 2, up), (Rgb{0, 255, 0}), 2) << at(kW / 2, up);
    EXPECT_PRED3(near, at(kW / 2, kH / 2), bytes(kSky), 6) << centre();
}

TEST_F(RenderPixels, CamerasDrawInDepthOrderAndOverlaysKeepWhatIsBelow) {
    // A second camera far away looks at a blue box that it sees on its left.
    addBox("Blue", {99, 1, 0}, material({0, 0, 1, 1}, false));
    auto& o = t_.scene->createObject("Overlay");
    o.transform().setPosition({100, 1, -5});
    auto& overlay = o.addComponent<Camera>();
    overlay.clearDepthOnly = true;
    struct Case {
        float overlayDepth;
        bool blueOnTop;
    } cases[] = {{1, true}, {-1, false}};
    for (auto c : cases) {
        overlay.depth = c.overlayDepth;
        draw();
        Rgb left = at(kW / 2 - 20, kH / 2);
        if (c.blueOnTop) {
            EXPECT_PRED3(near, left, (Rgb{0, 0, 255}), 2) << left;
            EXPECT_TRUE(isRed(centre())) << "the overlay must not clear the colour below it";
        } else {
            // Drawn first, the overlay is wiped by the main camera's sky.
            EXPECT_PRED3(near, left, bytes(kSky), 6) << left;
        }
    }
}

TEST_F(RenderPixels, LinearFogHidesDistantObjects) {
    auto& rs = RenderSettings::current();
    rs.fog = true;
    rs.fogColor = {0.9f, 0.9f, 0.9f, 1};
    rs.fogStart = 1;
    rs.fogEnd = 4;  // the box's face is 4.5 m away
    draw();
    EXPECT_PRED3(near, centre(), bytes(rs.fogColor), 3) << centre();
    rs.fogStart = 100;
    rs.fogEnd = 200;
    draw();
    EXPECT_TRUE(isRed(centre()));
}

TEST_F(RenderPixels, FogFromSkyTakesTheHorizonOfTheSkyDrawn) {
    auto& rs = RenderSettings::current();
    rs.fog = true;
    rs.fogColor = {0.9f, 0.9f, 0.9f, 1};
    rs.fogStart = 1;
    rs.fogEnd = 4;
    rs.fogFromSky = true;
    rs.skybox->skyHorizon = {0.3f, 0.6f, 0.2f, 1};
    draw();
    EXPECT_PRED3(near, centre(), bytes(rs.skybox->skyHorizon), 3) << centre();
    // A textured sky has no horizon colour: the settings' own fog colour holds.
    auto tex = std::make_shared<Texture>();
    tex->width = tex->height = 1;
    tex->pixels = {10, 20, 30, 255};
    rs.skybox->texture = tex;
    draw();
    EXPECT_PRED3(near, centre(), bytes(rs.fogColor), 3) << centre();
}

TEST_F(RenderPixels, LinearLightingRollsBrightLightOffAndKeepsShadedSidesLit) {
    // The box's face with the sun on it at rising intensity, and with the sun behind it
    // (ambient light only, the fixture's flat 0.4).
    auto& rs = RenderSettings::current();
    rs.ambientMode = RenderSettings::AmbientMode::Flat;
    rs.ambientLight = {0.4f, 0.4f, 0.4f, 1};
    box_->materials[0] = material({0.8f, 0.5f, 0.2f, 1});
    auto face = [&](bool linear, float intensity) {
        rs.linearLighting = linear;
        light_->intensity = intensity;
        draw();
        return centre();
    };
    light_->transform().setEulerAngles({30, 180, 0});
    const Rgb shadedOld = face(false, 1), shadedNew = face(true, 1);
    light_->transform().setEulerAngles({30, 0, 0});
    // Colour times light clips the red at 255 by intensity 1.5; the curve keeps the
    // faces apart and short of white.
    struct Case {
        float intensity;
    } cases[] = {{0.5f}, {1}, {1.5f}, {2}};
    Rgb last{0, 0, 0};
    for (const Case& c : cases) {
        Rgb p = face(true, c.intensity);
        EXPECT_GT(p.r, last.r) << "intensity " << c.intensity;
        EXPECT_GT(p.g, last.g) << "intensity " << c.intensity;
        EXPECT_LT(p.r, 255) << "intensity " << c.intensity;
        // The hue holds: red over green over blue, as the material.
        EXPECT_GT(p.r, p.g) << "intensity " << c.intensity;
        EXPECT_GT(p.g, p.b) << "intensity " << c.intensity;
        last = p;
    }
    EXPECT_EQ(face(false, 1.5f).r, 255);
    // The side the sun does not reach is brighter than colour times ambient, and still
    // well below the lit side.
    EXPECT_GT(shadedNew.r, shadedOld.r + 20) << shadedNew << " against " << shadedOld;
    EXPECT_LT(shadedNew.r, face(true, 1).r - 40);
    // Off, the law is colour times light: 0.8 x 0.4 of 255.
    EXPECT_NEAR(shadedOld.r, 82, 3);
}

TEST_F(RenderPixels, WaterShowsTheSkyAtGrazingAnglesAndItsOwnColourLookingDown) {
    auto& rs = RenderSettings::current();
    rs.skybox->skyHorizon = {0.95f, 0.95f, 0.95f, 1};
    light_->intensity = 0;  // no glint: the sky's reflection alone
    box_->transform().setPosition({0, -50, 0});
    auto sea = material({0.05f, 0.2f, 0.3f, 1});
    sea->water = true;
    auto ground = material({0.05f, 0.2f, 0.3f, 1});
    auto& o = t_.scene->createObject("Sea");
    o.transform().setLocalScale({100, 1, 100});
    auto& r = o.addComponent<MeshRenderer>();
    r.mesh = MeshFactory::plane();
    struct Case {
        const char* what;
        Vec3 eye, target;
        bool water;
        int minRed, maxRed;
    } cases[] = {
        {"water from above", {0, 20, 0}, {0, 0, 0.01f}, true, 0, 60},
        {"water at a grazing angle", {0, 1, -10}, {0, 0, 10}, true, 100, 255},
        {"the same colour without water, grazing", {0, 1, -10}, {0, 0, 10}, false, 0, 60},
    };
    for (const Case& c : cases) {
        r.materials = {c.water ? sea : ground};
        camera_->transform().setPosition(c.eye);
        camera_->transform().lookAt(c.target);
        draw();
        Rgb p = at(kW / 2, kH / 2 + 2);  // below the horizon in every case
        EXPECT_GE(p.r, c.minRed) << c.what << ": " << p;
        EXPECT_LE(p.r, c.maxRed) << c.what << ": " << p;
    }
}

TEST_F(RenderPixels, EdgeSmoothingBlendsSlantedEdgesAndLeavesFlatAreas) {
    // An unlit red box turned 30 degrees in the view, against the flat sky: drawn as is,
    // every pixel is one or the other.
    box_->materials[0] = material({1, 0, 0, 1}, false);
    box_->transform().setEulerAngles({0, 0, 30});
    GLint samples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &samples);
    struct Case {
        Renderer::Antialias mode;
        const char* name;
        bool blends;
    } cases[] = {{Renderer::Antialias::Off, "off", false},
                 {Renderer::Antialias::Post, "post", true},
                 {Renderer::Antialias::Multisample, "msaa", true}};
    for (const Case& c : cases) {
        if (c.mode == Renderer::Antialias::Multisample && samples < 4) continue;
        renderer_->antialias = c.mode;
        EXPECT_EQ(renderer_->antialiasTier(), c.mode) << c.name;
        draw();
        int blended = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                Rgb p = at(x, y);
                if (!near(p, {255, 0, 0}, 3) && !near(p, bytes(kSky), 3)) ++blended;
            }
        if (c.blends)
            EXPECT_GT(blended, 40) << c.name;
        else
            EXPECT_EQ(blended, 0) << c.name;
        // Inside the face and out in the sky nothing changes.
        EXPECT_PRED3(near, centre(), (Rgb{255, 0, 0}), 1) << c.name << ": " << centre();
        EXPECT_PRED3(near, at(4, 4), bytes(kSky), 1) << c.name << ": " << at(4, 4);
    }
    Renderer::Antialias parsed{};
    EXPECT_TRUE(Renderer::parseAntialias("msaa", parsed));
    EXPECT_EQ(parsed, Renderer::Antialias::Multisample);
    EXPECT_FALSE(Renderer::parseAntialias("fxaa", parsed));
}

TEST_F(RenderPixels, UnlitEmissiveAndTexturedMaterials) {
    light_->intensity = 0;
    RenderSettings::current().ambientLight = {0, 0, 0, 1};
    // Unlit ignores the light entirely.
    box_->materials[0] = material({0.5f, 0.25f, 1, 1}, false);
    draw();
    EXPECT_PRED3(near, centre(), (Rgb{128, 64, 255}), 2) << centre();
    // Lit but dark, it glows with its emission.
    auto glow = material({1, 1, 1, 1});
    glow->emission = {0, 0.6f, 0, 1};
    box_->materials[0] = glow;
    draw();
    EXPECT_PRED3(near, centre(), (Rgb{0, 153, 0}), 2) << centre();
    // A one-colour texture tints the material colour.
    auto tex = std::make_shared<Texture>();
    tex->width = tex->height = 2;
    for (int i = 0; i < 4; ++i) tex->pixels.insert(tex->pixels.end(), {255, 128, 0, 255});
    auto textured = material({1, 1, 1, 1}, false);
    textured->texture = tex;
    box_->materials[0] = textured;
    draw();
    EXPECT_PRED3(near, centre(), (Rgb{255, 128, 0}), 2) << centre();
}

TEST_F(RenderPixels, TransparentMaterialBlendsOverWhatIsBehind) {
    auto glass = material({0, 0, 1, 0.5f}, false);
    glass->transparent = true;
    auto& pane = addBox("Glass", {0, 1, -3}, glass);
    pane.object().transform().setLocalScale({2, 2, 0.1f});
    box_->materials[0] = material({1, 0, 0, 1}, false);
    draw();
    EXPECT_PRED3(near, centre(), (Rgb{128, 0, 128}), 3) << centre();
}

TEST_F(RenderPixels, TransparentMaterialBlendsOverTheSkyAndOpaqueHidesIt) {
    // A pane with only sky behind it, 2 m ahead and 0.8 m up: 0.4 / tan(30 deg) of the
    // way from the centre to the top edge.
    auto glass = material({1, 0, 0, 0.5f}, false);
    glass->transparent = true;
    auto& pane = addBox("Glass", {0, 1.8f, -3}, glass);
    pane.object().transform().setLocalScale({0.6f, 0.2f, 0.05f});
    draw();
    const int paneY = int(kH / 2 * (1 - 0.4f / std::tan(glm::radians(30.0f))));
    Rgb sky = bytes(kSky);
    Rgb mixed{(255 + sky.r) / 2, sky.g / 2, sky.b / 2};
    EXPECT_PRED3(near, at(kW / 2, paneY), mixed, 4) << at(kW / 2, paneY);
    // The sky leaves what an opaque object covers alone, and fills round it.
    EXPECT_TRUE(isRed(centre()));
    EXPECT_PRED3(near, at(2, kH / 2), sky, 6) << at(2, kH / 2);
}

TEST_F(RenderPixels, AmbientGradientLightsFacesBySkyEquatorAndGround) {
    light_->intensity = 0;
    auto& rs = RenderSettings::current();
    rs.ambientMode = RenderSettings::AmbientMode::Gradient;
    rs.ambientSky = {1, 0, 0, 1};
    rs.ambientEquator = {0, 1, 0, 1};
    rs.ambientGround = {0, 0, 1, 1};
    box_->materials[0] = material({1, 1, 1, 1});
    // Looking down at the box from above and in front: top face and front face.
    camera_->transform().setPosition({0, 4, -4});
    camera_->transform().lookAt({0, 1, 0});
    draw();
    Rgb top = at(kW / 2, kH / 2 - 8), front = at(kW / 2, kH / 2 + 10);
    EXPECT_PRED3(near, top, (Rgb{255, 0, 0}), 3) << top;
    EXPECT_PRED3(near, front, (Rgb{0, 255, 0}), 3) << front;
}

TEST_F(RenderPixels, SunCastsAShadowOnTheGround) {
    light_->shadows = true;
    light_->transform().setEulerAngles({90, 0, 0});  // straight down
    box_->object().transform().setPosition({0, 1.5f, 0});
    auto& ground = t_.scene->createObject("Ground");
    auto& gr = ground.addComponent<MeshRenderer>();
    gr.mesh = MeshFactory::plane();
    gr.materials = {material({1, 1, 1, 1})};
    camera_->transform().setPosition({0, 6, -6});
    camera_->transform().lookAt({0, 0, 0});
    renderer_->shadows = true;
    draw();
    // Below the box (screen centre, just under it) and well to the side.
    auto& v = renderer_->lastFrame().views.at(0);
    auto screen = [&](Vec3 w) {
        Vec4 c = v.viewProjection * Vec4(w, 1);
        return std::pair<int, int>{int((c.x / c.w * 0.5f + 0.5f) * kW), int((0.5f - c.y / c.w * 0.5f) * kH)};
    };
    auto [sx, sy] = screen({0, 0, -0.3f});
    auto [lx, ly] = screen({3, 0, -0.3f});
    Rgb shade = at(sx, sy), lit = at(lx, ly);
    EXPECT_LT(shade.r, 70) << "under the box " << shade;
    EXPECT_GT(lit.r, 200) << "open ground " << lit;
    renderer_->shadows = false;
    draw();
    EXPECT_GT(at(sx, sy).r, 200) << "without shadows";
}

TEST_F(RenderPixels, RainParticlesDrawOnlyWhileEnabled) {
    box_->object().setActive(false);
    auto& rain = t_.scene->createObject("Rain");
    auto& e = rain.addComponent<ParticleEmitter>();
    e.area = {3, 2, 0.5f};
    e.areaOffset = {0, 1, 0};
    e.velocity = {0, -1, 0};
    e.rate = 4000;
    e.size = 0.06f;
    e.color = {1, 1, 1, 1};
    e.simulate(0.5f);
    ASSERT_GT(e.particles().size(), 1000u);
    auto nonSky = [&] {
        int n = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) n += !near(at(x, y), bytes(kSky), 10);
        return n;
    };
    draw();
    EXPECT_GT(nonSky(), 200);
    e.setEnabled(false);
    draw();
    EXPECT_EQ(nonSky(), 0);
}

TEST_F(RenderPixels, GradientSkyRunsFromTheHorizonToTheTopAndBottom) {
    box_->object().setActive(false);
    auto& sky = *RenderSettings::current().skybox;
    sky.skyTop = {0, 0, 1, 1};
    sky.skyHorizon = {1, 1, 1, 1};
    sky.skyBottom = {0, 0, 0, 1};
    draw();
    Rgb mid = at(kW / 2, kH / 2 - 1);
    camera_->fieldOfView = 170;  // nearly straight up at the top row
    draw();
    Rgb top = at(kW / 2, 0), bottom = at(kW / 2, kH - 1);
    EXPECT_GT(top.b, 200);
    EXPECT_LT(top.r, 60) << top;
    EXPECT_GT(mid.r, 230) << mid;
    EXPECT_GT(mid.g, 230) << mid;
    EXPECT_LT(bottom.r + bottom.g + bottom.b, 60) << bottom;
}

TEST_F(RenderPixels, TexturedSkyWrapsTheImageAroundTheView) {
    box_->object().setActive(false);
    auto sky = std::make_shared<Material>();
    sky->sky = true;
    auto tex = std::make_shared<Texture>();
    // Top half green, bottom half brown: the image's top row is the zenith.
    tex->width = 4;
    tex->height = 8;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 4; ++x) {
            if (y < 4)
                tex->pixels.insert(tex->pixels.end(), {40, 200, 60, 255});
            else
                tex->pixels.insert(tex->pixels.end(), {120, 80, 40, 255});
        }
    sky->texture = tex;
    RenderSettings::current().skybox = sky;
    camera_->transform().setEulerAngles({-45, 0, 0});  // looking up
    draw();
    EXPECT_PRED3(near, centre(), (Rgb{40, 200, 60}), 4) << centre();
    camera_->transform().setEulerAngles({45, 0, 0});  // looking down
    draw();
    EXPECT_PRED3(near, centre(), (Rgb{120, 80, 40}), 4) << centre();
}

// Textured materials that ask for variation get soft patches of light over them on the
// Full look tier; a material without it, and the Fast tier (software rasteriser, the
// browser), draw the texture as it is.
TEST_F(RenderPixels, VariationPatchesOnTheFullTierOnlyAndOnlyWhereAMaterialAsksForThem) {
    box_->object().setActive(false);
    auto tex = std::make_shared<Texture>();
    tex->width = tex->height = 4;
    for (int i = 0; i < 16; ++i) tex->pixels.insert(tex->pixels.end(), {200, 200, 200, 255});
    auto ground = material({1, 1, 1, 1}, false);  // unlit: the light is the same everywhere
    ground->texture = tex;
    auto& plane = t_.scene->createObject("Ground");
    plane.transform().setLocalScale({30, 1, 30});  // 300 m square
    auto& r = plane.addComponent<MeshRenderer>();
    r.mesh = MeshFactory::plane();
    r.materials = {ground};
    camera_->transform().setPosition({0, 120, 0});
    camera_->transform().setEulerAngles({90, 0, 0});  // straight down over about 140 m
    struct Case {
        Renderer::LookTier tier;
        float variation;
        bool patches;
    } cases[] = {{Renderer::LookTier::Full, 40, true},
                 {Renderer::LookTier::Full, 0, false},
                 {Renderer::LookTier::Fast, 40, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tier == Renderer::LookTier::Full ? "full" : "fast") + " tier, variation " +
                     std::to_string(c.variation));
        renderer_ = std::make_unique<Renderer>();
        renderer_->look = c.tier;
        std::string error;
        ASSERT_TRUE(renderer_->init(error)) << error;
        ground->variation = c.variation;
        draw();
        int lo = 255, hi = 0;
        for (int y = 10; y < kH - 10; y += 10)
            for (int x = 10; x < kW - 10; x += 10) {
                Rgb p = at(x, y);
                lo = std::min(lo, p.g);
                hi = std::max(hi, p.g);
            }
        if (c.patches) {
            EXPECT_GT(hi - lo, 20) << "no patches to be seen";
            // Soft: round the texture's own shade, never black or blown out.
            EXPECT_GT(lo, 120);
            EXPECT_LT(hi, 255);
        } else {
            EXPECT_LE(hi - lo, 2) << "the texture is one shade";
            EXPECT_NEAR(lo, 200, 3);
        }
    }
}

TEST_F(RenderPixels, TheFastTierLightsFacesAsTheFullTierDoes) {
    // The fast tier works the light out at the corners of each face and blends it; the
    // full tier at every pixel. Over flat faces the two must agree: the ambient
    // gradient, each light, and the shadow of whichever light casts it.
    auto& rs = RenderSettings::current();
    rs.ambientMode = RenderSettings::AmbientMode::Gradient;
    rs.ambientSky = {0.35f, 0.4f, 0.5f, 1};
    rs.ambientEquator = {0.3f, 0.3f, 0.25f, 1};
    rs.ambientGround = {0.15f, 0.1f, 0.1f, 1};
    box_->materials[0] = material({0.9f, 0.6f, 0.3f, 1});
    box_->object().transform().setPosition({0, 1.5f, 0});
    box_->object().transform().setEulerAngles({0, 30, 0});
    auto& ground = t_.scene->createObject("Ground");
    auto& gr = ground.addComponent<MeshRenderer>();
    gr.mesh = MeshFactory::plane();
    gr.materials = {material({0.8f, 0.8f, 0.8f, 1})};
    auto& side = t_.scene->createObject("Side light");
    auto& lamp = side.addComponent<Light>();
    camera_->transform().setPosition({2, 5, -6});
    camera_->transform().lookAt({0, 0.5f, 0});
    struct Case {
        const char* what;
        Vec3 sun;        // the sun's angles
        bool sunShadow;  // the sun casts the shadow
        float lamp;      // the second light's intensity, 0: off
        bool lampShadow;
        bool linear;
    } cases[] = {
        {"sun from the front, no shadow", {40, 20, 0}, false, 0, false, true},
        {"sun with its shadow", {50, 20, 0}, true, 0, false, true},
        {"sun from behind: the near faces have the sky only", {40, 200, 0}, true, 0, false, true},
        {"two lights, the sun's shadow", {50, 20, 0}, true, 0.7f, false, true},
        {"two lights, the second one's shadow", {50, 20, 0}, false, 0.7f, true, true},
        {"two lights, colour times light", {50, 20, 0}, true, 0.7f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rs.linearLighting = c.linear;
        light_->transform().setEulerAngles(c.sun);
        light_->shadows = c.sunShadow;
        lamp.color = {0.4f, 0.6f, 1, 1};
        lamp.intensity = c.lamp;
        lamp.shadows = c.lampShadow;
        side.setActive(c.lamp > 0);
        side.transform().setEulerAngles({60, -70, 0});
        std::vector<uint8_t> full;
        for (Renderer::LookTier tier : {Renderer::LookTier::Full, Renderer::LookTier::Fast}) {
            renderer_ = std::make_unique<Renderer>();
            renderer_->look = tier;
            // The same shadow filter and no edge smoothing on both: only the light differs.
            renderer_->shadowQuality = Renderer::ShadowQuality::Fast;
            renderer_->antialias = Renderer::Antialias::Off;
            renderer_->shadows = true;
            std::string error;
            ASSERT_TRUE(renderer_->init(error)) << error;
            draw();
            if (tier == Renderer::LookTier::Full) {
                full = pixels_;
                continue;
            }
            int worst = 0, wx = 0, wy = 0, lo = 255, hi = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    for (int k = 0; k < 3; ++k) {
                        size_t i = (size_t(y) * kW + x) * 4 + size_t(k);
                        int d = std::abs(int(pixels_[i]) - int(full[i]));
                        if (d > worst) worst = d, wx = x, wy = y;
                        lo = std::min(lo, int(pixels_[i]));
                        hi = std::max(hi, int(pixels_[i]));
                    }
            EXPECT_LE(worst, 3) << "at " << wx << ", " << wy << ": fast " << at(wx, wy);
            EXPECT_GT(hi - lo, 60) << "a picture with light and shade";
        }
    }
}

TEST_F(RenderPixels, AScaledViewIsDrawnSmallerAndStretchedOverTheWholeTarget) {
    box_->materials[0] = material({1, 0, 0, 1}, false);  // one flat red
    camera_->transform().setPosition({0, 1, -3});
    struct Case {
        float scale;
        Renderer::Antialias aa;
        bool blended;  // pixels between red and sky along the box's edges
    } cases[] = {{1, Renderer::Antialias::Off, false},
                 {0.5f, Renderer::Antialias::Off, true},
                 {0.5f, Renderer::Antialias::Post, true},
                 {0.5f, Renderer::Antialias::Multisample, true},
                 {0.75f, Renderer::Antialias::Off, true}};
    const Rgb sky = bytes(kSky);
    int refLeft = -1, refRight = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE("scale " + std::to_string(c.scale) + ", edges " + std::to_string(int(c.aa)));
        renderer_->renderScale = c.scale;
        renderer_->antialias = c.aa;
        draw();
        GLint vp[4] = {};
        glGetIntegerv(GL_VIEWPORT, vp);
        EXPECT_EQ(vp[2], kW) << "the user interface is drawn over the whole target after it";
        EXPECT_EQ(vp[3], kH);
        EXPECT_TRUE(isRed(centre())) << centre();
        EXPECT_PRED3(near, at(kW / 2, 3), sky, 4) << at(kW / 2, 3);
        EXPECT_PRED3(near, at(3, kH / 2), sky, 4) << "the picture reaches the left edge";
        EXPECT_PRED3(near, at(kW - 4, kH / 2), sky, 4) << "and the right edge";
        // Along the middle row: where the box starts and ends, and how many pixels lie
        // between its red and the sky.
        int left = -1, right = -1, between = 0;
        for (int x = 0; x < kW; ++x) {
            Rgb p = at(x, kH / 2);
            const bool red = near(p, Rgb{255, 0, 0}, 4);
            if (red && left < 0) left = x;
            if (red) right = x;
            if (!red && !near(p, sky, 4)) ++between;
        }
        if (refLeft < 0) refLeft = left, refRight = right;
        EXPECT_NEAR(left, refLeft, 2) << "the box stays where the full-size picture has it";
        EXPECT_NEAR(right, refRight, 2);
        if (c.blended)
            EXPECT_GE(between, 2);
        else
            EXPECT_EQ(between, 0);
    }
}

}  // namespace
