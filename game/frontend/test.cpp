/*
 * Runs the truck garage: truckNo is the truck being looked at, and the saved values hold the XP
 * balance and which trucks are owned. The next and back buttons change truckNo, CheckTruck then
 * shows either the select button or the price, and the routine wait swaps the visible model a
 * moment later. Buying and watched videos change the saved XP first and the label afterwards.
 * Selecting stores truckNo and loads the driving scene.
 */
#include "game/frontend/test.h"

#include <cstdlib>

#include "engine/anim/AnimationPlayer.h"
#include "engine/core/SceneObject.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Registry.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIText.h"
#include "game/gameplay/soundManagerGamePlay.h"
#include "game/services/OutsideServices.h"

namespace game {

// Builds the text from the last digit forwards and puts a comma in before every third digit:
// -1234567 gives 7, 67, 567, then ,567 and at last -1,234,567. The work is done in long long
// because the absolute value of the smallest int does not fit in an int.
std::string test::groupDigits(int value) {
    long long v = value;
    bool negative = v < 0;
    std::string digits = std::to_string(std::llabs(v));
    std::string out;
    int n = 0;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++n) {
        if (n > 0 && n % 3 == 0) out.insert(out.begin(), ',');
        out.insert(out.begin(), *it);
    }
    return negative ? "-" + out : out;
}

std::string test::truckKey(int index) { return "unLockTruck" + std::to_string(index + 1); }

void test::click() { soundManagerGamePlayHandler->playButtonClickedSound(); }

void test::setInteractable(const tc::Ref<tc::SceneObject>& button, bool on) {
    auto* b = &button->requireComponent<tc::UIButton>(button.name() + " (UIButton)");
    b->interactable = on;
}

// Truck 1 is stored as owned before CheckTruck(0) runs, so the garage opens on a truck that can be
// selected, even with no saved data.
void test::onCreate() {
    truckNo = 0;
    tc::Prefs::setInt("unLockTruck1", 1);
    anim = object().getComponent<tc::Animator>();
    XPText->text = "   " + groupDigits(tc::Prefs::getInt("XP", 0));
    CheckTruck(0);
}

// The subscription lasts only while the component is active; onDeactivate must remove the same
// handler.
void test::onActivate() { OutsideServices::rewardedVideoShown.subscribe(*this, &test::onRewardedVideoAdShownEvent); }

void test::onDeactivate() {
    OutsideServices::rewardedVideoShown.unsubscribe(*this, &test::onRewardedVideoAdShownEvent);
}

// Ownership is tested before the price, so an owned truck needs no entry in xps. For a locked one,
// n must be a valid index: n = 2 reads the key unLockTruck3 and the price xps[2].
void test::CheckTruck(int n) {
    if (tc::Prefs::getInt(truckKey(n), 0) == 1) {
        Lockeddialoge->setActive(false);
        selectButton->setActive(true);
        return;
    }
    if (n < 0 || size_t(n) >= xps.size()) throw tc::MissingReference("xps[" + std::to_string(n) + "]");
    buyText->text = "You Need " + std::to_string(xps[size_t(n)]) + " XPs to Buy This Truck.";
    Lockeddialoge->setActive(true);
    selectButton->setActive(false);
}

void test::OnNextButton() {
    if (truckNo >= 2) return;
    truckNo = truckNo + 1;
    // The object called left is the one that leads forwards: it goes away at the last truck, index
    // 2, and right appears as soon as there is a truck to go back to.
    if (truckNo == 2) left->setActive(false);
    if (truckNo >= 1) right->setActive(true);
    click();
    CheckTruck(truckNo);
    anim->setBool("Button", false);
    setInteractable(left, false);
    startRoutine("wait");
}

void test::OnBackButton() {
    // At the first truck the index stays at 0, but the click, the check and the animation still
    // run.
    if (truckNo >= 1) {
        truckNo = truckNo - 1;
        if (truckNo <= 1) left->setActive(true);
        if (truckNo == 0) right->setActive(false);
    }
    click();
    CheckTruck(truckNo);
    anim->setBool("Button", false);
    setInteractable(left, false);
    setInteractable(right, false);
    startRoutine("wait");
}

