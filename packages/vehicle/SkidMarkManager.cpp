#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/scene/Registry.h"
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

void SkidMarkManager::onDeactivate() {
    auto& r = running();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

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
    if (marks_.size() > size_t(capacity)) marks_.resize(size_t(capacity));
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

TC_COMPONENT(SkidMarkManager, { t.field("capacity", &SkidMarkManager::capacity); })

}  // namespace tc
