#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace tc {
class AudioSource;
}

namespace game {

// The menu's own volumes: plays the menu music and the click, stores slider moves.
class SoundManager : public tc::Behaviour {
public:
    tc::Ref<tc::AudioSource> MainMenuMusic;
    tc::Ref<tc::AudioSource> GamePlayMusic;
    tc::Ref<tc::AudioSource> ButtonClickSound;
    float musicValue = 0;
    float soundValue = 0;

    static constexpr float kDefaultMusic = 0.4f;
    static constexpr float kDefaultSound = 0.8f;

    void onCreate() override;
    void musicValueChanged(float val);
    void soundValueChanged(float val);
    void PlayMainMenuMusic();
    void PlayButtonClickSound();
};

}  // namespace game
