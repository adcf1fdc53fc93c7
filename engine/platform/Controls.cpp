/*
 * Keeps which keys and gamepad buttons press each action, in one table per device, filled from the
 * preference store on first use. Changes go through bind, clear and resetAll, which edit the
 * tables and write the touched actions back at once. Within a device a name belongs to one action
 * at most; load and bind enforce this, and actionOf relies on it. The class at the end offers the
 * same functions to the game's controls page.
 */
#include "engine/platform/Controls.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/platform/SdlInput.h"
#include "engine/prefs/Prefs.h"

namespace tc {
namespace {

using Device = Controls::Device;

struct ControlsState {
    // action -> bound names, per device
    std::map<std::string, std::vector<std::string>> keys, pads;
    // Set by load and resetAll; until then the tables are empty and must not be read without
    // ensureLoaded.
    bool loaded = false;
};
ControlsState& cs() {
    static ControlsState s;
    return s;
}

std::map<std::string, std::vector<std::string>>& table(Device d) { return d == Device::Keyboard ? cs().keys : cs().pads; }

std::string prefKey(const std::string& action, Device d) {
    return (d == Device::Keyboard ? "Controls.Keys." : "Controls.Pad.") + action;
}

const std::vector<std::string>& defaults(const ControlAction& a, Device d) {
    return d == Device::Keyboard ? a.defaultKeys : a.defaultPads;
}

bool valid(Device d, const std::string& name) {
    return d == Device::Keyboard ? Controls::isKeyName(name) : Controls::isPadButton(name);
}

// Empty pieces are dropped, so "" gives no names and "up,,w" gives two. Spaces are not trimmed.
std::vector<std::string> splitList(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty()) out.push_back(part);
    return out;
}

// The reverse of splitList, which works because isKeyName refuses a name with a comma in it.
std::string joinList(const std::vector<std::string>& v) {
    std::string out;
    for (auto& k : v) out += (out.empty() ? "" : ",") + k;
    return out;
}

void ensureLoaded() {
    if (!cs().loaded) Controls::load();
}

// An empty list is written as "", which load takes as a choice of no bindings, not as a reason to
// use the defaults.
void store(const std::string& action, Device d) { Prefs::setString(prefKey(action, d), joinList(table(d)[action])); }

const std::vector<std::string>& padButtons() {
    static const std::vector<std::string> b = [] {
        std::vector<std::string> v;
        for (int i = 0; i < SDL_CONTROLLER_BUTTON_MAX; ++i)
            if (const char* n = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(i))) v.push_back(n);
        // SDL treats the triggers as axes, so the loop over its buttons does not yield them.
        v.push_back("lefttrigger");
        v.push_back("righttrigger");
        return v;
    }();
    return b;
}

}  // namespace

const std::vector<ControlAction>& Controls::actions() {
    // The order matters: when two actions claim one name, load leaves it with the earlier. The ids
    // are part of the preference keys, so renaming one loses the player's stored bindings for it.
    // No name appears twice among the defaults of a device, and resetAll depends on that.
    static const std::vector<ControlAction> a = {
        {"accelerate", "Accelerate / ahead", "up", {"up", "w"}, {"righttrigger", "dpup"}},
        {"brake", "Brake / reverse", "down", {"down", "s"}, {"lefttrigger", "dpdown"}},
        {"left", "Steer left", "left", {"left", "a"}, {"dpleft"}},
        {"right", "Steer right", "right", {"right", "d"}, {"dpright"}},
        {"handbrake", "Handbrake / lift up", "space", {"space"}, {"a"}},
        {"liftup", "Lift up", "r", {"r", "pageup"}, {}},
        {"liftdown", "Lift down", "f", {"f", "pagedown"}, {"b"}},
        {"turnleft", "Turn left (air)", "q", {"q"}, {"leftshoulder"}},
        {"turnright", "Turn right (air)", "e", {"e"}, {"rightshoulder"}},
        {"horn", "Horn", "h", {"h"}, {"y"}},
        {"camera", "Camera view", "c", {"c"}, {"x"}},
        {"pause", "Pause / back", "escape", {"escape"}, {"start", "back"}},
        {"music", "Music back on", "m", {"m"}, {}},
        {"fullscreen", "Full screen", "f11", {"f11"}, {}},
    };
    return a;
}

// The pointer leads into the static table and stays good for the whole run; an unknown id gives
// null.
const ControlAction* Controls::action(const std::string& id) {
    for (auto& a : actions())
        if (a.id == id) return &a;
    return nullptr;
}

