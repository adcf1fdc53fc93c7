// What the renderer decides to draw, without a display: cameras, culling, material
// slots, transparency order, lights, shadow casters; and the particle emitter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <tuple>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderEnvironment.h"
#include "engine/render/RenderQueue.h"
#include "engine/core/Registry.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

std::shared_ptr<Material> mat(Color c, bool transparent = false) {
    auto m = std::make_shared<Material>();
    m->color = c;
    m->transparent = transparent;
    return m;
}

class RenderQueue : public ::testing::Test {
protected:
    RenderQueue() {
        RenderSettings::reset();
        auto& c = t.scene->createObject("Camera");
        c.transform().setPosition({0, 0, -10});
        camera = &c.addComponent<Camera>();
    }
    ~RenderQueue() override { RenderSettings::reset(); }

    MeshRenderer& add(const std::string& name, Vec3 at, std::vector<std::shared_ptr<Material>> m = {},
                      SceneObject* parent = nullptr) {
        auto& o = t.scene->createObject(name, parent);
        o.transform().setPosition(at);
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = box;
        r.materials = std::move(m);
        return r;
    }
    RenderFrame build(int w = 200, int h = 100) {
        if (!started) t.start();
        started = true;
        RenderFrame f;
        f.build(*t.scene, w, h);
        return f;
    }
    static std::vector<std::string> names(const std::vector<DrawItem>& items) {
        std::vector<std::string> out;
        for (auto& d : items) out.push_back(d.renderer->object().name());
        return out;
    }

    tctest::TestEngine t;
    Camera* camera = nullptr;
    std::shared_ptr<Mesh> box = MeshFactory::box();
    bool started = false;
};

TEST_F(RenderQueue, CullsByFrustumAndFarClipAndSkipsWhatIsOff) {
    add("Ahead", {0, 0, 0});
    add("Behind", {0, 0, -20});
    add("FarAway", {0, 0, 200});
    add("WellLeft", {-100, 0, 0});
    add("JustInsideFar", {0, 0, 89.8f});  // its near face at 99.3 m
    add("Disabled", {0, 0, 1}).setEnabled(false);
    auto& hidden = t.scene->createObject("Hidden");
    add("UnderHidden", {0, 0, 2}, {}, &hidden);
    hidden.setActive(false);
    add("NoMesh", {0, 0, 3}).mesh = nullptr;
    camera->farClip = 100;

    RenderFrame f = build();
    ASSERT_EQ(f.views.size(), 1u);
    auto drawn = names(f.views[0].opaque);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"Ahead", "JustInsideFar"}));
    EXPECT_EQ(f.views[0].culled, 3u);  // behind, beyond the far clip, outside the side plane

    camera->farClip = 300;
    f = build();
    drawn = names(f.views[0].opaque);
    EXPECT_NE(std::find(drawn.begin(), drawn.end(), "FarAway"), drawn.end());
}

TEST_F(RenderQueue, CullingUsesTheBoundsUnderScaleRotationAndParents) {
    // A long wall whose centre is off screen but whose end reaches into view.
    auto& wall = add("Wall", {-40, 0, 20});
    wall.object().transform().setLocalScale({70, 1, 1});
    auto& turned = add("Turned", {0, 0, -15});  // behind the camera ...
    turned.object().transform().setLocalScale({1, 1, 30});  // ... but 30 m long
    turned.object().transform().setEulerAngles({0, 0, 0});
    auto& parent = t.scene->createObject("Parent");
    parent.transform().setPosition({500, 0, 0});
    add("Child", {0, 0, 0}, {}, &parent).object().transform().setLocalPosition({-500, 0, 5});
    auto drawn = names(build().views[0].opaque);
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(drawn, (std::vector<std::string>{"Child", "Turned", "Wall"}));
}

