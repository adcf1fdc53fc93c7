/*
 * Handles the three answers of the rate dialog: each plays the click sound and closes the dialog,
 * and only the refusal for good is stored.
 */
#include "game/frontend/rateUs.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/SceneObject.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/core/Registry.h"
#include "game/services/OutsideServices.h"

namespace game {

void rateUs::RateUsClicked() {
    ButtonClick->play();
    if (RateUsDialogue->activeSelf()) RateUsDialogue->setActive(false);
    tc::Platform::openLink(OutsideServices::rateUsLink());
}

void rateUs::NotNowClicked() {
    ButtonClick->play();
    RateUsDialogue->setActive(false);
}

void rateUs::NeverClicked() {
    ButtonClick->play();
    RateUsDialogue->setActive(false);
    // The mission-complete code offers its own rate dialog only while this value is 0, so storing
    // 1 stops the asking there too.
    tc::Prefs::setInt("RateUs", 1);
}

TC_COMPONENT(rateUs, {
    t.field("RateUsDialogue", &rateUs::RateUsDialogue);
    t.field("ButtonClick", &rateUs::ButtonClick);
    t.method("RateUsClicked", &rateUs::RateUsClicked);
    t.method("NotNowClicked", &rateUs::NotNowClicked);
    t.method("NeverClicked", &rateUs::NeverClicked);
})

}  // namespace game
