/*
 * Checks how the sound manager sets volumes, starts and pauses tracks, and picks its shared
 * instance. Music and effects each have their own volume, read from Prefs when the scene starts
 * and written back when a slider handler is called. Tests of the manager alone use AudioScene,
 * while those that need scene changes or controller calls use GameplayHarness. In both, stored
 * volumes have to be in Prefs before start is called.
 */
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "engine/prefs/Prefs.h"
#include "engine/ui/UISlider.h"
#include "game/gameplay/soundManagerGamePlay.h"
#include "tests/support/GameplayFixture.h"
#include "tests/support/TestEngine.h"

using game::soundManagerGamePlay;
using tctest::GameplayHarness;

namespace {

// A manager with every source set, in a scene of the given name.
struct AudioScene {
    tctest::TestEngine t;
    soundManagerGamePlay* m;
    // Leaves the engine unstarted, so a test can still add sliders, a second manager or stored
    // volumes before it calls t.start(). The scene name matters because the manager chooses by it
    // which sources follow the music slider.
    explicit AudioScene(const char* name) : t(name) {
        auto& o = t.scene->createObject("Sounds");
        m = &o.addComponent<soundManagerGamePlay>();
        // Volume 1 differs from the defaults of 0.8 and 0.6, so a source the manager never touched
        // can be told apart. The 30 second clip outlasts the playing time in these tests.
        auto src = [&](const char* n) {
            auto& s = t.scene->createObject(n, &o).addComponent<tc::AudioSource>();
            s.clip = std::make_shared<tc::AudioClip>();
            s.clip->length = 30;
            s.volume = 1;
            return &s;
        };
        m->MainMenuMusic = src("Menu");
        m->SelectionScreenMusic = src("Selection");
        m->HeliSound = src("Heli");
        m->gp = src("Gameplay");
        m->buttonClicked = src("Click");
        m->levelComplete = src("Complete");
        m->levelFail = src("Fail");
        m->ringCheckpoint = src("Ring");
        m->objDialogue = src("Dialog");
    }
};

}  // namespace

TEST(GameplayAudio, DefaultsAndStoredVolumes) {
    struct Case {
        bool stored;
        float music, sound;
    };
    // With nothing stored, the manager falls back to 0.8 for music and 0.6 for effects.
    for (const Case& c : {Case{false, 0.8f, 0.6f}, Case{true, 0.3f, 0.15f}}) {
        SCOPED_TRACE(c.stored ? "stored" : "fresh store");
        GameplayHarness h;
        if (c.stored) {
            tc::Prefs::setFloat("MusicValue", 0.3f);
            tc::Prefs::setFloat("FXValue", 0.15f);
        }
        h.start();
        h.frames(1);
        EXPECT_FLOAT_EQ(h.sounds().musicValue, c.music);
        EXPECT_FLOAT_EQ(h.sounds().soundValue, c.sound);
        EXPECT_FLOAT_EQ(h.source("/Sounds/Music").volume, c.music);
        // Changing the camera plays the click, and a cue takes on the effects volume when it is
        // played. That makes the setting visible on a source.
        h.call("change_camera_prespective");
        EXPECT_FLOAT_EQ(h.source("/Sounds/Click").volume, c.sound);
    }
}

TEST(GameplayAudio, EveryCueAndTrackPlaysAtItsSetting) {
    AudioScene s("Level1");
    s.t.start();
    // Two different values, so a cue played at the music volume, or a track at the effects volume,
    // fails the check.
    s.m->musicValue = 0.7f;
    s.m->soundValue = 0.2f;
    struct Case {
        // Pairs each play method with the source it has to start, so one loop can call the method
        // and inspect the right source.
        void (soundManagerGamePlay::*op)();
        tc::Ref<tc::AudioSource> soundManagerGamePlay::*source;
        float volume;
    };
    const Case cases[] = {
        {&soundManagerGamePlay::playButtonClickedSound, &soundManagerGamePlay::buttonClicked, 0.2f},
        {&soundManagerGamePlay::playLevelComplete, &soundManagerGamePlay::levelComplete, 0.2f},
        {&soundManagerGamePlay::playLevelFail, &soundManagerGamePlay::levelFail, 0.2f},
        {&soundManagerGamePlay::playRingCheckpoint, &soundManagerGamePlay::ringCheckpoint, 0.2f},
        {&soundManagerGamePlay::dialogueBoxSound, &soundManagerGamePlay::objDialogue, 0.2f},
        {&soundManagerGamePlay::PlaySelectionScreenMusic, &soundManagerGamePlay::SelectionScreenMusic, 0.7f},
        {&soundManagerGamePlay::PlayMainMenuMusic, &soundManagerGamePlay::MainMenuMusic, 0.7f},
    };
    for (const Case& c : cases) {
        (s.m->*c.op)();
        tc::AudioSource& src = *(s.m->*c.source);
        EXPECT_TRUE(src.isPlaying()) << src.object().name();
        EXPECT_FLOAT_EQ(src.volume, c.volume) << src.object().name();
    }
    EXPECT_FLOAT_EQ(s.m->HeliSound->volume, 0.7f);
    EXPECT_FALSE(s.m->HeliSound->isPlaying()) << "the menu music call only sets the helicopter's volume";
    s.m->StopMainMenuMusic();
    EXPECT_FALSE(s.m->MainMenuMusic->isPlaying());
    s.m->StopSelectionScreenMusic();
    EXPECT_FALSE(s.m->SelectionScreenMusic->isPlaying());
}

