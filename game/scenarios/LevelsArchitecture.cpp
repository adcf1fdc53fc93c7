/*
 * Directs a mission from its number in the preferences. onCreate starts CutScene, which leads to
 * ActualScene and the first hand-over. A wheeled or ship hand-over writes the global
 * GameConstants::vehicleNo, and later steps find the driven vehicle through currentVehicle, so the
 * slot must be set before that call. Parking_Done then either ends the mission or uses Counter to
 * open and point at the next zone, and in most missions goes on to ParkVehicleInTruck, which
 * switches vehicles by mission number.
 */
#include "game/scenarios/LevelsArchitecture.h"

#include <algorithm>
#include <initializer_list>

#include "engine/core/Log.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/prefs/Prefs.h"
#include "engine/render/Camera.h"
#include "engine/core/Registry.h"
#include "game/gameplay/GameConstants.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/gameplay/TimeScript.h"
#include "game/hud/Arrowm.h"
#include "game/hud/LookAtTargetController.h"
#include "game/vehicles/FollowTargetCamera.h"
#include "packages/vehicle/CarController.h"

namespace game {

namespace {
bool oneOf(int n, std::initializer_list<int> list) { return std::find(list.begin(), list.end(), n) != list.end(); }

// A mission may stand in several of these lists, and the lists are tested independently. Mission
// 7, for example, is both a carrier truck and a ship switch mission, so it passes through both
// branches of ParkVehicleInTruck.
constexpr std::initializer_list<int> kCutSceneMissions = {1, 2, 3, 4, 5, 8, 11};
constexpr std::initializer_list<int> kSingleParkingMissions = {1, 2, 11};
constexpr std::initializer_list<int> kCarrierTruckMissions = {4, 6, 7, 9};
constexpr std::initializer_list<int> kHelicopterMissions = {5, 8};
constexpr std::initializer_list<int> kShipSwitchMissions = {3, 7};

void show(const tc::Ref<tc::SceneObject>& o) { o->setActive(true); }
void hide(const tc::Ref<tc::SceneObject>& o) { o->setActive(false); }
}  // namespace

Gameplay_Script_Handler& LevelsArchitecture::controller() const {
    auto* c = &GamePlayScript->requireComponent<Gameplay_Script_Handler>("GamePlayScript (Gameplay_Script_Handler)");
    return *c;
}

// A negative vehicleNo turns into a huge size_t and fails the same range check as a slot past the
// end. An entry that exists but is unset is left to require().
tc::SceneObject& LevelsArchitecture::currentVehicle() const {
    size_t slot = size_t(GameConstants::vehicleNo);
    if (slot >= vehicle.size()) throw tc::MissingReference("vehicle[" + std::to_string(slot) + "]");
    return vehicle[slot].require();
}

void LevelsArchitecture::onCreate() {
    // Read before CutScene starts, since the routine and the hand-overs branch on it. This
    // overwrites any value set through the registered field; with no saved level the mission is 1.
    selectedLevel_Prefs = tc::Prefs::getInt("Selected_level", 1);
    CutScene();
}

void LevelsArchitecture::onStart() {
    GamePlayScript->requireComponent<TimeScript>("GamePlayScript (TimeScript)").TimerVal = timerval;
    if (ParkingObjects.empty()) throw tc::MissingReference("ParkingObjects[0]");
    // Zone 0 is the first target; Parking_Done moves the arrow on from there.
    arrow->requireComponent<Arrowm>("arrow (Arrowm)").target = &ParkingObjects[0]->transform();
}

// Hides the driving buttons first, and simplestart brings them back later. Missions outside the
// list, such as 6, 7, 9 and 10, go to ActualScene without the delay.
tc::Routine LevelsArchitecture::CutScene() {
    ButtonsDeActive();
    if (oneOf(selectedLevel_Prefs, kCutSceneMissions)) {
        co_await tc::wait(cutSceneDelay);
        hide(cutScene);
        show(SceneStart);
    }
    ActualScene();
}

// Chooses the vehicle the mission opens with. Mission 5 starts in the helicopter: it is not a
// carrier mission, so ParkVehicleInTruck goes straight to its helicopter branch. Missions 2, 6, 8
// and 11 fall to the default and start in the jeep.
void LevelsArchitecture::ActualScene() {
    switch (selectedLevel_Prefs) {
        case 1:
        case 7: TrailerTruckActive(); break;
        case 3:
        case 10: TruckActive(); break;
        case 4: TankActive(); break;
        case 5: ParkVehicleInTruck(); break;
        case 9: shipActive(); break;
        default: JeepActive(); break;
    }
}

tc::Routine LevelsArchitecture::simplestart() {
    co_await tc::wait(2);
    controller().display_objective_dailoug();
    co_await tc::wait(1);
    // Tested after the waits, so it sees the vehicle in use by then. On the ship the submarine
    // controls are up, and showing the wheeled controls as well would put two sets on screen.
    if (!submarineControls->activeInScene()) {
        show(Tailcontrol);
        ButtonsActive();
    }
}

// Shows the objective but no controls, because the ship and helicopter hand-overs turn on their
// own.
tc::Routine LevelsArchitecture::notSompleStart() {
    co_await tc::wait(2);
    controller().display_objective_dailoug();
}

void LevelsArchitecture::ButtonsActive() {
    for (auto& b : GpButtons) show(b);
}

void LevelsArchitecture::ShipButtonsActive() {
    for (auto& b : shipGP_Buttons) show(b);
}

void LevelsArchitecture::ButtonsDeActive() {
    for (auto& b : GpButtons) hide(b);
}

void LevelsArchitecture::applyViewDistance() {
    tc::SceneObject* rig = TailMainCam->child(0);
    // The camera is expected two levels down; a missing rig passes null on, so the error text
    // names the path that was searched.
    tc::SceneObject* camObject = rig ? rig->child(0) : nullptr;
    tc::Camera* cam = &tc::requireComponent<tc::Camera>(camObject, "TailMainCam camera (first child of its first child)");
    // Devices with little graphics memory draw less far; 257 MB counts as little.
    cam->farClip = tc::Platform::graphicsMemoryMB() >= 258 ? 500.0f : 250.0f;
}

// Called for each wheeled hand-over, so the far clip is set again each time the chase camera
// changes vehicle.
void LevelsArchitecture::attachChaseCamera(tc::SceneObject& vehicleObject) {
    auto* chase = &TailMainCam->requireComponent<tc::ChaseCamera>("TailMainCam (ChaseCamera)");
    chase->setPlayerCar(&vehicleObject);
    applyViewDistance();
}

tc::Routine LevelsArchitecture::CameraAnim() {
    // The opening shot is the view for its three seconds: the rain falls round it and
    // the pointer waits for the chase camera.
    if (tc::SceneObject* shot = currentVehicle().child(7); shot && shot->activeInScene()) arrowRides(*shot, false);
    // Three seconds matches the 2 + 1 in simplestart, so the driving controls arrive at about the
    // same time as the chase camera.
    co_await tc::wait(3);
    // Looked up again after the wait, because vehicleNo may have changed meanwhile. Child 7 of the
    // vehicle holds the opening shot; a vehicle without one simply goes to the chase camera.
    tc::SceneObject& v = currentVehicle();
    if (tc::SceneObject* shot = v.child(7)) shot->setActive(false);
    show(TailMainCam);
    attachChaseCamera(currentVehicle());
    arrowRides(TailMainCam.require(), true);
}

tc::Routine LevelsArchitecture::GameComplete() {
    ButtonsDeActive();
    co_await tc::wait(1);
    controller().level_complete_dailoug();
}

// Works on the slot in vehicleNo and demands a CarController there, so it suits only the wheeled
// vehicles.
void LevelsArchitecture::ResetVehicle() {
    auto* car = &currentVehicle().requireComponent<tc::CarController>("vehicle[" + std::to_string(GameConstants::vehicleNo) + "] (CarController)");
    car->resetCar();
}

// ---- hand-overs ---------------------------------------------------------------------

void LevelsArchitecture::givePlayer(tc::SceneObject& body) {
    // The returned component is not used; the call demands a Rigidbody before the controller is
    // given the body.
    body.requireComponent<tc::Rigidbody>(body.path() + " (Rigidbody)");
    controller().Truck = &body;
}

void LevelsArchitecture::arrowRides(tc::SceneObject& view, bool showArrow) {
    if (!arrow) return;
    // Set before the rig is checked, so an arrow without a following rig is still shown or hidden.
    arrow->setActive(showArrow);
    tc::SceneObject* rig = arrow->parent();
    auto* follow = rig ? rig->getComponent<FollowTargetCamera>() : nullptr;
    if (!follow) return;  // an arrow placed on its own is scene content the director leaves alone
    // The rig follows the new view from now on, and the two lines below move it there immediately.
    follow->Target = &view.transform();
    // At once, not eased across the map from the last view.
    rig->transform().setPosition(view.transform().position());
    rig->transform().setRotation(view.transform().rotation());
}

// The common part of the wheeled hand-overs. It does not hide the vehicle driven before, so a
// mid-mission caller has to do that while vehicleNo still names the old slot.
void LevelsArchitecture::startHandOver(int slot, tc::Transform& spawn, bool openZone0) {
    // Must come first: currentVehicle on the next line reads this slot.
    GameConstants::vehicleNo = slot;
    tc::SceneObject& v = currentVehicle();
    v.setActive(true);
    givePlayer(v);
    v.transform().setPosition(spawn.position());
    v.transform().setEulerAngles(spawn.eulerAngles());
    arrowRides(TailMainCam.require(), true);
    // True for opening hand-overs. TrailerTruck passes false because by then Parking_Done has
    // dealt with the zones.
    if (openZone0) {
        if (ParkingObjects.empty()) throw tc::MissingReference("ParkingObjects[0]");
        show(ParkingObjects[0]);
    }
}

void LevelsArchitecture::TruckActive() {
    startHandOver(0, *truckspawn, true);
    show(TailMainCam);
    attachChaseCamera(currentVehicle());
    // Started by name, which has to match the routine's entry in the TC_COMPONENT table at the
    // end.
    startRoutine("simplestart");
}

void LevelsArchitecture::TrailerTruckActive() {
    startHandOver(2, *truckspawn, true);
    show(TailMainCam);
    attachChaseCamera(currentVehicle());
    startRoutine("simplestart");
}

void LevelsArchitecture::TankTruckActive() {
    startHandOver(4, *truckspawn, true);
    show(TailMainCam);
    attachChaseCamera(currentVehicle());
    startRoutine("simplestart");
}

// Unlike the trucks, the jeep and the tank leave the chase camera to CameraAnim, which shows it
// after the opening shot.
void LevelsArchitecture::JeepActive() {
    startHandOver(1, *truckspawn, true);
    CameraAnim();
    startRoutine("simplestart");
}

void LevelsArchitecture::TankActive() {
    startHandOver(3, *truckspawn, true);
    CameraAnim();
    startRoutine("simplestart");
}

void LevelsArchitecture::TrailerTruck() {
    // Must be read before startHandOver writes slot 2 over it. Mission 9 opens on the ship in slot
    // 5, so there this is true and the driving view and controls are restored below.
    bool fromShip = GameConstants::vehicleNo == 5;
    currentVehicle().setActive(false);
    startHandOver(2, *trailertruckspawn, false);
    attachChaseCamera(currentVehicle());
    if (fromShip) {
        // Leaving the ship for a wheeled vehicle: without the chase camera and the
        // driving controls the truck could not be driven on a touch screen.
        hide(shipCamera);
        hide(submarineControls);
        show(TailMainCam);
        show(Tailcontrol);
        ButtonsActive();
    }
}

// Switches to slot 4 at the second spawn point during a mission. It follows TrailerTruck but
// leaves the controls as they are and also releases the body.
void LevelsArchitecture::TankTruckActiveMiddle() {
    currentVehicle().setActive(false);
    GameConstants::vehicleNo = 4;
    tc::SceneObject& v = currentVehicle();
    v.setActive(true);
    v.transform().setPosition(trailertruckspawn->position());
    v.transform().setEulerAngles(trailertruckspawn->eulerAngles());
    givePlayer(v);
    arrowRides(TailMainCam.require(), true);
    // A kinematic body is not moved by forces, so the flag has to be off for the truck to drive.
    if (auto* body = v.getComponent<tc::Rigidbody>()) body->setKinematic(false);
    show(TailMainCam);
    attachChaseCamera(v);
}

void LevelsArchitecture::shipActive() {
    if (selectedLevel_Prefs != 3) notSompleStart();
    GameConstants::vehicleNo = 5;
    tc::SceneObject& ship = currentVehicle();
    ship.setActive(true);
    givePlayer(ship);
    show(shipCamera);
    hide(Tailcontrol);
    // The view and reset buttons of a wheeled leg do nothing on the ship (the views
    // follow the chase camera, the reset needs a car): hidden, the horn shown again.
    ButtonsDeActive();
    hide(resetButton);
    ShipButtonsActive();
    // Has to be showing before simplestart makes its check three seconds in, or the wheeled
    // controls would appear on the ship.
    show(submarineControls);
    // Missions 3 and 7 come to the ship partway through, so it is placed at the second spawn point
    // and zone 0 stays as it is. Otherwise, as in mission 9, the ship opens the mission from the
    // first spawn point and zone 0 is shown.
    if (oneOf(selectedLevel_Prefs, kShipSwitchMissions)) {
        ship.transform().setPosition(trailertruckspawn->position());
        ship.transform().setEulerAngles(trailertruckspawn->eulerAngles());
        arrowRides(shipCamera.require(), true);
        return;
    }
    ship.transform().setPosition(truckspawn->position());
    ship.transform().setEulerAngles(truckspawn->eulerAngles());
    arrowRides(shipCamera.require(), true);
    if (ParkingObjects.empty()) throw tc::MissingReference("ParkingObjects[0]");
    show(ParkingObjects[0]);
    simplestart();
}

// Leaves vehicleNo alone, since the helicopter has no slot in the vehicle list. During this leg
// currentVehicle therefore still returns the last slot used; the body the player flies is known
// through givePlayer.
void LevelsArchitecture::helicopterHandOverStep() {
    hide(jeep);
    hide(DummyHeli);
    show(HelicopterData);
    givePlayer(HeliModal.require());
    arrowRides(Helicopter.require(), false);
    HeliModal->transform().setPosition(HelicopterSpawnPos->transform().position());
    HeliModal->transform().setRotation(HelicopterSpawnPos->transform().rotation());
    show(Helicontrol);
    hide(Tailcontrol);
    hide(TailMainCam);
    if (tc::SceneObject* first = Helicopter->child(0)) first->setActive(true);
    tc::Log::write("ParkingObjects Counter = " + std::to_string(Counter));
    // As on the ship: the wheeled leg's view button does nothing in the air.
    ButtonsDeActive();
    // Parking_Done has already moved Counter past the zone it opened. In mission 8 a Counter of 1
    // opens zone 1 and becomes 2; setting it back to 1 keeps the helicopter's arrow on that open
    // zone.
    if (Counter == 2) Counter = 1;
    if (size_t(Counter) >= ParkingObjects.size())
        throw tc::MissingReference("ParkingObjects[" + std::to_string(Counter) + "]");
    HeliArrow->requireComponent<LookAtTargetController>("HeliArrow (LookAtTargetController)").Target = &ParkingObjects[size_t(Counter)]->transform();
    ShipButtonsActive();
    // Mission 5 begins in the air, so its objective has not been shown yet. Mission 8 showed its
    // text from Parking_Done.
    if (selectedLevel_Prefs == 5) notSompleStart();
}

// Depends on the mission number: the helicopter appears only in missions 5 and 8, and other
// missions take their own branches.
void LevelsArchitecture::HelicopterActive() { ParkVehicleInTruck(); }

// ---- parking and loading ------------------------------------------------------------

void LevelsArchitecture::Parking_Done(bool last) {
    // The last zone ends the mission here, before Counter is used, so Counter may already be past
    // the end of the list.
    if (last) {
        startRoutine("GameComplete");
        return;
    }
    controller().display_objective_dailoug_InGame(middleparking);
    if (size_t(Counter) >= ParkingObjects.size())
        throw tc::MissingReference("ParkingObjects[" + std::to_string(Counter) + "]");
    // In mission 3 the next zone is not opened here, though the arrows are still aimed at it.
    if (selectedLevel_Prefs != 3) show(ParkingObjects[size_t(Counter)]);
    HeliArrow->requireComponent<LookAtTargetController>("HeliArrow (LookAtTargetController)").Target = &ParkingObjects[size_t(Counter)]->transform();
    // The wheeled legs' arrow follows the open zone too; left on zone 0 it would point
    // the player back to the zone just parked in.
    if (arrow)
        if (auto* a = arrow->getComponent<Arrowm>()) a->target = &ParkingObjects[size_t(Counter)]->transform();
    // Raised only after the zone is shown and both arrows are aimed. Starting from 1, the first
    // report handles zone 1 and leaves 2 for the next report.
    Counter = Counter + 1;
    // These missions keep the same vehicle, so they stop before the switch.
    if (oneOf(selectedLevel_Prefs, kSingleParkingMissions)) {
        tc::Log::write("single parking");
        return;
    }
    ParkVehicleInTruck();
}

// The three tests run in order, not as alternatives. Mission 4 only moves to the trailer truck.
// Mission 7 does that first, then hides all the vehicles again and ends on the ship.
tc::Routine LevelsArchitecture::ParkVehicleInTruck() {
    if (oneOf(selectedLevel_Prefs, kCarrierTruckMissions)) {
        hide(DummyTruck);
        TrailerTruck();
    }
    if (oneOf(selectedLevel_Prefs, kHelicopterMissions)) {
        co_await tc::wait(0);
        helicopterHandOverStep();
    }
    if (oneOf(selectedLevel_Prefs, kShipSwitchMissions)) {
        hide(Truck);
        // Clears slots 0 to 5, the ship's own included, so the list needs at least six entries.
        // shipActive must come afterwards, as it turns slot 5 back on.
        for (size_t i = 0; i < 6; ++i) {
            if (i >= vehicle.size()) throw tc::MissingReference("vehicle[" + std::to_string(i) + "]");
            hide(vehicle[i]);
        }
        hide(DummySubmarine);
        Gameplay_Script_Handler::instance->Tail_maincamera->setActive(false);
        shipActive();
    }
    hide(resetButton);
}

// The strings are the names used to reach these members from outside the code. startRoutine here
// relies on "simplestart" and "GameComplete", so renaming either entry means changing its callers
// too.
TC_COMPONENT(LevelsArchitecture, {
    t.field("timerval", &LevelsArchitecture::timerval);
    t.field("Truck", &LevelsArchitecture::Truck);
    t.field("jeep", &LevelsArchitecture::jeep);
    t.field("DummyTruck", &LevelsArchitecture::DummyTruck);
    t.field("DummySubmarine", &LevelsArchitecture::DummySubmarine);
    t.field("vehicle", &LevelsArchitecture::vehicle);
    t.field("HelicopterSpawnPos", &LevelsArchitecture::HelicopterSpawnPos);
    t.field("HeliModal", &LevelsArchitecture::HeliModal);
    t.field("HelicopterData", &LevelsArchitecture::HelicopterData);
    t.field("DummyHeli", &LevelsArchitecture::DummyHeli);
    t.field("Helicopter", &LevelsArchitecture::Helicopter);
    t.field("Helicontrol", &LevelsArchitecture::Helicontrol);
    t.field("Tailcontrol", &LevelsArchitecture::Tailcontrol);
    t.field("HeliArrow", &LevelsArchitecture::HeliArrow);
    t.field("GamePlayScript", &LevelsArchitecture::GamePlayScript);
    t.field("GpButtons", &LevelsArchitecture::GpButtons);
    t.field("TailMainCam", &LevelsArchitecture::TailMainCam);
    t.field("ParkingObjects", &LevelsArchitecture::ParkingObjects);
    t.field("Counter", &LevelsArchitecture::Counter);
    t.field("middleparking", &LevelsArchitecture::middleparking);
    t.field("truckspawn", &LevelsArchitecture::truckspawn);
    t.field("trailertruckspawn", &LevelsArchitecture::trailertruckspawn);
    t.field("arrow", &LevelsArchitecture::arrow);
    t.field("resetButton", &LevelsArchitecture::resetButton);
    t.field("SceneStart", &LevelsArchitecture::SceneStart);
    t.field("cutScene", &LevelsArchitecture::cutScene);
    t.field("cutSceneDelay", &LevelsArchitecture::cutSceneDelay);
    t.field("selectedLevel_Prefs", &LevelsArchitecture::selectedLevel_Prefs);
    t.field("submarineControls", &LevelsArchitecture::submarineControls);
    t.field("shipCamera", &LevelsArchitecture::shipCamera);
    t.field("shipGP_Buttons", &LevelsArchitecture::shipGP_Buttons);
    t.routine("CutScene", &LevelsArchitecture::CutScene);
    t.method("ActualScene", &LevelsArchitecture::ActualScene);
    t.routine("simplestart", &LevelsArchitecture::simplestart);
    t.routine("notSompleStart", &LevelsArchitecture::notSompleStart);
    t.method("ButtonsActive", &LevelsArchitecture::ButtonsActive);
    t.method("ShipButtonsActive", &LevelsArchitecture::ShipButtonsActive);
    t.method("ButtonsDeActive", &LevelsArchitecture::ButtonsDeActive);
    t.routine("CameraAnim", &LevelsArchitecture::CameraAnim);
    t.routine("GameComplete", &LevelsArchitecture::GameComplete);
    t.method("ResetVehicle", &LevelsArchitecture::ResetVehicle);
    t.method("TruckActive", &LevelsArchitecture::TruckActive);
    t.method("TrailerTruckActive", &LevelsArchitecture::TrailerTruckActive);
    t.method("TankTruckActive", &LevelsArchitecture::TankTruckActive);
    t.method("JeepActive", &LevelsArchitecture::JeepActive);
    t.method("TankActive", &LevelsArchitecture::TankActive);
    t.method("TrailerTruck", &LevelsArchitecture::TrailerTruck);
    t.method("TankTruckActiveMiddle", &LevelsArchitecture::TankTruckActiveMiddle);
    t.method("shipActive", &LevelsArchitecture::shipActive);
    t.method("HelicopterActive", &LevelsArchitecture::HelicopterActive);
    t.method("Parking_Done", &LevelsArchitecture::Parking_Done);
    t.routine("ParkVehicleInTruck", &LevelsArchitecture::ParkVehicleInTruck);
})

}  // namespace game
