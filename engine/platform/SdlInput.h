#pragma once
// Window events onto the engine's input: keys and gamepad buttons through the
// player's bindings (engine/platform/Controls.h) onto the key names the game reads
// ("up", "space", "escape" ...), mouse and touch as pointers in screen pixels, and
// the left stick of game controllers (SDL's game-controller mappings) as a stick and
// as "up" "down" "left" "right". The device back key is "escape". Controllers plugged
// in while the game runs are opened when SDL reports them.
#include <functional>
#include <string>

#include "engine/core/Math.h"

union SDL_Event;

namespace tc {

class SdlInput {
public:
    // Starts the game-controller subsystem. mappingFile: a controller mapping
    // database, read when it exists (SDL's built-in mappings otherwise).
    static bool init(const std::string& mappingFile = "");
    static void shutdown();
    static void handleEvent(const SDL_Event& e);
    // Once a frame after the events: handles every controller axis whose value differs
    // from the one last handled. SDL takes an axis's first reported value as its resting
    // one and sends no event for it; a driver that reports axes only when they change
    // (the browser's) would so lose a stick's first move, a full one until it is let go.
    static void pollAxes();

    // Left stick of the first controller, -1..1 each, y up, 0 inside the dead zone.
    static Vec2 leftStick();
    static void setLeftStick(Vec2 v);  // scripts and tests
    static int controllerCount();
    // Rumbles every open controller; false when there is none that can.
    static bool rumble(float strength, int milliseconds);

    // The name a key code has in the bindings (and in tc::Input for unbound keys).
    static std::string keyName(int sdlKeycode);
    // The next key or gamepad button pressed goes to f instead of the game (the
    // settings listening for a new binding); pad is true for a button.
    static void captureNext(std::function<void(bool pad, const std::string& name)> f);
    static bool capturing();
    static void reset();  // forget held keys, fingers and controllers (not the subsystem)
};

}  // namespace tc
