/*
 * Derives bounds and triangle count from the mesh's own arrays.
 */
#include "engine/core/Mesh.h"

namespace tc {

void Mesh::computeBounds() {
    // Without vertices the earlier bounds stay, initially the unit cube.
    if (vertices.empty()) return;
    boundsMin = boundsMax = vertices[0].position;
    for (auto& v : vertices) {
        boundsMin = glm::min(boundsMin, v.position);
        boundsMax = glm::max(boundsMax, v.position);
    }
}

size_t Mesh::triangleCount() const {
    size_t n = 0;
    for (auto& s : submeshes) n += s.size() / 3;
    return n;
}

}  // namespace tc
