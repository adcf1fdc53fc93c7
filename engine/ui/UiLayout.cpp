#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiPointerTarget.h"

namespace tc {
namespace {

class UiRects : public SceneSystem {
public:
    explicit UiRects(Scene&) {}
    std::vector<Ref<UIRect>> rects;
};

glm::mat3 translation(Vec2 t) {
    glm::mat3 m(1.0f);
    m[2] = glm::vec3(t, 1);
    return m;
}

glm::mat3 rotationCcw(float degrees) {
    float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
    glm::mat3 m(1.0f);
    m[0] = glm::vec3(c, s, 0);
    m[1] = glm::vec3(-s, c, 0);
    return m;
}

glm::mat3 tilt(const SceneObject& o, Vec2 pivot) {
    const Vec3 e = o.transform().localEulerAngles();
    if (e.x == 0 && e.y == 0 && e.z == 0) return glm::mat3(1.0f);
    glm::mat3 squash(1.0f);
    squash[0][0] = std::abs(std::cos(glm::radians(e.y)));
    squash[1][1] = std::abs(std::cos(glm::radians(e.x)));
    return translation(pivot) * rotationCcw(e.z) * squash * translation(-pivot);
}

Vec2 apply(const glm::mat3& m, Vec2 p) {
    glm::vec3 r = m * glm::vec3(p, 1.0f);
    return {r.x, r.y};
}

// Sibling indices from the scene root down: sorting by these is hierarchy order.
std::vector<size_t> orderKey(const SceneObject& o) {
    std::vector<size_t> key;
    for (const SceneObject* cur = &o; cur; cur = cur->parent()) {
        const auto& siblings = cur->parent() ? cur->parent()->children() : cur->scene().roots();
        auto it = std::find(siblings.begin(), siblings.end(), cur);
        key.push_back(size_t(it - siblings.begin()));
    }
    std::reverse(key.begin(), key.end());
    return key;
}

bool hasRectAbove(const SceneObject& o) {
    for (SceneObject* p = o.parent(); p; p = p->parent())
        if (p->getComponent<UIRect>()) return true;
    return false;
}

struct Frame {
    Vec2 min, max;
    glm::mat3 hit, draw;
    float scale;
};

void walk(SceneObject& o, const Frame& parent, std::vector<UiElement>& out) {
    if (!o.activeInScene()) return;
    Frame mine = parent;
    if (UIRect* r = o.getComponent<UIRect>()) {
        const Vec2 span = parent.max - parent.min;
        const Vec2 lo = parent.min + r->anchorMin * span;
        const Vec2 hi = parent.min + r->anchorMax * span;
        const Vec2 size = (hi - lo) + r->size;
        const Vec2 pivotPos = lo + (hi - lo) * r->pivot + r->position;
        mine.min = pivotPos - r->pivot * size;
        mine.max = mine.min + size;
        const glm::mat3 turn = translation(pivotPos) * rotationCcw(r->rotation) * translation(-pivotPos);
        mine.hit = parent.hit * turn;
        Vec2 offset{0, 0};
        for (auto& c : o.components())
            if (auto* t = dynamic_cast<UiPointerTarget*>(c.get()); t && c->enabled()) offset += t->uiDrawOffset();
        // The object's own rotation shows as a tilt of what is drawn (a pedal pressed down
        // about x looks shorter, a button turned about y narrower, about z it turns);
        // where it can be touched stays the rect itself.
        mine.draw = parent.draw * turn * translation(offset) * tilt(o, pivotPos);
        UiElement e;
        e.object = &o;
        e.rect = r;
        e.min = mine.min;
        e.max = mine.max;
        e.toScreen = mine.hit;
        e.drawToScreen = mine.draw;
        e.scale = mine.scale;
        out.push_back(e);
    }
    for (SceneObject* ch : o.children()) walk(*ch, mine, out);
}

}  // namespace

void UiLayout::track(UIRect& rect, bool active) {
    auto& list = rect.scene().system<UiRects>().rects;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<UIRect>& r) { return !r.get() || r.get() == &rect; }),
               list.end());
    if (active) list.emplace_back(&rect);
}

Vec2 UiElement::screenPoint(Vec2 local, bool drawn) const { return apply(drawn ? drawToScreen : toScreen, local); }

Vec2 UiElement::localPoint(Vec2 screen) const { return apply(glm::inverse(toScreen), screen); }

bool UiElement::contains(Vec2 screen) const {
    Vec2 p = localPoint(screen);
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

UiLayout UiLayout::build(Scene& scene, float screenW, float screenH) {
    UiLayout layout;
    auto* sys = scene.findSystem<UiRects>();
    if (!sys || sys->rects.empty() || screenW <= 0 || screenH <= 0) return layout;

    std::vector<std::pair<std::vector<size_t>, SceneObject*>> roots;
    for (auto& ref : sys->rects) {
        UIRect* r = ref.get();
        if (!r || !r->object().activeInScene() || hasRectAbove(r->object())) continue;
        roots.emplace_back(orderKey(r->object()), &r->object());
    }
    std::sort(roots.begin(), roots.end());

    for (auto& [key, root] : roots) {
        Canvas* canvas = root->getComponentInParent<Canvas>();
        const float s = canvas ? canvas->scaleFor(screenW, screenH) : Canvas::scaleFor(screenW, screenH, {960, 640}, 0.5f);
        // Canvas units, y up, to screen pixels, y down.
        glm::mat3 toScreen(1.0f);
        toScreen[0] = glm::vec3(s, 0, 0);
        toScreen[1] = glm::vec3(0, -s, 0);
        toScreen[2] = glm::vec3(0, screenH, 1);
        Frame f{{0, 0}, {screenW / s, screenH / s}, toScreen, toScreen, s};
        walk(*root, f, layout.elements_);
    }
    for (size_t i = 0; i < layout.elements_.size(); ++i) layout.index_[layout.elements_[i].object] = i;
    return layout;
}

const UiElement* UiLayout::find(const SceneObject* o) const {
    auto it = index_.find(o);
    return it == index_.end() ? nullptr : &elements_[it->second];
}

UiHit UiLayout::hitTest(Vec2 screen) const {
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        SceneObject& o = *it->object;
        bool catches = false;
        if (auto* img = o.getComponent<UIImage>(); img && img->enabled() && img->raycastTarget) catches = true;
        for (auto& c : o.components())
            if (c->enabled() && dynamic_cast<UiPointerTarget*>(c.get())) catches = true;
        if (!catches || !it->contains(screen)) continue;

        UiHit hit;
        hit.object = &o;
        for (SceneObject* cur = &o; cur && !hit.handler; cur = cur->parent())
            for (auto& c : cur->components())
                if (auto* t = dynamic_cast<UiPointerTarget*>(c.get()); t && c->enabled()) {
                    hit.handler = c.get();
                    hit.target = t;
                    break;
                }
        return hit;
    }
    return {};
}

}  // namespace tc