// A name the window layer gives a key: SDL's name in lower case, which leads back to it.
bool Controls::isKeyName(const std::string& key) {
    // A comma would split the name in two when the stored list is read back.
    if (key.empty() || key.find(',') != std::string::npos) return false;
    for (unsigned char ch : key)
        if (ch < 0x20 || ch > 0x7e) return false;
    SDL_Keycode code = SDL_GetKeyFromName(key.c_str());
    if (code == SDLK_UNKNOWN) return false;
    std::string back = SDL_GetKeyName(code);
    std::transform(back.begin(), back.end(), back.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    // "w" finds the key SDL calls "W", which lowers to "w" and passes; "W" finds the same key but
    // fails here, so each key has a single spelling.
    return back == key;
}

bool Controls::isPadButton(const std::string& button) {
    const auto& b = padButtons();
    return std::find(b.begin(), b.end(), button) != b.end();
}

void Controls::load() {
    auto& s = cs();
    s.keys.clear();
    s.pads.clear();
    s.loaded = true;
    for (Device d : {Device::Keyboard, Device::Pad}) {
        // One map per device, so the key "a" (steer left) and the button "a" (handbrake) do not
        // clash.
        std::map<std::string, std::string> owner;  // a name stored for two actions stays with the first
        for (const ControlAction& a : actions()) {
            std::vector<std::string> names = defaults(a, d);
            // The fallback is a control character that no valid name contains, which tells a
            // missing preference from a stored empty one.
            const std::string stored = Prefs::getString(prefKey(a.id, d), "\x01");
            if (stored != "\x01") {
                std::vector<std::string> got = splitList(stored);
                // All or nothing: one bad name, or more names than slots, rejects the whole stored
                // list.
                if (got.size() <= size_t(kSlots) &&
                    std::all_of(got.begin(), got.end(), [&](const std::string& n) { return valid(d, n); })) {
                    names = got;
                } else {
                    Log::write("controls: \"" + prefKey(a.id, d) + "\" holds \"" + stored + "\", which is not a list of " +
                               (d == Device::Keyboard ? "keys" : "gamepad buttons") + "; " + a.label +
                               " keeps its defaults (" + (names.empty() ? "none" : joinList(names)) + ")");
                }
            }
            std::vector<std::string> kept;
            // Defaults pass through here too. If "s" is stored for accelerate, brake's default
            // "down,s" shrinks to "down". The shortened list is not written back.
            for (auto& n : names)
                if (owner.emplace(n, a.id).second) kept.push_back(n);
            table(d)[a.id] = kept;
        }
    }
}

std::vector<std::string> Controls::bound(const std::string& action, Device d) {
    ensureLoaded();
    auto& t = table(d);
    // Looked up with find, so asking about an unknown action adds no entry to the table.
    auto it = t.find(action);
    return it == t.end() ? std::vector<std::string>{} : it->second;
}

std::optional<std::string> Controls::actionOf(Device d, const std::string& name) {
    ensureLoaded();
    for (const ControlAction& a : actions()) {
        const auto& v = table(d)[a.id];
        if (std::find(v.begin(), v.end(), name) != v.end()) return a.id;
    }
    return std::nullopt;
}

Controls::Change Controls::bind(const std::string& actionId, Device d, int slot, const std::string& name) {
    ensureLoaded();
    Change c;
    // Every check comes before the first change, so a refused call leaves tables and preferences
    // as they were.
    if (!action(actionId) || slot < 0 || slot >= kSlots || !valid(d, name)) return c;
    c.ok = true;
    // Taking the name away first keeps it with a single owner. Binding "w" to brake's slot 0 turns
    // the default "up,w" of accelerate into "up" and brake's "down,s" into "w,s"; "down" is then
    // bound to nothing.
    if (auto owner = actionOf(d, name); owner && *owner != actionId) {
        auto& v = table(d)[*owner];
        v.erase(std::remove(v.begin(), v.end(), name), v.end());
        c.takenFrom = *owner;
        store(*owner, d);
    }
    auto& v = table(d)[actionId];
    auto had = std::find(v.begin(), v.end(), name);
    if (had != v.end() && size_t(slot) < v.size()) {
        // Already this action's in the other slot: the two change places.
        std::iter_swap(had, v.begin() + slot);
    } else if (had == v.end() && size_t(slot) < v.size()) {
        v[size_t(slot)] = name;
    } else if (had == v.end()) {
        // A slot past the end appends, so lists have no gaps: slot 1 of an empty list fills slot
        // 0. If the action already has the name and the slot is past the end, nothing moves and ok
        // is still true.
        v.push_back(name);
    }
    store(actionId, d);
    return c;
}

void Controls::clear(const std::string& actionId, Device d, int slot) {
    ensureLoaded();
    if (!action(actionId)) return;
    auto& v = table(d)[actionId];
    // Later names move down: clearing slot 0 of "up,w" leaves "w" in slot 0. A slot out of range
    // removes nothing.
    if (slot >= 0 && size_t(slot) < v.size()) v.erase(v.begin() + slot);
    store(actionId, d);
}

void Controls::resetAll() {
    // Nothing need be read first, as the loop replaces the entry of every action on both devices.
    cs().loaded = true;
    for (const ControlAction& a : actions())
        for (Device d : {Device::Keyboard, Device::Pad}) {
            table(d)[a.id] = defaults(a, d);
            store(a.id, d);
        }
}

}  // namespace tc

namespace tc {
namespace {

// The bindings as the platform's input offers them to the game's controls page.
class SdlControlBindings : public ControlBindings {
public:
    std::vector<Action> actions() override {
        std::vector<Action> out;
        for (const ControlAction& a : Controls::actions()) out.push_back({a.id, a.label});
        return out;
    }
    std::vector<std::string> bound(const std::string& action, bool pad) override {
        return Controls::bound(action, pad ? Device::Pad : Device::Keyboard);
    }
    Change bindFirst(const std::string& action, bool pad, const std::string& name) override {
        // Always slot 0: a second binding stays as it is, unless it is the chosen name, in which
        // case the two swap.
        Controls::Change c = Controls::bind(action, pad ? Device::Pad : Device::Keyboard, 0, name);
        return {c.ok, c.takenFrom};
    }
    void resetAll() override { Controls::resetAll(); }
    // The listener is handed on to SdlInput; this class keeps no state of its own.
    void listen(std::function<void(bool pad, const std::string& name)> f) override { SdlInput::captureNext(std::move(f)); }
    void stopListening() override { SdlInput::captureNext(nullptr); }
    bool listening() override { return SdlInput::capturing(); }
};

}  // namespace

ControlBindings& Controls::bindings() {
    // One object, made on the first call and kept until the program exits, so callers may hold the
    // reference.
    static SdlControlBindings b;
    return b;
}

}  // namespace tc
