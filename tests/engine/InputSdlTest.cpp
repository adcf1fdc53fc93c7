#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/platform/Controls.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SdlInput.h"
#include "engine/prefs/Prefs.h"
#include "tests/support/VirtualPad.h"

using namespace tc;

namespace {

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

SDL_Event padEvent(Uint32 type, SDL_GameControllerButton b) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.which = 0;
    e.cbutton.button = Uint8(b);
    return e;
}

// Presses and releases a key; what the game saw while it was held.
std::vector<std::string> heldBy(SDL_Keycode sym) {
    std::vector<std::string> out;
    SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, sym));
    for (const char* k : {"up", "down", "left", "right", "space", "h", "c", "escape", "r", "f", "q", "e", "m", "w", "s"})
        if (Input::key(k)) out.push_back(k);
    SdlInput::handleEvent(keyEvent(SDL_KEYUP, sym));
    Input::clearEdges();
    return out;
}
using Keys = std::vector<std::string>;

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

// Keys press the game key of the action they are bound to (the defaults of
// docs/controls.md); a key bound to nothing presses itself.
TEST(InputSdl, KeysAreReportedByLowerCaseName) {
    InputReset r;
    Prefs::useMemory();
    Controls::load();
    struct Case {
        SDL_Keycode sym;
        const char* name;
    } cases[] = {{SDLK_ESCAPE, "escape"}, {SDLK_w, "up"},    {SDLK_UP, "up"},          {SDLK_SPACE, "space"},
                 {SDLK_m, "m"},           {SDLK_F11, "f11"}, {SDLK_AC_BACK, "escape"}, {SDLK_LEFT, "left"},
                 {SDLK_PAGEUP, "r"},      {SDLK_x, "x"},     {SDLK_RETURN, "return"}};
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
    EXPECT_FALSE(Input::keyDown("up"));
    EXPECT_TRUE(Input::key("up"));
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

// Unplugs a virtual joystick. SDL detaches by device index, which moves down when one
// plugged in earlier goes: the index is looked up by the joystick's instance.
using tctest::VirtualPad;
using tctest::unplugVirtual;
void pump() { tctest::pumpSdlEvents(); }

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

        // Triggers: right accelerates (up), left brakes (down).
        // A virtual trigger's raw range is the full axis: its rest is -32768.
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
        pump();
        EXPECT_TRUE(Input::key("up"));
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        pad.axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767);
        pump();
        EXPECT_FALSE(Input::key("up"));
        EXPECT_TRUE(Input::key("down"));

        VirtualPad::rumbles = 0;
        EXPECT_TRUE(SdlInput::rumble(0.5f, 100));
        EXPECT_EQ(VirtualPad::rumbles, 1);

        // Unplugged while the trigger is held: the key lets go.
    }
    pump();
    EXPECT_EQ(SdlInput::controllerCount(), 0);
    EXPECT_FALSE(Input::key("down"));
    EXPECT_FALSE(SdlInput::rumble(0.5f, 100));
    SdlInput::shutdown();
    SDL_Quit();
}

// A plain joystick SDL knows no mapping for, made a game controller by a line of a
// mapping file (the format of SDL's controller database).
struct VirtualStick {
    int device = -1;
    SDL_Joystick* joy = nullptr;
    static SDL_VirtualJoystickDesc desc() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        d.naxes = 2;
        d.nbuttons = 4;
        d.vendor_id = 0x1234;
        d.product_id = 0x5678;
        d.name = "odd stick";
        return d;
    }
    VirtualStick() {
        SDL_VirtualJoystickDesc d = desc();
        device = SDL_JoystickAttachVirtualEx(&d);
        if (device >= 0) joy = SDL_JoystickOpen(device);
    }
    ~VirtualStick() { unplugVirtual(joy, device); }
    std::string guid() const {
        char text[64];
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joy), text, sizeof text);
        return text;
    }
};

