#pragma once
#include <memory>

#include "engine/core/Component.h"
#include "engine/render/RenderSettings.h"

namespace tc {

// The scene file's way to set the scene-wide look (sky, ambient light, fog): copied
// into RenderSettings when its object becomes active. Behaviours may change the
// settings afterwards (weather); this does not fight them.
class RenderEnvironment : public Component {
public:
    std::shared_ptr<Material> skybox;
    RenderSettings::AmbientMode ambientMode = RenderSettings::AmbientMode::Flat;
    Color ambientLight{0.4f, 0.4f, 0.45f, 1};
    Color ambientSky{0.5f, 0.6f, 0.75f, 1}, ambientEquator{0.4f, 0.4f, 0.4f, 1}, ambientGround{0.25f, 0.22f, 0.2f, 1};
    bool fog = false;
    Color fogColor{0.7f, 0.75f, 0.8f, 1};
    float fogStart = 150, fogEnd = 600;
    bool fogFromSky = false;
    bool linearLighting = false;
    float exposure = 1.4f;

    void apply() const;
    void onActivate() override { apply(); }
};

}  // namespace tc
