// The warm-up draw made before a level needs its programs: it must leave nothing behind
// that the next frame would show (the scene's settings, the renderer's state, pixels).
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "engine/core/Scene.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RendererWarmUp.h"
#include "tests/support/RenderedScene.h"
#include "tests/support/TestEngine.h"

using namespace tc;

namespace {

class RendererWarmUp : public tctest::RenderedScene {
protected:
    void SetUp() override {
        RenderedScene::SetUp();
        if (!ready()) return;
        // A gradient sky, fog and a see-through box over a lit ground under a sun with
        // shadows: every part the warm-up draws differently.
        RenderSettings::current().fog = true;
        RenderSettings::current().fogStart = 5;
        RenderSettings::current().fogEnd = 40;
        auto& cam = t_.scene->createObject("Camera");
        cam.transform().setPosition({0, 4, -7});
        cam.transform().lookAt({0, 0, 0});
        cam.addComponent<Camera>();
        auto& sun = t_.scene->createObject("Sun");
        sun.transform().setEulerAngles({70, 20, 0});
        sun.addComponent<Light>().shadows = true;
        auto& ground = t_.scene->createObject("Ground");
        ground.transform().setLocalScale({10, 1, 10});
        auto& gr = ground.addComponent<MeshRenderer>();
        gr.mesh = MeshFactory::plane();
        gr.materials = {std::make_shared<Material>()};
        auto& box = t_.scene->createObject("Box");
        box.transform().setPosition({0, 1, 0});
        auto& br = box.addComponent<MeshRenderer>();
        br.mesh = MeshFactory::box();
        auto glass = std::make_shared<Material>();
        glass->transparent = true;
        glass->color = {0.2f, 0.4f, 1, 0.5f};
        br.materials = {glass};
    }
};

TEST_F(RendererWarmUp, TheNextFrameIsTheSameAsWithoutIt) {
    if (!ready()) return;
    draw();
    const auto before = pixels_;
    const RenderSettings settings = RenderSettings::current();
    target_.bind();
    warmUpRenderer(*renderer_, kW, kH);
    // The scene's own settings are back: no sky of the warm-up's, the same fog.
    EXPECT_EQ(RenderSettings::current().skybox, settings.skybox);
    EXPECT_EQ(RenderSettings::current().fog, settings.fog);
    EXPECT_EQ(RenderSettings::current().fogEnd, settings.fogEnd);
    draw();
    ASSERT_EQ(pixels_.size(), before.size());
    size_t differing = 0;
    for (size_t i = 0; i < before.size(); ++i) differing += pixels_[i] != before[i];
    EXPECT_EQ(differing, 0u) << "the frame after the warm-up differs from the one before it";
}

// Each program the game draws with is made by the warm-up: every kind of material on
// the shadow maps and off them, and the thinned-out form of every solid kind on them (a
// vehicle kept in view behind a street light), so none is first made mid-game.
TEST(RendererWarmUpScene, DrawsEveryKindOfMaterialPlainAndThinnedOut) {
    tctest::TestEngine t;
    Scene scene("RendererWarmUp");
    makeWarmUpScene(scene);
    scene.start();
    RenderFrame frame;
    frame.build(scene, 640, 360);
    // kind: 1 textured, 2 lit, 4 transparent, 8 water (opaque or transparent).
    auto kindOf = [](const Material& m) {
        if (m.water) return 8 | (m.transparent ? 4 : 0);
        return (m.texture ? 1 : 0) | (m.lit ? 2 : 0) | (m.transparent ? 4 : 0);
    };
    const float shadowDistance = 90;  // the renderer's default
    std::set<int> plainNear, plainFar, thinnedNear, thinnedFar;
    for (const CameraView& v : frame.views)
        for (const auto* list : {&v.opaque, &v.transparent})
            for (const DrawItem& d : *list) {
                if (d.material->sky) continue;
                const bool near = d.distance < shadowDistance;
                (d.seeThrough ? (near ? thinnedNear : thinnedFar) : (near ? plainNear : plainFar)).insert(kindOf(*d.material));
            }
    const std::set<int> every = {0, 1, 2, 3, 4, 5, 6, 7, 8, 12};
    const std::set<int> solid = {0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(plainNear, every);
    EXPECT_EQ(plainFar, every);
    EXPECT_EQ(thinnedNear, solid) << "a thinned-out program is first made in a level";
    EXPECT_TRUE(thinnedFar.empty());
    scene.close();
}

}  // namespace
