/*
 * Works out where each active rectangle lies on the screen and which element a point meets.
 * Rectangles enter a per-scene list through track; build picks those with no rectangle above them,
 * sorts them into hierarchy order and walks down from each, handing a Frame from parent to child.
 * Each element gets two transforms, one for touching and one for drawing, which also takes draw
 * offsets and tilt. Elements are stored parents before children, so drawing runs forwards through
 * them and hitTest backwards.
 */
#include "engine/ui/UiLayout.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiPointerTarget.h"

namespace tc {
namespace {

const Canvas& defaultCanvas() {
    static const Canvas c;
    return c;
}

// One counter for all scenes, raised when a rectangle is tracked or untracked or a scene's list is
// destroyed, so a holder of an older number can tell that something changed.
uint64_t& rectGeneration() {
    static uint64_t g = 0;
    return g;
}

class UiRects : public SceneSystem {
public:
    explicit UiRects(Scene&) {}
    ~UiRects() override { ++rectGeneration(); }
    std::vector<Ref<UIRect>> rects;
};

glm::mat3 translation(Vec2 t) {
    glm::mat3 m(1.0f);
    // glm matrices are indexed by column, so m[2] is the translation.
    m[2] = glm::vec3(t, 1);
    return m;
}

glm::mat3 rotationCcw(float degrees) {
    float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
    glm::mat3 m(1.0f);
    // With y up this turns counter-clockwise: 90 degrees takes (1, 0) to (0, 1).
    m[0] = glm::vec3(c, s, 0);
    m[1] = glm::vec3(-s, c, 0);
    return m;
}

glm::mat3 tilt(const SceneObject& o, Vec2 pivot) {
    const Vec3 e = o.transform().localEulerAngles();
    if (e.x == 0 && e.y == 0 && e.z == 0) return glm::mat3(1.0f);
    glm::mat3 squash(1.0f);
    // A turn of 60 degrees about y halves the width. The absolute value keeps a turn past 90
    // degrees from mirroring the element.
    squash[0][0] = std::abs(std::cos(glm::radians(e.y)));
    squash[1][1] = std::abs(std::cos(glm::radians(e.x)));
    // Read from right to left: the pivot is moved to the origin, then the element is squashed,
    // turned and moved back.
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
    // Collected from the object upwards, so reversed to compare from the root down. The second
    // child of the first root has the key 0, 1, which sorts after 0 and before 1.
    std::reverse(key.begin(), key.end());
    return key;
}

bool hasRectAbove(const SceneObject& o) {
    // Looks at all ancestors, not just the parent, because walk also reaches rectangles through
    // objects that have none.
    for (SceneObject* p = o.parent(); p; p = p->parent())
        if (p->getComponent<UIRect>()) return true;
    return false;
}

glm::mat3 scaling(Vec2 pivot, float k) {
    glm::mat3 m(1.0f);
    m[0][0] = k;
    m[1][1] = k;
    return translation(pivot) * m * translation(-pivot);
}

// Where a UIFlow puts each element it places: the centre of its cell, in the flow's frame.
struct Placement {
    Vec2 centre;
    float scale = 1;
};
using Placements = std::unordered_map<const SceneObject*, Placement>;

// What a parent hands to its children: its rectangle in canvas units, the transforms from there to
// the screen, and the accumulated scale. placed points into the placements held by the walk call
// of the flow's object, valid while that call visits its children.
struct Frame {
    Vec2 min, max;
    glm::mat3 hit, draw;
    float scale;
    bool portrait, touch;
    const Placements* placed = nullptr;
};

bool shownOn(const UIRect& r, bool portrait) {
    // For the other two values, this holds when "wants portrait" and "is portrait" agree.
    return r.showIn == ShowIn::Always || (r.showIn == ShowIn::Portrait) == portrait;
}

struct RectValues {
    Vec2 anchorMin, anchorMax, pivot, position, size;
};

RectValues valuesOf(const SceneObject& o, const UIRect& r, bool portrait, bool touch) {
    const UIRectVariant* v = nullptr;
    if (portrait) v = o.getComponent<UIPortraitRect>();
    // A disabled portrait variant counts as absent, so on a touch screen the touch variant is
    // tried next, and after it the rectangle's own values.
    if (touch && !(v && v->enabled())) v = o.getComponent<UITouchRect>();
    if (v && v->enabled()) return {v->anchorMin, v->anchorMax, v->pivot, v->position, v->size};
    return {r.anchorMin, r.anchorMax, r.pivot, r.position, r.size};
}

// The elements a flow places: under each child, the first with a rectangle, looking
// through objects without one.
void flowItems(const SceneObject& o, bool portrait, bool touch,
               std::vector<std::pair<const SceneObject*, Vec2>>& out) {
    for (const SceneObject* ch : o.children()) {
        if (!ch->activeSelf()) continue;
        if (const UIRect* r = ch->getComponent<UIRect>()) {
            // A child with a rectangle is not searched further, even if it takes no cell: what
            // lies under it belongs to that rectangle.
            if (shownOn(*r, portrait) && !r->ignoreFlow) out.emplace_back(ch, valuesOf(*ch, *r, portrait, touch).size);
        } else {
            flowItems(*ch, portrait, touch, out);
        }
    }
}

struct FlowRow {
    size_t first, count;
    float width, height;
};

// Rows of the items at scale k in a rectangle width wide (unscaled canvas units).
std::vector<FlowRow> flowRows(const UIFlow& flow, const std::vector<Vec2>& cells, float width, float k) {
    std::vector<FlowRow> rows;
    for (size_t i = 0; i < cells.size(); ++i) {
        const Vec2 c = cells[i] * k;
        FlowRow* row = rows.empty() ? nullptr : &rows.back();
        // The small tolerance absorbs rounding: three cells of 100 with spacing 10 need exactly
        // 320 and must still fit a width of 320.
        const bool full = row && ((flow.maxColumns > 0 && int(row->count) >= flow.maxColumns) ||
                                  row->width + flow.spacing.x * k + c.x > width + 1e-3f);
        // The first cell of a row is taken even when it is wider than the rectangle, so no row is
        // empty and each item gets a place.
        if (!row || full) {
            rows.push_back({i, 1, c.x, c.y});
        } else {
            row->count++;
            row->width += flow.spacing.x * k + c.x;
            row->height = std::max(row->height, c.y);
        }
    }
    return rows;
}

float rowsHeight(const UIFlow& flow, const std::vector<FlowRow>& rows, float k) {
    float total = 0;
    for (const FlowRow& r : rows) total += r.height;
    // There is one gap fewer than rows; the test keeps the unsigned subtraction from wrapping when
    // there are none.
    return total + flow.spacing.y * k * float(rows.size() > 0 ? rows.size() - 1 : 0);
}

float rowsWidth(const std::vector<FlowRow>& rows) {
    float w = 0;
    for (const FlowRow& r : rows) w = std::max(w, r.width);
    return w;
}

Placements placeFlow(const SceneObject& o, const UIFlow& flow, Vec2 lo, Vec2 hi, bool portrait, bool touch) {
    std::vector<std::pair<const SceneObject*, Vec2>> items;
    flowItems(o, portrait, touch, items);
    Placements placed;
    if (items.empty()) return placed;
    std::vector<Vec2> cells;
    // Each axis falls back by itself, so a cellSize of 0 x 50 keeps each element's own width but
    // makes all cells 50 high.
    for (auto& [obj, own] : items)
        cells.push_back({flow.cellSize.x > 0 ? flow.cellSize.x : own.x, flow.cellSize.y > 0 ? flow.cellSize.y : own.y});
    const float width = hi.x - lo.x, height = hi.y - lo.y;
    float k = 1;
    std::vector<FlowRow> rows = flowRows(flow, cells, width, k);
    if (flow.shrinkToFit) {
        // Smaller cells may fit more to a row: a few rounds settle on the largest scale
        // at which the block fits.
        for (int round = 0; round < 8; ++round) {
            const float h = rowsHeight(flow, rows, k), w = rowsWidth(rows);
            if (h <= height + 1e-3f && w <= width + 1e-3f) break;
            // Scaled by the worse overflow and a touch more, so that rounding does not leave it
            // just too large: 400 high in a room of 300 gives about 0.749.
            k *= std::min(h > height ? height / h : 1.0f, w > width ? width / w : 1.0f) * 0.999f;
            // From the fifth round on, an extra 3 percent is taken off each time to force an end
            // when reflowing rows keep overshooting.
            if (round > 3) k *= 0.97f;
            rows = flowRows(flow, cells, width, k);
        }
        // And back up while it still fits (the rounds above may undershoot).
        for (int round = 0; round < 8 && k < 1; ++round) {
            const float up = std::min(1.0f, k * 1.03f);
            auto more = flowRows(flow, cells, width, up);
            // The first larger scale that no longer fits ends the climb, and the last one that did
            // fit is kept.
            if (rowsHeight(flow, more, up) > height || rowsWidth(more) > width) break;
            k = up;
            rows = std::move(more);
        }
    }
    const float total = rowsHeight(flow, rows, k);
    const Vec2 align = glm::clamp(flow.alignment, Vec2{0, 0}, Vec2{1, 1});
    // Free height goes above the block by 1 - align.y: with 300 high, rows of 200 and align.y 0.5,
    // the first row starts 50 below the top edge.
    float top = hi.y - (height - total) * (1 - align.y);
    for (const FlowRow& r : rows) {
        float x = lo.x + (width - r.width) * align.x;
        for (size_t i = r.first; i < r.first + r.count; ++i) {
            const Vec2 c = cells[i] * k;
            // Each cell is centred on its row's height, so lower cells sit in the middle of a row
            // with a taller one.
            placed[items[i].first] = {{x + c.x * 0.5f, top - r.height * 0.5f}, k};
            x += c.x + flow.spacing.x * k;
        }
        top -= r.height + flow.spacing.y * k;
    }
    return placed;
}

void walk(SceneObject& o, const Frame& parent, std::vector<UiElement>& out) {
    // Returning here leaves out everything beneath the object too.
    if (!o.activeInScene()) return;
    // An object without a rectangle passes this copy on unchanged, flow placements included, so a
    // flow's elements are found through it.
    Frame mine = parent;
    std::optional<Placements> myPlacements;
    if (UIRect* r = o.getComponent<UIRect>()) {
        if (!shownOn(*r, parent.portrait)) return;
        const RectValues v = valuesOf(o, *r, parent.portrait, parent.touch);
        const Vec2 span = parent.max - parent.min;
        Vec2 lo = parent.min + v.anchorMin * span;
        Vec2 hi = parent.min + v.anchorMax * span;
        Vec2 offset = v.position;
        float placedScale = 1;
        // An element missing from the placements, such as one with ignoreFlow, keeps its anchors.
        // For a placed one both anchors meet at a point shifted by the pivot, so that the
        // rectangle's middle lands on the cell's centre.
        if (parent.placed)
            if (auto it = parent.placed->find(&o); it != parent.placed->end()) {
                // Centred in its cell: the flow's place stands for the anchors.
                lo = hi = it->second.centre + (v.pivot - Vec2{0.5f, 0.5f}) * v.size;
                offset = {0, 0};
                placedScale = it->second.scale;
            }
        // Where the anchors span 800 units, a size.x of -40 gives a width of 760; where they meet,
        // size is the whole width.
        const Vec2 size = (hi - lo) + v.size;
        const Vec2 pivotPos = lo + (hi - lo) * v.pivot + offset;
        mine.min = pivotPos - v.pivot * size;
        mine.max = mine.min + size;
        // The flow above places only the nearest rectangles; those further down go by their own
        // anchors unless this object has a flow too.
        mine.placed = nullptr;
        glm::mat3 turn = translation(pivotPos) * rotationCcw(r->rotation) * translation(-pivotPos);
        float k = placedScale;
        if (r->fitInParent && size.x > 0 && size.y > 0) {
            const Vec2 room = span - Vec2{2 * r->fitMargin, 2 * r->fitMargin};
            // A width of 700 in a parent of 600 with margin 20 gives 560 / 700 = 0.8. The smallest
            // of this, the height's ratio and the flow's scale is used.
            k = std::min({k, room.x / size.x, room.y / size.y});
        }
        if (k > 0 && k < 1) {
            // The centre stays where it was placed; the rest shrinks toward it.
            const Vec2 centre = placedScale < 1 ? (mine.min + mine.max) * 0.5f : pivotPos;
            // min and max stay unscaled. The shrink lives in the transform, which children
            // inherit, and in mine.scale, which sizes the text.
            turn = turn * scaling(centre, k);
            mine.scale = parent.scale * k;
        }
        // The parent's transform stands on the left, so a point is turned within this element
        // first and then carried to the screen.
        mine.hit = parent.hit * turn;
        Vec2 drawOffset{0, 0};
        for (auto& c : o.components())
            if (auto* t = dynamic_cast<UiPointerTarget*>(c.get()); t && c->enabled()) drawOffset += t->uiDrawOffset();
        // The object's own rotation shows as a tilt of what is drawn (a pedal pressed down
        // about x looks shorter, a button turned about y narrower, about z it turns);
        // where it can be touched stays the rect itself.
        mine.draw = parent.draw * turn * translation(drawOffset) * tilt(o, pivotPos);
        UiElement e;
        e.object = &o;
        e.rect = r;
        e.min = mine.min;
        e.max = mine.max;
        e.toScreen = mine.hit;
        e.drawToScreen = mine.draw;
        e.scale = mine.scale;
        // Added before the children are walked, which puts them after it in the list and therefore
        // on top.
        out.push_back(e);
        if (auto* flow = o.getComponent<UIFlow>(); flow && flow->enabled()) {
            myPlacements = placeFlow(o, *flow, mine.min + flow->paddingMin, mine.max - flow->paddingMax, parent.portrait,
                                     parent.touch);
            // Points into this call's own optional, which stays alive until the children below
            // have been walked.
            mine.placed = &*myPlacements;
        }
    }
    for (SceneObject* ch : o.children()) walk(*ch, mine, out);
}

}  // namespace

void UiLayout::track(UIRect& rect, bool active) {
    auto& list = rect.scene().system<UiRects>().rects;
    // Takes out dead references and this rectangle itself before any adding, so activating twice
    // does not list it twice.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Ref<UIRect>& r) { return !r.get() || r.get() == &rect; }),
               list.end());
    if (active) list.emplace_back(&rect);
    ++rectGeneration();
}

