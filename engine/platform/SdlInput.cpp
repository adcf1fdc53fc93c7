#include "engine/platform/SdlInput.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/Controls.h"
#include "engine/platform/Platform.h"

namespace tc {
namespace {

constexpr float kDeadZone = 0.25f;
constexpr float kAxisOn = 0.5f, kAxisOff = 0.35f;  // stick or trigger as a key

struct SdlInputState {
    // Several sources may hold one key name (Up and the d-pad): released when none does.
    std::map<std::string, std::set<std::string>> holders;
    std::map<SDL_FingerID, int> fingers;  // finger -> pointer id
    std::map<SDL_JoystickID, SDL_GameController*> controllers;
    // The last value each controller's axes were handled at (see pollAxes).
    std::map<SDL_JoystickID, std::array<Sint16, SDL_CONTROLLER_AXIS_MAX>> axesSeen;
    SDL_JoystickID stickOwner = -1;
    Vec2 stick{0, 0};
    bool mouseDown = false;
    bool subsystem = false;
    std::function<void(bool, const std::string&)> capture;
};
SdlInputState& st() {
    static SdlInputState s;
    return s;
}

void hold(const std::string& key, const std::string& source, bool on) {
    auto& h = st().holders[key];
    if (on) {
        if (h.empty()) Input::pressKey(key);
        h.insert(source);
    } else if (h.erase(source) && h.empty()) {
        Input::releaseKey(key);
    }
}

// Window coordinates to screen pixels (they differ on high-density displays). SDL's
// own pixels-per-point ratio is used, not the screen size over SDL's window size: the
// two sizes can disagree (a full-screen request no window manager carried out) while
// the pointer still moves over the window as it really is.
Vec2 toScreen(Uint32 windowId, float x, float y) {
    SDL_Window* w = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    int ww = 0, wh = 0, dw = 0, dh = 0;
    if (w) {
        SDL_GetWindowSize(w, &ww, &wh);
        SDL_GL_GetDrawableSize(w, &dw, &dh);
    }
    if (ww <= 0 || wh <= 0 || dw <= 0 || dh <= 0) return {x, y};
    return {x * float(dw) / float(ww), y * float(dh) / float(wh)};
}

// The game key a physical key or button presses through the bindings; "" for none.
// A key bound to no action presses itself, unless it is a key the game reads for
// some action (then unbinding it would leave it working).
std::string boundKey(Controls::Device d, const std::string& name) {
    if (auto a = Controls::actionOf(d, name)) return Controls::action(*a)->gameKey;
    if (d == Controls::Device::Pad) return {};
    for (const ControlAction& a : Controls::actions()) {
        if (a.gameKey == name) return {};
        for (auto& k : a.defaultKeys)
            if (k == name) return {};
    }
    return name;
}

// A key or button down while a binding is being listened for: it goes there and nowhere else.
bool captured(bool pad, const std::string& name) {
    if (!st().capture) return false;
    auto f = std::move(st().capture);
    st().capture = nullptr;
    f(pad, name);
    return true;
}

// An axis as a key, with hysteresis so a stick near the threshold does not chatter.
// The key a source holds is remembered, so a binding changed meanwhile still lets go.
void axisKey(const std::string& key, const std::string& source, float amount) {
    if (amount >= kAxisOn) {
        if (!key.empty()) hold(key, source, true);
    } else if (amount < kAxisOff) {
        for (auto& [k, h] : st().holders)
            if (h.count(source)) {
                hold(k, source, false);
                break;
            }
    }
}

// A key or button as a source holding its bound key; on release, whatever it held.
void press(const std::string& key, const std::string& source, bool down) {
    if (down) {
        if (!key.empty()) hold(key, source, true);
        return;
    }
    std::vector<std::string> heldKeys;
    for (auto& [k, h] : st().holders)
        if (h.count(source)) heldKeys.push_back(k);
    for (auto& k : heldKeys) hold(k, source, false);
}

float deadZone(float v) {
    if (std::fabs(v) < kDeadZone) return 0;
    return std::clamp((std::fabs(v) - kDeadZone) / (1 - kDeadZone), 0.0f, 1.0f) * (v < 0 ? -1.0f : 1.0f);
}

// Triggers rest at 0 and have no centre to hold still: a small dead zone only.
float triggerZone(float v) {
    constexpr float kTriggerDead = 0.05f;
    return v < kTriggerDead ? 0.0f : std::clamp((v - kTriggerDead) / (1 - kTriggerDead), 0.0f, 1.0f);
}

void clearAxes() {
    for (int a = 0; a < int(GamepadAxis::kCount); ++a) Input::setAxis(GamepadAxis(a), 0);
}

void openController(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* c = SDL_GameControllerOpen(deviceIndex);
    if (!c) return;
    SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c));
    if (st().controllers.count(id)) {
        SDL_GameControllerClose(c);  // opened twice: the count of opens must match
        return;
    }
    st().controllers[id] = c;
    Log::write(std::string("game controller connected: ") + (SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "?"));
}

