/*
 * Keeps the music and effect volumes and plays the scene's sources at them. onCreate loads both
 * values from the preferences, onStart shows them on the sliders, and the two change methods
 * update and store them. The play methods set a source's volume just before starting it, so a cue
 * takes the setting of that moment.
 */
#include "game/gameplay/soundManagerGamePlay.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "engine/ui/UISlider.h"

namespace game {

namespace {

// Volume goes first, so the sound starts at the current setting and not at the source's earlier
// one.
void playAt(const tc::Ref<tc::AudioSource>& source, float volume) {
    source->volume = volume;
    source->play();
}

}  // namespace

void soundManagerGamePlay::onCreate() {
    // The first manager created keeps the shared instance; a later one leaves it alone while it is
    // still set.
    if (!instance) instance = this;
    musicValue = tc::Prefs::getFloat("MusicValue", defaultMusic);
    soundValue = tc::Prefs::getFloat("FXValue", defaultSound);
}

// Relies on onCreate having loaded both values. A scene may leave out either slider.
void soundManagerGamePlay::onStart() {
    // The sliders the scene gives this manager show the stored volumes, in the menu and
    // in a mission alike (left at 0 they would read silent while the music plays).
    // Showing them writes nothing: only a slider the player moves does.
    if (musicBar) musicBar->setValueWithoutNotify(musicValue);
    if (soundBar) soundBar->setValueWithoutNotify(soundValue);
}

// Music may be playing while its slider moves, so the new volume is also written straight to the
// sources. A move to 0.3 in Level1 sets musicValue, the stored "MusicValue" and the volume of gp
// to 0.3.
void soundManagerGamePlay::musicValueChanged(float val) {
    musicValue = val;
    tc::Prefs::setFloat("MusicValue", val);
    if (scene().name() == "Level1") {
        gp->volume = val;
    } else {
        // In a scene with any other name these three sources must all be set, as each is used
        // without a check.
        MainMenuMusic->volume = val;
        HeliSound->volume = val;
        SelectionScreenMusic->volume = val;
    }
}

// Touches no source, unlike the music setter: an effect picks up the new value the next time
// playAt starts it.
void soundManagerGamePlay::soundValueChanged(float val) {
    soundValue = val;
    tc::Prefs::setFloat("FXValue", val);
}

// HeliSound only gets its volume here and is not started, though StopMainMenuMusic stops it
// together with the music.
void soundManagerGamePlay::PlayMainMenuMusic() {
    MainMenuMusic->volume = musicValue;
    HeliSound->volume = musicValue;
    MainMenuMusic->play();
}

void soundManagerGamePlay::PlaySelectionScreenMusic() { playAt(SelectionScreenMusic, musicValue); }

void soundManagerGamePlay::StopMainMenuMusic() {
    MainMenuMusic->stop();
    HeliSound->stop();
}

void soundManagerGamePlay::StopSelectionScreenMusic() { SelectionScreenMusic->stop(); }

// True starts gp at the current music volume; false pauses it, where the menu tracks are stopped
// instead.
void soundManagerGamePlay::playGp(bool check) {
    if (check)
        playAt(gp, musicValue);
    else
        gp->pause();
}

void soundManagerGamePlay::playButtonClickedSound() { playAt(buttonClicked, soundValue); }
void soundManagerGamePlay::playLevelComplete() { playAt(levelComplete, soundValue); }
void soundManagerGamePlay::playLevelFail() { playAt(levelFail, soundValue); }
void soundManagerGamePlay::playRingCheckpoint() { playAt(ringCheckpoint, soundValue); }
void soundManagerGamePlay::dialogueBoxSound() { playAt(objDialogue, soundValue); }

TC_COMPONENT(soundManagerGamePlay, {
    t.field("MainMenuMusic", &soundManagerGamePlay::MainMenuMusic);
    t.field("defaultMusic", &soundManagerGamePlay::defaultMusic);
    t.field("defaultSound", &soundManagerGamePlay::defaultSound);
    t.field("SelectionScreenMusic", &soundManagerGamePlay::SelectionScreenMusic);
    t.field("HeliSound", &soundManagerGamePlay::HeliSound);
    t.field("musicValue", &soundManagerGamePlay::musicValue);
    t.field("soundValue", &soundManagerGamePlay::soundValue);
    t.field("buttonClicked", &soundManagerGamePlay::buttonClicked);
    t.field("levelComplete", &soundManagerGamePlay::levelComplete);
    t.field("levelFail", &soundManagerGamePlay::levelFail);
    t.field("ringCheckpoint", &soundManagerGamePlay::ringCheckpoint);
    t.field("gp", &soundManagerGamePlay::gp);
    t.field("objDialogue", &soundManagerGamePlay::objDialogue);
    t.field("musicBar", &soundManagerGamePlay::musicBar);
    t.field("soundBar", &soundManagerGamePlay::soundBar);
    t.method("musicValueChanged", &soundManagerGamePlay::musicValueChanged);
    t.method("soundValueChanged", &soundManagerGamePlay::soundValueChanged);
    t.method("PlayMainMenuMusic", &soundManagerGamePlay::PlayMainMenuMusic);
    t.method("PlaySelectionScreenMusic", &soundManagerGamePlay::PlaySelectionScreenMusic);
    t.method("StopMainMenuMusic", &soundManagerGamePlay::StopMainMenuMusic);
    t.method("StopSelectionScreenMusic", &soundManagerGamePlay::StopSelectionScreenMusic);
    t.method("playGp", &soundManagerGamePlay::playGp);
    t.method("playButtonClickedSound", &soundManagerGamePlay::playButtonClickedSound);
    t.method("playLevelComplete", &soundManagerGamePlay::playLevelComplete);
    t.method("playLevelFail", &soundManagerGamePlay::playLevelFail);
    t.method("playRingCheckpoint", &soundManagerGamePlay::playRingCheckpoint);
    t.method("dialogueBoxSound", &soundManagerGamePlay::dialogueBoxSound);
})

}  // namespace game
