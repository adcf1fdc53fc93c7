#pragma once
// A mesh that spreads over a large stretch of ground (a town's trees, its street
// lights) would be drawn whole into every view and shadow map, though each sees only a
// part of it. Its triangles are put in order by squares of the ground plane, so that a
// view can draw just the index ranges of the squares it reaches.
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"

namespace tc {

struct Frustum;

// The triangles of one square: `count` indices from `first`, and their bounds in the
// mesh's own space.
struct MeshCluster {
    uint32_t first = 0, count = 0;
    Vec3 centre{0, 0, 0}, halfExtent{0, 0, 0};
};

struct ClusteredIndices {
    std::vector<uint32_t> indices;      // the sub-mesh's triangles, square by square
    std::vector<MeshCluster> clusters;  // first counts from the start of indices
};

// Side of the squares, metres of the mesh's own space.
constexpr float kClusterCell = 32;

// Worth cutting: at least minTriangles triangles over more than three squares along x
// or z.
bool worthClustering(const Mesh& mesh, float cell = kClusterCell, size_t minTriangles = 1024);

// One sub-mesh's triangles (indices past the vertices read vertex 0, as the renderer
// draws them) in squares of side `cell` by the middle of each triangle; the squares in
// Z-order, so that squares near each other mostly lie near each other in the list.
ClusteredIndices clusterIndices(const Mesh& mesh, const std::vector<uint32_t>& indices, float cell = kClusterCell);

// Appends to `out` the index ranges (first, count) of the clusters whose bounds under
// `model` reach into `volume`, in order (the clusters' ranges follow out's last one, if
// any). Ranges that touch, or lie no more than gapIndices apart, are joined into one,
// the last of `out` included: drawing a few hidden triangles costs less than another
// draw call.
void visibleRanges(const std::vector<MeshCluster>& clusters, const Mat4& model, const Frustum& volume, uint32_t gapIndices,
                   std::vector<std::pair<uint32_t, uint32_t>>& out);

}  // namespace tc
