/*
 * Keeps the music and effects volumes in step with the stored preferences. onCreate reads them,
 * slider moves write them back, and the play methods put them on a source just before it plays.
 */
#include "game/frontend/SoundManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Registry.h"

namespace game {

void SoundManager::onCreate() {
    musicValue = tc::Prefs::getFloat("MusicValue", kDefaultMusic);
    soundValue = tc::Prefs::getFloat("FXValue", kDefaultSound);
}

void SoundManager::musicValueChanged(float val) {
    musicValue = val;
    tc::Prefs::setFloat("MusicValue", val);
    // Only the scene named "GamePlay" sends the change to the game's music; under any other name
    // it goes to the menu's.
    if (tc::Engine::current()->scenes().activeName() == "GamePlay")
        GamePlayMusic->volume = musicValue;
    else
        MainMenuMusic->volume = musicValue;
}

// Touches no source: PlayButtonClickSound applies the new value at the next click.
void SoundManager::soundValueChanged(float val) {
    soundValue = val;
    tc::Prefs::setFloat("FXValue", val);
}

void SoundManager::PlayMainMenuMusic() {
    MainMenuMusic->volume = musicValue;
    // Stopped first, so the music is started anew even if it was playing.
    MainMenuMusic->stop();
    MainMenuMusic->play();
}

void SoundManager::PlayButtonClickSound() {
    ButtonClickSound->volume = soundValue;
    ButtonClickSound->play();
}

TC_COMPONENT(SoundManager, {
    t.field("MainMenuMusic", &SoundManager::MainMenuMusic);
    t.field("GamePlayMusic", &SoundManager::GamePlayMusic);
    t.field("ButtonClickSound", &SoundManager::ButtonClickSound);
    t.field("musicValue", &SoundManager::musicValue);
    t.field("soundValue", &SoundManager::soundValue);
    t.method("musicValueChanged", &SoundManager::musicValueChanged);
    t.method("soundValueChanged", &SoundManager::soundValueChanged);
    t.method("PlayMainMenuMusic", &SoundManager::PlayMainMenuMusic);
    t.method("PlayButtonClickSound", &SoundManager::PlayButtonClickSound);
})

}  // namespace game
