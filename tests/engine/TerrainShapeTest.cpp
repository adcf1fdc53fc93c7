#include <btBulletDynamicsCommon.h>
#include <gtest/gtest.h>

#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include <array>
#include <random>
#include <vector>

#include "engine/physics/TerrainShape.h"

namespace {

// Every triangle a walk hands out: part, index and the nine coordinates, exactly.
struct Recorder : btTriangleCallback {
    struct Triangle {
        int part, index;
        std::array<btScalar, 9> v;
        bool operator==(const Triangle&) const = default;
    };
    std::vector<Triangle> seen;
    void processTriangle(btVector3* t, int part, int index) override {
        Triangle r{part, index, {}};
        for (int i = 0; i < 3; ++i)
            for (int k = 0; k < 3; ++k) r.v[size_t(i * 3 + k)] = t[i][k];
        seen.push_back(r);
    }
};

// The terrain walk gives what Bullet's own gives, triangle for triangle, for boxes
// over the grid, across and beyond its edges, above and below its surface, with each
// way of cutting the quads and both windings.
TEST(TerrainShape, HandsOutBulletsOwnTrianglesInBulletsOrder) {
    const int nx = 23, nz = 17;
    const btScalar top = 12;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(0, 1);
    std::vector<float> heights(size_t(nx * nz));
    for (float& h : heights) h = unit(rng) * top;
    const btVector3 scaling(3.5f, 1, 2.25f);  // metres between samples, as the game scales a terrain

    struct Cut {
        const char* name;
        bool flipWinding, diamond, zigzag;
    };
    for (const Cut& cut : {Cut{"plain", false, false, false}, Cut{"flipped winding", true, false, false},
                           Cut{"diamond", false, true, false}, Cut{"zigzag", false, false, true},
                           Cut{"diamond, flipped", true, true, false}}) {
        SCOPED_TRACE(cut.name);
        btHeightfieldTerrainShape bullet(nx, nz, heights.data(), 0, top, 1, false);
        tc::TerrainShape ours(nx, nz, heights.data(), top);
        for (btHeightfieldTerrainShape* s : {&bullet, static_cast<btHeightfieldTerrainShape*>(&ours)}) {
            s->setLocalScaling(scaling);
            s->setFlipTriangleWinding(cut.flipWinding);
            s->setUseDiamondSubdivision(cut.diamond);
            s->setUseZigzagSubdivision(cut.zigzag);
        }
        const btVector3 half(nx * scaling.x() / 2, top / 2, nz * scaling.z() / 2);
        std::uniform_real_distribution<float> across(-1.3f, 1.3f), size(0.05f, 12), lift(-0.7f, 0.7f);
        int walked = 0, empty = 0;
        for (int i = 0; i < 400; ++i) {
            btVector3 c(across(rng) * half.x(), lift(rng) * top, across(rng) * half.z());
            btVector3 e(size(rng), i % 4 == 0 ? 0.02f : size(rng) * 0.3f, size(rng));
            Recorder a, b;
            bullet.processAllTriangles(&a, c - e, c + e);
            ours.processAllTriangles(&b, c - e, c + e);
            ASSERT_EQ(a.seen, b.seen) << "box " << i << " at " << c.x() << " " << c.y() << " " << c.z();
            (a.seen.empty() ? empty : walked)++;
        }
        // The table reaches both kinds: boxes with triangles and boxes without.
        EXPECT_GT(walked, 100);
        EXPECT_GT(empty, 20);
    }
}

}  // namespace