// Gives the animation 1 s before the models are swapped, then waits another second in two halves
// before the buttons work again. truckNo is read after the first wait, so the model shown is the
// one chosen by then.
tc::Routine test::wait() {
    co_await tc::wait(1);
    anim->setBool("Button", true);
    for (auto& o : totalobjects) o->setActive(false);
    if (truckNo < 0 || size_t(truckNo) >= totalobjects.size())
        throw tc::MissingReference("totalobjects[" + std::to_string(truckNo) + "]");
    totalobjects[size_t(truckNo)]->setActive(true);
    co_await tc::wait(0.5);
    co_await tc::wait(0.5);
    ButtonsActive();
}

void test::ButtonsActive() {
    setInteractable(left, true);
    setInteractable(right, true);
}

void test::BuyButtonClicked() {
    click();
    int x = tc::Prefs::getInt("XP", 0);
    if (truckNo < 0 || size_t(truckNo) >= xps.size()) throw tc::MissingReference("xps[" + std::to_string(truckNo) + "]");
    int p = xps[size_t(truckNo)];
    // A balance equal to the price is enough: 1500 XP buys a truck for 1500 and leaves 0. With
    // less, nothing changes.
    if (x < p) return;
    Lockeddialoge->setActive(false);
    selectButton->setActive(true);
    tc::Prefs::setInt(truckKey(truckNo), 1);
    tc::Prefs::setInt("XP", x - p);
    XPText->text = " " + groupDigits(x - p);
}

void test::SelectButton() {
    click();
    int mode = tc::Prefs::getInt("Mode", 0);
    // Only modes 0 and 1 store the truck and load the scene; with another mode the player just
    // returns to the main menu.
    if (mode == 0 || mode == 1) {
        tc::Prefs::setInt("TruckSelected", truckNo);
        Loading->setActive(true);
        callLater("LoadingDeactive", 3);
        tc::Engine::current()->scenes().loadAtOnce("Level1");
    }
    BackButton();
}

void test::BackButton() {
    click();
    truckselection->setActive(false);
    mainMenu->setActive(true);
}

void test::LoadingDeactive() { Loading->setActive(false); }

void test::WatchVideoClicked() {
    click();
    // Marks the coming reward as asked for here. The event handler ignores videos without this
    // mark and clears it after paying, so one request pays once.
    isWatchVideoClicked = true;
    OutsideServices::requestRewardedVideo();
}

void test::onRewardedVideoAdShownEvent() {
    if (!isWatchVideoClicked) return;
    // Saturate rather than wrap: a huge balance stays huge.
    int xp = tc::Prefs::getInt("XP", 0);
    // Comparing with the limit minus 300 avoids an overflow in the sum itself: 2147483500 is above
    // 2147483347, so the result is the limit.
    int raised = xp > INT32_MAX - 300 ? INT32_MAX : xp + 300;
    tc::Prefs::setInt("XP", raised);
    isWatchVideoClicked = false;
    // The XP is already saved at this point, so a missing label costs only the display.
    if (XPText) XPText->text = " " + groupDigits(raised);
}

TC_COMPONENT(test, {
    t.field("anim", &test::anim);
    t.field("left", &test::left);
    t.field("right", &test::right);
    t.field("totalobjects", &test::totalobjects);
    t.field("truckselection", &test::truckselection);
    t.field("mainMenu", &test::mainMenu);
    t.field("XPText", &test::XPText);
    t.field("Lockeddialoge", &test::Lockeddialoge);
    t.field("selectButton", &test::selectButton);
    t.field("truckNo", &test::truckNo);
    t.field("xps", &test::xps);
    t.field("isWatchVideoClicked", &test::isWatchVideoClicked);
    t.field("buyText", &test::buyText);
    t.field("Loading", &test::Loading);
    t.field("soundManagerGamePlayHandler", &test::soundManagerGamePlayHandler);
    t.method("OnNextButton", &test::OnNextButton);
    t.method("OnBackButton", &test::OnBackButton);
    t.method("BuyButtonClicked", &test::BuyButtonClicked);
    t.method("SelectButton", &test::SelectButton);
    t.method("BackButton", &test::BackButton);
    t.method("WatchVideoClicked", &test::WatchVideoClicked);
    t.method("onRewardedVideoAdShownEvent", &test::onRewardedVideoAdShownEvent);
    t.method("CheckTruck", &test::CheckTruck);
    t.routine("wait", &test::wait);
    t.method("ButtonsActive", &test::ButtonsActive);
    t.method("LoadingDeactive", &test::LoadingDeactive);
})

}  // namespace game
