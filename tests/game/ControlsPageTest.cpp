// The controls page of the real menu scene as the player uses it: SETTINGS, CONTROLS,
// an action, then the new key or button through the window layer's input; the
// binding changes, is shown (with the action it was taken from) and is stored where
// the next start of the game, after an update, finds it.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "engine/core/Input.h"
#include "engine/platform/Controls.h"
#include "engine/platform/Platform.h"
#include "engine/platform/SdlInput.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SqlitePrefStore.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIText.h"
#include "game/frontend/ControlsPage.h"
#include "tests/support/ShippedGame.h"

using namespace tc;
using Keys = std::vector<std::string>;

namespace {

SDL_Event keyEvent(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

SDL_Event padEvent(Uint32 type, SDL_GameControllerButton b) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = Uint8(b);
    return e;
}

struct ControlsMenu {
    std::unique_ptr<Engine> engine;
    std::string dataDir;

    explicit ControlsMenu(const std::string& dir) : dataDir(dir) {
        SdlInput::reset();
        Input::reset();
        engine = tctest::startShippedGame("Main_Menu", [&] { Prefs::setStore(SqlitePrefStore::open(dataDir)); });
        engine->runFrames(2);
    }
    ~ControlsMenu() {
        SdlInput::reset();
        Input::reset();
        engine.reset();
        Prefs::useMemory();
    }
    SceneObject& obj(const std::string& path) {
        SceneObject* o = engine->scene()->findByPath(path);
        if (!o) throw std::runtime_error("no object " + path);
        return *o;
    }
    bool shown(const std::string& path) { return obj(path).activeInScene(); }
    void tap(const std::string& path) {
        auto* b = obj(path).getComponent<UIButton>();
        ASSERT_TRUE(b && obj(path).activeInScene()) << path << " is not there to tap";
        b->tap();
        engine->runFrames(2);
    }
    // Taps an action's row, turning the pages until it shows.
    void choose(const std::string& action) {
        const std::string row = "/UI/Controls/Rows/" + action;
        for (int i = 0; i < 4 && !shown(row); ++i) tap("/UI/Controls/Next");
        tap(row);
    }
    void key(SDL_Keycode sym) {
        SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, sym));
        engine->runFrames(1);
        SdlInput::handleEvent(keyEvent(SDL_KEYUP, sym));
        engine->runFrames(1);
    }
    std::string text(const std::string& path) { return obj(path).getComponent<UIText>()->text; }
    std::string keysShown(const std::string& action) { return text("/UI/Controls/Rows/" + action + "/Keys"); }
    std::string padShown(const std::string& action) { return text("/UI/Controls/Rows/" + action + "/Pad"); }
    std::string status() { return text("/UI/Controls/Status"); }
    Color rowColor(const std::string& action) {
        return obj("/UI/Controls/Rows/" + action).getComponent<UIImage>()->color;
    }
    game::ControlsPage& page() { return *obj("/UI/Controls").getComponent<game::ControlsPage>(); }
};

