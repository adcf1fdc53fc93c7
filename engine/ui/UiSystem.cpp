/*
 * Routes pointer events to the controls of the layout drawn last, then lays the canvas out again
 * and records the frame's draw list. Overlays see an event first; a press they leave goes through
 * hitTest to a control, which is held by pointer id so that later moves and the release find it.
 * The holds, the kept layout and the draw list share one static state, while the overlays sit in a
 * list of their own that reset does not touch.
 */
#include "engine/ui/UiSystem.h"

#include <algorithm>
#include <map>

#include "engine/core/Scene.h"
#include "engine/platform/Platform.h"
#include "engine/ui/UiPointerTarget.h"
#include "engine/ui/UiScreen.h"

namespace tc {
namespace {

struct UiState {
    std::map<int, Ref<Component>> held;  // pointer id -> the control it pressed
    std::vector<UiDrawItem> drawList;
    size_t overlayFrom = 0;  // where the overlays' items begin in drawList
    // The layout drawn last, and what it was built for.
    UiLayout drawn;
    const Scene* drawnScene = nullptr;
    uint64_t drawnGeneration = 0;
    bool haveDrawn = false;
};

bool sameScreen(const UiScreen& a, const UiScreen& b) {
    auto same = [](const Rect& x, const Rect& y) {
        return x.x == y.x && x.y == y.y && x.width == y.width && x.height == y.height;
    };
    // Only the banner's presence is compared: a strip that changes the room left for the canvas
    // shows up in view.
    return a.width == b.width && a.height == b.height && a.dpi == b.dpi && same(a.view, b.view) &&
           same(a.safe, b.safe) && a.banner.has_value() == b.banner.has_value();
}
UiState& st() {
    static UiState s;
    return s;
}

std::vector<UiSystem::Overlay>& overlays() {
    static std::vector<UiSystem::Overlay> o;
    return o;
}

UiPointer pointerFor(const UiLayout& layout, Component& handler, const SceneObject* hitObject, int id, Vec2 screen) {
    UiPointer p;
    p.id = id;
    p.screen = screen;
    // A control without an element of its own borrows the hit element's rectangle; with neither,
    // local and the rectangle stay zero.
    const UiElement* e = layout.find(&handler.object());
    if (!e && hitObject) e = layout.find(hitObject);
    if (e) {
        p.local = e->localPoint(screen);
        p.rectMin = e->min;
        p.rectMax = e->max;
    }
    return p;
}

// Asked again at each event, because a held control can be switched off between its press and its
// release.
UiPointerTarget* targetOf(Component* c) {
    return c && c->activeAndEnabled() ? dynamic_cast<UiPointerTarget*>(c) : nullptr;
}

void releaseHeld(const UiLayout& layout, int id, Vec2 screen, bool mayBeOver) {
    auto it = st().held.find(id);
    if (it == st().held.end()) return;
    Ref<Component> ref = it->second;
    st().held.erase(it);
    Component* c = ref.get();
    UiPointerTarget* t = targetOf(c);
    if (!t) return;
    // Compares controls, not elements, so a release over a button's child still counts when
    // hitTest climbs to that button.
    const bool over = mayBeOver && layout.hitTest(screen).handler == c;
    UiPointer p = pointerFor(layout, *c, nullptr, id, screen);
    Scene::guarded(c, "pointerUp", [&] { t->pointerUp(p, over); });
}

}  // namespace

UiLayout UiSystem::layout(Scene& scene) { return UiLayout::build(scene, UiScreen::current()); }

const UiLayout& UiSystem::currentLayout(Scene& scene) {
    auto& s = st();
    const UiScreen screen = UiScreen::current();
    // A rectangle that merely moved causes no rebuild, since the generation counts changes of the
    // active set; pointers then meet the positions last drawn.
    if (!s.haveDrawn || s.drawnScene != &scene || s.drawnGeneration != UiLayout::generation() ||
        !sameScreen(s.drawn.screen(), screen)) {
        s.drawn = UiLayout::build(scene, screen);
        s.drawnScene = &scene;
        s.drawnGeneration = UiLayout::generation();
        s.haveDrawn = true;
    }
    return s.drawn;
}

std::optional<Rect> UiSystem::reservedStrip(float width, float height, float dpi) {
    for (auto& o : overlays())
        if (o.reserve)
            if (auto r = o.reserve(width, height, dpi)) return r;
    return std::nullopt;
}

void UiSystem::handleInput(Scene& scene, const std::vector<PointerEvent>& events) {
    // Nothing in the input step lays the canvas out again, so this stays valid while
    // the handlers run (what they change shows in this frame's drawing).
    const UiLayout& lay = currentLayout(scene);
    const float w = float(Platform::screenWidth()), h = float(Platform::screenHeight());
    for (const PointerEvent& e : events) {
        bool taken = false;
        for (auto& o : overlays())
            if (!taken && o.pointer) taken = o.pointer(e, w, h);
        if (taken) continue;
        switch (e.kind) {
            case PointerEvent::Press: {
                // This also ends a hold whose release an overlay took: the old control gets
                // pointerUp with over false before the new press is tested.
                releaseHeld(lay, e.id, e.position, false);  // a release we never saw
                UiHit hit = lay.hitTest(e.position);
                UiPointerTarget* t = targetOf(hit.handler);
                if (!t || !t->pointerInteractable()) break;
                st().held[e.id] = Ref<Component>(hit.handler);
                UiPointer p = pointerFor(lay, *hit.handler, hit.object, e.id, e.position);
                Scene::guarded(hit.handler, "pointerDown", [&] { t->pointerDown(p); });
                break;
            }
            case PointerEvent::Move: {
                auto it = st().held.find(e.id);
                // There is no new hit test, so a slider keeps following a finger that has left it;
                // a move without a held press is ignored.
                if (it == st().held.end()) break;
                Component* c = it->second.get();
                UiPointerTarget* t = targetOf(c);
                if (!t) break;
                UiPointer p = pointerFor(lay, *c, nullptr, e.id, e.position);
                Scene::guarded(c, "pointerDrag", [&] { t->pointerDrag(p); });
                break;
            }
            case PointerEvent::Release: releaseHeld(lay, e.id, e.position, true); break;
        }
    }
    // Keys and sticks, for every active control on the canvas.
    for (const UiElement& el : lay.elements())
        for (auto& c : el.object->components())
            if (UiPointerTarget* t = targetOf(c.get())) Scene::guarded(c.get(), "uiInput", [&] { t->uiInput(); });
}

void UiSystem::buildDrawList(Scene& scene) {
    auto& s = st();
    // Built without asking currentLayout, because rectangles can move while the generation stays
    // the same.
    s.drawn = layout(scene);
    s.drawnScene = &scene;
    s.drawnGeneration = UiLayout::generation();
    s.haveDrawn = true;
    s.drawList = UiDrawList::build(s.drawn);
    s.overlayFrom = s.drawList.size();
    const float w = float(Platform::screenWidth()), h = float(Platform::screenHeight());
    for (auto& o : overlays())
        if (o.draw) o.draw(st().drawList, w, h);
}

void UiSystem::addOverlay(Overlay overlay) { overlays().push_back(std::move(overlay)); }

void UiSystem::clearOverlays() { overlays().clear(); }

const std::vector<UiDrawItem>& UiSystem::drawList() { return st().drawList; }

std::vector<UiDrawItem> UiSystem::overlayItems() {
    const auto& list = st().drawList;
    // With 12 canvas items and 3 from overlays this returns the last 3. Overlays get the whole
    // list and could shorten it, so min keeps the start inside it.
    return {list.begin() + std::ptrdiff_t(std::min(st().overlayFrom, list.size())), list.end()};
}

// Held controls are let go without a pointerUp.
void UiSystem::reset() { st() = UiState{}; }

}  // namespace tc