void releaseSource(const std::string& prefix) {
    for (auto& [key, h] : st().holders) {
        std::vector<std::string> gone;
        for (auto& s : h)
            if (s.rfind(prefix, 0) == 0) gone.push_back(s);
        for (auto& s : gone) hold(key, s, false);
    }
}

void closeController(SDL_JoystickID id) {
    auto it = st().controllers.find(id);
    if (it == st().controllers.end()) return;
    SDL_GameControllerClose(it->second);
    st().controllers.erase(it);
    st().axesSeen.erase(id);
    releaseSource("pad" + std::to_string(id) + ":");
    if (st().stickOwner == id) {
        st().stick = {0, 0};
        st().stickOwner = -1;
        clearAxes();
    }
}

}  // namespace

bool SdlInput::init(const std::string& mappingFile) {
    auto& s = st();
    if (!s.subsystem) {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            Log::write(std::string("game controllers unavailable: ") + SDL_GetError());
            return false;
        }
        s.subsystem = true;
    }
    std::error_code ec;
    if (!mappingFile.empty() && std::filesystem::is_regular_file(mappingFile, ec)) {
        int n = SDL_GameControllerAddMappingsFromFile(mappingFile.c_str());
        if (n < 0) Log::write("could not read controller mappings " + mappingFile + ": " + SDL_GetError());
    }
    for (int i = 0; i < SDL_NumJoysticks(); ++i) openController(i);
    Controls::load();
    return true;
}

void SdlInput::captureNext(std::function<void(bool pad, const std::string& name)> f) { st().capture = std::move(f); }
bool SdlInput::capturing() { return bool(st().capture); }

void SdlInput::shutdown() {
    reset();
    if (st().subsystem) {
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        st().subsystem = false;
    }
}

void SdlInput::reset() {
    auto& s = st();
    for (auto& [key, h] : s.holders)
        if (!h.empty()) Input::releaseKey(key);
    for (auto& [id, c] : s.controllers) SDL_GameControllerClose(c);
    if (!s.controllers.empty()) clearAxes();
    bool sub = s.subsystem;
    s = SdlInputState{};
    s.subsystem = sub;
    Input::setLeftStick(s.stick);
}

std::string SdlInput::keyName(int sdlKeycode) {
    if (sdlKeycode == SDLK_AC_BACK) return "escape";
    std::string n = SDL_GetKeyName(SDL_Keycode(sdlKeycode));
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    return n;
}