TEST_F(RenderQueue, SubMeshesMapToMaterialSlots) {
    auto two = std::make_shared<Mesh>(*box);
    two->submeshes = {box->submeshes[0], box->submeshes[0], {}};
    auto red = mat({1, 0, 0, 1}), glass = mat({0, 0, 1, 0.5f}, true);
    auto& r = add("Two", {0, 0, 0}, {red, glass});
    r.mesh = two;
    auto& missing = add("Missing", {1, 0, 0});  // no materials at all
    RenderFrame f = build();
    auto& v = f.views[0];
    ASSERT_EQ(v.transparent.size(), 1u);
    EXPECT_EQ(v.transparent[0].material, glass.get());
    EXPECT_EQ(v.transparent[0].submesh, 1u);
    // Slot 0 in its material, the missing renderer's slot in the default one; the
    // empty third sub-mesh is not drawn.
    ASSERT_EQ(v.opaque.size(), 2u);
    for (auto& d : v.opaque) {
        if (d.renderer == &r) {
            EXPECT_EQ(d.material, red.get());
            EXPECT_EQ(d.submesh, 0u);
        } else {
            EXPECT_EQ(d.renderer, &missing);
            ASSERT_TRUE(d.material);
            EXPECT_EQ(d.material->color, (Color{1, 1, 1, 1}));
        }
    }
    // Swapping the slot is seen at the next frame.
    auto green = mat({0, 1, 0, 1});
    r.materials[0] = green;
    f = build();
    bool seen = false;
    for (auto& d : f.views[0].opaque) seen |= d.renderer == &r && d.material == green.get();
    EXPECT_TRUE(seen);
}

TEST_F(RenderQueue, OpaqueItemsGroupForInstancingAndTransparentOnesDrawFarToNear) {
    auto a = mat({1, 0, 0, 1}), b = mat({0, 1, 0, 1}), glass = mat({1, 1, 1, 0.3f}, true);
    auto sphere = MeshFactory::sphere();
    for (int i = 0; i < 6; ++i) {
        auto& r = add("O" + std::to_string(i), {float(i % 3) - 1, 0, float(i)}, {i % 2 ? a : b});
        if (i >= 4) r.mesh = sphere;
    }
    add("GlassNear", {0, 0, 1}, {glass});
    add("GlassFar", {0, 0, 30}, {glass});
    add("GlassMid", {0, 0, 10}, {glass});
    RenderFrame f = build();
    auto& v = f.views[0];
    EXPECT_EQ(names(v.transparent), (std::vector<std::string>{"GlassFar", "GlassMid", "GlassNear"}));
    // Items with the same mesh and material sit next to each other.
    ASSERT_EQ(v.opaque.size(), 6u);
    int runs = 1;
    for (size_t i = 1; i < v.opaque.size(); ++i)
        runs += v.opaque[i].mesh != v.opaque[i - 1].mesh || v.opaque[i].material != v.opaque[i - 1].material;
    EXPECT_EQ(runs, 4);  // box/a, box/b, sphere/a, sphere/b
}

TEST_F(RenderQueue, OpaqueItemsAreAsNearAsTheirBoundsAndTransparentOnesAsTheirCentres) {
    // The camera stands at (0, 0, -10) inside a wide ground's bounds: that item counts as
    // at distance 0 (drawn among the first), though its centre is 60 m away.
    auto& ground = add("Ground", {0, 0, 50});
    ground.object().transform().setLocalScale({200, 1, 200});
    add("Box", {0, 0, 0});  // 1 m box: 9.5 m to its near face
    auto& glass = add("Glass", {0, 0, 0}, {mat({1, 1, 1, 0.5f}, true)});
    glass.object().transform().setLocalScale({4, 4, 4});
    RenderFrame f = build();
    auto& v = f.views[0];
    for (auto& d : v.opaque) {
        const std::string name = d.renderer->object().name();
        if (name == "Ground") {
            EXPECT_FLOAT_EQ(d.distance, 0) << "the camera is inside its bounds";
        } else {
            EXPECT_NEAR(d.distance, 9.5f, 1e-4f) << name;
        }
    }
    ASSERT_EQ(v.transparent.size(), 1u);
    EXPECT_NEAR(v.transparent[0].distance, 10, 1e-4f) << "back-to-front order goes by the centre";
}

