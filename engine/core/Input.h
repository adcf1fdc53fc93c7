#pragma once
#include <set>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace tc {

// Pointer (mouse or touch) events of this frame, in screen pixels (origin top left).
struct PointerEvent {
    enum Kind { Press, Release, Move } kind;
    int id = 0;
    Vec2 position{0, 0};
};

// The analog controls of a gamepad (standard layout): sticks -1..1 (x right, y up),
// triggers 0..1, each 0 inside its dead zone.
enum class GamepadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, kCount };

// Keyboard state by key name ("escape", "w", "up", "space", "m" ...), the pointers
// and the gamepad's analog controls. Filled in step 1 of the frame by the platform's
// input (SDL on the desktop) or by a script; the autoplay drives through the gamepad.
class Input {
public:
    static bool key(const std::string& name);       // held
    static bool keyDown(const std::string& name);   // went down this frame
    static bool keyUp(const std::string& name);     // went up this frame
    static const std::vector<PointerEvent>& pointerEvents();
    static bool anyInputThisFrame();  // a key down or a pointer press this frame
    // The analog stick (a gamepad's left stick), -1..1 each, y up, 0 inside the dead
    // zone; held until its source sets it again. The same as the LeftX and LeftY axes.
    static Vec2 leftStick();
    // The gamepad's analog controls (0 with no gamepad). A stick or trigger also holds
    // key names past half way (SdlInput), for the controls that know only keys.
    static float axis(GamepadAxis a);

    // Sources call these; the state of "this frame" is cleared by beginFrame.
    static void pressKey(const std::string& name);
    static void releaseKey(const std::string& name);
    static void pointer(const PointerEvent& e);
    static void setLeftStick(Vec2 v);
    static void setAxis(GamepadAxis a, float value);  // clamped to the axis' range
    static void clearEdges();   // end of frame: forget this frame's edges
    static void reset();
};

}  // namespace tc
