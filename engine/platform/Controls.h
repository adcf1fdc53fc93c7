#pragma once
// The player's keys and gamepad buttons for each action of docs/controls.md.
//
// The game reads keys by the names it always had ("up" accelerates, "space" is the
// handbrake, "escape" pauses ...). Each action holds its game key while any key or
// button bound to it is held, so the bindings choose which keys and buttons press it.
// A key or button bound to no action presses no game key. A key (or button) belongs
// to one action at most: binding it to another moves it.
// Bindings are kept in the preference store: "Controls.Keys.<action>" holds "up,w",
// "Controls.Pad.<action>" holds "righttrigger,dpup" ("" for none). A stored name that
// is not a key (or a button) gives that action its defaults, with a log line.
#include <optional>
#include <string>
#include <vector>

#include "engine/platform/Platform.h"

namespace tc {

struct ControlAction {
    std::string id;       // in the preference keys: "accelerate"
    std::string label;    // for the player: "Accelerate / fly forward / ahead"
    std::string gameKey;  // the key name the game reads: "up"
    std::vector<std::string> defaultKeys;
    std::vector<std::string> defaultPads;
};

class Controls {
public:
    enum class Device { Keyboard, Pad };
    static constexpr int kSlots = 2;  // keys (and buttons) per action

    static const std::vector<ControlAction>& actions();
    static const ControlAction* action(const std::string& id);

    // The keys (or buttons) bound to an action now, in slot order.
    static std::vector<std::string> bound(const std::string& action, Device d);
    // The action a key or a button is bound to, if any.
    static std::optional<std::string> actionOf(Device d, const std::string& name);

    // What a binding did. ok is false (and nothing changed) for an unknown action, a
    // slot out of range or a name that is not a key (a button); takenFrom names the
    // action that lost the key to this one ("" when none did), to show the player.
    struct Change {
        bool ok = false;
        std::string takenFrom;
    };
    static Change bind(const std::string& action, Device d, int slot, const std::string& name);
    static void clear(const std::string& action, Device d, int slot);
    static void resetAll();  // every action back to its defaults (and stored so)

    // Reads the bindings from the preference store (start-up; tests).
    static void load();

    // These bindings, with SdlInput listening for the next press, for the game's
    // controls page (installed with Platform::setControls).
    static ControlBindings& bindings();

    static bool isKeyName(const std::string& key);
    static bool isPadButton(const std::string& button);
};

}  // namespace tc