TEST_F(RenderQueue, ShadowCastersDrawRunsOfSubMeshesBetweenTransparentSlots) {
    auto slots = std::make_shared<Mesh>(*box);
    const auto& quad = box->submeshes[0];
    // Slots: opaque, opaque, glass, opaque, empty, glass, empty (an empty slot in any
    // material throws nothing and breaks no run).
    slots->submeshes = {quad, quad, quad, quad, {}, quad, {}};
    auto solid = mat({1, 0, 0, 1}), glass = mat({0, 0, 1, 0.5f}, true);
    auto& sun = t.scene->createObject("Sun");
    sun.transform().setEulerAngles({60, 0, 0});
    sun.addComponent<Light>();
    auto& r = add("Slots", {0, 0, 5}, {solid, solid, glass, solid, glass, glass, glass});
    r.mesh = slots;
    add("Plain", {2, 0, 5}).mesh = slots;  // no materials: every slot opaque
    RenderFrame f = build();
    std::vector<std::tuple<std::string, uint32_t, uint32_t>> got;
    for (auto& d : f.shadowCasters) got.emplace_back(d.renderer->object().name(), d.submesh, d.submeshCount);
    std::sort(got.begin(), got.end());
    using T = std::tuple<std::string, uint32_t, uint32_t>;
    EXPECT_EQ(got, (std::vector<T>{T{"Plain", 0, 7}, T{"Slots", 0, 2}, T{"Slots", 3, 2}}));
    // The camera views still draw one slot per item.
    for (auto& d : f.views[0].opaque) EXPECT_EQ(d.submeshCount, 1u);
}

TEST_F(RenderQueue, EnabledCamerasInDepthOrderWithTheirViewports) {
    auto& o2 = t.scene->createObject("Overlay");
    auto& overlay = o2.addComponent<Camera>();
    overlay.depth = 5;
    overlay.clearDepthOnly = true;
    overlay.viewport = {0.5f, 0, 0.5f, 0.5f};
    auto& o3 = t.scene->createObject("Back");
    auto& back = o3.addComponent<Camera>();
    back.depth = -1;
    auto& o4 = t.scene->createObject("Off");
    o4.addComponent<Camera>().setEnabled(false);
    RenderFrame f = build(200, 100);
    ASSERT_EQ(f.views.size(), 3u);
    EXPECT_EQ(f.views[0].camera, &back);
    EXPECT_EQ(f.views[1].camera, camera);
    EXPECT_EQ(f.views[2].camera, &overlay);
    EXPECT_TRUE(f.views[2].clearDepthOnly);
    EXPECT_EQ(std::vector<int>(f.views[2].viewport, f.views[2].viewport + 4), (std::vector<int>{100, 0, 100, 50}));
    // Field of view and aspect reach the projection: 60 degrees vertical, 2:1.
    const Mat4& p = f.views[1].projection;
    EXPECT_NEAR(p[1][1], 1 / std::tan(glm::radians(30.0f)), 1e-4f);
    EXPECT_NEAR(p[0][0], p[1][1] / 2, 1e-4f);
}

TEST_F(RenderQueue, ViewMatrixTurnsTheLeftHandedWorldIntoOpenGLEyeSpace) {
    struct Case {
        Vec3 euler, world;
        Vec3 eye;  // where the world point lands in eye space (-z ahead)
    } cases[] = {
        {{0, 0, 0}, {0, 0, 5}, {0, 0, -5}},
        {{0, 0, 0}, {2, 3, 5}, {2, 3, -5}},
        {{0, 90, 0}, {5, 0, 0}, {0, 0, -5}},   // turned right, +x is ahead
        {{0, 90, 0}, {0, 0, 5}, {-5, 0, 0}},   // and +z is now on the left
        {{90, 0, 0}, {0, -5, 0}, {0, 0, -5}},  // nose down looks along -y
    };
    for (auto& c : cases) {
        Mat4 v = viewMatrix({0, 0, 0}, quatFromEuler(c.euler));
        Vec3 e = Vec3(v * Vec4(c.world, 1));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[k], c.eye[k], 1e-4f) << "euler " << c.euler.x << "," << c.euler.y;
    }
}

