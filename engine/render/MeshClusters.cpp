/*
 * Sorts a mesh's triangles by squares of the ground plane and picks the index ranges a view has to
 * draw. clusterIndices gives each triangle a Z-order key, sorts by it and records one bounded
 * range for each occupied square. visibleRanges then tests those bounds against a volume and joins
 * close ranges. The ranges refer to the reordered list that clusterIndices returns, not to the
 * indices passed in.
 */
#include "engine/render/MeshClusters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/render/RenderQueue.h"

namespace tc {

namespace {

// Spreads the low 16 bits of v over the even bits.
uint32_t spread(uint32_t v) {
    // Each step halves the groups of bits and moves them apart: 5 (binary 101) becomes 17 (binary
    // 10001).
    v &= 0xffff;
    v = (v | (v << 8)) & 0x00ff00ff;
    v = (v | (v << 4)) & 0x0f0f0f0f;
    v = (v | (v << 2)) & 0x33333333;
    v = (v | (v << 1)) & 0x55555555;
    return v;
}

}  // namespace

bool worthClustering(const Mesh& mesh, float cell, size_t minTriangles) {
    if (cell <= 0 || mesh.triangleCount() < minTriangles) return false;
    const Vec3 size = mesh.boundsMax - mesh.boundsMin;
    // Height is ignored; with 32 m squares the mesh must exceed 96 m along x or z.
    return size.x > 3 * cell || size.z > 3 * cell;
}

ClusteredIndices clusterIndices(const Mesh& mesh, const std::vector<uint32_t>& indices, float cell) {
    ClusteredIndices out;
    const size_t triangles = indices.size() / 3;
    const auto& v = mesh.vertices;
    auto at = [&](uint32_t i) { return i < v.size() ? v[i].position : (v.empty() ? Vec3(0) : v[0].position); };
    struct Tri {
        uint32_t key;
        uint32_t index;  // of its first corner in `indices`
    };
    std::vector<Tri> order(triangles);
    // A cell of zero or less puts every triangle in square 0, hence in one cluster.
    const float inv = cell > 0 ? 1 / cell : 0;
    for (size_t t = 0; t < triangles; ++t) {
        const Vec3 mid = (at(indices[3 * t]) + at(indices[3 * t + 1]) + at(indices[3 * t + 2])) / 3.0f;
        const auto square = [&](float p, float lo) {
            const float s = std::floor((p - lo) * inv);
            // Clamped before the cast, as converting a negative or too large float to unsigned is
            // undefined, and spread keeps only 16 bits.
            return uint32_t(std::clamp(s, 0.0f, 65535.0f));
        };
        // x takes the even bits and z the odd ones: square (3, 1) gives 5 | 2 = 7.
        order[t] = {spread(square(mid.x, mesh.boundsMin.x)) | (spread(square(mid.z, mesh.boundsMin.z)) << 1),
                    uint32_t(3 * t)};
    }
    // Stable, so triangles within a square keep their given order.
    std::stable_sort(order.begin(), order.end(), [](const Tri& a, const Tri& b) { return a.key < b.key; });
    out.indices.reserve(triangles * 3);
    for (size_t t = 0; t < order.size();) {
        MeshCluster c;
        c.first = uint32_t(out.indices.size());
        Vec3 lo(std::numeric_limits<float>::max()), hi(std::numeric_limits<float>::lowest());
        size_t u = t;
        for (; u < order.size() && order[u].key == order[t].key; ++u)
            for (int k = 0; k < 3; ++k) {
                const uint32_t i = indices[order[u].index + k];
                out.indices.push_back(i);
                // Bounds come from the corners, since a triangle may reach beyond the square its
                // middle lies in.
                lo = glm::min(lo, at(i));
                hi = glm::max(hi, at(i));
            }
        c.count = uint32_t(out.indices.size()) - c.first;
        c.centre = (lo + hi) * 0.5f;
        c.halfExtent = (hi - lo) * 0.5f;
        out.clusters.push_back(c);
        t = u;
    }
    // A last incomplete triangle is dropped, as a draw of whole triangles would.
    return out;
}

void visibleRanges(const std::vector<MeshCluster>& clusters, const Mat4& model, const Frustum& volume, uint32_t gapIndices,
                   std::vector<std::pair<uint32_t, uint32_t>>& out) {
    Mat4 a;
    // Absolute axes turn the half extents into a world box that still encloses the rotated one.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = std::abs(model[i][j]);
    for (const MeshCluster& c : clusters) {
        const Vec3 centre = Vec3(model * Vec4(c.centre, 1));
        const Vec3 half = Vec3(a[0]) * c.halfExtent.x + Vec3(a[1]) * c.halfExtent.y + Vec3(a[2]) * c.halfExtent.z;
        if (!volume.intersects(centre, half)) continue;
        // With a gap of 60, (0, 300) and a cluster of 90 from 360 become (0, 450).
        if (!out.empty() && c.first <= out.back().first + out.back().second + gapIndices)
            out.back().second = c.first + c.count - out.back().first;
        else
            out.push_back({c.first, c.count});
    }
}

}  // namespace tc
