/*
 * Draws a square map of the scene around a followed target with immediate GUI calls. onGui() takes
 * one View and paints in layers: background, grid, tagged areas, markers, then the target's icon
 * and the frame. Markers join a list kept per scene when they activate and leave it when they
 * deactivate, so drawing need not search the scene. Each turn put on the GUI is later taken off by
 * its opposite about the same point.
 */
#include "packages/minimap/MiniMap.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Scene.h"
#include "engine/core/Time.h"
#include "engine/core/Registry.h"
#include "engine/ui/UiScreen.h"

namespace tc {

namespace {

// The markers of one scene, so a map draws them without walking the scene.
class MapMarkers : public SceneSystem {
public:
    explicit MapMarkers(Scene&) {}
    std::vector<Ref<MapMarker>> list;
    void add(MapMarker& m) {
        for (auto& r : list)
            if (r.get() == &m) return;
        list.emplace_back(&m);
    }
    // Entries whose marker is already gone are swept out in the same pass.
    void drop(MapMarker& m) {
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Ref<MapMarker>& r) { return !r.get() || r.get() == &m; }),
                   list.end());
    }
};

std::shared_ptr<Texture> makeTexture(const char* name, int w, int h) {
    auto t = std::make_shared<Texture>();
    t->name = name;
    t->width = w;
    t->height = h;
    // Four bytes a pixel, all zero: whatever put() does not write stays transparent.
    t->pixels.assign(size_t(w) * size_t(h) * 4, 0);
    return t;
}

void put(Texture& t, int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    uint8_t* p = &t.pixels[(size_t(y) * size_t(t.width) + size_t(x)) * 4];
    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
}

// One white pixel, stretched and tinted by the current GUI colour, serves for the background, the
// grid lines and the areas.
const std::shared_ptr<Texture>& whiteTexture() {
    static auto t = [] {
        auto w = makeTexture(MiniMap::kWhite, 1, 1);
        put(*w, 0, 0, 255, 255, 255, 255);
        return w;
    }();
    return t;
}

// A white disc with a dark rim, tinted by the marker's colour.
const std::shared_ptr<Texture>& markerTexture() {
    static auto t = [] {
        const int n = 32;
        auto m = makeTexture(MiniMap::kMarker, n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                // Measured from pixel centres with a radius of 16: (16, 16) is 0.7 away and white,
                // (0, 16) is 15.5 away and in the rim, (0, 0) is 21.9 away and stays transparent.
                float dx = x + 0.5f - n / 2.0f, dy = y + 0.5f - n / 2.0f;
                float d = std::sqrt(dx * dx + dy * dy);
                if (d > n / 2.0f) continue;
                uint8_t v = d > n / 2.0f - 3 ? 40 : 255;
                put(*m, x, y, v, v, v, 255);
            }
        return m;
    }();
    return t;
}

// An arrow pointing up (the target's heading when the map turns with it).
const std::shared_ptr<Texture>& targetTexture() {
    static auto t = [] {
        const int n = 32;
        auto a = makeTexture(MiniMap::kTarget, n, n);
        for (int y = 2; y < n - 2; ++y) {
            // Half width grows from the tip down; a notch cut into the tail.
            float half = (y - 2) * 0.45f;
            // Row 20 has half = 8.1 and no notch, as -1 lets every dx through. Row 28 has half =
            // 11.7 and notch = 6.7, so only pixels 7.5 to 11.5 from the middle are drawn.
            float notch = y > n * 0.7f ? (y - n * 0.7f) * 1.2f : -1;
            for (int x = 0; x < n; ++x) {
                float dx = std::fabs(x + 0.5f - n / 2.0f);
                if (dx > half || dx < notch) continue;
                bool rim = dx > half - 2 || y > n - 5;
                uint8_t v = rim ? 30 : 255;
                put(*a, x, y, v, v, v, 255);
            }
        }
        return a;
    }();
    return t;
}

