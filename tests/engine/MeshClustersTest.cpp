// Spread-out meshes cut into squares of the ground: which meshes are cut, that the
// squares hold every triangle once and bound them, and which index ranges a view
// draws. No display needed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

#include "engine/render/MeshClusters.h"
#include "engine/render/RenderQueue.h"

using namespace tc;

namespace {

// Quads of side 1 m lying flat at every `step` metres of a square of side `side`,
// one sub-mesh, starting at `origin`.
Mesh groundOfQuads(float side, float step, Vec3 origin = {0, 0, 0}) {
    Mesh m;
    m.submeshes.emplace_back();
    for (float x = 0; x < side; x += step)
        for (float z = 0; z < side; z += step) {
            const uint32_t b = uint32_t(m.vertices.size());
            for (Vec3 c : {Vec3(0, 0, 0), Vec3(1, 0, 0), Vec3(1, 0, 1), Vec3(0, 0, 1)})
                m.vertices.push_back({origin + Vec3(x, 0, z) + c, {0, 1, 0}, {0, 0}});
            for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.submeshes[0].push_back(b + i);
        }
    m.computeBounds();
    return m;
}

using Triangle = std::array<uint32_t, 3>;
std::vector<Triangle> triangles(const std::vector<uint32_t>& indices) {
    std::vector<Triangle> out;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) out.push_back({indices[i], indices[i + 1], indices[i + 2]});
    return out;
}

TEST(MeshClusters, OnlyLargeMeshesSpreadOverSeveralSquaresAreCut) {
    struct Case {
        float side, step;
        bool cut;
        const char* what;
    } cases[] = {
        {200, 4, true, "2,500 quads over 200 m"},
        {90, 2, false, "2,025 quads, but within three squares"},
        {400, 40, false, "over 400 m, but only 200 triangles"},
    };
    for (const Case& c : cases) EXPECT_EQ(worthClustering(groundOfQuads(c.side, c.step)), c.cut) << c.what;
    Mesh tall = groundOfQuads(200, 4);
    for (auto& v : tall.vertices) v.position = {v.position.x * 0.005f, v.position.x, v.position.z * 0.005f};  // 200 m high, 1 m across
    tall.computeBounds();
    EXPECT_FALSE(worthClustering(tall)) << "squares lie on the ground: height does not count";
}

TEST(MeshClusters, SquaresHoldEveryTriangleOnceAndBoundIt) {
    const Mesh m = groundOfQuads(200, 4, {-500, 3, 20});
    std::vector<uint32_t> indices = m.submeshes[0];
    indices.push_back(uint32_t(m.vertices.size()) + 7);  // a triangle with a bad index reads vertex 0
    indices.push_back(0);
    indices.push_back(1);
    const ClusteredIndices c = clusterIndices(m, indices);
    ASSERT_EQ(c.indices.size(), indices.size());
    auto sorted = [](std::vector<Triangle> t) {
        std::sort(t.begin(), t.end());
        return t;
    };
    EXPECT_EQ(sorted(triangles(c.indices)), sorted(triangles(indices))) << "the same triangles, corners in order";
    // 200 m in squares of 32 m: 7 x 7 squares, each a contiguous run of the list.
    EXPECT_EQ(c.clusters.size(), 49u);
    uint32_t next = 0;
    for (const MeshCluster& k : c.clusters) {
        EXPECT_EQ(k.first, next) << "clusters follow each other";
        next = k.first + k.count;
        Vec3 cellOf(-1);
        for (uint32_t i = k.first; i < k.first + k.count; ++i) {
            const uint32_t vi = c.indices[i] < m.vertices.size() ? c.indices[i] : 0;
            const Vec3 p = m.vertices[vi].position;
            EXPECT_TRUE(glm::all(glm::lessThanEqual(glm::abs(p - k.centre), k.halfExtent + 1e-4f))) << "a corner outside its square's bounds";
        }
        // The middles of its triangles lie in one square.
        for (size_t i = k.first; i + 2 < k.first + k.count; i += 3) {
            Vec3 mid(0);
            for (int j = 0; j < 3; ++j) {
                const uint32_t vi = c.indices[i + j] < m.vertices.size() ? c.indices[i + j] : 0;
                mid += m.vertices[vi].position / 3.0f;
            }
            const Vec3 cell = glm::floor((mid - m.boundsMin) / kClusterCell);
            if (cellOf.x < 0) cellOf = cell;
            EXPECT_EQ(Vec2(cell.x, cell.z), Vec2(cellOf.x, cellOf.z)) << "triangles of two squares in one cluster";
        }
    }
    EXPECT_EQ(next, c.indices.size());
}

// An orthographic box seen from above: x from lo to hi, z from -10 to 10. (Looking
// down with z up the screen, the view's x runs against the world's.)
Frustum overhead(float lo, float hi) {
    const Mat4 view = glm::lookAt(Vec3(0, 100, 0), Vec3(0, 0, 0), Vec3(0, 0, 1));
    return Frustum(glm::ortho(-hi, -lo, -10.0f, 10.0f, 1.0f, 200.0f) * view);
}

TEST(MeshClusters, AViewDrawsTheRangesOfTheSquaresItReachesJoiningCloseOnes) {
    // Four squares of 100 indices at x = 0, 40, 80 and 120 (1 m wide, on the ground).
    std::vector<MeshCluster> clusters;
    for (int i = 0; i < 4; ++i) clusters.push_back({uint32_t(100 * i), 100, {40.0f * float(i), 0, 0}, {0.5f, 0.5f, 0.5f}});
    std::vector<std::pair<uint32_t, uint32_t>> got;
    using R = std::vector<std::pair<uint32_t, uint32_t>>;
    const Mat4 still(1);
    visibleRanges(clusters, still, overhead(-10, 10), 0, got);
    EXPECT_EQ(got, (R{{0, 100}}));
    got.clear();
    visibleRanges(clusters, still, overhead(30, 90), 0, got);
    EXPECT_EQ(got, (R{{100, 200}})) << "two squares next to each other: one range";
    got.clear();
    visibleRanges(clusters, still, Frustum(glm::ortho(-200.0f, 200.0f, -200.0f, 200.0f, -200.0f, 200.0f)), 0, got);
    EXPECT_EQ(got, (R{{0, 400}}));
    // The first and the third: 100 hidden indices between them.
    std::vector<MeshCluster> apart = {clusters[0], clusters[2]};
    got.clear();
    visibleRanges(apart, still, Frustum(glm::ortho(-200.0f, 200.0f, -200.0f, 200.0f, -200.0f, 200.0f)), 0, got);
    EXPECT_EQ(got, (R{{0, 100}, {200, 100}})) << "a gap wider than allowed splits the call";
    got.clear();
    visibleRanges(apart, still, Frustum(glm::ortho(-200.0f, 200.0f, -200.0f, 200.0f, -200.0f, 200.0f)), 100, got);
    EXPECT_EQ(got, (R{{0, 300}})) << "a gap within the allowance is drawn through";
    // The object moved 80 m along x: its first square is where the third was.
    got.clear();
    visibleRanges(clusters, glm::translate(Mat4(1), Vec3(80, 0, 0)), overhead(70, 90), 0, got);
    EXPECT_EQ(got, (R{{0, 100}}));
    got.clear();
    visibleRanges(clusters, still, overhead(300, 400), 0, got);
    EXPECT_TRUE(got.empty());
}

}  // namespace
