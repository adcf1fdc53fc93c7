#pragma once
// A game controller that SDL's virtual joystick plays, mapped as a standard gamepad,
// and a pump that hands SDL's events to the game's input as the window loop does.
#include <SDL.h>

#include "engine/platform/SdlInput.h"

namespace tctest {

struct VirtualPad {
    int device = -1;
    SDL_Joystick* joy = nullptr;
    VirtualPad() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.name = "test pad";
        device = SDL_JoystickAttachVirtualEx(&d);
        if (device >= 0) joy = SDL_JoystickOpen(device);
    }
    ~VirtualPad() { unplug(); }
    void unplug() {
        if (joy) SDL_JoystickClose(joy);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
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