// A square border, transparent inside.
const std::shared_ptr<Texture>& frameTexture() {
    static auto t = [] {
        const int n = 128, b = 3;
        auto f = makeTexture(MiniMap::kFrame, n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                if (x < b || y < b || x >= n - b || y >= n - b) put(*f, x, y, 230, 230, 220, 255);
        return f;
    }();
    return t;
}

// 1 at a width of 960, 2 at 1920. Width alone decides, so the map stays square.
float uiScale() { return Gui::screenWidth() / 960.0f; }

Color withAlpha(Color c, float a) {
    c.a *= a;
    return c;
}

}  // namespace

void MiniMap::setFollowTarget(SceneObject* target) { target_.reset(target); }
SceneObject* MiniMap::followTarget() const { return target_.get(); }

Rect MiniMap::screenRect() const {
    float k = uiScale();
    float size = screenSize * k, m = margin * k;
    // In the safe rectangle: beside the banner's strip and clear of a notch.
    const Rect safe = UiScreen::current().safe;
    // The free span is what both margins and the map itself leave over. With k = 1, safe.x 0, a
    // safe width of 960, margin 10 and size 200, anchor.x 1 gives 10 + 740 = 750, so the right
    // edge stops at 950.
    float x = safe.x + m + clamp01(anchor.x) * (safe.width - 2 * m - size);
    float y = safe.y + m + clamp01(anchor.y) * (safe.height - 2 * m - size);
    return {x, y, size, size};
}

Vec3 MiniMap::centreWorld() const {
    SceneObject* t = target_.get();
    return t ? t->transform().position() : transform().position();
}

MiniMap::View MiniMap::view() const {
    View v;
    v.rect = screenRect();
    v.centre = {v.rect.x + v.rect.width * 0.5f, v.rect.y + v.rect.height * 0.5f};
    v.world = centreWorld();
    // Pixels per world unit: 200 pixels for 100 units gives 2. A worldSize of 0 or less gives 0,
    // which makes the grid and the areas skip drawing.
    v.scale = worldSize > 0 ? v.rect.width / worldSize : 0;
    return v;
}

Vec2 MiniMap::toMap(const Vec3& world) const { return view().toMap(world); }

namespace {

// An ancestor that moves carries the object along, so its count belongs in the sum too: 3 + 5 = 8
// becomes 9 when either goes up by one.
uint64_t chainChanges(const SceneObject& o) {
    uint64_t n = 0;
    for (const SceneObject* p = &o; p; p = p->parent()) n += p->transform().changeCount();
    return n;
}

}  // namespace

// Two caches save work here: the object list is looked up again only when the tag or the scene's
// tagging version changes, and an object's transform is read again only when chainChanges()
// differs. reach is in world units, turn in degrees.
void MiniMap::drawAreas(int layer, const std::string& tag, const Color& color, const View& v, float reach,
                        float turn) {
    const float k = v.scale;
    if (tag.empty() || k <= 0) return;
    Layer& cache = layers_[layer];
    const uint64_t version = scene().taggingVersion();
    if (cache.tag != tag || cache.taggingVersion != version) {
        cache.tag = tag;
        cache.taggingVersion = version;
        cache.areas.clear();
        for (SceneObject* o : scene().taggedObjects(tag)) cache.areas.push_back(Area{o});
    }
    const Vec3& q = v.world;
    const Vec2 c = v.centre;
    // A turn is applied after the ones before it, about a point on the screen: each
    // area turns about where the map's own turn has put its centre.
    const float a = glm::radians(-turn), ca = std::cos(a), sa = std::sin(a);
    Gui::setColor(color);
    for (Area& area : cache.areas) {
        SceneObject* o = area.object;
        if (!o->activeInScene() || o->destroyed()) continue;
        if (uint64_t changes = chainChanges(*o); changes != area.changes) {
            const Transform& t = o->transform();
            area.changes = changes;
            area.position = t.position();
            // Half the diagonal: an area whose centre is farther than that beyond the
            // reach cannot show.
            area.half = glm::length(Vec2(t.localScale().x, t.localScale().z)) * 0.5f;
            area.width = std::fabs(t.localScale().x);
            area.depth = std::fabs(t.localScale().z);
            area.yaw = t.eulerAngles().y;
        }
        const Vec3& p = area.position;
        // With worldSize 100, reach is 75: a 30 by 40 area has half = 25 and is skipped once its
        // centre is more than 100 away.
        if (glm::length(Vec2(p.x - q.x, p.z - q.z)) - area.half > reach) continue;
        const Vec2 s = v.toMap(p);
        Vec2 d = s - c;
        // Turns the offset by -turn. With turn 90, ca is 0 and sa is -1, so an offset of (10, 0)
        // becomes (0, -10): a point right of the centre is shown above it.
        Vec2 pivot{c.x + ca * d.x - sa * d.y, c.y + sa * d.x + ca * d.y};
        float w = std::max(1.0f, area.width * k);
        float h = std::max(1.0f, area.depth * k);
        Gui::rotateAroundPivot(area.yaw, pivot);
        Gui::drawTexture({s.x - w * 0.5f, s.y - h * 0.5f, w, h}, whiteTexture());
        // Takes this area's yaw off again; left on, it would also turn the areas after it.
        Gui::rotateAroundPivot(-area.yaw, pivot);
    }
}

