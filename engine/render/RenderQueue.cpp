/*
 * Turns a scene into a RenderFrame, the lists a renderer can draw without walking the scene again.
 * build() collects the active components once, with world boxes for the renderers, then makes a
 * culled and sorted view per camera, and last the shadow casters, which depend on the first view
 * that is not depth-only. The boxes serve culling, sorting, the see-through cone and shadows
 * alike. Draw items hold raw pointers: the frame's lists keep meshes and textures alive, but
 * renderers and materials must outlive its use.
 */
#include "engine/render/RenderQueue.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>
#include <unordered_set>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/render/MeshRenderer.h"

namespace tc {

// The inverse of the camera's pose, then the z flip. For an unrotated camera at the origin, a
// point 5 m ahead at (0, 0, 5) lands at (0, 0, -5).
Mat4 viewMatrix(const Vec3& position, const Quat& rotation) {
    Mat4 world = glm::translate(Mat4(1), position) * glm::mat4_cast(rotation);
    // Flipping z here is the single place where the left-handed world meets OpenGL.
    return glm::scale(Mat4(1), Vec3(1, 1, -1)) * glm::inverse(world);
}

// Moves the centre by the full matrix and the half extents by its absolute 3x3 part, which bounds
// the turned box without visiting eight corners. A box of half size (1, 1, 1) turned 45 degrees
// about y gets about (1.41, 1, 1.41).
void worldBounds(const Mesh& mesh, const Mat4& model, Vec3& centre, Vec3& halfExtent) {
    Vec3 c = (mesh.boundsMin + mesh.boundsMax) * 0.5f, e = (mesh.boundsMax - mesh.boundsMin) * 0.5f;
    centre = Vec3(model * Vec4(c, 1));
    // Only the upper 3x3 is filled in, and only that part is read below.
    Mat4 a;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = std::abs(model[i][j]);
    halfExtent = Vec3(a[0]) * e.x + Vec3(a[1]) * e.y + Vec3(a[2]) * e.z;
}

// Transposing makes the matrix's rows reachable as t[i]. Clip space demands -w <= x <= w, so row 3
// plus or minus row 0 is non-negative inside, and likewise for y and z. The planes are not
// normalised: their sign is usable, their value is not a distance in metres.
Frustum::Frustum(const Mat4& m) {
    Mat4 t = glm::transpose(m);
    planes[0] = t[3] + t[0];
    planes[1] = t[3] - t[0];
    planes[2] = t[3] + t[1];
    planes[3] = t[3] - t[1];
    planes[4] = t[3] + t[2];
    planes[5] = t[3] - t[2];
}

// Tests, for each plane, the box corner farthest along its normal; if even that one is behind, the
// whole box is. A large box near a frustum corner can pass though it is outside, which costs a
// draw but never loses a visible object.
bool Frustum::intersects(const Vec3& c, const Vec3& e) const {
    for (const Vec4& p : planes) {
        Vec3 n(p);
        if (glm::dot(n, c) + p.w + glm::dot(glm::abs(n), e) < 0) return false;
    }
    return true;
}

// `out` must be a different vector from `casters`, since it is cleared before the input is read.
void castersInside(const std::vector<DrawItem>& casters, const Mat4& lightViewProjection, std::vector<DrawItem>& out) {
    out.clear();
    Frustum volume(lightViewProjection);
    for (const DrawItem& d : casters) {
        Vec3 c, e;
        worldBounds(*d.mesh, d.model, c, e);
        if (volume.intersects(c, e)) out.push_back(d);
    }
}

namespace {

// One shared instance, so items without a material have the same address and sort into one group.
const Material& defaultMaterial() {
    static const Material m;
    return m;
}

// A renderer's matrix and world box, worked out once per build and reused by each view and the
// shadow pass.
struct Placed {
    const MeshRenderer* renderer;
    Mat4 model;
    Vec3 centre, halfExtent;
};

struct Collected {
    std::vector<const Camera*> cameras;
    std::vector<const Light*> lights;
    std::vector<Placed> renderers;
    std::vector<const ParticleEmitter*> emitters;
};

// Depth first, a parent before its children, which gives the scene order that later stable sorts
// preserve. An inactive object ends the walk for its whole subtree.
void collect(const SceneObject& o, Collected& out) {
    if (!o.activeInScene()) return;
    for (auto& c : o.components()) {
        if (!c->activeAndEnabled()) continue;
        Component* p = c.get();
        if (auto* mr = dynamic_cast<MeshRenderer*>(p)) {
            // Later code dereferences the mesh unchecked and relies on this test.
            if (mr->mesh && !mr->mesh->submeshes.empty()) {
                Placed pl{mr, o.transform().worldMatrix(), {}, {}};
                worldBounds(*mr->mesh, pl.model, pl.centre, pl.halfExtent);
                out.renderers.push_back(pl);
            }
        } else if (auto* cam = dynamic_cast<Camera*>(p)) {
            out.cameras.push_back(cam);
        } else if (auto* l = dynamic_cast<Light*>(p)) {
            out.lights.push_back(l);
        } else if (auto* e = dynamic_cast<ParticleEmitter*>(p)) {
            out.emitters.push_back(e);
        }
    }
    for (SceneObject* ch : o.children()) collect(*ch, out);
}

// The cone from `eye` round the bounds of the renderers of `keep` and its children.
SeeThroughCone coneRound(const Vec3& eye, const SceneObject& keep, const std::vector<Placed>& renderers) {
    SeeThroughCone c;
    Vec3 lo(1e30f), hi(-1e30f);
    for (const Placed& p : renderers) {
        const SceneObject& o = p.renderer->object();
        if (&o != &keep && !o.isDescendantOf(&keep)) continue;
        lo = glm::min(lo, p.centre - p.halfExtent);
        hi = glm::max(hi, p.centre + p.halfExtent);
    }
    // No renderer matched, so the bounds are still inverted; the cone is returned switched off.
    if (lo.x > hi.x) return c;
    const Vec3 centre = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    const float depth = glm::length(centre - eye);
    // With the eye at the centre there is no direction to divide out.
    if (depth < 1e-3f) return c;
    c.eye = eye;
    c.axis = (centre - eye) / depth;
    // Looking straight up or down makes this cross product vanish, hence the fixed x axis as a
    // fallback.
    Vec3 side = glm::cross(Vec3(0, 1, 0), c.axis);
    c.side = glm::length(side) > 1e-3f ? glm::normalize(side) : Vec3(1, 0, 0);
    c.up = glm::cross(c.axis, c.side);
    // Subtracts the box's reach along the axis. A box of half size (1, 1, 2) centred 10 m straight
    // ahead on z gives front = 8 and halfSize = (0.105, 0.1).
    c.front = depth - glm::dot(glm::abs(c.axis), half);
    // The camera inside the object's box: nothing can be in front of it.
    if (c.front < 0.3f) return c;
    // The box's outline as seen at its centre's depth; its lower edge then meets flat
    // ground under the object, so the road in front of it is never thinned.
    c.halfSize = Vec2(glm::dot(glm::abs(c.side), half) * 1.05f, glm::dot(glm::abs(c.up), half)) / depth;
    // Set last, so the early returns above leave the cone off.
    c.on = true;
    return c;
}

}  // namespace

// The cross-section is an ellipse that grows with depth: with halfSize (0.105, 0.1) it is 0.42 by
// 0.4 m in half axes at t = 4. Points behind the eye, or at or beyond `front`, are outside.
bool SeeThroughCone::contains(const Vec3& p) const {
    if (!on) return false;
    const Vec3 d = p - eye;
    const float t = glm::dot(d, axis);
    if (t <= 0 || t >= front) return false;
    const Vec2 q = Vec2(glm::dot(d, side), glm::dot(d, up)) / (halfSize * t);
    return glm::dot(q, q) < 1;
}

// Refills the frame in place. shadowDistance is an input that the caller sets beforehand; the
// settings are copied, so changes made after this call wait for the next build.
void RenderFrame::build(Scene& scene, int width, int height) {
    views.clear();
    lights.clear();
    meshes.clear();
    textures.clear();
    shadowCasters.clear();
    shadowLight = -1;
    settings = RenderSettings::current();
    time = Time::time();

    Collected got;
    for (SceneObject* r : scene.roots()) collect(*r, got);

    for (const Light* l : got.lights) {
        DirectionalLight d;
        d.direction = glm::normalize(l->transform().forward());
        d.color = Vec3(l->color.r, l->color.g, l->color.b) * l->intensity;
        d.shadows = l->shadows;
        lights.push_back(d);
    }

    // One set of addresses serves textures and meshes across all views and the shadow pass, so
    // each is held once however often it is used.
    std::unordered_set<const void*> seen;
    auto keepTexture = [&](const std::shared_ptr<Texture>& t) {
        if (t && seen.insert(t.get()).second) textures.push_back(t);
    };
    if (settings.skybox) keepTexture(settings.skybox->texture);

    // Stable, so cameras of equal depth keep their scene order.
    std::stable_sort(got.cameras.begin(), got.cameras.end(),
                     [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    for (const Camera* cam : got.cameras) {
        CameraView v;
        v.camera = cam;
        v.clearDepthOnly = cam->clearDepthOnly;
        const Vec4& vp = cam->viewport;
        // Fractions of the screen rounded to the nearest pixel. Width and height are at least 1,
        // which keeps the aspect division below valid.
        v.viewport[0] = int(vp.x * width + 0.5f);
        v.viewport[1] = int(vp.y * height + 0.5f);
        v.viewport[2] = std::max(1, int(vp.z * width + 0.5f));
        v.viewport[3] = std::max(1, int(vp.w * height + 0.5f));
        const Transform& t = cam->transform();
        v.position = t.position();
        v.forward = t.forward();
        float aspect = float(v.viewport[2]) / float(v.viewport[3]);
        // Keeps near above zero and far beyond near, as the projection divides by their
        // difference.
        float nearClip = std::max(cam->nearClip, 1e-3f);
        float farClip = std::max(cam->farClip, nearClip * 1.001f);
        v.view = viewMatrix(v.position, t.rotation());
        // The field of view spans the view's shorter side: a phone held upright sees as
        // much across as held sideways, instead of a narrow slot of the scene.
        float fov = glm::radians(std::clamp(cam->fieldOfView, 1.0f, 179.0f));
        // glm::perspective takes the vertical angle, so an upright view widens it: 60 degrees at
        // aspect 0.5 becomes about 98, which leaves 60 across.
        if (aspect < 1) fov = std::min(glm::radians(179.0f), 2 * std::atan(std::tan(fov / 2) / aspect));
        v.projection = glm::perspective(fov, aspect, nearClip, farClip);
        v.viewProjection = v.projection * v.view;
        Frustum frustum(v.viewProjection);
        const SceneObject* keep = cam->keepInView.get();
        if (keep && keep->activeInScene()) v.seeThrough = coneRound(v.position, *keep, got.renderers);
        // The box round the cone, for picking the items that may reach into it.
        Vec3 coneLo = v.position, coneHi = v.position;
        if (v.seeThrough.on) {
            const SeeThroughCone& c = v.seeThrough;
            for (float sx : {-1.0f, 1.0f})
                for (float sy : {-1.0f, 1.0f}) {
                    // The eye and these four corners at depth `front` span a pyramid that encloses
                    // the elliptical cone.
                    Vec3 corner = c.eye + (c.axis + c.side * (sx * c.halfSize.x) + c.up * (sy * c.halfSize.y)) * c.front;
                    coneLo = glm::min(coneLo, corner);
                    coneHi = glm::max(coneHi, corner);
                }
        }

        for (const Placed& p : got.renderers) {
            // Counts whole renderers, not sub-meshes.
            if (!frustum.intersects(p.centre, p.halfExtent)) {
                ++v.culled;
                continue;
            }
            const MeshRenderer& mr = *p.renderer;
            if (seen.insert(mr.mesh.get()).second) meshes.push_back(mr.mesh);
            // Transparent items are sorted by their centres' distance; opaque ones by
            // the distance to their bounds, so a mesh that spreads round the camera (the
            // ground, a whole town's trees) counts as near and is drawn early.
            const float toCentre = glm::length(p.centre - v.position);
            // Per axis, the gap between camera and box, or 0 where they overlap; a camera inside
            // the box gets distance 0.
            const float toBox = glm::length(glm::max(glm::abs(v.position - p.centre) - p.halfExtent, Vec3(0)));
            for (uint32_t s = 0; s < mr.mesh->submeshes.size(); ++s) {
                if (mr.mesh->submeshes[s].empty()) continue;
                // A missing or null material slot falls back to the default, so `m` is never null.
                const Material* m = s < mr.materials.size() && mr.materials[s] ? mr.materials[s].get() : &defaultMaterial();
                if (s < mr.materials.size() && mr.materials[s]) keepTexture(mr.materials[s]->texture);
                DrawItem d{mr.mesh.get(), s, m, &mr, p.model, m->transparent ? toCentre : toBox, mr.castShadows};
                // Only what casts a shadow, the solid scenery: a guiding arrow or a
                // mark on the road in front of the object stays as it is.
                d.seeThrough = v.seeThrough.on && mr.castShadows && glm::all(glm::lessThan(p.centre - p.halfExtent, coneHi)) &&
                               glm::all(glm::greaterThan(p.centre + p.halfExtent, coneLo)) &&
                               !(&mr.object() == keep || mr.object().isDescendantOf(keep));
                (m->transparent ? v.transparent : v.opaque).push_back(d);
            }
        }
        // Equal mesh, sub-mesh and material must end up adjacent, because the renderer joins only
        // neighbouring items into one instanced draw. The address order itself means nothing;
        // distance merely orders items within a group.
        std::sort(v.opaque.begin(), v.opaque.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            if (a.submesh != b.submesh) return a.submesh < b.submesh;
            if (a.material != b.material) return a.material < b.material;
            return a.distance < b.distance;
        });
        // Blending needs far before near. Sub-meshes of one renderer share a distance, and the
        // stable sort keeps them in index order.
        std::stable_sort(v.transparent.begin(), v.transparent.end(),
                         [](const DrawItem& a, const DrawItem& b) { return a.distance > b.distance; });
        // Emitters are not culled: each view gets them all.
        v.particles = got.emitters;
        views.push_back(std::move(v));
    }

    // The first light that asks for shadows is the only one to get them.
    for (size_t i = 0; i < lights.size() && shadowLight < 0; ++i)
        if (lights[i].shadows) shadowLight = int(i);
    auto main = std::find_if(views.begin(), views.end(), [](const CameraView& v) { return !v.clearDepthOnly; });
    if (shadowLight >= 0 && main != views.end() && shadowDistance > 0) {
        // The sphere runs from the camera to `reach`: with 90 m and a farther clip plane, the
        // radius is 45 and the centre lies 45 m ahead.
        float reach = std::min(shadowDistance, main->camera->farClip);
        shadowRadius = reach * 0.5f;
        shadowCentre = main->position + main->forward * shadowRadius;
        // Tall things outside the sphere still throw shadows into it.
        const float margin = 40;
        // Walks all collected renderers, not a view's items, since something off screen can still
        // throw a shadow into the picture.
        for (const Placed& p : got.renderers) {
            if (!p.renderer->castShadows) continue;
            // Offset from the sphere's centre to the nearest point of the box, compared squared.
            // With radius 45, casters within 85 m are kept.
            Vec3 d = glm::max(glm::abs(p.centre - shadowCentre) - p.halfExtent, Vec3(0));
            if (glm::dot(d, d) > (shadowRadius + margin) * (shadowRadius + margin)) continue;
            const MeshRenderer& mr = *p.renderer;
            if (seen.insert(mr.mesh.get()).second) meshes.push_back(mr.mesh);
            // The depth map needs no materials: each run of sub-meshes between the
            // transparent ones (which throw no shadow) is one range of indices.
            const auto& subs = mr.mesh->submeshes;
            // No increment here: each path through the body moves `s` on. Solid, solid,
            // transparent, empty, solid gives two items, sub-meshes 0-1 and 3-4.
            for (uint32_t s = 0; s < subs.size();) {
                auto casts = [&](uint32_t k) {
                    const Material* m = k < mr.materials.size() && mr.materials[k] ? mr.materials[k].get() : &defaultMaterial();
                    // An empty sub-mesh adds no indices, so it may sit inside a run without
                    // splitting it.
                    return subs[k].empty() || !m->transparent;
                };
                if (!casts(s)) {
                    ++s;
                    continue;
                }
                uint32_t end = s;
                size_t indices = 0;
                while (end < subs.size() && casts(end)) indices += subs[end++].size();
                // A run made only of empty sub-meshes produces no item.
                if (indices) {
                    DrawItem d{mr.mesh.get(), s, nullptr, &mr, p.model, 0, true};
                    d.submeshCount = end - s;
                    shadowCasters.push_back(d);
                }
                s = end;
            }
        }
        // Orders by the same three values the shadow pass compares when it joins casters into one
        // instanced call.
        std::sort(shadowCasters.begin(), shadowCasters.end(), [](const DrawItem& a, const DrawItem& b) {
            if (a.mesh != b.mesh) return a.mesh < b.mesh;
            return a.submesh != b.submesh ? a.submesh < b.submesh : a.submeshCount < b.submeshCount;
        });
    }
}

// Counts the views' items only; shadow casters and particles are left out.
size_t RenderFrame::drawItemCount() const {
    size_t n = 0;
    for (auto& v : views) n += v.opaque.size() + v.transparent.size();
    return n;
}

}  // namespace tc
