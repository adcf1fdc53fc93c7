#pragma once
#include "engine/core/Component.h"
#include "engine/core/Ref.h"

namespace tc {
class UISlider;
}

namespace game {

class SoundManager;

// Connects the menu's two volume sliders and button clicks to its SoundManager.
class UIHandler : public tc::Behaviour {
public:
    tc::Ref<tc::UISlider> musicSlider;
    tc::Ref<tc::UISlider> soundSlider;
    tc::Ref<SoundManager> soundManager;

    void onStart() override;
    void MusicSliderValueChanged();
    void SoundSliderValueChanged();
    void ButtonClicked();
};

}  // namespace game
