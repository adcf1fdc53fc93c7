/*
 * Gathers what the engine, the interface and the platform report at one moment into a JSON record,
 * and appends such records to a file. write calls record, which builds on the static helpers for
 * objects, screen and drawn boxes; those only read state and can be called without an open file.
 * The one thing carried between records is logCount_, the mark that decides which log lines go
 * into the next one. open has to succeed before write does anything.
 */
#include "engine/scripting/StateDump.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/Gui.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UiSystem.h"

namespace tc {
namespace {
json vec(const Vec3& v) { return json::array({Codec<float>::get(v.x), Codec<float>::get(v.y), Codec<float>::get(v.z)}); }
json rect(const Rect& r) {
    // Rounds to hundredths of a pixel, so 10.456 is written as about 10.46 and tiny float
    // differences rarely show.
    auto px = [](float v) { return std::round(v * 100.0f) / 100.0f; };
    return json::array({px(r.x), px(r.y), px(r.width), px(r.height)});
}
}  // namespace

json StateDump::guiBoxes() {
    // Merged by texture name, in the order first drawn (the radar and the mini-map are
    // each a few textures of their own), each command as much of it as is not clipped.
    std::vector<std::pair<std::string, Rect>> boxes;
    for (const GuiCommand& c : Gui::commands()) {
        // A texture drawn as null is recorded with an empty name, so it has no key to be listed
        // under.
        if (c.kind != GuiCommand::Texture || c.textureName.empty()) continue;
        // The corners may be rotated, so the box is the smallest upright rectangle around all
        // four.
        Vec2 lo = c.corners[0], hi = c.corners[0];
        for (Vec2 p : c.corners) lo = glm::min(lo, p), hi = glm::max(hi, p);
        // What shows of it: inside its group's clip (the screen when there is none).
        lo = glm::max(lo, Vec2{c.clip.x, c.clip.y});
        hi = glm::min(hi, Vec2{c.clip.x + c.clip.width, c.clip.y + c.clip.height});
        // Nothing is visible, or the box has no area. Without this skip a clipped-away command
        // would still stretch the union below.
        if (hi.x <= lo.x || hi.y <= lo.y) continue;
        auto it = std::find_if(boxes.begin(), boxes.end(), [&](auto& b) { return b.first == c.textureName; });
        if (it == boxes.end()) {
            boxes.emplace_back(c.textureName, Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y});
            continue;
        }
        Rect& r = it->second;
        // The right and bottom edges are taken before r.x and r.y move, as they depend on the old
        // origin. Merging x 10..30 with 5..25 gives x1 = 30, then x = 5 and width = 25.
        const float x1 = std::max(r.x + r.width, hi.x), y1 = std::max(r.y + r.height, hi.y);
        r.x = std::min(r.x, lo.x);
        r.y = std::min(r.y, lo.y);
        r.width = x1 - r.x;
        r.height = y1 - r.y;
    }
    json out = json::object();
    for (auto& [name, r] : boxes) out[name] = rect(r);
    return out;
}

json StateDump::overlayBoxes() {
    // Each name once (a button's quad, its label a name of its own), in the order drawn.
    json out = json::object();
    for (const UiDrawItem& it : UiSystem::overlayItems()) {
        // The first item with a name wins; later ones neither replace its box nor widen it.
        if (it.name.empty() || it.points.empty() || out.contains(it.name)) continue;
        Vec2 lo = it.points[0], hi = it.points[0];
        for (Vec2 p : it.points) lo = glm::min(lo, p), hi = glm::max(hi, p);
        json entry = {{"rect", rect(Rect{lo.x, lo.y, hi.x - lo.x, hi.y - lo.y})}};
        if (it.kind == UiDrawItem::Text) entry["text"] = it.text;
        out[it.name] = std::move(entry);
    }
    return out;
}

// Adds to the plain object record. The key is missing without a UIRect, and null when there is one
// but the layout holds no element for the object.
json StateDump::object(const SceneObject& o, const UiLayout& layout) {
    json j = object(o);
    if (o.getComponent<UIRect>()) {
        const UiElement* e = layout.find(&o);
        j["screenRect"] = e ? rect(e->screenRect()) : json(nullptr);
    }
    return j;
}

json StateDump::screen(const UiScreen& s) {
    return {{"width", s.width}, {"height", s.height}, {"dpi", s.dpi}, {"portrait", s.portrait()},
            {"view", rect(s.view)}, {"safe", rect(s.safe)}};
}

json StateDump::object(const SceneObject& o) {
    const Transform& t = o.transform();
    json comps = json::array();
    for (auto& c : o.components()) {
        comps.push_back({{"type", c->typeName()}, {"enabled", c->enabled()}, {"fields", Registry::fields(*c)}});
    }
    return {{"path", o.path()},
            {"tag", o.tag()},
            {"active", o.activeSelf()},
            {"activeInScene", o.activeInScene()},
            {"position", vec(t.position())},
            {"rotation", vec(t.eulerAngles())},
            {"localPosition", vec(t.localPosition())},
            {"localRotation", vec(t.localEulerAngles())},
            {"scale", vec(t.localScale())},
            {"components", comps}};
}

json StateDump::record(Engine& engine, const std::string& label, size_t logFrom) {
    json prefs = json::object();
    for (auto& e : Prefs::all()) std::visit([&](auto& v) { prefs[e.key] = v; }, e.value);
    json objects = json::array();
    // Read once and used for the layout, the screen entry and the banner, so all three describe
    // the same screen.
    const UiScreen shown = UiScreen::current();
    // Without a scene the record is still written, with an empty object list.
    if (Scene* s = engine.scene()) {
        const UiLayout layout = UiLayout::build(*s, shown);
        for (SceneObject* o : s->allObjects()) objects.push_back(object(*o, layout));
    }
    json calls = json::array();
    for (auto& c : Platform::calls())
        calls.push_back({{"service", c.service}, {"call", c.call}, {"args", c.args}, {"time", c.time}});
    return {{"label", label},
            {"frame", Time::frameCount()},
            {"realTime", Time::realTime()},
            {"time", Time::time()},
            {"timeScale", Time::timeScale()},
            {"scene", engine.scenes().activeName()},
            {"screen", screen(shown)},
            {"banner", shown.banner ? rect(*shown.banner) : json(nullptr)},
            {"prefs", prefs},
            {"objects", objects},
            {"gui", guiBoxes()},
            {"overlay", overlayBoxes()},
            {"log", Log::linesSince(logFrom)},
            {"calls", calls}};
}

bool StateDump::open(const std::string& file) {
    out_.open(file, std::ios::out | std::ios::trunc);
    // Starts the log mark at zero again, which makes the next record include the earlier lines.
    logCount_ = 0;
    return out_.is_open();
}

bool StateDump::write(Engine& engine, const std::string& label) {
    if (!out_.is_open()) return false;
    json r = record(engine, label, logCount_);
    // Moves the mark up to the present count, so the next record does not repeat the lines just
    // taken.
    logCount_ = Log::count();
    // Invalid UTF-8 in a log line or field must not lose the record.
    out_ << r.dump(-1, ' ', false, json::error_handler_t::replace) << '\n';
    // Hands the record to the system at once, so it does not sit in the stream's buffer if the run
    // ends abruptly, and lets the result below reflect a failed write.
    out_.flush();
    return bool(out_);
}

}  // namespace tc
