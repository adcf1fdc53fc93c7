#pragma once
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Assets.h"

namespace tc {

struct Vertex {
    Vec3 position;
    Vec3 normal;
    Vec2 uv;
};

// Triangles with one or more sub-meshes (material slots): the data that the renderer
// draws and a mesh collider collides with. Generated meshes are made on request by
// name ("box", "cylinder", ...) by the renderer's mesh maker (engine/render/MeshFactory).
class Mesh : public Asset {
public:
    static constexpr const char* kKind = "mesh";
    const char* kind() const override { return kKind; }
    std::vector<Vertex> vertices;
    std::vector<std::vector<uint32_t>> submeshes;  // triangle indices per slot
    Vec3 boundsMin{-0.5f, -0.5f, -0.5f}, boundsMax{0.5f, 0.5f, 0.5f};
    uint32_t gpuHandle = 0;  // owned by the renderer
    // Raised by whoever edits the vertices in place, so the renderer uploads them again.
    uint32_t revision = 0;
    void changed() { ++revision; }
    void computeBounds();
    size_t triangleCount() const;
};

}  // namespace tc
