/*
 * Directs one mission from the objective dialog to the result screen. onCreate reads the mission
 * number from the saved Selected_level and opens its group; OK on the objective starts the timer
 * and frees the truck; pause and resume freeze and free it again. The mission ends once, by
 * failure or completion, guarded by level_complete_or_fail_event, and completion may pass through
 * the rate dialog first. Next, restart and home leave by loading a scene, so what must survive,
 * such as XP and the unlocked mission, is written to Prefs before that.
 */
#include "game/gameplay/Gameplay_Script_Handler.h"

#include <algorithm>
#include <limits>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Input.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Engine.h"
#include "engine/core/Registry.h"
#include "engine/ui/UIText.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/LevelTimer_System.h"
#include "game/gameplay/TimeScript.h"
#include "game/gameplay/soundManagerGamePlay.h"
#include "game/services/OutsideServices.h"
#include "game/vehicles/SubmarineController.h"

namespace game {

namespace {

// The highest mission number for which onCreate opens a group; 11 is still played, 12 opens none.
constexpr int kPlayableLimit = 11;
// The highest mission from which Next leads to another one: 10 goes on to 11, and 11 returns to
// the menu. It therefore has to stay one below kPlayableLimit.
constexpr int kLastMissionLimit = 10;
constexpr int kMenuBuildIndex = 1;
constexpr int kXpPerMission = 500;
constexpr float kButtonsHideDelay = 2.0f;
constexpr float kChaseCameraLookupDelay = 1.0f;
constexpr float kResultAdDelay = 2.0f;
constexpr float kHomeAdDelay = 0.4f;
// Multiplied by the frame time where it is used, so the lift depends on the frame: 0.02 s gives
// 1.4 units.
constexpr float kChaseCameraLift = 70.0f;

// Adds in long long, where two ints cannot overflow, and then clamps to the int range: 2147483647
// + 500 stays 2147483647.
int saturatingAdd(int a, int b) {
    long long sum = static_cast<long long>(a) + b;
    return int(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

tc::SceneManager& sceneManager() {
    tc::Engine* e = tc::Engine::current();
    if (!e) throw std::runtime_error("no engine is running");
    return e->scenes();
}

}  // namespace

// The missions in which gp_4 is hidden. It is asked both after the objective dialog and on resume,
// so a change here affects both places.
bool Gameplay_Script_Handler::hidesFourthButtons(int mission) {
    switch (mission) {
        case 1: case 8: case 12: case 15: case 16: case 21: case 24: return true;
        default: return false;
    }
}

// Returns null for a number without a text; objective_text then leaves the label as it is. The
// strings are literals, so the caller has nothing to free.
const char* Gameplay_Script_Handler::objectiveFor(int mission) {
    switch (mission) {
        case 1: return "Drive The Multi Level Truck to the Police Station";
        case 2: return "Unload the Cars and Drive them to the Prisoners!";
        case 3: return "Transport the Prisoners to the Cruise Ship";
        case 4: return "Jetski to the Cruise Ship";
        case 5: return "Transport the Prisoners to the DEstination by Flying the Helicopter Chinoook";
        case 6: return "Load the Car to the Trailer and drive the Truck to the Destination";
        case 7: return "Transport the Truck to the Cruise Ship and Pilot the Ship to the Destination";
        case 8: return "Load the car to the Helicopter and Fly";
        case 9: return "Pilot the Cruise Ship";
        case 10: return "Carry on with the Tasks!";
        case 11: return "Time to drive an army Jeep and tranport it over the destination.";
        case 12: return "Time to drive an army Jeep and load it over the truck.";
        case 13: case 22:
            return "Another cargo delivery task, Let\u2019s get on the driving seat and start your task.";
        case 14: case 25: return "Cadet! Another transport task. Take Jeep to the helicopter and let's fly.";
        case 15: case 16: case 18: case 24:
            return " Hey Cadet! Transport army cargo on your Heavy truck to army base.";
        case 17: case 20: return " Time to drive an army tank and load it over the truck.";
        case 19: return " Cadet! Another transport task. Take Jeep to the helicopter and let's fly.";
        case 21: return " Time to transport army massiles to the other army base .";
        case 23: return "Hey Cadet! Transport army cargo on your Heavy truck to army base.";
        default: return nullptr;
    }
}

// Looked up on this same object at each call, so a TimeScript must sit beside this component; the
// text passed along names the place that lacks it.
TimeScript& Gameplay_Script_Handler::timer() const {
    auto* t = &object().requireComponent<TimeScript>("TimeScript on " + object().path());
    return *t;
}

soundManagerGamePlay& Gameplay_Script_Handler::sounds() const { return soundManagerGamePlayHandler.require(); }

// Freezing makes the body kinematic, so forces no longer move it. Truck may also be a ship, which
// needs its controller switched as well; an ordinary truck has no SubmarineController and skips
// that step.
void Gameplay_Script_Handler::freezeTruck(bool frozen) {
    auto* body = &Truck->requireComponent<tc::Rigidbody>("Truck (Rigidbody)");
    body->setKinematic(frozen);
    // The ship is not moved by physics: its controller moves it and sets its body
    // itself every step, so a frozen ship is one whose controller is off.
    if (auto* ship = Truck->getComponent<SubmarineController>()) ship->setEnabled(!frozen);
}

// Reaches only the listeners gathered by gettingAllCameras_AudioListeners, which onCreate
// therefore runs before any pause can happen.
void Gameplay_Script_Handler::setListeners(bool on) {
    for (auto& listener : audio) listener->setEnabled(on);
}

void Gameplay_Script_Handler::putChaseCameraBack() {
    // Never found (no chase camera 1 s after OK): there is nothing to put back.
    if (!Tail_maincamera) return;
    // camPos holds the last position copied by onFrame. Both sides use local positions, so the
    // copy and the way back must stay in the same kind of coordinates.
    tc::Vec3 p = camPos->transform().localPosition();
    p.y += kChaseCameraLift * tc::Time::deltaTime();
    Tail_maincamera->transform().setLocalPosition(p);
}

// ---- creation and frame -----------------------------------------------------------------

void Gameplay_Script_Handler::onCreate() {
    // A handler already held in instance is not replaced by a later one.
    if (!instance) instance = this;

    if (!LevelProps.empty()) {
        // One number is drawn and compared with each index, so at most one prop set is left active
        // and the rest are switched off.
        int r = tc::Random::range(0, int(LevelProps.size()));
        for (size_t i = 0; i < LevelProps.size(); ++i) LevelProps[i]->setActive(int(i) == r);
    }

    selectedLevel_Prefs = tc::Prefs::getInt("Selected_level", 1);
    // Pausing changes the time scale, so a new mission sets the running value itself instead of
    // relying on how the last scene was left.
    tc::Time::setTimeScale(kRunningTimeScale);
    gettingAllCameras_AudioListeners();

    // Time scale and listeners are set up before this return, so pause and resume have what they
    // need even when no mission group is opened.
    if (selectedLevel_Prefs > kPlayableLimit) return;
    loadNextLevel(selectedLevel_Prefs);
}

// Entry i of audio belongs to camera i, and an unassigned camera leaves its entry empty. The size
// comes from totalCamerasUsed_MainCameras, with a negative count taken as 0; if it is 2, the third
// camera is logged and skipped rather than written past the end.
void Gameplay_Script_Handler::gettingAllCameras_AudioListeners() {
    audio.assign(size_t(std::max(0, totalCamerasUsed_MainCameras)), {});
    const tc::Ref<tc::SceneObject>* cameras[] = {&main_camera, &second_camera, &third_camera};
    for (size_t i = 0; i < 3; ++i) {
        if (!*cameras[i]) continue;
        if (i >= audio.size()) {
            tc::Log::write(describe() + ": totalCamerasUsed_MainCameras is " +
                           std::to_string(totalCamerasUsed_MainCameras) + ", camera " + std::to_string(i) +
                           " gets no listener entry");
            continue;
        }
        audio[i] = (*cameras[i])->getComponent<tc::AudioListener>();
    }
    // The names carry the index, so the entry of the third camera is called audio[2].
    for (size_t i = 0; i < audio.size(); ++i) audio[i].setName("audio[" + std::to_string(i) + "]");
}

// The mission number is used directly as the index, so mission 1 opens totalLevels[1], not the
// first entry. A number outside the list is ignored, and other groups are not switched off here.
void Gameplay_Script_Handler::loadNextLevel(int levelNumber) {
    if (levelNumber >= 0 && size_t(levelNumber) < totalLevels.size()) totalLevels[size_t(levelNumber)]->setActive(true);
}

void Gameplay_Script_Handler::onStart() { sounds().playGp(true); }

// While isCameraGet is set, camPos follows the chase camera every frame. Pause and the end of the
// mission clear the flag, which leaves the last position in camPos for putChaseCameraBack.
void Gameplay_Script_Handler::onFrame() {
    // A chase camera destroyed since the lookup only ends the mirror; the back key and
    // the test switches below must keep working.
    if (isCameraGet && Tail_maincamera) camPos->transform().setLocalPosition(Tail_maincamera->transform().localPosition());

    if (tc::Input::keyDown("escape")) pause_game_play();

    if (level_complete_test) {
        // Cleared before the call, so setting the switch once triggers the ending once.
        level_complete_test = false;
        level_complete_dailoug();
    }
    if (level_fail_test) {
        level_fail_test = false;
        level_fail_dailoug();
    }
}

void Gameplay_Script_Handler::onActivate() {
    if (OutsideServices::isPresent() && OutsideServices::mediationPresent())
        OutsideServices::dismissNativeAd(OutsideServices::kNativePlacement);
}

void Gameplay_Script_Handler::onDeactivate() {
    if (OutsideServices::isPresent() && OutsideServices::mediationPresent())
        OutsideServices::dismissNativeAd(OutsideServices::kNativePlacement);
}

// ---- objective dialog ---------------------------------------------------------------------

void Gameplay_Script_Handler::Ok_dailoug_pressed() {
    sounds().playButtonClickedSound();
    objective_dailoug->setActive(false);
    // lts is used only when skyboxrotation is set, so a scene without it can leave lts unassigned.
    if (skyboxrotation) lts->callDay_lightSystem();
    // Also restarts the clock after display_objective_dailoug_InGame has stopped it, as that
    // dialog is closed by the same button.
    timer().Stop = false;
    disable_game_play_buttons_on_start(kButtonsHideDelay);
    freezeTruck(false);
    // Until this lookup has run, isCameraGet is not set by it and the chase camera is not mirrored
    // into camPos.
    callLater("Tail_CameraGet", kChaseCameraLookupDelay);
}

// After the wait, hides gp_4 in the missions listed in hidesFourthButtons; in the others it
// changes nothing.
tc::Routine Gameplay_Script_Handler::disable_game_play_buttons_on_start(float disable_time) {
    co_await tc::wait(disable_time);
    if (hidesFourthButtons(selectedLevel_Prefs)) gp_4->setActive(false);
}

// With no object tagged MainCamera the flag and the reference stay as they were, which onFrame and
// putChaseCameraBack both allow for.
void Gameplay_Script_Handler::Tail_CameraGet() {
    tc::SceneObject* cam = scene().findWithTag("MainCamera");
    if (!cam) return;
    isCameraGet = true;
    Tail_maincamera = cam;
}

// Finds the label by position, child(1) of the dialog and then its child(0), so reordering the
// dialog's children breaks it. A missing panel is passed on as a null label, and the error text
// then names the expected path.
static tc::UIText& objectiveTextOf(tc::SceneObject& dialog) {
    tc::SceneObject* panel = dialog.child(1);
    tc::SceneObject* label = panel ? panel->child(0) : nullptr;
    tc::UIText* text = &tc::requireComponent<tc::UIText>(label, "objective_dailoug child 1 / child 0 (UIText)");
    return *text;
}

void Gameplay_Script_Handler::display_objective_dailoug() {
    objective_dailoug->setActive(true);
    objective_text();
}

void Gameplay_Script_Handler::objective_text() {
    if (const char* text = objectiveFor(selectedLevel_Prefs)) objectiveTextOf(*objective_dailoug).text = text;
}

// For messages during a mission: the clock stands still while the text is read and runs again from
// Ok_dailoug_pressed.
void Gameplay_Script_Handler::display_objective_dailoug_InGame(std::string text) {
    timer().Stop = true;
    objective_dailoug->setActive(true);
    objective_text_InGame(std::move(text));
}

void Gameplay_Script_Handler::objective_text_InGame(std::string text) {
    objectiveTextOf(*objective_dailoug).text = std::move(text);
}

// ---- end of the mission -----------------------------------------------------------------

void Gameplay_Script_Handler::level_fail_dailoug() {
    // The first ending wins. A failure reported after completion, or a second completion, returns
    // here, so sounds, counters and ads are not repeated.
    if (level_complete_or_fail_event) return;
    if (OutsideServices::isPresent()) OutsideServices::requestNativeAd(object(), OutsideServices::kNativePlacement);
    level_complete_or_fail_event = true;
    isCameraGet = false;
    sounds().playGp(false);
    sounds().playLevelFail();
    level_fail->setActive(true);
    tc::Platform::vibrate();
    freezeTruck(true);
    OutsideServices::recordDesignEvent("Level Fail");
    ShowAds();
}

void Gameplay_Script_Handler::level_complete_dailoug() {
    if (level_complete_or_fail_event) return;
    if (OutsideServices::isPresent()) OutsideServices::requestNativeAd(object(), OutsideServices::kNativePlacement);
    isCameraGet = false;
    // Set before the rewards are stored, so another call cannot pay the 500 XP twice.
    level_complete_or_fail_event = true;

    // Stored counters saturate at the integer limit rather than wrap to negative.
    tc::Prefs::setInt("XP", saturatingAdd(tc::Prefs::getInt("XP", 0), kXpPerMission));
    // Only the newest unlocked mission unlocks the next one: finishing 7 with unlockLevel 7 stores
    // 8, while replaying 3 leaves it at 7.
    if (tc::Prefs::getInt("Selected_level", 1) == tc::Prefs::getInt("unlockLevel", 1))
        tc::Prefs::setInt("unlockLevel", saturatingAdd(tc::Prefs::getInt("unlockLevel", 1), 1));

    sounds().playGp(false);

    // A nonzero value means the player has refused for good (rateUs::NeverClicked stores 1), so
    // the dialog and its counter are skipped.
    if (tc::Prefs::getInt("RateUs", 0) != 0) {
        HelperLevelComplete();
        return;
    }
    int n = tc::Prefs::getInt("RateIt", 1);
    tc::Prefs::setInt("RateIt", saturatingAdd(n, 1));
    // The counter starts at 1, so the first completion goes straight to the result, the second
    // finds 2 and asks, the third does not: every second one asks.
    if (n % 2 != 0) {
        HelperLevelComplete();
        return;
    }
    // The result screen is held back here; RateUsClicked and NotNowClicked close this dialog and
    // then call HelperLevelComplete to finish the ending.
    RateUsDialogue->setActive(true);
}

// The last part of a completed mission, run directly or after the rate dialog. It reads
// Selected_level before Next raises it, so the recorded number is that of the mission just
// finished.
void Gameplay_Script_Handler::HelperLevelComplete() {
    tc::Platform::vibrate();
    sounds().playLevelComplete();
    freezeTruck(true);
    level_complete->setActive(true);
    OutsideServices::recordDesignEvent("Level Complete " + std::to_string(tc::Prefs::getInt("Selected_level", 1)));
    ShowAds();
}

// Shared by both endings; the interstitial is requested 2 s after the wait begins, not together
// with the result screen.
tc::Routine Gameplay_Script_Handler::ShowAds() {
    co_await tc::wait(kResultAdDelay);
    OutsideServices::requestInterstitial(OutsideServices::kResultPlacement);
}

void Gameplay_Script_Handler::RateUsClicked() {
    sounds().playButtonClickedSound();
    RateUsDialogue->setActive(false);
    tc::Platform::openLink(OutsideServices::rateUsLink());
    HelperLevelComplete();
}

// Leaves RateUs untouched, so the question can come back two completed missions later.
void Gameplay_Script_Handler::NotNowClicked() {
    sounds().playButtonClickedSound();
    RateUsDialogue->setActive(false);
    HelperLevelComplete();
}

// ---- ways out of the scene ----------------------------------------------------------------

void Gameplay_Script_Handler::next_button_pressed() {
    // A mission flagged this way does not lead on to the next one. This is tested before the click
    // sound because home plays it itself.
    if (GameConstants::isWatchVideoPlayLevel) {
        home();
        return;
    }
    sounds().playButtonClickedSound();
    // With 10 stored, Next continues to 11; with 11 it returns to the menu and leaves the stored
    // number alone.
    if (tc::Prefs::getInt("Selected_level", 0) > kLastMissionLimit) {
        sceneManager().loadAtOnce(kMenuBuildIndex);
        return;
    }
    // Must be stored before the load: the scene is Level1 for each mission reached this way, and
    // its onCreate picks the mission by this value.
    tc::Prefs::setInt("Selected_level", tc::Prefs::getInt("Selected_level", 1) + 1);
    putChaseCameraBack();
    selectedLevel_Prefs = tc::Prefs::getInt("Selected_level", 1);
    sceneManager().loadInBackground("Level1");
}

void Gameplay_Script_Handler::restart_game_play() {
    sounds().playButtonClickedSound();
    tc::Time::setTimeScale(kRunningTimeScale);
    // Loads the current scene again by name. Selected_level is not changed, so the same mission
    // opens.
    sceneManager().loadAtOnce(scene().name());
}

void Gameplay_Script_Handler::home() {
    sounds().playButtonClickedSound();
    // Undoes the slowed or stopped time of a pause before the menu is loaded.
    tc::Time::setTimeScale(kRunningTimeScale);
    DelayedHomeAdd();
    sceneManager().loadInBackground(kMenuBuildIndex);
}

tc::Routine Gameplay_Script_Handler::DelayedHomeAdd() {
    co_await tc::wait(kHomeAdDelay);
    OutsideServices::requestInterstitial(OutsideServices::kHomePlacement);
    OutsideServices::recordDesignEvent("Back to Main Manu");
}

// ---- pause, settings and views ------------------------------------------------------------

void Gameplay_Script_Handler::pause_game_play() {
    if (OutsideServices::isPresent()) OutsideServices::requestNativeAd(object(), OutsideServices::kNativePlacement);
    sounds().playButtonClickedSound();
    // Stops the mirroring first, so camPos keeps the chase camera's position from the moment of
    // the pause.
    isCameraGet = false;
    freezeTruck(true);
    sounds().playGp(false);
    setListeners(false);
    pause_dailoug->setActive(true);
    OutsideServices::requestInterstitial(OutsideServices::kPausePlacement);
    tc::Time::setTimeScale(kPausedTimeScale);
}

void Gameplay_Script_Handler::resume_game_play() {
    sounds().playButtonClickedSound();
    isCameraGet = true;
    // Has to happen before the next onFrame: with the flag set again, that would overwrite camPos
    // with the camera's present position and the saved one would be lost.
    putChaseCameraBack();
    freezeTruck(false);
    setListeners(true);
    sounds().playGp(true);
    if (hidesFourthButtons(selectedLevel_Prefs)) gp_4->setActive(false);
    tc::Time::setTimeScale(kRunningTimeScale);
    pause_dailoug->setActive(false);
    if (OutsideServices::isPresent() && OutsideServices::mediationPresent())
        OutsideServices::dismissNativeAd(OutsideServices::kNativePlacement);
}

// Does less than resume_game_play: the truck, listeners, sound and time scale come back, but
// isCameraGet, the chase camera's position and gp_4 are left as they are.
void Gameplay_Script_Handler::resume_on_settings() {
    sounds().playButtonClickedSound();
    setListeners(true);
    sounds().playGp(true);
    tc::Time::setTimeScale(kRunningTimeScale);
    pause_dailoug->setActive(false);
    freezeTruck(false);
    if (OutsideServices::isPresent() && OutsideServices::mediationPresent())
        OutsideServices::dismissNativeAd(OutsideServices::kNativePlacement);
}

void Gameplay_Script_Handler::change_camera_prespective() {
    sounds().playButtonClickedSound();
    // An unassigned camera counts as off, so the test itself never goes through an empty
    // reference.
    auto on = [](const tc::Ref<tc::SceneObject>& cam) { return cam && cam->activeSelf(); };
    // Steps from main to second to third and back to main. Each branch sets all three, so one
    // camera is left on; if none of them is active, nothing changes.
    if (on(main_camera)) {
        main_camera->setActive(false);
        second_camera->setActive(true);
        third_camera->setActive(false);
    } else if (on(second_camera)) {
        main_camera->setActive(false);
        second_camera->setActive(false);
        third_camera->setActive(true);
    } else if (on(third_camera)) {
        main_camera->setActive(true);
        second_camera->setActive(false);
        third_camera->setActive(false);
    }
}

void Gameplay_Script_Handler::ResetJeep() {
    sounds().playButtonClickedSound();
    // Checked before indexing, since onCreate accepts mission numbers that have no group; such a
    // case is logged and ends quietly.
    if (selectedLevel_Prefs < 0 || size_t(selectedLevel_Prefs) >= totalLevels.size()) {
        tc::Log::write(describe() + ": no mission group for mission " + std::to_string(selectedLevel_Prefs) +
                       "; nothing to reset");
        return;
    }
    tc::SceneObject& group = *totalLevels[size_t(selectedLevel_Prefs)];
    // The component is found by its type name and the method is called by name through the
    // Registry, so this code needs no header for it. Renaming either one shows up only at run
    // time, as one of the two errors below.
    tc::Component* director = group.getComponentByType("LevelsArchitecture");
    if (!director) throw tc::MissingReference(group.path() + " (LevelsArchitecture)");
    if (!tc::Registry::invoke(*director, "ResetVehicle", nullptr))
        throw std::runtime_error("LevelsArchitecture has no method ResetVehicle");
}

void Gameplay_Script_Handler::HornSoundClicked() {
    // Stopping first makes a repeated press start the horn from the beginning.
    HornSound->stop();
    HornSound->play();
}

void Gameplay_Script_Handler::hide_all_game_play_buttons() {
    gp_1->setActive(false);
    gp_2->setActive(false);
    gp_3->setActive(false);
    gp_4->setActive(false);
}

void Gameplay_Script_Handler::show_all_game_play_buttons() {
    gp_1->setActive(true);
    gp_2->setActive(true);
    gp_3->setActive(true);
    gp_4->setActive(true);
}

// callLater finds Tail_CameraGet by the name registered here, so the two strings must be changed
// together.
TC_COMPONENT(Gameplay_Script_Handler, {
    t.field("skyboxrotation", &Gameplay_Script_Handler::skyboxrotation);
    t.field("objective_dailoug", &Gameplay_Script_Handler::objective_dailoug);
    t.field("gp_1", &Gameplay_Script_Handler::gp_1);
    t.field("gp_2", &Gameplay_Script_Handler::gp_2);
    t.field("gp_3", &Gameplay_Script_Handler::gp_3);
    t.field("gp_4", &Gameplay_Script_Handler::gp_4);
    t.field("main_camera", &Gameplay_Script_Handler::main_camera);
    t.field("second_camera", &Gameplay_Script_Handler::second_camera);
    t.field("third_camera", &Gameplay_Script_Handler::third_camera);
    t.field("pause_dailoug", &Gameplay_Script_Handler::pause_dailoug);
    t.field("level_fail", &Gameplay_Script_Handler::level_fail);
    t.field("level_complete", &Gameplay_Script_Handler::level_complete);
    t.field("totalLevels", &Gameplay_Script_Handler::totalLevels);
    t.field("level_complete_or_fail_event", &Gameplay_Script_Handler::level_complete_or_fail_event);
    t.field("level_complete_test", &Gameplay_Script_Handler::level_complete_test);
    t.field("level_fail_test", &Gameplay_Script_Handler::level_fail_test);
    t.field("audio", &Gameplay_Script_Handler::audio);
    t.field("totalCamerasUsed_MainCameras", &Gameplay_Script_Handler::totalCamerasUsed_MainCameras);
    t.field("selectedLevel_Prefs", &Gameplay_Script_Handler::selectedLevel_Prefs);
    t.field("lts", &Gameplay_Script_Handler::lts);
    t.field("HornSound", &Gameplay_Script_Handler::HornSound);
    t.field("Truck", &Gameplay_Script_Handler::Truck);
    t.field("camPos", &Gameplay_Script_Handler::camPos);
    t.field("isCameraGet", &Gameplay_Script_Handler::isCameraGet);
    t.field("LevelProps", &Gameplay_Script_Handler::LevelProps);
    t.field("soundManagerGamePlayHandler", &Gameplay_Script_Handler::soundManagerGamePlayHandler);
    t.field("RateUsDialogue", &Gameplay_Script_Handler::RateUsDialogue);
    t.field("Tail_maincamera", &Gameplay_Script_Handler::Tail_maincamera);

    t.method("level_fail_dailoug", &Gameplay_Script_Handler::level_fail_dailoug);
    t.method("level_complete_dailoug", &Gameplay_Script_Handler::level_complete_dailoug);
    t.method("display_objective_dailoug", &Gameplay_Script_Handler::display_objective_dailoug);
    t.method("objective_text", &Gameplay_Script_Handler::objective_text);
    t.method("display_objective_dailoug_InGame", &Gameplay_Script_Handler::display_objective_dailoug_InGame);
    t.method("objective_text_InGame", &Gameplay_Script_Handler::objective_text_InGame);
    t.method("Ok_dailoug_pressed", &Gameplay_Script_Handler::Ok_dailoug_pressed);
    t.method("next_button_pressed", &Gameplay_Script_Handler::next_button_pressed);
    t.method("restart_game_play", &Gameplay_Script_Handler::restart_game_play);
    t.method("home", &Gameplay_Script_Handler::home);
    t.method("RateUsClicked", &Gameplay_Script_Handler::RateUsClicked);
    t.method("NotNowClicked", &Gameplay_Script_Handler::NotNowClicked);
    t.method("pause_game_play", &Gameplay_Script_Handler::pause_game_play);
    t.method("resume_game_play", &Gameplay_Script_Handler::resume_game_play);
    t.method("resume_on_settings", &Gameplay_Script_Handler::resume_on_settings);
    t.method("change_camera_prespective", &Gameplay_Script_Handler::change_camera_prespective);
    t.method("ResetJeep", &Gameplay_Script_Handler::ResetJeep);
    t.method("HornSoundClicked", &Gameplay_Script_Handler::HornSoundClicked);
    t.method("hide_all_game_play_buttons", &Gameplay_Script_Handler::hide_all_game_play_buttons);
    t.method("show_all_game_play_buttons", &Gameplay_Script_Handler::show_all_game_play_buttons);
    t.method("loadNextLevel", &Gameplay_Script_Handler::loadNextLevel);
    t.method("gettingAllCameras_AudioListeners", &Gameplay_Script_Handler::gettingAllCameras_AudioListeners);
    t.method("HelperLevelComplete", &Gameplay_Script_Handler::HelperLevelComplete);
    t.method("Tail_CameraGet", &Gameplay_Script_Handler::Tail_CameraGet);
    t.routine("disable_game_play_buttons_on_start", &Gameplay_Script_Handler::disable_game_play_buttons_on_start);
    t.routine("ShowAds", &Gameplay_Script_Handler::ShowAds);
    t.routine("DelayedHomeAdd", &Gameplay_Script_Handler::DelayedHomeAdd);
})

}  // namespace game