TEST_F(RenderQueue, LightsTakeDirectionFromForwardAndColourTimesIntensity) {
    auto& sun = t.scene->createObject("Sun");
    sun.transform().setEulerAngles({90, 0, 0});
    auto& l = sun.addComponent<Light>();
    l.color = {1, 0.5f, 0.25f, 1};
    l.intensity = 2;
    auto& off = t.scene->createObject("Off");
    off.addComponent<Light>().setEnabled(false);
    RenderFrame f = build();
    ASSERT_EQ(f.lights.size(), 1u);
    EXPECT_NEAR(f.lights[0].direction.y, -1, 1e-5f);
    EXPECT_EQ(f.lights[0].color, Vec3(2, 1, 0.5f));
    l.intensity = 0.5f;
    sun.transform().setEulerAngles({0, 90, 0});
    f = build();
    EXPECT_NEAR(f.lights[0].direction.x, 1, 1e-5f);
    EXPECT_EQ(f.lights[0].color, Vec3(0.5f, 0.25f, 0.125f));
}

TEST_F(RenderQueue, ShadowCastersNearTheViewIncludingOnesOffScreen) {
    auto& sun = t.scene->createObject("Sun");
    sun.transform().setEulerAngles({60, 0, 0});
    sun.addComponent<Light>();
    add("Seen", {0, 0, 5});
    add("BesideTheView", {-30, 0, 20});  // off screen, its shadow may fall into view
    add("NoCast", {0, 0, 6}).castShadows = false;
    add("FarOff", {0, 0, 900});
    add("Glass", {1, 0, 5}, {mat({1, 1, 1, 0.5f}, true)});
    RenderFrame f = build();
    EXPECT_EQ(f.shadowLight, 0);
    auto casters = names(f.shadowCasters);
    std::sort(casters.begin(), casters.end());
    EXPECT_EQ(casters, (std::vector<std::string>{"BesideTheView", "Seen"}));
    sun.getComponent<Light>()->shadows = false;
    f = build();
    EXPECT_EQ(f.shadowLight, -1);
    EXPECT_TRUE(f.shadowCasters.empty());
}

// A square of a cut-up world mesh: its object sits at the origin and its vertices
// lie round `at`, so only the mesh's own bounds tell where it is.
std::shared_ptr<Mesh> tileMesh(Vec3 at, float half = 5) {
    char text[512];
    std::snprintf(text, sizeof text, "v %g %g %g\nv %g %g %g\nv %g %g %g\nf 1 2 3\n", at.x - half, at.y, -(at.z - half),
                  at.x + half, at.y + 2 * half, -at.z, at.x - half, at.y, -(at.z + half));
    std::string error;
    auto m = MeshFactory::parseObj(text, error);
    EXPECT_TRUE(m) << error;
    return m;
}

TEST_F(RenderQueue, TilesAtTheOriginAreCulledByTheirGeometrysBounds) {
    struct Case {
        const char* name;
        Vec3 at;
        bool drawn;
    } cases[] = {
        {"InFront", {0, 0, 60}, true},
        {"Behind", {0, 0, -80}, false},
        {"BeyondFar", {0, 0, 700}, false},
        {"FarLeft", {-400, 0, 60}, false},
        {"StraddlingTheSide", {-75, 0, 60}, true},  // its right edge reaches into view
    };
    camera->farClip = 500;
    for (auto& c : cases) add(c.name, {0, 0, 0}).mesh = tileMesh(c.at, c.at.x < -50 ? 25.f : 5.f);
    RenderFrame f = build();
    auto drawn = names(f.views[0].opaque);
    for (auto& c : cases)
        EXPECT_EQ(std::find(drawn.begin(), drawn.end(), c.name) != drawn.end(), c.drawn) << c.name;
    EXPECT_EQ(f.views[0].culled, 3u);
}

