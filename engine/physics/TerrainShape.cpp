/*
 * Serves heightfield triangles from a table of finished vertices. The constructor and each change
 * of scale refill the table; processAllTriangles then turns the query box into a range of grid
 * cells and hands the callback up to two triangles a cell, dropping those whose heights miss the
 * box.
 */
#include "engine/physics/TerrainShape.h"

namespace tc {

TerrainShape::TerrainShape(int samplesX, int samplesZ, const float* heights, btScalar top)
    : btHeightfieldTerrainShape(samplesX, samplesZ, heights, btScalar(0), top, 1, false) {
    // Needed even if the shape is never scaled: the table would otherwise be empty when the first
    // query reads it.
    makeVertices();
}

void TerrainShape::setLocalScaling(const btVector3& scaling) {
    // The base must take the new scale first, since getVertex multiplies by it.
    btHeightfieldTerrainShape::setLocalScaling(scaling);
    makeVertices();
}

void TerrainShape::makeVertices() {
    // Rows of x, one after another along z: in a grid 3 samples wide, sample (1, 2) is entry 2 * 3
    // + 1 = 7, as vertex() expects.
    vertices_.resize(m_heightStickWidth * m_heightStickLength);
    for (int z = 0; z < m_heightStickLength; ++z)
        for (int x = 0; x < m_heightStickWidth; ++x) getVertex(x, z, vertices_[z * m_heightStickWidth + x]);
}

// Bullet's walk (btHeightfieldTerrainShape::processAllTriangles) for a grid with y up.
void TerrainShape::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                       const btVector3& aabbMax) const {
    if (m_upAxis != 1) {
        btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
        return;
    }
    // The box in the grid's own (unscaled) units, about its origin.
    const btVector3 unscale(1.f / m_localScaling[0], 1.f / m_localScaling[1], 1.f / m_localScaling[2]);
    btVector3 localAabbMin = aabbMin * unscale;
    btVector3 localAabbMax = aabbMax * unscale;
    // Moves the box from the shape's centre to sample coordinates counted from 0. With 5 samples
    // across, the origin is 2, so x from -1 to 0.4 becomes 1 to 2.4.
    localAabbMin += m_localOrigin;
    localAabbMax += m_localOrigin;
    int qMin[3], qMax[3];
    quantizeWithClamp(qMin, localAabbMin, 0);
    quantizeWithClamp(qMax, localAabbMax, 1);
    // One more sample each way: a box between two grid points still meets them.
    for (int i = 0; i < 3; ++i) {
        // Quantizing rounds to the nearest sample: 1 to 2.4 gives 1 and 2, and as the end is
        // exclusive, cell 2 would be lost. Widened to 0 and 3, cells 0, 1 and 2 are visited. The
        // clamps below bring the range back inside the grid.
        --qMin[i];
        ++qMax[i];
    }
    int startX = 0, endX = m_heightStickWidth - 1, startJ = 0, endJ = m_heightStickLength - 1;
    if (qMin[0] > startX) startX = qMin[0];
    if (qMax[0] < endX) endX = qMax[0];
    if (qMin[2] > startJ) startJ = qMin[2];
    if (qMax[2] < endJ) endJ = qMax[2];

    // Left in scaled units, because the table's vertices are scaled too.
    const Range aabbUpRange(aabbMin[1], aabbMax[1]);
    int indices[3] = {0, 1, 2};
    if (m_flipTriangleWinding) {
        // Swapping the first and last slots reverses the winding of both triangles in each cell.
        indices[0] = 2;
        indices[2] = 0;
    }
    btVector3 v[3];
    auto upRangeOf = [](const btVector3* t) {
        return Range(btMin(t[0][1], btMin(t[1][1], t[2][1])), btMax(t[0][1], btMax(t[1][1], t[2][1])));
    };
    for (int j = startJ; j < endJ; j++) {
        for (int x = startX; x < endX; x++) {
            // Picks the cell's diagonal: here from (x, j) to (x+1, j+1), in the other branch from
            // (x+1, j) to (x, j+1).
            if (m_flipQuadEdges || (m_useDiamondSubdivision && !((j + x) & 1)) || (m_useZigzagSubdivision && !(j & 1))) {
                v[indices[0]] = vertex(x, j);
                v[indices[1]] = vertex(x, j + 1);
                v[indices[2]] = vertex(x + 1, j + 1);
                Range up = upRangeOf(v);
                if (up.overlaps(aabbUpRange)) callback->processTriangle(v, 2 * x, j);
                // Must come before the next line overwrites the slot it copies; the two triangles
                // share this corner and the first one.
                v[indices[1]] = v[indices[2]];
                v[indices[2]] = vertex(x + 1, j);
                // The range grows from the first triangle's, so it spans all four corners. If only
                // (x, j+1) is at height 5 and the rest at 0, a box from 4 to 6 still gets the flat
                // second triangle.
                up.min = btMin(up.min, v[indices[2]][1]);
                up.max = btMax(up.max, v[indices[2]][1]);
                if (up.overlaps(aabbUpRange)) callback->processTriangle(v, 2 * x + 1, j);
            } else {
                v[indices[0]] = vertex(x, j);
                v[indices[1]] = vertex(x, j + 1);
                v[indices[2]] = vertex(x + 1, j);
                Range up = upRangeOf(v);
                if (up.overlaps(aabbUpRange)) callback->processTriangle(v, 2 * x, j);
                v[indices[0]] = v[indices[2]];
                v[indices[2]] = vertex(x + 1, j + 1);
                up.min = btMin(up.min, v[indices[2]][1]);
                up.max = btMax(up.max, v[indices[2]][1]);
                if (up.overlaps(aabbUpRange)) callback->processTriangle(v, 2 * x + 1, j);
            }
        }
    }
}

}  // namespace tc
