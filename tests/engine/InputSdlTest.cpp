#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "engine/core/Input.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SdlInput.h"

using namespace tc;

namespace {

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

struct InputReset {
    InputReset() {
        Input::reset();
        SdlInput::reset();
        Platform::reset();
    }
    ~InputReset() {
        SdlInput::reset();
        Input::reset();
    }
};

TEST(InputSdl, KeysAreReportedByLowerCaseName) {
    InputReset r;
    struct Case {
        SDL_Keycode sym;
        const char* name;
    } cases[] = {{SDLK_ESCAPE, "escape"}, {SDLK_w, "w"},     {SDLK_UP, "up"},        {SDLK_SPACE, "space"},
                 {SDLK_m, "m"},           {SDLK_F11, "f11"}, {SDLK_AC_BACK, "escape"}, {SDLK_LEFT, "left"}};
    for (auto& c : cases) {
        SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, c.sym));
        EXPECT_TRUE(Input::keyDown(c.name)) << c.name;
        EXPECT_TRUE(Input::key(c.name)) << c.name;
        SdlInput::handleEvent(keyEvent(SDL_KEYUP, c.sym));
        EXPECT_FALSE(Input::key(c.name)) << c.name;
        EXPECT_TRUE(Input::keyUp(c.name)) << c.name;
        Input::clearEdges();
    }
    // A held key's repeats are no new presses.
    SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, SDLK_w));
    Input::clearEdges();
    SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, SDLK_w, true));
    EXPECT_FALSE(Input::keyDown("w"));
    EXPECT_TRUE(Input::key("w"));
}

TEST(InputSdl, MouseAndTouchBecomePointersInScreenPixels) {
    InputReset r;
    Platform::setScreenSize(1000, 500);
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 10;
    e.button.y = 20;
    SdlInput::handleEvent(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 30;
    e.motion.y = 40;
    SdlInput::handleEvent(e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 30;
    e.button.y = 40;
    SdlInput::handleEvent(e);
    // SDL's mouse copy of a touch is dropped: the finger comes on its own.
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.which = SDL_TOUCH_MOUSEID;
    SdlInput::handleEvent(e);
    // Motion without a held button is no pointer event.
    SDL_Event hover{};
    hover.type = SDL_MOUSEMOTION;
    SdlInput::handleEvent(hover);

    SDL_Event f{};
    f.type = SDL_FINGERDOWN;
    f.tfinger.fingerId = 77;
    f.tfinger.x = 0.5f;
    f.tfinger.y = 0.25f;
    SdlInput::handleEvent(f);
    f.tfinger.fingerId = 78;
    SdlInput::handleEvent(f);
    f.type = SDL_FINGERUP;
    f.tfinger.fingerId = 77;
    SdlInput::handleEvent(f);

    const auto& p = Input::pointerEvents();
    ASSERT_EQ(p.size(), 6u);
    struct Want {
        PointerEvent::Kind kind;
        int id;
        Vec2 at;
    } want[] = {{PointerEvent::Press, 0, {10, 20}},   {PointerEvent::Move, 0, {30, 40}},
                {PointerEvent::Release, 0, {30, 40}}, {PointerEvent::Press, 1, {500, 125}},
                {PointerEvent::Press, 2, {500, 125}}, {PointerEvent::Release, 1, {500, 125}}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(p[i].kind, want[i].kind) << i;
        EXPECT_EQ(p[i].id, want[i].id) << i;
        EXPECT_EQ(p[i].position, want[i].at) << i;
    }
    EXPECT_TRUE(Input::anyInputThisFrame());
}

// A virtual game controller that SDL maps as a standard gamepad.
struct VirtualPad {
    int device = -1;
    SDL_Joystick* joy = nullptr;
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
    ~VirtualPad() {
        if (joy) SDL_JoystickClose(joy);
        if (device >= 0) SDL_JoystickDetachVirtual(device);
    }
    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joy, b, down ? 1 : 0); }
    void axis(SDL_GameControllerAxis a, Sint16 v) { SDL_JoystickSetVirtualAxis(joy, a, v); }
};

void pump() {
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PollEvent(&e)) SdlInput::handleEvent(e);
}

TEST(InputSdl, GamepadDrivesKeysAndTheStick) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    InputReset r;
    ASSERT_TRUE(SdlInput::init());
    {
        VirtualPad pad;
        ASSERT_GE(pad.device, 0) << SDL_GetError();
        ASSERT_TRUE(pad.joy);
        pump();
        ASSERT_EQ(SdlInput::controllerCount(), 1);

        struct ButtonCase {
            SDL_GameControllerButton button;
            const char* key;
        } buttons[] = {{SDL_CONTROLLER_BUTTON_A, "space"},        {SDL_CONTROLLER_BUTTON_BACK, "escape"},
                       {SDL_CONTROLLER_BUTTON_DPAD_UP, "up"},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, "down"},
                       {SDL_CONTROLLER_BUTTON_DPAD_LEFT, "left"}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, "right"}};
        for (auto& c : buttons) {
            pad.button(c.button, true);
            pump();
            EXPECT_TRUE(Input::keyDown(c.key)) << c.key;
            Input::clearEdges();
            pad.button(c.button, false);
            pump();
            EXPECT_FALSE(Input::key(c.key)) << c.key;
            EXPECT_TRUE(Input::keyUp(c.key)) << c.key;
            Input::clearEdges();
        }

        // Escape held on the keyboard and Back on the pad: one key until both let go.
        SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
        pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
        pump();
        pad.button(SDL_CONTROLLER_BUTTON_BACK, false);
        pump();
        EXPECT_TRUE(Input::key("escape"));
        SdlInput::handleEvent(keyEvent(SDL_KEYUP, SDLK_ESCAPE));
        EXPECT_FALSE(Input::key("escape"));

        // Left stick: the on-screen joystick's value (y up) and the arrow keys.
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 32767);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);
        pump();
        EXPECT_FLOAT_EQ(SdlInput::leftStick().x, 1);
        EXPECT_FLOAT_EQ(SdlInput::leftStick().y, 1);
        EXPECT_TRUE(Input::key("right"));
        EXPECT_TRUE(Input::key("up"));
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 4000);  // inside the dead zone
        pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0);
        pump();
        EXPECT_EQ(SdlInput::leftStick(), Vec2(0, 0));
        EXPECT_FALSE(Input::key("right"));
        EXPECT_FALSE(Input::key("up"));

        // Triggers: right accelerates (w), left brakes (s).
        // A virtual trigger's raw range is the full axis: its rest is -32768.
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        pump();
        EXPECT_TRUE(Input::key("w"));
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
        pump();
        EXPECT_FALSE(Input::key("w"));
        EXPECT_TRUE(Input::key("s"));

        VirtualPad::rumbles = 0;
        EXPECT_TRUE(SdlInput::rumble(0.5f, 100));
        EXPECT_EQ(VirtualPad::rumbles, 1);

        // Unplugged while the trigger is held: the key lets go.
    }
    pump();
    EXPECT_EQ(SdlInput::controllerCount(), 0);
    EXPECT_FALSE(Input::key("s"));
    EXPECT_FALSE(SdlInput::rumble(0.5f, 100));
    SdlInput::shutdown();
    SDL_Quit();
}

}  // namespace
