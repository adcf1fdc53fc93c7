#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/core/SceneObject.h"
#include "engine/routines/Routine.h"

namespace game {

class Gameplay_Script_Handler;

// The script of one mission: the opening cut scene, the first hand-over, the objective
// and controls, the parking zones' reports, the mid-mission vehicle switches and the
// completion. Sits on the root of its mission group; the zones are direct children.
class LevelsArchitecture : public tc::Behaviour {
public:
    float timerval = 0;
    tc::Ref<tc::SceneObject> Truck;
    tc::Ref<tc::SceneObject> jeep;
    tc::Ref<tc::SceneObject> DummyTruck;
    tc::Ref<tc::SceneObject> DummySubmarine;
    std::vector<tc::Ref<tc::SceneObject>> vehicle;
    tc::Ref<tc::SceneObject> HelicopterSpawnPos;
    tc::Ref<tc::SceneObject> HeliModal;
    tc::Ref<tc::SceneObject> HelicopterData;
    tc::Ref<tc::SceneObject> DummyHeli;
    tc::Ref<tc::SceneObject> Helicopter;
    tc::Ref<tc::SceneObject> Helicontrol;
    tc::Ref<tc::SceneObject> Tailcontrol;
    tc::Ref<tc::SceneObject> HeliArrow;
    tc::Ref<tc::SceneObject> GamePlayScript;
    std::vector<tc::Ref<tc::SceneObject>> GpButtons;
    tc::Ref<tc::SceneObject> TailMainCam;
    std::vector<tc::Ref<tc::SceneObject>> ParkingObjects;
    int Counter = 1;
    std::string middleparking;
    tc::Ref<tc::Transform> truckspawn;
    tc::Ref<tc::Transform> trailertruckspawn;
    tc::Ref<tc::SceneObject> arrow;
    tc::Ref<tc::SceneObject> resetButton;
    tc::Ref<tc::SceneObject> SceneStart;
    tc::Ref<tc::SceneObject> cutScene;
    float cutSceneDelay = 0;
    int selectedLevel_Prefs = 0;
    tc::Ref<tc::SceneObject> submarineControls;
    tc::Ref<tc::SceneObject> shipCamera;
    std::vector<tc::Ref<tc::SceneObject>> shipGP_Buttons;

    void onCreate() override;
    void onStart() override;

    tc::Routine CutScene();
    void ActualScene();
    tc::Routine simplestart();
    tc::Routine notSompleStart();
    void ButtonsActive();
    void ShipButtonsActive();
    void ButtonsDeActive();
    tc::Routine CameraAnim();
    tc::Routine GameComplete();
    void ResetVehicle();

    // Hand-overs.
    void TruckActive();
    void TrailerTruckActive();
    void TankTruckActive();
    void JeepActive();
    void TankActive();
    void TrailerTruck();
    void TankTruckActiveMiddle();
    void shipActive();
    void HelicopterActive();

    // Parking and loading.
    void Parking_Done(bool last);
    tc::Routine ParkVehicleInTruck();

    // The controller on GamePlayScript.
    Gameplay_Script_Handler& controller() const;

private:
    void startHandOver(int slot, tc::Transform& spawn, bool openZone0);
    void attachChaseCamera(tc::SceneObject& vehicleObject);
    // The controller freezes and releases the vehicle the player drives now.
    void givePlayer(tc::SceneObject& body);
    // The arrow's rig rides with the view of the vehicle driven (the chase camera, the
    // ship's camera, the helicopter's camera); what else rides with the view (the rain)
    // follows the rig. The arrow itself serves the wheeled and sea legs: the helicopter
    // legs bring their own, so it is hidden there.
    void arrowRides(tc::SceneObject& view, bool showArrow);
    void applyViewDistance();
    void helicopterHandOverStep();
    tc::SceneObject& currentVehicle() const;
};

}  // namespace game