TEST(ShadowCasters, EachMapDrawsOnlyTheCastersInsideItsVolume) {
    // A light straight down over a 20 m square round the origin, 0 to 100 m deep.
    Mat4 vp = glm::ortho(-10.f, 10.f, -10.f, 10.f, 0.f, 100.f) *
              glm::lookAt(Vec3(0, 50, 0), Vec3(0), Vec3(0, 0, 1));
    struct Case {
        Vec3 at;
        float half;
        bool inside;
    } cases[] = {
        {{0, 0, 0}, 1, true},      // in the middle
        {{30, 0, 0}, 1, false},    // beside the map
        {{14, 0, 0}, 5, true},     // centre outside, edge over the map
        {{0, 0, -40}, 1, false},   // beside it the other way
        {{0, 80, 0}, 1, false},    // above the volume's near plane, up the light
        {{0, -70, 0}, 1, false},   // below its far plane
    };
    std::vector<std::shared_ptr<Mesh>> keep;
    std::vector<DrawItem> casters, out;
    for (auto& c : cases) {
        keep.push_back(tileMesh(c.at, c.half));
        DrawItem d;
        d.mesh = keep.back().get();
        casters.push_back(d);
    }
    castersInside(casters, vp, out);
    for (size_t i = 0; i < std::size(cases); ++i) {
        bool found = std::any_of(out.begin(), out.end(), [&](const DrawItem& d) { return d.mesh == casters[i].mesh; });
        EXPECT_EQ(found, cases[i].inside) << "case " << i;
    }
    // Kept in their order, so runs of one mesh stay together for instancing.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].mesh, casters[0].mesh);
    EXPECT_EQ(out[1].mesh, casters[2].mesh);
    // A moved instance is judged at its own place.
    casters[1].model = glm::translate(Mat4(1), Vec3(-30, 0, 0));
    castersInside(casters, vp, out);
    EXPECT_EQ(out.size(), 3u);
}

TEST_F(RenderQueue, SceneFileEnvironmentSetsSkyAmbientAndFog) {
    auto sky = mat({1, 1, 1, 1});
    sky->sky = true;
    auto& o = t.scene->createObject("Look");
    auto& env = o.addComponent<RenderEnvironment>();
    SceneFieldContext ctx;
    ASSERT_TRUE(Registry::setField(env, "ambientMode", "Gradient", ctx));
    ASSERT_TRUE(Registry::setField(env, "fog", true, ctx));
    ASSERT_TRUE(Registry::setField(env, "fogEnd", 321.0f, ctx));
    env.skybox = sky;
    RenderFrame f = build();
    EXPECT_EQ(f.settings.ambientMode, RenderSettings::AmbientMode::Gradient);
    EXPECT_TRUE(f.settings.fog);
    EXPECT_EQ(f.settings.fogEnd, 321.0f);
    EXPECT_EQ(f.settings.skybox, sky);
    // Weather changing the settings later wins until the object is activated again.
    RenderSettings::current().fog = false;
    EXPECT_FALSE(build().settings.fog);
}

TEST(ParticleEmitterTest, BirthRateLifetimeAreaAndCap) {
    tctest::TestEngine t;
    auto& o = t.scene->createObject("Rain");
    auto& e = o.addComponent<ParticleEmitter>();
    e.rate = 100;
    e.lifetime = 1;
    e.area = {10, 0, 4};
    e.areaOffset = {0, 5, 0};
    e.velocity = {0, -10, 0};
    e.speedJitter = 0;
    for (int i = 0; i < 50; ++i) e.simulate(0.01f);
    EXPECT_NEAR(double(e.particles().size()), 50, 1);  // half a second at 100 per second
    for (auto& p : e.particles()) {
        EXPECT_LE(std::abs(p.position.x), 5.0f);
        EXPECT_LE(std::abs(p.position.z), 2.0f);
        EXPECT_LE(p.position.y, 5.0f);
        EXPECT_NEAR(p.position.y, 5 - 10 * p.age, 1e-3f);
        EXPECT_LT(p.age, 1.0f);
    }
    for (int i = 0; i < 200; ++i) e.simulate(0.01f);
    // A steady state of rate x lifetime, none older than the lifetime.
    EXPECT_NEAR(double(e.particles().size()), 100, 2);
    for (auto& p : e.particles()) EXPECT_LT(p.age, 1.0f);
    e.maxParticles = 30;
    e.clear();
    e.simulate(2);
    EXPECT_EQ(e.particles().size(), 30u);
    size_t before = e.particles().size();
    e.simulate(0);
    EXPECT_EQ(e.particles().size(), before);
}