void MiniMap::onGui() {
    const View v = view();
    const Rect r = v.rect;
    const Vec2 c = v.centre;
    const float k = v.scale;
    const float ui = uiScale();
    const Vec3 q = v.world;
    SceneObject* target = target_.get();
    const float yaw = target ? target->transform().eulerAngles().y : 0;
    const float turn = rotateWithTarget ? yaw : 0;

    Gui::beginGroup(r);
    Gui::setColor(backgroundColor);
    Gui::drawTexture(r, whiteTexture());

    // Everything fixed to the world turns about the centre, so the target's heading
    // points up when the map turns with it.
    Gui::rotateAroundPivot(-turn, c);

    // Lines far enough out to cover the corners at any angle.
    const float reach = worldSize * 0.75f;
    if (gridSpacing > 0 && k > 0) {
        Gui::setColor(gridColor);
        const float w = std::max(1.0f, ui);
        // Starts at the first multiple of gridSpacing in range, so lines stay fixed in the world
        // while the target moves. With q.x 130, reach 75 and spacing 50 they fall at 100, 150 and
        // 200.
        for (float x = std::ceil((q.x - reach) / gridSpacing) * gridSpacing; x <= q.x + reach; x += gridSpacing) {
            float sx = c.x + (x - q.x) * k;
            Gui::drawTexture({sx - w * 0.5f, c.y - reach * k, w, 2 * reach * k}, whiteTexture());
        }
        for (float z = std::ceil((q.z - reach) / gridSpacing) * gridSpacing; z <= q.z + reach; z += gridSpacing) {
            float sy = c.y - (z - q.z) * k;
            Gui::drawTexture({c.x - reach * k, sy - w * 0.5f, 2 * reach * k, w}, whiteTexture());
        }
    }

    // Later layers cover earlier ones, so roads end up on top. Each number picks its own cache
    // slot; two different tags sharing one would rebuild it on every draw.
    drawAreas(0, waterTag, waterColor, v, reach, turn);
    drawAreas(1, landTag, landColor, v, reach, turn);
    drawAreas(2, yardTag, yardColor, v, reach, turn);
    drawAreas(3, roadTag, roadColor, v, reach, turn);

    const auto& icon = markerIcon ? markerIcon : markerTexture();
    if (auto* markers = scene().findSystem<MapMarkers>()) {
        // A snapshot: nothing here should change the list, but drawing must not
        // depend on that.
        std::vector<Ref<MapMarker>> list = markers->list;
        for (auto& ref : list) {
            MapMarker* m = ref.get();
            if (!m || !m->shown()) continue;
            Vec2 p = v.toMap(m->transform().position());
            float size = m->iconSize * ui;
            // Beyond the rim: pinned to it, so the way to it stays readable.
            Vec2 off = p - c;
            // The limit is a circle, which the map's turn leaves unchanged. For a map 200 wide and
            // an icon of 20, room is 90: an offset of (120, 160), 200 long, is scaled by 0.45 to
            // (54, 72).
            float room = r.width * 0.5f - size * 0.5f;
            float len = glm::length(off);
            if (room > 0 && len > room) p = c + off * (room / len);
            Gui::setColor(withAlpha(m->color, m->opacity()));
            Gui::drawTexture({p.x - size * 0.5f, p.y - size * 0.5f, size, size}, icon);
        }
    }

    Gui::rotateAroundPivot(turn, c);

    // The target in the centre, turned with its heading when the map stays north-up.
    const float ts = targetIconSize * ui;
    // yaw - turn is 0 when the map turns with the target, so the arrow points up, and equals yaw
    // when the map does not turn.
    Gui::rotateAroundPivot(yaw - turn, c);
    Gui::setColor(targetColor);
    Gui::drawTexture({c.x - ts * 0.5f, c.y - ts * 0.5f, ts, ts}, targetIcon ? targetIcon : targetTexture());
    Gui::rotateAroundPivot(turn - yaw, c);

    Gui::setColor({1, 1, 1, 1});
    Gui::drawTexture(r, frame ? frame : frameTexture());
    Gui::endGroup();
}

