/*
 * Moves the menu scene between main menu and level selection, and starts levels. Either way of
 * starting stores the number under "Selected_level" and then loads the scene "Level1" in the
 * background. For a start paid with a video, WatchVideoClicked keeps the number in levelno and
 * sets watchVideoPending_; the completed-video event arrives in AwardUser, which uses up the flag
 * and goes on to PlayWatchVideoLevel. The routines put off adverts and hide a message, and their
 * callers do not wait for them.
 */
#include "game/frontend/Menus_Script_Handler.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Registry.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "game/frontend/GameLinks.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/soundManagerGamePlay.h"
#include "game/services/OutsideServices.h"

namespace game {

void Menus_Script_Handler::click() { soundManagerGamePlayhandler->playButtonClickedSound(); }

void Menus_Script_Handler::onActivate() {
    // The time scale is global, so a value set before this menu came up would otherwise still hold
    // here.
    tc::Time::setTimeScale(1);
    // Levels start as ordinary ones unless PlayWatchVideoLevel sets this again.
    GameConstants::isWatchVideoPlayLevel = false;
    OutsideServices::rewardedVideoCompleted.subscribe(*this, &Menus_Script_Handler::AwardUser);
}

// Pairs with the subscription in onActivate, so an inactive menu is not called and a reactivated
// one is not subscribed twice.
void Menus_Script_Handler::onDeactivate() {
    OutsideServices::rewardedVideoCompleted.unsubscribe(*this, &Menus_Script_Handler::AwardUser);
}

void Menus_Script_Handler::onStart() {
    // Has to come before a link is opened, such as the one of PolicyButton.
    GameLinks::allowAll();
    // The first menu of a run asks for its banner after a delay of 3 seconds, through showBanner;
    // a menu started later asks at once. The flag lives in GameConstants, not in this object, so
    // it is still cleared when the menu is created again.
    if (GameConstants::GameJustStarted) {
        GameConstants::GameJustStarted = false;
        showBanner();
    } else {
        OutsideServices::requestBanner();
    }
    soundManagerGamePlayhandler->PlayMainMenuMusic();
}

void Menus_Script_Handler::onFrame() {
    // Escape asks for the exit ad only while the main menu is up; in level selection it does
    // nothing here.
    if (tc::Input::keyDown("escape") && main_menu_screen->activeSelf()) OutsideServices::requestExitAd();
}

void Menus_Script_Handler::playButton() {
    click();
    soundManagerGamePlayhandler->StopMainMenuMusic();
    soundManagerGamePlayhandler->PlaySelectionScreenMusic();
    main_menu_screen->setActive(false);
    level_selection->setActive(true);
    // Refreshes the buttons on each entry, since the stored unlock count may have grown since the
    // last one.
    level_selection_initaliztion();
}

void Menus_Script_Handler::backButton() {
    click();
    soundManagerGamePlayhandler->PlayMainMenuMusic();
    soundManagerGamePlayhandler->StopSelectionScreenMusic();
    main_menu_screen->setActive(true);
    level_selection->setActive(false);
}

void Menus_Script_Handler::ButtonTruckSelection() {
    click();
    // Only the menu music: the helicopter keeps circling in the garage.
    soundManagerGamePlayhandler->MainMenuMusic->stop();
    soundManagerGamePlayhandler->PlaySelectionScreenMusic();
    level_selection->setActive(false);
}

void Menus_Script_Handler::PlayLevel(int levelNumber) {
    click();
    // The load runs in the background, so the loading screen goes up first to cover the menu
    // meanwhile.
    loadingScreenObject->setActive(true);
    // Written before the load is asked for, so the number is already stored when the new scene
    // starts. The scene name is the same for every level; only this value tells them apart.
    tc::Prefs::setInt("Selected_level", levelNumber);
    tc::Engine::current()->scenes().loadInBackground("Level1");
    // Not awaited: the interstitial is asked for 0.3 seconds later, while the load is under way.
    DelayedAddPlayLevel();
}

void Menus_Script_Handler::WatchVideoClicked(int levelNumber) {
    click();
    // Kept because the reward event carries no level number; PlayWatchVideoLevel reads it back.
    levelno = levelNumber;
    if (OutsideServices::isRewardedVideoReady(OutsideServices::kRewardedPlacement)) {
        // Set before the request, so a completion reported from within that call is still accepted
        // by AwardUser.
        watchVideoPending_ = true;
        OutsideServices::requestRewardedVideo();
        return;
    }
    videoNotAvailable->setActive(true);
    tc::Log::write("Video Not Available");
    // Returns at once; the routine takes the message down after 1.5 seconds.
    HideVideoNotAvailable();
}

void Menus_Script_Handler::SettingClicked() {
    click();
    Setting->setActive(true);
}

void Menus_Script_Handler::SettingClickedOff() {
    click();
    Setting->setActive(false);
}

void Menus_Script_Handler::AboutUsClicked() {
    click();
    aboutus->setActive(true);
}

void Menus_Script_Handler::AboutUsOff() {
    click();
    aboutus->setActive(false);
}

void Menus_Script_Handler::rateUSButton() { RateusDialoge->setActive(true); }

void Menus_Script_Handler::PolicyButton() { tc::Platform::openLink(GameLinks::privacyPolicy()); }

// The event is shared, so a video this menu did not ask for must not start a level: without the
// flag it is ignored. The flag is cleared before the level starts, so a second event for the same
// video does nothing.
void Menus_Script_Handler::AwardUser() {
    if (!watchVideoPending_) return;
    watchVideoPending_ = false;
    PlayWatchVideoLevel();
}

void Menus_Script_Handler::level_selection_initaliztion() {
    tc::Time::setTimeScale(1);
    levelCheck();
}

// Opens the first buttons of the list, as many as "unlockLevel" says: 3 opens level[0] to
// level[2], and the default of 1 opens just the first. It only unlocks; buttons beyond the count
// keep the state the scene gave them.
void Menus_Script_Handler::levelCheck() {
    int unlocked = tc::Prefs::getInt("unlockLevel", 1);
    playerPrefUnlockValue = unlocked;
    // The stored count may exceed the number of buttons, so the list's size bounds the loop too.
    for (int i = 0; i < unlocked && size_t(i) < level.size(); ++i) {
        tc::SceneObject& button = level[size_t(i)].require();
        if (auto* b = button.getComponent<tc::UIButton>()) b->interactable = true;
        // The first two children of a button must be its lock images, so their order in the scene
        // matters. A missing child throws with the button's path, while a child without an image
        // is passed over.
        for (size_t c = 0; c < 2; ++c) {
            tc::SceneObject* lockImage = button.child(c);
            if (!lockImage) throw tc::MissingReference(button.path() + " lock image " + std::to_string(c));
            // Disables only the image component; the child object itself stays active.
            if (auto* img = lockImage->getComponent<tc::UIImage>()) img->setEnabled(false);
        }
    }
}

// Starts the level kept in levelno. Unlike PlayLevel it asks for no interstitial, the player
// having just watched a video.
void Menus_Script_Handler::PlayWatchVideoLevel() {
    // Set before the load, so the new scene finds it when it starts.
    GameConstants::isWatchVideoPlayLevel = true;
    loadingScreenObject->setActive(true);
    tc::Prefs::setInt("Selected_level", levelno);
    tc::Engine::current()->scenes().loadInBackground("Level1");
}

tc::Routine Menus_Script_Handler::showBanner() {
    co_await tc::wait(3);
    OutsideServices::requestBanner();
}

tc::Routine Menus_Script_Handler::DelayedAddPlayLevel() {
    co_await tc::wait(0.3);
    OutsideServices::requestInterstitial(OutsideServices::kLevelStartPlacement);
}

tc::Routine Menus_Script_Handler::HideVideoNotAvailable() {
    co_await tc::wait(1.5);
    videoNotAvailable->setActive(false);
}

TC_COMPONENT(Menus_Script_Handler, {
    t.field("loadingScreenObject", &Menus_Script_Handler::loadingScreenObject);
    t.field("main_menu_screen", &Menus_Script_Handler::main_menu_screen);
    t.field("level_selection", &Menus_Script_Handler::level_selection);
    t.field("level", &Menus_Script_Handler::level);
    t.field("playerPrefUnlockValue", &Menus_Script_Handler::playerPrefUnlockValue);
    t.field("soundManagerGamePlayhandler", &Menus_Script_Handler::soundManagerGamePlayhandler);
    t.field("RateusDialoge", &Menus_Script_Handler::RateusDialoge);
    t.field("Setting", &Menus_Script_Handler::Setting);
    t.field("aboutus", &Menus_Script_Handler::aboutus);
    t.field("levelno", &Menus_Script_Handler::levelno);
    t.field("videoNotAvailable", &Menus_Script_Handler::videoNotAvailable);
    t.method("playButton", &Menus_Script_Handler::playButton);
    t.method("backButton", &Menus_Script_Handler::backButton);
    t.method("ButtonTruckSelection", &Menus_Script_Handler::ButtonTruckSelection);
    t.method("PlayLevel", &Menus_Script_Handler::PlayLevel);
    t.method("WatchVideoClicked", &Menus_Script_Handler::WatchVideoClicked);
    t.method("SettingClicked", &Menus_Script_Handler::SettingClicked);
    t.method("SettingClickedOff", &Menus_Script_Handler::SettingClickedOff);
    t.method("AboutUsClicked", &Menus_Script_Handler::AboutUsClicked);
    t.method("AboutUsOff", &Menus_Script_Handler::AboutUsOff);
    t.method("rateUSButton", &Menus_Script_Handler::rateUSButton);
    t.method("PolicyButton", &Menus_Script_Handler::PolicyButton);
    t.method("AwardUser", &Menus_Script_Handler::AwardUser);
    t.method("level_selection_initaliztion", &Menus_Script_Handler::level_selection_initaliztion);
    t.method("levelCheck", &Menus_Script_Handler::levelCheck);
    t.method("PlayWatchVideoLevel", &Menus_Script_Handler::PlayWatchVideoLevel);
    t.routine("showBanner", &Menus_Script_Handler::showBanner);
    t.routine("DelayedAddPlayLevel", &Menus_Script_Handler::DelayedAddPlayLevel);
    t.routine("HideVideoNotAvailable", &Menus_Script_Handler::HideVideoNotAvailable);
})

}  // namespace game