TEST(ParticleEmitterTest, RunsOnScaledFrameTimeOnlyWhileActive) {
    tctest::TestEngine t;
    auto& o = t.scene->createObject("Rain");
    auto& e = o.addComponent<ParticleEmitter>();
    e.rate = 600;
    t.start();
    t.frames(30);  // half a second
    EXPECT_NEAR(double(e.particles().size()), 300, 12);
    size_t n = e.particles().size();
    o.setActive(false);
    t.frames(30);
    EXPECT_EQ(e.particles().size(), n);
    o.setActive(true);
    Time::setTimeScale(0);
    t.frames(30);
    EXPECT_EQ(e.particles().size(), n);
    Time::setTimeScale(1);
}

}  // namespace

// A camera that keeps an object in view thins out what stands between: the items that
// reach into the cone from the eye round the object are marked, and the cone holds
// the points in front of the object but not the flat ground before it, the object's
// own parts or what lies beside or behind it.
TEST_F(RenderQueue, WhatStandsBetweenTheCameraAndTheObjectItKeepsInViewIsSeenThrough) {
    camera->object().transform().setPosition({0, 3, -10});
    auto& vehicle = add("Vehicle", {0, 1, 0});
    vehicle.object().transform().setLocalScale({2, 2, 4});
    add("Cab", {0, 0, 0}, {}, &vehicle.object()).object().transform().setLocalPosition({0, 0.3f, 0.3f});
    add("Post", {0, 2, -5}).object().transform().setLocalScale({0.3f, 4, 0.3f});
    auto& arrow = add("Arrow", {0, 2.2f, -6});  // a marker between, drawn without a shadow
    arrow.castShadows = false;
    add("Beside", {6, 2, -5});
    add("Behind", {0, 1, 8});
    auto marked = [](const RenderFrame& f) {
        std::vector<std::string> out;
        for (auto& d : f.views[0].opaque)
            if (d.seeThrough) out.push_back(d.renderer->object().name());
        std::sort(out.begin(), out.end());
        return out;
    };

    RenderFrame f = build();
    EXPECT_FALSE(f.views[0].seeThrough.on);
    EXPECT_TRUE(marked(f).empty());

    camera->keepInView.reset(&vehicle.object());
    f = build();
    const SeeThroughCone& cone = f.views[0].seeThrough;
    ASSERT_TRUE(cone.on);
    EXPECT_EQ(marked(f), (std::vector<std::string>{"Post"}));
    EXPECT_TRUE(cone.contains({0, 2, -5}));
    EXPECT_TRUE(cone.contains({0.1f, 1.5f, -2.5f}));
    for (Vec3 p : {Vec3(0, 1, 0), Vec3(0, 1, 2.5f), Vec3(0, 1, 5), Vec3(6, 2, -5), Vec3(0, 2, -11)})
        EXPECT_FALSE(cone.contains(p)) << p.x << " " << p.y << " " << p.z;
    for (float z = -9.5f; z < -2; z += 0.5f)
        for (float x : {-0.6f, 0.0f, 0.6f}) EXPECT_FALSE(cone.contains({x, 0, z})) << "ground at " << x << " " << z;

    // Nothing is thinned for an object that is switched off.
    vehicle.object().setActive(false);
    f = build();
    EXPECT_FALSE(f.views[0].seeThrough.on);
    EXPECT_TRUE(marked(f).empty());
}
