/*
 * Holds the input state that sources write and game code reads. Held keys and axes last until
 * changed, while key edges and pointer events pile up until clearEdges drops them, so that call
 * must come after the frame's readers.
 */
#include "engine/core/Input.h"

#include <algorithm>
#include <cmath>

namespace tc {
namespace {
struct InputState {
    std::set<std::string> held, down, up;
    std::vector<PointerEvent> pointers;
    float axes[size_t(GamepadAxis::kCount)] = {};
};
InputState& st() {
    static InputState s;
    return s;
}
}  // namespace

bool Input::key(const std::string& n) { return st().held.count(n) > 0; }
bool Input::keyDown(const std::string& n) { return st().down.count(n) > 0; }
bool Input::keyUp(const std::string& n) { return st().up.count(n) > 0; }
const std::vector<PointerEvent>& Input::pointerEvents() { return st().pointers; }

bool Input::anyInputThisFrame() {
    if (!st().down.empty()) return true;
    for (auto& p : st().pointers)
        if (p.kind == PointerEvent::Press) return true;
    return false;
}

void Input::pressKey(const std::string& n) {
    // Pressing a key already held, as key repeat does, makes no second edge.
    if (st().held.insert(n).second) st().down.insert(n);
}

void Input::releaseKey(const std::string& n) {
    // A key pressed and released within one frame is no longer held but shows in both down and up.
    if (st().held.erase(n)) st().up.insert(n);
}

float Input::axis(GamepadAxis a) {
    size_t i = size_t(a);
    return i < size_t(GamepadAxis::kCount) ? st().axes[i] : 0.0f;
}

void Input::setAxis(GamepadAxis a, float value) {
    size_t i = size_t(a);
    if (i >= size_t(GamepadAxis::kCount)) return;
    // std::clamp would let NaN through, so non-finite values become 0 first.
    if (!std::isfinite(value)) value = 0;
    const bool trigger = a == GamepadAxis::LeftTrigger || a == GamepadAxis::RightTrigger;
    // An input of -1.5 is stored as -1 for a stick and 0 for a trigger.
    st().axes[i] = std::clamp(value, trigger ? 0.0f : -1.0f, 1.0f);
}

void Input::pointer(const PointerEvent& e) { st().pointers.push_back(e); }

Vec2 Input::leftStick() { return {axis(GamepadAxis::LeftX), axis(GamepadAxis::LeftY)}; }
void Input::setLeftStick(Vec2 v) {
    setAxis(GamepadAxis::LeftX, v.x);
    setAxis(GamepadAxis::LeftY, v.y);
}

void Input::clearEdges() {
    st().down.clear();
    st().up.clear();
    st().pointers.clear();
}

void Input::reset() { st() = InputState{}; }

}  // namespace tc