TEST(GameplayAudio, MusicSliderFollowsTheSceneName) {
    struct Case {
        const char* scene;
        bool gameplayFollows;
    };
    for (const Case& c : {Case{"Level1", true}, Case{"Main_Menu", false}, Case{"Splash", false}}) {
        SCOPED_TRACE(c.scene);
        AudioScene s(c.scene);
        s.t.start();
        s.m->musicValueChanged(0.25f);
        EXPECT_FLOAT_EQ(s.m->musicValue, 0.25f);
        EXPECT_FLOAT_EQ(tc::Prefs::getFloat("MusicValue", -1), 0.25f);
        // A source outside the scene's group stays at 1. In Level1 only gp drops to 0.25, while in
        // Main_Menu and Splash gp stays at 1 and the menu, helicopter and selection sources drop.
        float menu = c.gameplayFollows ? 1.0f : 0.25f;
        EXPECT_FLOAT_EQ(s.m->gp->volume, c.gameplayFollows ? 0.25f : 1.0f);
        EXPECT_FLOAT_EQ(s.m->MainMenuMusic->volume, menu);
        EXPECT_FLOAT_EQ(s.m->HeliSound->volume, menu);
        EXPECT_FLOAT_EQ(s.m->SelectionScreenMusic->volume, menu);
    }
}

TEST(GameplayAudio, SettingCarriesOverToTheMenu) {
    GameplayHarness h;
    h.start();
    h.frames(1);
    h.sounds().musicValueChanged(0.25f);
    EXPECT_FLOAT_EQ(h.source("/Sounds/Music").volume, 0.25f);
    h.call("home");
    ASSERT_TRUE(h.runUntilScene("Main_Menu"));
    h.frames(1);
    EXPECT_FLOAT_EQ(h.sounds().musicValue, 0.25f);
    EXPECT_FLOAT_EQ(h.obj("/Bars/Music").getComponent<tc::UISlider>()->value(), 0.25f);
    // Only the music volume was changed, so the effects slider still shows the default.
    EXPECT_FLOAT_EQ(h.obj("/Bars/Sound").getComponent<tc::UISlider>()->value(), 0.6f);
    h.sounds().PlayMainMenuMusic();
    EXPECT_FLOAT_EQ(h.source("/Sounds/MenuMusic").volume, 0.25f);
    EXPECT_EQ(game::soundManagerGamePlay::instance.get(), &h.sounds()) << "the new scene's manager took over";
}

TEST(GameplayAudio, SlidersShowTheStoredVolumesInEveryScene) {
    // The settings sliders of a mission read what the music plays at, not 0.
    for (const char* name : {"Level1", "Main_Menu"}) {
        SCOPED_TRACE(name);
        AudioScene s(name);
        tc::Prefs::setFloat("MusicValue", 0.3f);
        auto& music = s.t.scene->createObject("MusicBar").addComponent<tc::UISlider>();
        auto& effects = s.t.scene->createObject("EffectsBar").addComponent<tc::UISlider>();
        s.m->musicBar = &music;
        s.m->soundBar = &effects;
        s.t.start();
        s.t.frames(1);
        EXPECT_FLOAT_EQ(music.value(), 0.3f);
        EXPECT_FLOAT_EQ(effects.value(), 0.6f) << "the manager's default, as no effects volume is stored";
        // The fallback of -1 is no possible volume, so reading it back proves the key is absent.
        EXPECT_EQ(tc::Prefs::getFloat("FXValue", -1), -1) << "showing a volume stores nothing";
    }
}

TEST(GameplayAudio, EffectsVolumeReachesTheNextCueOnly) {
    AudioScene s("Level1");
    s.t.start();
    s.m->playLevelComplete();
    // Zero is a valid setting and has to be stored and used as such, not taken for a missing value
    // that brings back the default.
    s.m->soundValueChanged(0);
    EXPECT_FLOAT_EQ(tc::Prefs::getFloat("FXValue", -1), 0);
    EXPECT_FLOAT_EQ(s.m->levelComplete->volume, 0.6f) << "a cue already playing keeps its volume";
    s.m->playButtonClickedSound();
    EXPECT_FLOAT_EQ(s.m->buttonClicked->volume, 0);
    EXPECT_FLOAT_EQ(s.m->buttonClicked->effectiveVolume(), 0);
}

TEST(GameplayAudio, GameplayMusicPausesAndContinues) {
    AudioScene s("Level1");
    s.t.start();
    s.m->playGp(true);
    // 90 frames of 1/60 s make 1.5 s of playback, the position that the pause has to hold.
    s.t.frames(90);
    float at = s.m->gp->time();
    EXPECT_NEAR(at, 1.5f, 0.02f);
    s.m->playGp(false);
    s.t.frames(60);
    EXPECT_FLOAT_EQ(s.m->gp->time(), at);
    // Changed while the track is paused, to show that playGp(true) applies the current music
    // volume when it continues.
    s.m->musicValue = 0.4f;
    s.m->playGp(true);
    EXPECT_TRUE(s.m->gp->isPlaying());
    EXPECT_FLOAT_EQ(s.m->gp->time(), at);
    EXPECT_FLOAT_EQ(s.m->gp->volume, 0.4f);
    // Still one start: the second playGp(true) resumed the track and did not begin it again.
    EXPECT_EQ(s.m->gp->starts(), 1);
}

TEST(GameplayAudio, FirstManagerOfTheSceneIsTheInstance) {
    AudioScene s("Level1");
    // Present before the start, so both managers compete for the instance. This one has no
    // sources, so the ring cue below can only sound through the first.
    auto& second = s.t.scene->createObject("More").addComponent<soundManagerGamePlay>();
    s.t.start();
    EXPECT_EQ(soundManagerGamePlay::instance.get(), s.m);
    EXPECT_NE(soundManagerGamePlay::instance.get(), &second);
    soundManagerGamePlay::instance->playRingCheckpoint();
    EXPECT_TRUE(s.m->ringCheckpoint->isPlaying());
}
