#pragma once
// Window events onto the engine's input: keys by lower-case name ("escape", "w",
// "up", "space", "m", "f11"), mouse and touch as pointers in screen pixels, and game
// controllers (standard mapping) onto keys and the left stick. The device back key
// is "escape": Escape on a keyboard, Back on a gamepad (and its Android key).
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

    // Left stick of the first controller, -1..1 each, y up, 0 inside the dead zone.
    static Vec2 leftStick();
    static void setLeftStick(Vec2 v);  // scripts and tests
    static int controllerCount();
    // Rumbles every open controller; false when there is none that can.
    static bool rumble(float strength, int milliseconds);

    // The name tc::Input uses for an SDL key code.
    static std::string keyName(int sdlKeycode);
    static void reset();  // forget held keys, fingers and controllers (not the subsystem)
};

}  // namespace tc
