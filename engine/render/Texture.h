#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Assets.h"

namespace tc {

// An image: RGBA8 pixels, top row first. The renderer uploads it on first use.
class Texture : public Asset {
public:
    static constexpr const char* kKind = "texture";
    const char* kind() const override { return kKind; }
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint32_t gpuHandle = 0;  // owned by the renderer
    // Raised by whoever edits the pixels in place, so the renderer uploads them again.
    uint32_t revision = 0;
    void changed() { ++revision; }
};

}  // namespace tc
