#pragma once
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace game {

class soundManagerGamePlay;

// The menu scene's controller: main menu and level selection, the dialogs over them,
// level start (also as the reward of a video), the banner and the exit ad.
class Menus_Script_Handler : public tc::Behaviour {
public:
    tc::Ref<tc::SceneObject> loadingScreenObject;
    tc::Ref<tc::SceneObject> main_menu_screen;
    tc::Ref<tc::SceneObject> level_selection;
    std::vector<tc::Ref<tc::SceneObject>> level;
    int playerPrefUnlockValue = 0;
    tc::Ref<soundManagerGamePlay> soundManagerGamePlayhandler;
    tc::Ref<tc::SceneObject> RateusDialoge;
    tc::Ref<tc::SceneObject> Setting;
    tc::Ref<tc::SceneObject> aboutus;
    int levelno = 0;
    tc::Ref<tc::SceneObject> videoNotAvailable;

    void onActivate() override;
    void onDeactivate() override;
    void onStart() override;
    void onFrame() override;

    void playButton();
    void backButton();
    void ButtonTruckSelection();
    void PlayLevel(int levelNumber);
    void WatchVideoClicked(int levelNumber);
    void SettingClicked();
    void SettingClickedOff();
    void AboutUsClicked();
    void AboutUsOff();
    void rateUSButton();
    void PolicyButton();
    void AwardUser();

    void level_selection_initaliztion();
    void levelCheck();
    void PlayWatchVideoLevel();
    tc::Routine showBanner();
    tc::Routine DelayedAddPlayLevel();
    tc::Routine HideVideoNotAvailable();

    // A watch-video request of this menu waits for its video.
    bool watchVideoPending() const { return watchVideoPending_; }

private:
    void click();
    bool watchVideoPending_ = false;
};

}  // namespace game
