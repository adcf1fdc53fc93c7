#pragma once
// A game controller that SDL's virtual joystick plays, mapped as a standard gamepad,
// and a pump that hands SDL's events to the game's input as the window loop does.
#include <SDL.h>

#include "engine/platform/SdlInput.h"

namespace tctest {

// Closes a virtual joystick and detaches it. It is found by its instance, since the
// index it was attached at moves when pads before it go.
inline void unplugVirtual(SDL_Joystick* joy, int attachedAs) {
    int index = attachedAs;
    if (joy) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(joy);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) index = i;
        SDL_JoystickClose(joy);
    }
    if (index >= 0) SDL_JoystickDetachVirtual(index);
}

struct VirtualPad {
    int device = -1;
    SDL_Joystick* joy = nullptr;
    // Rumbles asked of any virtual pad (a low-frequency strength above zero).
    static inline int rumbles = 0;
    static int SDLCALL rumble(void*, Uint16 lo, Uint16) {
        if (lo > 0) ++rumbles;
        return 0;
    }
    VirtualPad() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "test pad";
        d.Rumble = rumble;
        device = SDL_JoystickAttachVirtualEx(&d);
        if (device >= 0) joy = SDL_JoystickOpen(device);
    }
    ~VirtualPad() { unplug(); }
    void unplug() {
        unplugVirtual(joy, device);
        joy = nullptr;
        device = -1;
    }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joy, a, v); }
    // A trigger pulled part way, 0..1 (a virtual trigger's rest is the axis' lowest value).
    void trigger(SDL_GameControllerAxis a, float pulled) { axis(a, Sint16(-32768 + pulled * 65535)); }
};

inline void pumpSdlEvents() {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) tc::SdlInput::handleEvent(e);
}

}  // namespace tctest
