#include "engine/render/RendererWarmUp.h"

#include <memory>
#include <string>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/render/GlApi.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshFactory.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"

namespace tc {

namespace {

std::shared_ptr<Texture> checker() {
    auto t = std::make_shared<Texture>();
    t->name = "warm-up checker";
    t->width = t->height = 4;
    t->pixels.assign(size_t(4 * 4 * 4), 255);
    for (size_t i = 0; i < t->pixels.size(); i += 8) t->pixels[i] = 40;
    return t;
}

}  // namespace

void makeWarmUpScene(Scene& scene) {
    auto texture = checker();
    const Vec3 eye{0, 6, -8};
    auto& cam = scene.createObject("Camera");
    cam.transform().setPosition(eye);
    cam.transform().lookAt({0, 0, 4});
    cam.addComponent<Camera>();
    auto& sun = scene.createObject("Sun");
    sun.transform().setEulerAngles({60, 30, 0});
    sun.addComponent<Light>().shadows = true;
    auto& ground = scene.createObject("Ground");
    ground.transform().setLocalScale({20, 1, 20});
    auto& gr = ground.addComponent<MeshRenderer>();
    gr.mesh = MeshFactory::plane();
    gr.materials = {std::make_shared<Material>()};
    const auto box = MeshFactory::box();
    auto material = [&](int kind) {
        auto m = std::make_shared<Material>();
        if (kind < 8) {
            if (kind & 1) m->texture = texture;
            m->lit = (kind & 2) != 0;
            m->transparent = (kind & 4) != 0;
        } else {
            m->water = true;  // open water, opaque and see-through
            m->transparent = kind == 9;
        }
        if (m->transparent) m->color.a = 0.5f;
        return m;
    };
    auto addBox = [&](const std::string& name, const Vec3& at, float size, std::shared_ptr<Material> m) -> SceneObject& {
        auto& o = scene.createObject(name);
        o.transform().setPosition(at);
        o.transform().setLocalScale({size, size, size});
        auto& r = o.addComponent<MeshRenderer>();
        r.mesh = box;
        r.materials = {std::move(m)};
        return o;
    };
    // Every material kind (textured or not, lit or not, water, opaque or see-through), near
    // the camera (on the shadow maps) and far off them.
    int n = 0;
    for (float z : {2.0f, 400.0f})
        for (int kind = 0; kind < 10; ++kind)
            addBox("Box" + std::to_string(n++), {float(kind) * 1.5f - 6.75f, 0.5f, z}, z > 100 ? 12.0f : 1.0f,
                   material(kind));
    // A small view in a corner keeps a box in sight behind a row of small boxes, one of
    // each kind but water (which is never thinned), strung along the line of sight.
    const Vec3 kept{0, 0.5f, 12};
    SceneObject& keptBox = addBox("Kept", kept, 1, material(0));
    for (int kind = 0; kind < 8; ++kind)
        addBox("InFront" + std::to_string(kind), eye + (kept - eye) * (0.3f + 0.05f * float(kind)), 0.3f, material(kind));
    auto& corner = scene.createObject("CornerCamera");
    corner.transform().setPosition(eye);
    corner.transform().lookAt(kept);
    auto& c = corner.addComponent<Camera>();
    c.depth = 1;
    c.viewport = {0, 0, 0.25f, 0.25f};
    c.keepInView = &keptBox;
}

void warmUpRenderer(Renderer& renderer, int width, int height) {
    if (width <= 0 || height <= 0) return;
    const RenderSettings kept = RenderSettings::current();
    {
        // A textured sky, as the levels have.
        auto sky = std::make_shared<Material>();
        sky->sky = true;
        sky->texture = checker();
        RenderSettings::current().skybox = sky;

        Scene scene("RendererWarmUp");
        makeWarmUpScene(scene);
        scene.start();
        renderer.render(scene, width, height);
        glFinish();
        scene.close();
    }
    RenderSettings::current() = kept;
}

}  // namespace tc
