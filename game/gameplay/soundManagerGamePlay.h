#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace tc {
class AudioSource;
class UISlider;
}  // namespace tc

namespace game {

// Music and sound cues at the player's two volume settings ("MusicValue", "FXValue").
// One lives in each scene; each scene fills in only the sources it uses.
class soundManagerGamePlay : public tc::Behaviour {
public:
    tc::Ref<tc::AudioSource> MainMenuMusic;
    tc::Ref<tc::AudioSource> SelectionScreenMusic;
    tc::Ref<tc::AudioSource> HeliSound;
    float musicValue = 0;
    float soundValue = 0;
    tc::Ref<tc::AudioSource> buttonClicked;
    tc::Ref<tc::AudioSource> levelComplete;
    tc::Ref<tc::AudioSource> levelFail;
    tc::Ref<tc::AudioSource> ringCheckpoint;
    tc::Ref<tc::AudioSource> gp;
    tc::Ref<tc::AudioSource> objDialogue;
    tc::Ref<tc::UISlider> musicBar;
    tc::Ref<tc::UISlider> soundBar;
    // The manager of the current scene; empty once its scene is gone.
    static inline tc::Ref<soundManagerGamePlay> instance;

    static constexpr float kDefaultMusic = 0.8f;
    static constexpr float kDefaultSound = 0.6f;
    // The volumes before the player sets any; the menu gives its own pair's here so that
    // its helicopter and selection music start at the menu's volume.
    float defaultMusic = kDefaultMusic;
    float defaultSound = kDefaultSound;

    void onCreate() override;
    void onStart() override;

    void musicValueChanged(float val);
    void soundValueChanged(float val);
    void PlayMainMenuMusic();
    void PlaySelectionScreenMusic();
    void StopMainMenuMusic();
    void StopSelectionScreenMusic();
    void playGp(bool check);
    void playButtonClickedSound();
    void playLevelComplete();
    void playLevelFail();
    void playRingCheckpoint();
    void dialogueBoxSound();
};

}  // namespace game