Vec2 UiElement::screenPoint(Vec2 local, bool drawn) const { return apply(drawn ? drawToScreen : toScreen, local); }

// Undoes the touch transform, not the drawing one, so a tilted or offset look does not move where
// an element is hit.
Vec2 UiElement::localPoint(Vec2 screen) const { return apply(glm::inverse(toScreen), screen); }

bool UiElement::contains(Vec2 screen) const {
    // Tested in the element's own frame, so turned rectangles are hit by their true shape, edges
    // included.
    Vec2 p = localPoint(screen);
    return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
}

uint64_t UiLayout::generation() { return rectGeneration(); }

Rect UiElement::screenRect() const {
    // Starts inside out so that the first corner replaces both limits; the result is the upright
    // box around the turned rectangle.
    Vec2 lo{1e30f, 1e30f}, hi{-1e30f, -1e30f};
    for (Vec2 p : {min, max, Vec2{min.x, max.y}, Vec2{max.x, min.y}}) {
        const Vec2 q = screenPoint(p, false);
        lo = glm::min(lo, q);
        hi = glm::max(hi, q);
    }
    return {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y};
}

UiLayout UiLayout::build(Scene& scene, float screenW, float screenH) {
    return build(scene, UiScreen::make(screenW, screenH));
}

UiLayout UiLayout::build(Scene& scene, const UiScreen& screen) {
    UiLayout layout;
    layout.screen_ = screen;
    auto* sys = scene.findSystem<UiRects>();
    const Rect& area = screen.safe;
    // Returns an empty layout that still knows its screen.
    if (!sys || sys->rects.empty() || area.width <= 0 || area.height <= 0) return layout;

    std::vector<std::pair<std::vector<size_t>, SceneObject*>> roots;
    for (auto& ref : sys->rects) {
        UIRect* r = ref.get();
        // Rectangles under another are reached by the walk from the topmost one; taken here as
        // well, they would be laid out twice.
        if (!r || !r->object().activeInScene() || hasRectAbove(r->object())) continue;
        roots.emplace_back(orderKey(r->object()), &r->object());
    }
    std::sort(roots.begin(), roots.end());

    for (auto& [key, root] : roots) {
        Canvas* canvas = root->getComponentInParent<Canvas>();
        // Roots under different canvases may have different scales; one without a canvas uses the
        // default.
        const float s = (canvas ? *canvas : defaultCanvas()).scaleFor(screen);
        // Canvas units, y up, from the safe rectangle's bottom left, to screen pixels, y down.
        glm::mat3 toScreen(1.0f);
        // At scale 2 on a 1280 x 720 area at the origin, canvas (0, 0) goes to pixel (0, 720) and
        // (640, 360) to (1280, 0).
        toScreen[0] = glm::vec3(s, 0, 0);
        toScreen[1] = glm::vec3(0, -s, 0);
        toScreen[2] = glm::vec3(area.x, area.y + area.height, 1);
        Frame f{{0, 0}, {area.width / s, area.height / s}, toScreen, toScreen, s, screen.portrait(), screen.touch()};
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
    // Backwards, so the element drawn last, on top, is asked first.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it) {
        SceneObject& o = *it->object;
        bool catches = false;
        // An element with neither a raycast image nor an enabled pointer target, such as a plain
        // label, lets the pointer through to what lies beneath.
        if (auto* img = o.getComponent<UIImage>(); img && img->enabled() && img->raycastTarget) catches = true;
        for (auto& c : o.components())
            if (c->enabled() && dynamic_cast<UiPointerTarget*>(c.get())) catches = true;
        if (!catches || !it->contains(screen)) continue;

        UiHit hit;
        hit.object = &o;
        // The nearest enabled target at or above the hit object handles it, so an image on a
        // button's child still presses the button. With none, the hit has an object but no
        // handler, and still hides what lies beneath.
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