void SdlInput::handleEvent(const SDL_Event& e) {
    auto& s = st();
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (e.key.repeat) break;
            std::string name = keyName(e.key.keysym.sym);
            if (name.empty()) break;
            if (e.type == SDL_KEYDOWN && captured(false, name)) break;
            press(boundKey(Controls::Device::Keyboard, name), "key:" + name, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as finger events; SDL's mouse copies of them are dropped.
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            if (down == s.mouseDown) break;
            s.mouseDown = down;
            Input::pointer({down ? PointerEvent::Press : PointerEvent::Release, 0,
                            toScreen(e.button.windowID, float(e.button.x), float(e.button.y))});
            break;
        }
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !s.mouseDown) break;
            Input::pointer({PointerEvent::Move, 0, toScreen(e.motion.windowID, float(e.motion.x), float(e.motion.y))});
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERUP:
        case SDL_FINGERMOTION: {
            const Vec2 p{e.tfinger.x * float(Platform::screenWidth()), e.tfinger.y * float(Platform::screenHeight())};
            if (e.type == SDL_FINGERDOWN) {
                auto used = [&](int id) {
                    for (auto& [f, taken] : s.fingers)
                        if (taken == id) return true;
                    return false;
                };
                int id = 1;  // 0 is the mouse; the smallest free id keeps them small
                while (used(id)) ++id;
                s.fingers[e.tfinger.fingerId] = id;
                Input::pointer({PointerEvent::Press, id, p});
            } else {
                auto it = s.fingers.find(e.tfinger.fingerId);
                if (it == s.fingers.end()) break;
                if (e.type == SDL_FINGERUP) {
                    Input::pointer({PointerEvent::Release, it->second, p});
                    s.fingers.erase(it);
                } else {
                    Input::pointer({PointerEvent::Move, it->second, p});
                }
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: openController(e.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: closeController(e.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const char* n = SDL_GameControllerGetStringForButton(SDL_GameControllerButton(e.cbutton.button));
            if (!n) break;
            if (e.type == SDL_CONTROLLERBUTTONDOWN && captured(true, n)) break;
            press(boundKey(Controls::Device::Pad, n),
                  "pad" + std::to_string(e.cbutton.which) + ":b" + std::to_string(e.cbutton.button),
                  e.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        }
        case SDL_CONTROLLERAXISMOTION: {
            if (e.caxis.axis < SDL_CONTROLLER_AXIS_MAX) s.axesSeen[e.caxis.which][e.caxis.axis] = e.caxis.value;
            const float v = std::max(-1.0f, float(e.caxis.value) / 32767.0f);
            const std::string src = "pad" + std::to_string(e.caxis.which) + ":a" + std::to_string(e.caxis.axis);
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX:
                    s.stick.x = deadZone(v);
                    s.stickOwner = e.caxis.which;
                    Input::setLeftStick(s.stick);
                    axisKey("right", src, v);
                    axisKey("left", src + "-", -v);
                    break;
                case SDL_CONTROLLER_AXIS_LEFTY:
                    s.stick.y = -deadZone(v);  // SDL's y points down
                    s.stickOwner = e.caxis.which;
                    Input::setLeftStick(s.stick);
                    axisKey("down", src, v);
                    axisKey("up", src + "-", -v);
                    break;
                case SDL_CONTROLLER_AXIS_RIGHTX: Input::setAxis(GamepadAxis::RightX, deadZone(v)); break;
                case SDL_CONTROLLER_AXIS_RIGHTY: Input::setAxis(GamepadAxis::RightY, -deadZone(v)); break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
                    Input::setAxis(GamepadAxis::RightTrigger, triggerZone(v));
                    if (v >= kAxisOn && captured(true, "righttrigger")) break;
                    axisKey(boundKey(Controls::Device::Pad, "righttrigger"), src, v);
                    break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
                    Input::setAxis(GamepadAxis::LeftTrigger, triggerZone(v));
                    if (v >= kAxisOn && captured(true, "lefttrigger")) break;
                    axisKey(boundKey(Controls::Device::Pad, "lefttrigger"), src, v);
                    break;
                default: break;
            }
            break;
        }
        default: break;
    }
}

void SdlInput::pollAxes() {
    auto& s = st();
    for (auto& [id, c] : s.controllers) {
        auto& seen = s.axesSeen[id];  // zeros at first: an axis already moved is handled
        for (int a = 0; a < SDL_CONTROLLER_AXIS_MAX; ++a) {
            const Sint16 now = SDL_GameControllerGetAxis(c, SDL_GameControllerAxis(a));
            if (now == seen[a]) continue;
            SDL_Event e{};
            e.type = SDL_CONTROLLERAXISMOTION;
            e.caxis.which = id;
            e.caxis.axis = Uint8(a);
            e.caxis.value = now;
            handleEvent(e);
        }
    }
}

Vec2 SdlInput::leftStick() { return st().stick; }
void SdlInput::setLeftStick(Vec2 v) {
    st().stick = v;
    Input::setLeftStick(v);
}
int SdlInput::controllerCount() { return int(st().controllers.size()); }

bool SdlInput::rumble(float strength, int milliseconds) {
    const Uint16 level = Uint16(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
    bool any = false;
    for (auto& [id, c] : st().controllers)
        if (SDL_GameControllerRumble(c, level, level, Uint32(std::max(0, milliseconds))) == 0) any = true;
    return any;
}

}  // namespace tc
