#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Mesh.h"

namespace tc {

// Meshes made in code, and the "mesh" asset maker that hands them out by name.
// Front faces wind so that cross(b - a, c - a) points out of the surface, in world
// coordinates; the renderer accounts for the left-handed frame.
//
// Sizes: "box" 1 x 1 x 1, "sphere" 1 across, "cylinder" and "capsule" 1 across and
// 2 high, "cone" 1 across and 1 high (base at y = -0.5), "plane" 10 x 10 facing up,
// "quad" 1 x 1 facing -z (towards a camera that looks along +z). All centred.
class MeshFactory {
public:
    static std::shared_ptr<Mesh> box();
    static std::shared_ptr<Mesh> sphere(int slices = 24, int stacks = 16);
    static std::shared_ptr<Mesh> cylinder(int slices = 24);
    static std::shared_ptr<Mesh> cone(int slices = 24);
    static std::shared_ptr<Mesh> capsule(int slices = 24, int stacks = 8);
    static std::shared_ptr<Mesh> plane(int cells = 10);
    static std::shared_ptr<Mesh> quad();

    // A height field of samplesX x samplesZ heights (0..1, x varying fastest) spread
    // over size.x by size.z from the object's origin, size.y high, as a terrain
    // collider holds it. uvTiles repeats the texture that many times across.
    static std::shared_ptr<Mesh> terrain(const std::vector<float>& heights, int samplesX, int samplesZ,
                                         const Vec3& size, float uvTiles = 1);

    // Wavefront OBJ text: v, vt, vn, f (polygons fanned), usemtl starts a new slot in
    // order of first use. Right-handed files are mirrored into the game's frame.
    // Returns nullptr and sets error on malformed input.
    static std::shared_ptr<Mesh> parseObj(const std::string& text, std::string& error);
    static std::shared_ptr<Mesh> loadObj(const std::string& path, std::string& error);

    // The generated mesh of that name, or nullptr.
    static std::shared_ptr<Mesh> make(const std::string& name);

    // Installs the "mesh" asset maker: generated names, and "*.obj" files found under
    // contentDir (relative names only; a name that climbs out of it is refused).
    static void installMaker(const std::string& contentDir = "content");
};

}  // namespace tc
