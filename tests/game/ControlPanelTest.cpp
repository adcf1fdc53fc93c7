/*
 * Exercises a control panel whose flags can be set by on-screen button handlers, by a joystick and
 * by keys. Input is applied in the frame, and each physics step then raises KeyPressed with at
 * most one code chosen from the flags. The fixture wires the stick, the music and a recording
 * subscriber before the engine starts, so a test sets some input, runs a frame and reads the flags
 * or the recorded events. Where a test counts events it clears the record first.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Registry.h"
#include "game/vehicles/ControlPanel.h"
#include "packages/joystick/Joystick.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::ControlPanel;
using game::PressedKeyCode;

namespace {

class Panel : public ::testing::Test {
protected:
    tctest::TestEngine t;
    ControlPanel* p = nullptr;
    Joystick* stick = nullptr;
    AudioSource* music = nullptr;
    // One entry for each KeyPressed event; an entry is empty when no flag was set in that step.
    std::vector<std::vector<PressedKeyCode>> raised;

    void SetUp() override {
        auto& o = t.scene->createObject("HeliControls");
        p = &o.addComponent<ControlPanel>();
        stick = &t.scene->createObject("Stick").addComponent<Joystick>();
        music = &t.scene->createObject("Music").addComponent<AudioSource>();
        music->loop = true;
        p->joystickValue = stick;
        p->MusicSound = music;
        p->KeyPressed.subscribe([this](std::vector<PressedKeyCode> keys) { raised.push_back(keys); });
        t.start();
    }
    void frame() { t.engine.frame(0.02); }  // one frame, one physics step
};

// A stick deflection, horizontal then vertical, and the four direction flags it must produce.
struct StickCase {
    float h, v;
    bool forward, back, left, right;
};

TEST_F(Panel, StickThresholdsCompareInDoublePrecision) {
    // -0.8f widens to -0.800000011920929, below -0.8; 0.6f and 0.4f widen upwards.
    const std::vector<StickCase> cases = {
        {0, -0.8f, false, true, false, false},  {0, -0.79f, false, false, false, false},
        {0, -1, false, true, false, false},     {0, 0.6f, true, false, false, false},
        {0, 0.59f, false, false, false, false}, {0.4f, 0, false, false, false, true},
        {-0.4f, 0, false, false, true, false},  {0.39f, 0, false, false, false, false},
        {-0.39f, 0, false, false, false, false}, {-1, 1, true, false, true, false},
        {0, 0, false, false, false, false},
    };
    for (const auto& k : cases) {
        // Pressing first makes the rows that expect no forward meaningful: the stick has to clear
        // the flag, not just leave it unset.
        p->ForwardButtonPressed();  // overwritten by the stick in the frame
        stick->setDeflection(k.h, k.v);
        frame();
        EXPECT_EQ(p->IsForward, k.forward) << k.h << "," << k.v;
        EXPECT_EQ(p->IsBack, k.back) << k.h << "," << k.v;
        EXPECT_EQ(p->IsLeft, k.left) << k.h << "," << k.v;
        EXPECT_EQ(p->IsRight, k.right) << k.h << "," << k.v;
    }
}

// Several flags may be set, yet one code is reported. The rows fix this much of the ranking: speed
// up beats speed down and turn left, speed down beats turn right, turn left beats turn right, and
// each direction beats turn left.
TEST_F(Panel, ReportsOnlyTheFirstSetFlagEveryStep) {
    struct Case {
        std::vector<const char*> presses;
        std::vector<PressedKeyCode> expected;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"SpeedUpPressed"}, {PressedKeyCode::SpeedUpPressed}},
        {{"TrunedRightButtonPressed", "SpeedDownPressed"}, {PressedKeyCode::SpeedDownPressed}},
        {{"TrunedRightButtonPressed", "TrunedLeftButtonPressed"}, {PressedKeyCode::TurnLeftPressed}},
        {{"TrunedRightButtonPressed"}, {PressedKeyCode::TurnRightPressed}},
        {{"SpeedDownPressed", "SpeedUpPressed", "TrunedLeftButtonPressed"}, {PressedKeyCode::SpeedUpPressed}},
    };
    p->joystickValue = nullptr;  // direction buttons keep their flags
    const std::vector<std::pair<const char*, PressedKeyCode>> directions = {
        {"ForwardButtonPressed", PressedKeyCode::ForwardPressed},
        {"BackButtonPressed", PressedKeyCode::BackPressed},
        {"LeftButtonPressed", PressedKeyCode::LeftPressed},
        {"RightButtonPressed", PressedKeyCode::RightPressed},
    };
    auto run = [&](const std::vector<const char*>& presses, const std::vector<PressedKeyCode>& expected) {
        // Flags outlive a case, so each run releases the eight buttons before it presses its own.
        for (const char* m : {"SpeedUpReleaseed", "SpeedDownReleased", "ForwardButtonReleased",
                              "BackButtonReleased", "LefBtuttonReleased", "RightButtonReleased",
                              "TrunedLeftButtonReleased", "TrunedRightButtonReleased"})
            Registry::invoke(*p, m, nullptr);
        // A failed ASSERT leaves only this lambda, so the remaining cases still run.
        for (const char* m : presses) ASSERT_TRUE(Registry::invoke(*p, m, nullptr)) << m;
        // Dropping earlier events lets the size check below count just the one step of this frame.
        raised.clear();
        frame();
        ASSERT_EQ(raised.size(), 1u);
        EXPECT_EQ(raised[0], expected) << (presses.empty() ? "none" : presses[0]);
    };
    for (const auto& k : cases) run(k.presses, k.expected);
    for (const auto& [m, code] : directions) run({m, "TrunedLeftButtonPressed"}, {code});
}

TEST_F(Panel, HandlersSetAndClearTheirFlag) {
    struct Handler {
        const char* press;
        const char* release;
        // A pointer to member lets one loop check whichever flag belongs to the row.
        bool ControlPanel::*flag;
    };
    // The handlers are looked up by these strings, so the odd spellings must match the registered
    // names exactly; a name that is not found fails the ASSERT_TRUE below.
    const std::vector<Handler> handlers = {
        {"SpeedUpPressed", "SpeedUpReleaseed", &ControlPanel::IsSpeedup},
        {"SpeedDownPressed", "SpeedDownReleased", &ControlPanel::IsSpeedDown},
        {"ForwardButtonPressed", "ForwardButtonReleased", &ControlPanel::IsForward},
        {"BackButtonPressed", "BackButtonReleased", &ControlPanel::IsBack},
        {"LeftButtonPressed", "LefBtuttonReleased", &ControlPanel::IsLeft},
        {"RightButtonPressed", "RightButtonReleased", &ControlPanel::IsRight},
        {"TrunedLeftButtonPressed", "TrunedLeftButtonReleased", &ControlPanel::IsTurnLeft},
        {"TrunedRightButtonPressed", "TrunedRightButtonReleased", &ControlPanel::IsTurnRight},
    };
    // No frame runs in this loop, so the centred stick gets no chance to overwrite the direction
    // flags.
    for (const auto& h : handlers) {
        ASSERT_TRUE(Registry::invoke(*p, h.press, nullptr)) << h.press;
        // Comparing addresses picks out the row itself: its flag must be true and the other seven
        // false. That also needs each earlier row to have been released.
        for (const auto& other : handlers) EXPECT_EQ(p->*other.flag, &other == &h) << h.press;
        ASSERT_TRUE(Registry::invoke(*p, h.release, nullptr)) << h.release;
        EXPECT_FALSE(p->*h.flag) << h.release;
    }
}

TEST_F(Panel, MusicKeyRestoresTheMusicOnlyWhenItsVolumeIsNotFull) {
    EXPECT_EQ(p->MusicOffOn, "m");
    // A volume below 1 is not enough on its own; without the key nothing starts.
    music->volume = 0.25f;
    frame();
    EXPECT_FALSE(music->isPlaying());
    Input::pressKey("m");
    frame();
    EXPECT_EQ(music->volume, 1.0f);
    EXPECT_TRUE(music->isPlaying());
    EXPECT_EQ(music->starts(), 1);
    music->stop();
    frame();  // volume already 1: the key does nothing more
    EXPECT_FALSE(music->isPlaying());
    Input::releaseKey("m");

    // Rebinding takes effect at once: the old key is now ignored, and the zero volume gives the
    // new key something to restore.
    p->MusicOffOn = "n";
    music->volume = 0;
    Input::pressKey("m");
    frame();
    EXPECT_FALSE(music->isPlaying());
    Input::pressKey("n");
    frame();
    EXPECT_TRUE(music->isPlaying());
}

TEST_F(Panel, KeysFeedTheSameFlags) {
    struct KeyCase {
        const char* key;
        bool ControlPanel::*flag;
    };
    const std::vector<KeyCase> cases = {
        {"r", &ControlPanel::IsSpeedup},      {"pageup", &ControlPanel::IsSpeedup},
        {"f", &ControlPanel::IsSpeedDown},    {"pagedown", &ControlPanel::IsSpeedDown},
        {"q", &ControlPanel::IsTurnLeft},     {"e", &ControlPanel::IsTurnRight},
        {"w", &ControlPanel::IsForward},      {"up", &ControlPanel::IsForward},
        {"s", &ControlPanel::IsBack},         {"down", &ControlPanel::IsBack},
        {"a", &ControlPanel::IsLeft},         {"left", &ControlPanel::IsLeft},
        {"d", &ControlPanel::IsRight},        {"right", &ControlPanel::IsRight},
        {"space", &ControlPanel::IsSpeedup},
    };
    // With the stick attached but centred, the stick alone would clear the direction flags each
    // frame, so these passes show that a held key still wins. Without a stick, releasing the key
    // has to clear the flag by itself.
    for (bool withStick : {true, false}) {
        p->joystickValue = withStick ? stick : nullptr;
        for (const auto& k : cases) {
            Input::pressKey(k.key);
            frame();
            EXPECT_TRUE(p->*k.flag) << k.key << (withStick ? " with stick" : "");
            frame();
            EXPECT_TRUE(p->*k.flag) << k.key << " held";
            // Several keys share a flag, such as r, pageup and space, so a key left down would
            // spoil the released check of a later row.
            Input::releaseKey(k.key);
            frame();
            EXPECT_FALSE(p->*k.flag) << k.key << " released";
        }
    }
}

// The panel clears a flag when its last key is let go, not whenever no key is down, which is why a
// button press survives the two idle frames.
TEST_F(Panel, KeysDoNotUndoAnOnScreenButton) {
    p->SpeedUpPressed();
    frame();
    frame();
    EXPECT_TRUE(p->IsSpeedup);
    // Of two keys for one flag, releasing one keeps the flag.
    Input::pressKey("r");
    Input::pressKey("pageup");
    frame();
    Input::releaseKey("r");
    frame();
    EXPECT_TRUE(p->IsSpeedup);
    // This was the last key for the flag, so it clears even though the on-screen press from the
    // start of the test was never released.
    Input::releaseKey("pageup");
    frame();
    EXPECT_FALSE(p->IsSpeedup);
}

TEST_F(Panel, KeyboardCanBeSwitchedOff) {
    // Both a speed key and a direction key are held, so neither kind may get through.
    p->keyboard = false;
    Input::pressKey("r");
    Input::pressKey("w");
    frame();
    EXPECT_FALSE(p->IsSpeedup);
    EXPECT_FALSE(p->IsForward);
}

// With steps of 0.02 s, a 0.05 s frame holds two whole steps and leaves 0.01 s over, hence two
// events and not three.
TEST_F(Panel, RaisesEveryPhysicsStepEvenWithNothingPressed) {
    raised.clear();
    t.engine.frame(0.05);  // two physics steps in one frame
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_TRUE(raised[0].empty());
    EXPECT_TRUE(raised[1].empty());
}

}  // namespace