// Pads plugged in and out while the game runs: each is opened when SDL reports it and
// works at once, an unplugged one lets go of what it held and leaves the others
// working; a joystick with a line in the mapping file read at start is a pad too.
TEST(InputSdl, PadsPluggedInWhileTheGameRunsArePickedUp) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    InputReset r;
    Prefs::useMemory();
    std::string guid;
    {
        VirtualStick probe;
        ASSERT_TRUE(probe.joy) << SDL_GetError();
        EXPECT_FALSE(SDL_IsGameController(probe.device)) << "SDL has no mapping of its own for it";
        guid = probe.guid();
    }
    const std::string mappings = testing::TempDir() + "tc-mappings.txt";
    {
        std::FILE* f = std::fopen(mappings.c_str(), "w");
        ASSERT_TRUE(f);
        // SDL takes the lines of its own platform only.
        std::fprintf(f, "# a comment line\n%s,Odd Stick,a:b2,b:b3,start:b0,leftx:a0,lefty:a1,platform:%s,\n",
                     guid.c_str(), SDL_GetPlatform());
        std::fclose(f);
    }
    ASSERT_TRUE(SdlInput::init(mappings));
    pump();
    EXPECT_EQ(SdlInput::controllerCount(), 0);

    auto press = [](auto& pad, int button, const char* key) {
        SDL_JoystickSetVirtualButton(pad.joy, button, 1);
        pump();
        const bool on = Input::key(key);
        SDL_JoystickSetVirtualButton(pad.joy, button, 0);
        pump();
        Input::clearEdges();
        return on && !Input::key(key);
    };
    {
        auto first = std::make_unique<VirtualPad>();
        ASSERT_TRUE(first->joy) << SDL_GetError();
        pump();
        EXPECT_EQ(SdlInput::controllerCount(), 1);
        EXPECT_TRUE(press(*first, SDL_CONTROLLER_BUTTON_Y, "h"));
        {
            VirtualStick odd;
            ASSERT_TRUE(odd.joy) << SDL_GetError();
            pump();
            EXPECT_EQ(SdlInput::controllerCount(), 2) << "the mapped joystick is a pad";
            EXPECT_TRUE(press(odd, 2, "space")) << "its button 2 is the mapping's A";
            EXPECT_TRUE(press(odd, 0, "escape")) << "and button 0 its Start";
            // The first pad unplugged while it holds a button: the key lets go, the
            // other pad goes on.
            SDL_JoystickSetVirtualButton(first->joy, SDL_CONTROLLER_BUTTON_A, 1);
            pump();
            EXPECT_TRUE(Input::key("space"));
            first.reset();
            pump();
            EXPECT_FALSE(Input::key("space"));
            EXPECT_EQ(SdlInput::controllerCount(), 1);
            EXPECT_TRUE(press(odd, 3, "f")) << "B: lift down";
        }
        pump();
        EXPECT_EQ(SdlInput::controllerCount(), 0);
        // Plugged in again: picked up again.
        VirtualPad again;
        pump();
        EXPECT_EQ(SdlInput::controllerCount(), 1);
        EXPECT_TRUE(press(again, SDL_CONTROLLER_BUTTON_X, "c"));
    }
    pump();
    EXPECT_EQ(SdlInput::controllerCount(), 0);
    std::remove(mappings.c_str());
    SdlInput::shutdown();
    SDL_Quit();
}

