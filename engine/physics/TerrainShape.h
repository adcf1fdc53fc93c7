#pragma once
// A terrain collider's Bullet shape. Internal to engine/physics.
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

namespace tc {

// Bullet's heightfield, whose walk over the triangles under a box reads its vertices
// from a grid made once (when the shape is scaled) instead of making each one again
// for every quad it passes: Bullet's own walk reads the height through a virtual call
// and a switch on the data's type and scales it, four or five times a quad, for every
// convex shape against the ground in every substep. The triangles are the same, with
// the same vertices (Bullet's own getVertex made them), in the same order and winding,
// with the same part and index, and skipped by the same height test.
class TerrainShape : public btHeightfieldTerrainShape {
public:
    // The grid is read in place: heights (samplesX by samplesZ floats from 0 to top)
    // must outlive the shape, and a change of them needs a new shape.
    TerrainShape(int samplesX, int samplesZ, const float* heights, btScalar top);

    void setLocalScaling(const btVector3& scaling) override;
    void processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                             const btVector3& aabbMax) const override;

private:
    void makeVertices();
    const btVector3& vertex(int x, int z) const { return vertices_[z * m_heightStickWidth + x]; }
    btAlignedObjectArray<btVector3> vertices_;
};

}  // namespace tc