bool MapMarker::shown() const { return activeAndEnabled() && opacity_ > 0; }

// removed_ is set at once in both cases, so a later onActivate() does not list the marker again.
// Without immediate it stays visible while onFrame() fades it out.
void MapMarker::remove(bool immediate) {
    removed_ = true;
    if (immediate) {
        opacity_ = 0;
        setEnabled(false);
        return;
    }
    fading_ = true;
}

void MapMarker::onActivate() {
    if (!removed_) scene().system<MapMarkers>().add(*this);
}

void MapMarker::onDeactivate() {
    if (auto* markers = scene().findSystem<MapMarkers>()) markers->drop(*this);
}

void MapMarker::onFrame() {
    if (!fading_) return;
    // A frame lasting a quarter of kFadeSeconds takes 0.25 off. The last step may pass below 0, so
    // opacity is set to exactly 0 before the marker is disabled.
    opacity_ -= Time::deltaTime() / kFadeSeconds;
    if (opacity_ <= 0) {
        opacity_ = 0;
        fading_ = false;
        setEnabled(false);
    }
}

TC_COMPONENT(MiniMap, {
    t.field("worldSize", &MiniMap::worldSize);
    t.field("screenSize", &MiniMap::screenSize);
    t.field("rotateWithTarget", &MiniMap::rotateWithTarget);
    t.field("anchor", &MiniMap::anchor);
    t.field("margin", &MiniMap::margin);
    t.field("gridSpacing", &MiniMap::gridSpacing);
    t.field("roadTag", &MiniMap::roadTag);
    t.field("backgroundColor", &MiniMap::backgroundColor);
    t.field("gridColor", &MiniMap::gridColor);
    t.field("roadColor", &MiniMap::roadColor);
    t.field("waterTag", &MiniMap::waterTag);
    t.field("landTag", &MiniMap::landTag);
    t.field("yardTag", &MiniMap::yardTag);
    t.field("waterColor", &MiniMap::waterColor);
    t.field("landColor", &MiniMap::landColor);
    t.field("yardColor", &MiniMap::yardColor);
    t.field("targetColor", &MiniMap::targetColor);
    t.field("targetIconSize", &MiniMap::targetIconSize);
    t.field("markerIcon", &MiniMap::markerIcon);
    t.field("targetIcon", &MiniMap::targetIcon);
    t.field("frame", &MiniMap::frame);
    t.property(
        "followTarget", FieldType::ObjectRef, [](const MiniMap& m) { return refValue(m.followTarget()); },
        [](MiniMap& m, const json& j) {
            SceneFieldContext ctx;
            m.setFollowTarget(resolveRefValue(j, ctx, m.object()));
        });
})

TC_COMPONENT(MapMarker, {
    t.field("color", &MapMarker::color);
    t.field("iconSize", &MapMarker::iconSize);
    t.method("remove", &MapMarker::remove);
    t.property("removed", FieldType::Bool, [](const MapMarker& m) { return json(m.removed()); });
    t.property("opacity", FieldType::Float, [](const MapMarker& m) { return json(m.opacity()); });
})

}  // namespace tc
