#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Material.h"

namespace tc {

// Scene-wide look: sky, ambient light and fog. Reset when a scene loads.
struct RenderSettings {
    std::shared_ptr<Material> skybox;
    enum class AmbientMode { Flat, Gradient } ambientMode = AmbientMode::Flat;
    Color ambientLight{0.4f, 0.4f, 0.45f, 1};
    Color ambientSky{0.5f, 0.6f, 0.75f, 1}, ambientEquator{0.4f, 0.4f, 0.4f, 1}, ambientGround{0.25f, 0.22f, 0.2f, 1};
    bool fog = false;
    Color fogColor{0.7f, 0.75f, 0.8f, 1};
    float fogStart = 150, fogEnd = 600;
    // The fog takes the sky material's horizon colour, so each sky brings its own haze.
    bool fogFromSky = false;
    // Lit materials are shaded in linear light (colours and light squared) and brought
    // back to the screen through a filmic curve: shaded sides keep their colour and
    // bright ones roll off instead of clipping. Off: colour times light, as written.
    bool linearLighting = false;
    float exposure = 1.4f;

    static RenderSettings& current();
    static void reset();
};

}  // namespace tc