std::string freshDir(const char* name) {
    auto dir = std::filesystem::temp_directory_path() /
               ("tc-controls-" + std::string(name) + "-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

}  // namespace

TEST(ControlsPage, EveryActionIsListedWithItsKeysAndButtonsAPageAtATime) {
    const std::string dir = freshDir("list");
    ControlsMenu m(dir);
    m.tap("/UI/MainMenu/Settings");
    m.tap("/UI/Settings/Panel/Controls");
    ASSERT_TRUE(m.shown("/UI/Controls"));
    EXPECT_FALSE(m.shown("/UI/Settings"));
    EXPECT_FALSE(m.shown("/UI/MainMenu")) << "the menu's buttons are not under the page";

    // Each action has its row with its label, keys and buttons; the pages between them
    // show each row once.
    int seen = 0;
    const int pages = m.page().pageCount();
    EXPECT_EQ(pages, 3);
    for (int p = 0; p < pages; ++p) {
        EXPECT_EQ(m.text("/UI/Controls/PageNumber"), std::to_string(p + 1) + " / " + std::to_string(pages));
        for (const ControlAction& a : Controls::actions())
            if (m.shown("/UI/Controls/Rows/" + a.id)) {
                ++seen;
                EXPECT_EQ(m.text("/UI/Controls/Rows/" + a.id + "/Label"), a.label);
            }
        m.tap("/UI/Controls/Next");
    }
    EXPECT_EQ(seen, int(Controls::actions().size())) << "every action shows on exactly one page";
    EXPECT_EQ(m.page().page(), 0) << "the pages go round";
    m.tap("/UI/Controls/Previous");
    EXPECT_EQ(m.page().page(), pages - 1);

    struct Shown {
        const char* action;
        const char* keys;
        const char* pad;
    } defaults[] = {{"accelerate", "UP / W", "RT / PAD UP"}, {"liftup", "R / PAGE UP", "-"},
                    {"pause", "ESC", "START / BACK"},        {"turnleft", "Q", "LB"},
                    {"fullscreen", "F11", "-"}};
    for (auto& d : defaults) {
        EXPECT_EQ(m.keysShown(d.action), d.keys) << d.action;
        EXPECT_EQ(m.padShown(d.action), d.pad) << d.action;
    }
    m.tap("/UI/Controls/Back");
    EXPECT_FALSE(m.shown("/UI/Controls"));
    EXPECT_TRUE(m.shown("/UI/Settings"));
    EXPECT_TRUE(m.shown("/UI/MainMenu"));
    std::filesystem::remove_all(dir);
}

// Rebinding through the page: a key taken from another action (shown), escape
// cancelling, a gamepad button, leaving while it listens, a reset; the choices are
// stored and a new start of the game after an update has them.
TEST(ControlsPage, AKeyPressedForAnActionIsBoundShownAndKeptAcrossAnUpdate) {
    const std::string dir = freshDir("rebind");
    {
        ControlsMenu m(dir);
        m.tap("/UI/MainMenu/Settings");
        m.tap("/UI/Settings/Panel/Controls");

        m.choose("horn");
        EXPECT_EQ(m.page().listeningFor(), "horn");
        EXPECT_NE(m.status().find("Horn"), std::string::npos) << m.status();
        EXPECT_NE(m.rowColor("horn"), m.rowColor("camera")) << "the row listening stands out";
        SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, SDLK_w));
        EXPECT_FALSE(Input::key("up")) << "the press went to the page, not the game";
        EXPECT_FALSE(Input::key("w"));
        SdlInput::handleEvent(keyEvent(SDL_KEYUP, SDLK_w));
        m.engine->runFrames(1);
        EXPECT_EQ(m.page().listeningFor(), "");
        EXPECT_EQ(Controls::bound("horn", Controls::Device::Keyboard), Keys({"w"}));
        EXPECT_EQ(Controls::bound("accelerate", Controls::Device::Keyboard), Keys({"up"}));
        EXPECT_EQ(m.keysShown("horn"), "W");
        // The conflict: the page says which action lost the key, and marks its row.
        EXPECT_EQ(m.page().takenFrom(), "accelerate");
        EXPECT_NE(m.status().find("Accelerate"), std::string::npos) << m.status();
        EXPECT_EQ(m.keysShown("accelerate"), "UP");
        EXPECT_NE(m.rowColor("accelerate"), m.rowColor("brake"));
        // The game: w sounds the horn now, h (the horn's old key) does nothing.
        SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, SDLK_w));
        EXPECT_TRUE(Input::key("h"));
        EXPECT_FALSE(Input::key("up"));
        SdlInput::handleEvent(keyEvent(SDL_KEYUP, SDLK_w));
        SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, SDLK_h));
        EXPECT_FALSE(Input::key("h"));
        SdlInput::handleEvent(keyEvent(SDL_KEYUP, SDLK_h));

        // Escape cancels: the action keeps its key and the menu does not see escape.
        m.choose("camera");
        SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, SDLK_ESCAPE));
        EXPECT_FALSE(Input::key("escape"));
        SdlInput::handleEvent(keyEvent(SDL_KEYUP, SDLK_ESCAPE));
        m.engine->runFrames(2);
        EXPECT_TRUE(m.shown("/UI/Controls")) << "escape cancelled the listening only";
        EXPECT_EQ(Controls::bound("camera", Controls::Device::Keyboard), Keys({"c"}));
        EXPECT_EQ(m.page().listeningFor(), "");

        // A gamepad button: the left shoulder leaves the helicopter's turn for the camera.
        m.choose("camera");
        SdlInput::handleEvent(padEvent(SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
        SdlInput::handleEvent(padEvent(SDL_CONTROLLERBUTTONUP, SDL_CONTROLLER_BUTTON_LEFTSHOULDER));
        m.engine->runFrames(1);
        EXPECT_EQ(Controls::bound("camera", Controls::Device::Pad), Keys({"leftshoulder"}));
        EXPECT_EQ(m.padShown("camera"), "LB");
        EXPECT_EQ(m.page().takenFrom(), "turnleft");
        EXPECT_EQ(Controls::bound("camera", Controls::Device::Keyboard), Keys({"c"})) << "its key is as it was";

        // The full-screen key too.
        m.choose("fullscreen");
        m.key(SDLK_F12);
        EXPECT_EQ(Controls::bound("fullscreen", Controls::Device::Keyboard), Keys({"f12"}));

        // Leaving the page while it listens: the next key goes to the game again.
        m.choose("brake");
        m.tap("/UI/Controls/Back");
        EXPECT_FALSE(SdlInput::capturing());
        SdlInput::handleEvent(keyEvent(SDL_KEYDOWN, SDLK_s));
        EXPECT_TRUE(Input::key("down"));
        SdlInput::handleEvent(keyEvent(SDL_KEYUP, SDLK_s));
        EXPECT_EQ(Controls::bound("brake", Controls::Device::Keyboard), Keys({"down", "s"}));
    }
    EXPECT_EQ(Prefs::getString("Controls.Keys.horn", "?"), "?") << "the test's store is closed";
    {
        // The next start (the program updated, the saves folder kept): the page shows
        // the stored choices, and a reset restores and stores the defaults.
        ControlsMenu m(dir);
        EXPECT_EQ(Controls::bound("horn", Controls::Device::Keyboard), Keys({"w"}));
        m.tap("/UI/MainMenu/Settings");
        m.tap("/UI/Settings/Panel/Controls");
        m.choose("horn");
        m.page().Back();
        m.tap("/UI/Settings/Panel/Controls");
        EXPECT_EQ(m.keysShown("accelerate"), "UP");
        EXPECT_EQ(m.padShown("camera"), "LB");
        m.choose("horn");
        EXPECT_EQ(m.keysShown("horn"), "W");
        m.tap("/UI/Controls/Reset");
        EXPECT_FALSE(SdlInput::capturing()) << "reset ends the listening";
        EXPECT_EQ(m.keysShown("horn"), "H");
        EXPECT_EQ(Prefs::getString("Controls.Keys.horn", "?"), "h");
        EXPECT_EQ(Prefs::getString("Controls.Keys.accelerate", "?"), "up,w");
        EXPECT_EQ(Prefs::getString("Controls.Pad.camera", "?"), "x");
        EXPECT_EQ(Prefs::getString("Controls.Keys.fullscreen", "?"), "f11");
    }
    {
        ControlsMenu m(dir);
        EXPECT_EQ(Controls::bound("horn", Controls::Device::Keyboard), Keys({"h"}));
        EXPECT_EQ(Controls::bound("turnleft", Controls::Device::Pad), Keys({"leftshoulder"}));
    }
    std::filesystem::remove_all(dir);
}
