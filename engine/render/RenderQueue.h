#pragma once
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/core/Mesh.h"
#include "engine/render/ParticleEmitter.h"
#include "engine/render/RenderSettings.h"

namespace tc {

class Scene;
class MeshRenderer;

// One sub-mesh of one renderer with its material, ready to draw.
struct DrawItem {
    const Mesh* mesh = nullptr;
    uint32_t submesh = 0;
    const Material* material = nullptr;
    const MeshRenderer* renderer = nullptr;
    Mat4 model{1};
    float distance = 0;  // from the camera: to the bounds' centre if transparent, else to the bounds
    bool castShadows = true;
    // Shadow casters: this many sub-meshes from `submesh` on, drawn as one range (their
    // indices follow each other). Camera views draw one sub-mesh per item.
    uint32_t submeshCount = 1;
    // Camera views: the item reaches into the view's see-through cone (drawn thinned).
    bool seeThrough = false;
};

// The cone from a camera's eye round the object it keeps in view (Camera::keepInView):
// a point at depth t along `axis` (t < front) whose offsets across (side, up) lie
// within halfSize * t is in front of the object and thinned out.
struct SeeThroughCone {
    bool on = false;
    Vec3 eye{0, 0, 0}, axis{0, 0, 1}, side{1, 0, 0}, up{0, 1, 0};
    float front = 0;                  // depth of the object's nearest side
    Vec2 halfSize{0, 0};              // the object's half width and height over its depth
    // Whether a point lies inside (the renderer's shader tests the same per pixel).
    bool contains(const Vec3& p) const;
};

// What one enabled camera sees this frame, in drawing order.
struct CameraView {
    const Camera* camera = nullptr;
    Mat4 view{1}, projection{1}, viewProjection{1};  // OpenGL clip space
    Vec3 position{0, 0, 0}, forward{0, 0, 1};
    int viewport[4] = {0, 0, 1, 1};  // pixels, origin bottom left
    bool clearDepthOnly = false;
    std::vector<DrawItem> opaque;       // grouped by mesh, sub-mesh and material
    std::vector<DrawItem> transparent;  // far to near
    std::vector<const ParticleEmitter*> particles;
    size_t culled = 0;  // renderers left out by the frustum (and the far clip)
    SeeThroughCone seeThrough;
};

struct DirectionalLight {
    Vec3 direction{0, -1, 0};  // the way the light travels
    Vec3 color{1, 1, 1};       // colour times intensity
    bool shadows = false;
};

// The CPU half of a frame: which cameras draw, what each one sees, the lights and the
// scene's look. The OpenGL renderer draws it; headless runs and tests inspect it.
struct RenderFrame {
    std::vector<CameraView> views;
    std::vector<DirectionalLight> lights;
    RenderSettings settings;
    double time = 0;  // scaled game seconds (Time::time()), for what moves by itself: water
    // Sun shadows cover a sphere in front of the first full-screen camera.
    float shadowDistance = 90;
    int shadowLight = -1;  // index into lights, -1: no shadows this frame
    Vec3 shadowCentre{0, 0, 0};
    float shadowRadius = 0;
    std::vector<DrawItem> shadowCasters;  // grouped like opaque items
    // Every mesh, texture and material referenced, keeping them alive for the frame.
    std::vector<std::shared_ptr<Mesh>> meshes;
    std::vector<std::shared_ptr<Texture>> textures;

    // Gathers the scene's active cameras (by depth, then scene order), lights,
    // renderers and emitters for a screen of width x height pixels.
    void build(Scene& scene, int width, int height);
    size_t drawItemCount() const;
};

// Planes of a view-projection matrix; a box is outside when it lies wholly behind one.
struct Frustum {
    Vec4 planes[6];
    explicit Frustum(const Mat4& viewProjection);
    bool intersects(const Vec3& centre, const Vec3& halfExtent) const;
};

// The view matrix of a camera at that pose: the game's left-handed frame turned into
// OpenGL's right-handed eye space (looking down -z).
Mat4 viewMatrix(const Vec3& position, const Quat& rotation);

// World-space box around the mesh bounds under a model matrix.
void worldBounds(const Mesh& mesh, const Mat4& model, Vec3& centre, Vec3& halfExtent);

// The casters whose bounds reach into a shadow map's volume (the light's
// view-projection), in their order, so that runs of one mesh stay together.
void castersInside(const std::vector<DrawItem>& casters, const Mat4& lightViewProjection, std::vector<DrawItem>& out);

}  // namespace tc
