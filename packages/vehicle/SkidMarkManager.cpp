/*
 * Stores tyre marks in a ring of bounded size and draws them as flat strips on the road. addMark
 * and clear change the ring and raise a revision number; after a frame, the mesh is built anew if
 * that number has moved since the last build. Running managers also enter a shared list, through
 * which find gives callers the one for their scene.
 */
#include <algorithm>
#include <unordered_map>

#include "engine/core/SceneObject.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/core/Registry.h"
#include "packages/vehicle/CarController.h"

namespace tc {

namespace {
// Running managers in activation order, across scenes.
std::vector<SkidMarkManager*>& running() {
    static std::vector<SkidMarkManager*> list;
    return list;
}
}  // namespace

void SkidMarkManager::onActivate() { running().push_back(this); }

// The list holds bare pointers, so a manager has to leave it here or find would go on handing it
// out.
void SkidMarkManager::onDeactivate() {
    auto& r = running();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

// With several managers in one scene the earliest activated wins; null when the scene has none
// running.
SkidMarkManager* SkidMarkManager::find(const Scene& scene) {
    for (SkidMarkManager* m : running())
        if (&m->scene() == &scene) return m;
    return nullptr;
}

void SkidMarkManager::addMark(const Vec3& position, const Vec3& normal, float intensity, const Vec3& side,
                              float halfWidth, uint32_t trail) {
    if (!enabled() || capacity <= 0) return;
    SkidMark m{position, normal, clamp01(intensity), side, halfWidth, trail};
    ++revision_;
    if (marks_.size() < size_t(capacity)) {
        marks_.push_back(m);
        return;
    }
    // Capacity may have been lowered since the last mark. The cut can leave next_ past the end,
    // hence the modulo below.
    if (marks_.size() > size_t(capacity)) marks_.resize(size_t(capacity));
    // Once the ring is full, next_ is the slot of the oldest mark. With capacity 3 holding A, B,
    // C, a mark D replaces A and next_ becomes 1, so marks() reads B, C, D.
    marks_[next_ % marks_.size()] = m;
    next_ = (next_ + 1) % marks_.size();
}

std::vector<SkidMark> SkidMarkManager::marks() const {
    std::vector<SkidMark> out;
    out.reserve(marks_.size());
    for (size_t i = 0; i < marks_.size(); ++i) out.push_back(marks_[(next_ + i) % marks_.size()]);
    return out;
}

void SkidMarkManager::clear() {
    marks_.clear();
    next_ = 0;
    ++revision_;
}

// However many marks a frame adds, they cost one rebuild.
void SkidMarkManager::onAfterFrame() {
    if (drawn_ == revision_) return;
    drawn_ = revision_;
    rebuildMesh();
}

void SkidMarkManager::rebuildMesh() {
    if (!mesh_) {
        mesh_ = std::make_shared<Mesh>();
        mesh_->submeshes.resize(1);
    }
    // A renderer already on the object keeps its own materials and shadow setting; just its mesh
    // is replaced.
    auto* renderer = object().getComponent<MeshRenderer>();
    if (!renderer) {
        renderer = &object().addComponent<MeshRenderer>();
        auto rubber = std::make_shared<Material>();
        rubber->color = {0.05f, 0.05f, 0.05f, 0.75f};
        rubber->transparent = true;
        renderer->materials = {rubber};
        renderer->castShadows = false;
    }
    renderer->mesh = mesh_;
    Mesh& m = *mesh_;
    m.vertices.clear();
    m.submeshes[0].clear();
    const Transform& t = transform();
    const Quat toLocal = glm::inverse(t.rotation());
    auto local = [&](const Vec3& p) { return toLocal * (p - t.position()); };
    const std::vector<SkidMark> all = marks();
    // The marks of one trail, oldest first, make a strip: a quad from each to the next
    // (the wheels' marks come in turn, so each trail keeps its own last mark). The
    // lift keeps it above the road it lies on.
    std::unordered_map<uint32_t, const SkidMark*> last;
    for (const SkidMark& b : all) {
        // Trail 0 stands for a mark that joins no strip.
        if (b.trail == 0) continue;
        auto it = last.find(b.trail);
        const SkidMark* a = it == last.end() ? nullptr : it->second;
        // Stored before the distance test, so after a jump the strip starts afresh from this mark.
        last[b.trail] = &b;
        if (!a || glm::length(b.position - a->position) > 3) continue;  // a jump: no strip across it
        const uint32_t base = uint32_t(m.vertices.size());
        // The side drawn faces the sky, whichever way the tyre slid across the strip.
        const Vec3 face = glm::cross((b.position - b.side * b.halfWidth) - (a->position - a->side * a->halfWidth),
                                     a->side * (2 * a->halfWidth));
        const bool up = glm::dot(face, a->normal) >= 0;
        for (const SkidMark* k : {a, &b}) {
            const Vec3 lift = k->normal * std::max(0.0f, this->lift);
            const Vec3 across = k->side * k->halfWidth;
            const Vec3 n = toLocal * k->normal;
            m.vertices.push_back({local(k->position + lift - across), n, {0, k->intensity}});
            m.vertices.push_back({local(k->position + lift + across), n, {1, k->intensity}});
        }
        static const uint32_t kUp[6] = {0, 2, 1, 1, 2, 3}, kDown[6] = {0, 1, 2, 1, 3, 2};
        // Both orders cover the same quad with opposite winding.
        for (uint32_t idx : up ? kUp : kDown) m.submeshes[0].push_back(base + idx);
    }
    if (m.vertices.empty()) {
        m.boundsMin = m.boundsMax = Vec3(0);
    } else {
        m.computeBounds();
    }
    m.changed();
}

TC_COMPONENT(SkidMarkManager, {
    t.field("capacity", &SkidMarkManager::capacity);
    t.field("lift", &SkidMarkManager::lift);
})

}  // namespace tc
