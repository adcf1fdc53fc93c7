#include "engine/core/Input.h"

namespace tc {
namespace {
struct InputState {
    std::set<std::string> held, down, up;
    std::vector<PointerEvent> pointers;
    Vec2 stick{0, 0};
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
    if (st().held.insert(n).second) st().down.insert(n);
}

void Input::releaseKey(const std::string& n) {
    if (st().held.erase(n)) st().up.insert(n);
}

void Input::pointer(const PointerEvent& e) { st().pointers.push_back(e); }

Vec2 Input::leftStick() { return st().stick; }
void Input::setLeftStick(Vec2 v) { st().stick = v; }

void Input::clearEdges() {
    st().down.clear();
    st().up.clear();
    st().pointers.clear();
}

void Input::reset() { st() = InputState{}; }

}  // namespace tc
