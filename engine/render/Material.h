#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Texture.h"
#include "engine/core/Assets.h"

namespace tc {

class Material : public Asset {
public:
    static constexpr const char* kKind = "material";
    const char* kind() const override { return kKind; }
    Color color{1, 1, 1, 1};
    std::shared_ptr<Texture> texture;
    bool lit = true;
    bool transparent = false;
    // Open water: moving waves, the sky's reflection (stronger at grazing angles) and the
    // sun's glint over the material's colour, which is the colour seen looking down.
    bool water = false;
    Color emission{0, 0, 0, 1};
    // Textured materials: the size in metres of soft patches of light and colour laid
    // over the texture in world space, so that its repeats do not show; 0: none. The
    // Full look tier draws them (two more texture reads a pixel), the Fast one does not.
    float variation = 0;
    // Sky materials: a vertical gradient, or a texture wrapped around the view.
    bool sky = false;
    Color skyTop{0.35f, 0.55f, 0.9f, 1}, skyHorizon{0.75f, 0.85f, 0.95f, 1}, skyBottom{0.4f, 0.4f, 0.4f, 1};
};

}  // namespace tc