// The rules of rebinding: a key moved from one action to another leaves the first,
// the game key follows the binding, the choice is stored and read back, a reset
// restores the defaults, and a key no action has any more presses nothing.
TEST(InputSdl, RebindingMovesKeysBetweenActionsAndIsKept) {
    InputReset r;
    Prefs::useMemory();
    Controls::load();
    using D = Controls::Device;
    struct Case {
        const char* what;
        std::function<void()> change;
        SDL_Keycode sym;
        Keys presses;
    };
    const std::vector<Case> cases = {
        {"defaults", [] {}, SDLK_w, {"up"}},
        {"w moved from accelerate to the horn",
         [] {
             auto c = Controls::bind("horn", D::Keyboard, 0, "w");
             EXPECT_TRUE(c.ok);
             EXPECT_EQ(c.takenFrom, "accelerate");
             EXPECT_EQ(Controls::bound("accelerate", D::Keyboard), Keys({"up"}));
             EXPECT_EQ(Controls::bound("horn", D::Keyboard), Keys({"w"}));
         },
         SDLK_w, {"h"}},
        {"h, the horn's old key, now presses nothing", [] {}, SDLK_h, {}},
        {"the stored bindings read back as they were", [] { Controls::load(); }, SDLK_w, {"h"}},
        {"a second key for the handbrake", [] { EXPECT_TRUE(Controls::bind("handbrake", D::Keyboard, 1, "j").ok); },
         SDLK_j, {"space"}},
        {"a key that is not one changes nothing", [] { EXPECT_FALSE(Controls::bind("horn", D::Keyboard, 0, "nokey").ok); },
         SDLK_w, {"h"}},
        {"a slot beyond the two changes nothing", [] { EXPECT_FALSE(Controls::bind("horn", D::Keyboard, 2, "k").ok); },
         SDLK_k, {}},
        {"the brake's s cleared", [] { Controls::clear("brake", D::Keyboard, 1); }, SDLK_s, {}},
        {"reset", [] { Controls::resetAll(); }, SDLK_w, {"up"}},
        {"reset gave the horn back its h", [] {}, SDLK_h, {"h"}},
        {"reset is stored too", [] { Controls::load(); }, SDLK_s, {"down"}},
        {"an action's second key made its first: the two change places",
         [] {
             auto c = Controls::bind("accelerate", D::Keyboard, 0, "w");
             EXPECT_TRUE(c.ok);
             EXPECT_EQ(c.takenFrom, "");
             EXPECT_EQ(Controls::bound("accelerate", D::Keyboard), Keys({"w", "up"}));
         },
         SDLK_UP, {"up"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        EXPECT_EQ(heldBy(c.sym), c.presses);
    }
    EXPECT_EQ(Prefs::getString("Controls.Keys.horn", "?"), "h");
    EXPECT_EQ(Prefs::getString("Controls.Keys.accelerate", "?"), "w,up");
}

TEST(InputSdl, GamepadButtonsAreRebound) {
    InputReset r;
    Prefs::useMemory();
    Controls::load();
    using D = Controls::Device;
    auto pressed = [](SDL_GameControllerButton b, const char* key) {
        SdlInput::handleEvent(padEvent(SDL_CONTROLLERBUTTONDOWN, b));
        bool on = Input::key(key);
        SdlInput::handleEvent(padEvent(SDL_CONTROLLERBUTTONUP, b));
        Input::clearEdges();
        return on && !Input::key(key);
    };
    EXPECT_TRUE(pressed(SDL_CONTROLLER_BUTTON_A, "space"));
    EXPECT_TRUE(pressed(SDL_CONTROLLER_BUTTON_Y, "h"));
    auto c = Controls::bind("camera", D::Pad, 0, "a");
    EXPECT_EQ(c.takenFrom, "handbrake");
    EXPECT_TRUE(pressed(SDL_CONTROLLER_BUTTON_A, "c"));
    EXPECT_FALSE(pressed(SDL_CONTROLLER_BUTTON_A, "space"));
    EXPECT_FALSE(Controls::bind("camera", D::Pad, 0, "wiggle").ok);
    EXPECT_EQ(Prefs::getString("Controls.Pad.camera", "?"), "a");
    EXPECT_EQ(Prefs::getString("Controls.Pad.handbrake", "?"), "");
    Controls::resetAll();
    EXPECT_TRUE(pressed(SDL_CONTROLLER_BUTTON_A, "space"));
}

// A stored binding that names no key (or button) falls back to that action's
// defaults with a log line; the other actions keep what was stored.
TEST(InputSdl, AStoredBindingNamingAnUnknownKeyFallsBackToTheDefault) {
    InputReset r;
    Prefs::useMemory();
    Log::clear();
    using D = Controls::Device;
    const std::vector<std::pair<std::string, std::string>> stored = {
        {"Controls.Keys.horn", "nokey"},        {"Controls.Keys.camera", "v"},
        {"Controls.Keys.brake", "down,s,x"},    {"Controls.Pad.pause", "wiggle"},
        {"Controls.Keys.liftup", "r,\x01"},      {"Controls.Pad.horn", "x"}};
    for (auto& [k, v] : stored) Prefs::setString(k, v);
    Controls::load();
    EXPECT_EQ(Controls::bound("horn", D::Keyboard), Keys({"h"}));
    EXPECT_EQ(Controls::bound("camera", D::Keyboard), Keys({"v"}));
    EXPECT_EQ(Controls::bound("brake", D::Keyboard), Keys({"down", "s"}));  // three are more than the two slots
    EXPECT_EQ(Controls::bound("pause", D::Pad), Keys({"start", "back"}));
    EXPECT_EQ(Controls::bound("liftup", D::Keyboard), Keys({"r", "pageup"}));
    EXPECT_EQ(Controls::bound("horn", D::Pad), Keys({"x"}));
    // The camera's default x button went to the horn: the camera keeps no button.
    EXPECT_EQ(Controls::bound("camera", D::Pad), Keys{});
    int lines = 0;
    for (auto& l : Log::lines())
        if (l.rfind("controls: ", 0) == 0) ++lines;
    EXPECT_EQ(lines, 4);
    for (const char* key : {"Controls.Keys.horn", "Controls.Keys.brake", "Controls.Pad.pause", "Controls.Keys.liftup"}) {
        bool named = false;
        for (auto& l : Log::lines()) named = named || l.find(key) != std::string::npos;
        EXPECT_TRUE(named) << key;
    }
    EXPECT_EQ(heldBy(SDLK_v), Keys({"c"}));
    EXPECT_EQ(heldBy(SDLK_h), Keys({"h"}));
}

// While the controls page listens, the next key or button goes to it, not the game.
TEST(InputSdl, TheNextPressCanBeCapturedForABinding) {
    InputReset r;
    Prefs::useMemory();
    Controls::load();
    std::string got;
    SdlInput::captureNext([&](bool pad, const std::string& name) { got = (pad ? "pad " : "key ") + name; });
    EXPECT_TRUE(SdlInput::capturing());
    EXPECT_EQ(heldBy(SDLK_w), Keys{});
    EXPECT_EQ(got, "key w");
    EXPECT_FALSE(SdlInput::capturing());
    EXPECT_EQ(heldBy(SDLK_w), Keys({"up"}));
    SdlInput::captureNext([&](bool pad, const std::string& name) { got = (pad ? "pad " : "key ") + name; });
    SdlInput::handleEvent(padEvent(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    EXPECT_FALSE(Input::key("q"));
    SdlInput::handleEvent(padEvent(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
    EXPECT_EQ(got, "pad leftshoulder");
}

}  // namespace
