#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace tc {
class Animator;
class UIText;
}  // namespace tc

namespace game {

class soundManagerGamePlay;

// The truck garage: browse three trucks, buy locked ones with XP, select one to
// drive; a watched video adds 300 XP.
class test : public tc::Behaviour {
public:
    tc::Ref<tc::Animator> anim;
    tc::Ref<tc::SceneObject> left;
    tc::Ref<tc::SceneObject> right;
    std::vector<tc::Ref<tc::SceneObject>> totalobjects;
    tc::Ref<tc::SceneObject> truckselection;
    tc::Ref<tc::SceneObject> mainMenu;
    tc::Ref<tc::UIText> XPText;
    tc::Ref<tc::SceneObject> Lockeddialoge;
    tc::Ref<tc::SceneObject> selectButton;
    int truckNo = 0;
    std::vector<int> xps;
    bool isWatchVideoClicked = false;
    tc::Ref<tc::UIText> buyText;
    tc::Ref<tc::SceneObject> Loading;
    tc::Ref<soundManagerGamePlay> soundManagerGamePlayHandler;

    void onCreate() override;
    void onActivate() override;
    void onDeactivate() override;

    void OnNextButton();
    void OnBackButton();
    void BuyButtonClicked();
    void SelectButton();
    void BackButton();
    void WatchVideoClicked();
    void onRewardedVideoAdShownEvent();

    void CheckTruck(int n);
    tc::Routine wait();
    void ButtonsActive();
    void LoadingDeactive();

    // "n0": group separators, no decimals (1500 as "1,500").
    static std::string groupDigits(int value);
    static std::string truckKey(int index);  // "unLockTruck" + (index + 1)

private:
    void click();
    void setInteractable(const tc::Ref<tc::SceneObject>& button, bool on);
};

}  // namespace game
