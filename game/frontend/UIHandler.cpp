/*
 * Shows the stored volumes on the two sliders, starts the menu music, and from then on passes each
 * slider's current value and each button click on to the SoundManager. It keeps no state of its
 * own.
 */
#include "game/frontend/UIHandler.h"

#include "engine/core/Registry.h"
#include "engine/ui/UISlider.h"
#include "game/frontend/SoundManager.h"

namespace game {

void UIHandler::onStart() {
    // Showing the stored volumes is not a change: nothing is written until the player
    // moves a slider.
    musicSlider->setValueWithoutNotify(soundManager->musicValue);
    // The NotWithoutNotify form matters here: a notifying set could come back through
    // SoundSliderValueChanged as if the player had moved the slider.
    soundSlider->setValueWithoutNotify(soundManager->soundValue);
    soundManager->PlayMainMenuMusic();
}

void UIHandler::MusicSliderValueChanged() { soundManager->musicValueChanged(musicSlider->value()); }

void UIHandler::SoundSliderValueChanged() { soundManager->soundValueChanged(soundSlider->value()); }

void UIHandler::ButtonClicked() { soundManager->PlayButtonClickSound(); }

TC_COMPONENT(UIHandler, {
    t.field("musicSlider", &UIHandler::musicSlider);
    t.field("soundSlider", &UIHandler::soundSlider);
    t.field("soundManager", &UIHandler::soundManager);
    t.method("MusicSliderValueChanged", &UIHandler::MusicSliderValueChanged);
    t.method("SoundSliderValueChanged", &UIHandler::SoundSliderValueChanged);
    t.method("ButtonClicked", &UIHandler::ButtonClicked);
})

}  // namespace game
