/*
 * Works out which director fields a mission needs and turns the gaps found in a scene into
 * readable problem strings. requiredFields builds the list from the mission number alone. check
 * resolves those names on a LevelsArchitecture, through its registered type or its vehicle slots,
 * then inspects the camera rig and the parking zones. checkGameplayScene finds the gameplay
 * handler, runs check for missions 1 to 11 and files each problem as an issue on that mission's
 * root.
 */
#include "game/scenarios/MissionReferences.h"

#include <algorithm>

#include "engine/core/SceneObject.h"
#include "engine/render/Camera.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneChecks.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "packages/vehicle/CarController.h"
#include "game/scenarios/LevelsArchitecture.h"
#include "game/scenarios/Parking.h"

namespace game {

namespace {
bool in(int n, std::initializer_list<int> l) { return std::find(l.begin(), l.end(), n) != l.end(); }

// Keeps the first occurrence and drops repeats, because the blocks of requiredFields overlap:
// mission 7 asks for vehicle[2] three times, yet the list holds it once.
void add(std::vector<std::string>& out, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::find(out.begin(), out.end(), n) == out.end()) out.push_back(n);
}
}  // namespace

std::vector<std::string> MissionReferences::requiredFields(int m) {
    std::vector<std::string> f;
    add(f, {"GamePlayScript", "arrow", "ParkingObjects", "GpButtons", "HeliArrow"});
    if (in(m, {1, 2, 3, 4, 5, 8, 11})) add(f, {"cutScene", "SceneStart"});
    if (m != 5) add(f, {"submarineControls", "Tailcontrol"});
    // First hand-over.
    switch (m) {
        case 1:
        case 7: add(f, {"vehicle[2]", "truckspawn", "TailMainCam"}); break;
        case 3:
        case 10: add(f, {"vehicle[0]", "truckspawn", "TailMainCam"}); break;
        case 4: add(f, {"vehicle[3]", "vehicle[3]/7", "truckspawn", "TailMainCam"}); break;
        case 9: add(f, {"vehicle[5]", "truckspawn", "shipCamera", "shipGP_Buttons"}); break;
        case 5: break;
        // Within 1 to 11 this is reached by missions 2, 6, 8 and 11.
        default: add(f, {"vehicle[1]", "vehicle[1]/7", "truckspawn", "TailMainCam"}); break;
    }
    // Loading after an intermediate parking.
    if (in(m, {4, 6, 7, 9})) add(f, {"DummyTruck", "vehicle[2]", "trailertruckspawn", "TailMainCam"});
    // Mission 5 gets Tailcontrol here although the test above left it out; submarineControls stays
    // off its list.
    if (in(m, {5, 8}))
        add(f, {"jeep", "DummyHeli", "HelicopterData", "HeliModal", "HelicopterSpawnPos", "Helicontrol", "Tailcontrol",
                "TailMainCam", "Helicopter", "shipGP_Buttons"});
    if (in(m, {3, 7}))
        add(f, {"Truck", "vehicle[0]", "vehicle[1]", "vehicle[2]", "vehicle[3]", "vehicle[4]", "vehicle[5]",
                "DummySubmarine", "shipCamera", "shipGP_Buttons", "trailertruckspawn"});
    if (m == 9) add(f, {"shipCamera", "TailMainCam"});
    if (!in(m, {1, 2, 11})) add(f, {"resetButton"});
    return f;
}

std::vector<std::string> MissionReferences::check(const LevelsArchitecture& d, int mission) {
    std::vector<std::string> problems;
    const tc::TypeInfo* type = tc::Registry::findByInstance(d);
    auto fieldValue = [&](const std::string& name) -> tc::json {
        // A type or field name the registry does not know yields null, so it is reported as not
        // set instead of being passed over.
        const tc::FieldInfo* fi = type ? type->field(name) : nullptr;
        return fi ? fi->get(d) : tc::json();
    };
    for (const std::string& req : requiredFields(mission)) {
        if (req.rfind("vehicle[", 0) == 0) {
            // The number starts after the eight characters of "vehicle[" and stoi stops at the
            // first non-digit, so "vehicle[3]/7" gives slot 3; the "/7" is looked for separately.
            size_t slot = size_t(std::stoi(req.substr(8)));
            bool wantsShot = req.find("/7") != std::string::npos;
            if (slot >= d.vehicle.size() || !d.vehicle[slot]) {
                problems.push_back("vehicle[" + std::to_string(slot) + "] is not set");
            } else if (wantsShot && !d.vehicle[slot]->child(7)) {
                problems.push_back("vehicle[" + std::to_string(slot) + "] has no child 7 (its opening camera shot)");
            }
            continue;
        }
        tc::json v = fieldValue(req);
        // An empty list counts as unset, and so does a list with a single null entry; either way
        // the field yields one problem, not one per entry.
        bool empty = v.is_null() || (v.is_array() && v.empty());
        if (v.is_array())
            for (auto& e : v)
                if (e.is_null()) empty = true;
        if (empty) problems.push_back(req + " is not set");
    }
    // The rig is inspected whenever it is set, whatever the mission; an unset one is left to the
    // loop above.
    if (d.TailMainCam) {
        tc::SceneObject* rig = d.TailMainCam->child(0);
        tc::SceneObject* cam = rig ? rig->child(0) : nullptr;
        if (!cam || !cam->getComponent<tc::Camera>())
            problems.push_back("TailMainCam has no camera as the first child of its first child");
        if (!d.TailMainCam->getComponent<tc::ChaseCamera>()) problems.push_back("TailMainCam has no ChaseCamera");
    }
    for (size_t i = 0; i < d.ParkingObjects.size(); ++i) {
        tc::SceneObject* zone = d.ParkingObjects[i].get();
        if (!zone) continue;
        // Parking looks for the LevelsArchitecture on its zone's parent, so a zone nested deeper
        // would not find the director there.
        if (zone->parent() != &d.object())
            problems.push_back("ParkingObjects[" + std::to_string(i) + "] is not a direct child of the mission root");
        auto* p = zone->getComponent<Parking>();
        if (!p) {
            problems.push_back("ParkingObjects[" + std::to_string(i) + "] has no Parking");
            continue;
        }
        // With three zones, indices 0 and 1 must have last false and index 2 must have it true;
        // Parking hands this flag to Parking_Done.
        bool isLast = i + 1 == d.ParkingObjects.size();
        if (isLast && !p->last) problems.push_back("the last zone is not marked last");
        if (!isLast && p->last) problems.push_back("ParkingObjects[" + std::to_string(i) + "] is marked last but is not");
    }
    return problems;
}

namespace {

// The scene checker's pass over the gameplay scene: each mission group the
// controller can activate, against what that mission's flow reaches.
void checkGameplayScene(const tc::Scene& scene, std::vector<tc::SceneIssue>& issues) {
    const Gameplay_Script_Handler* gp = nullptr;
    // Assigning inside the condition leaves gp at the first match, or null after a full pass
    // without one.
    for (const tc::SceneObject* o : scene.allObjects())
        if ((gp = o->getComponent<Gameplay_Script_Handler>())) break;
    if (!gp) {
        issues.push_back(tc::SceneChecks::issue(scene, nullptr, "no Gameplay_Script_Handler in the scene"));
        return;
    }
    // totalLevels is indexed by the mission number itself, so slot 0 is not looked at and mission
    // 11 needs at least 12 entries. A gap is noted and the loop goes on, so one run covers the
    // remaining missions too.
    for (int n = 1; n <= 11; ++n) {
        const std::string m = "mission " + std::to_string(n) + ": ";
        if (size_t(n) >= gp->totalLevels.size() || !gp->totalLevels[size_t(n)]) {
            issues.push_back(tc::SceneChecks::issue(scene, &gp->object(), m + "totalLevels[" + std::to_string(n) + "] is not set"));
            continue;
        }
        const tc::SceneObject* root = gp->totalLevels[size_t(n)].get();
        const auto* d = root->getComponent<LevelsArchitecture>();
        if (!d) {
            issues.push_back(tc::SceneChecks::issue(scene, root, m + "the group has no LevelsArchitecture"));
            continue;
        }
        for (const std::string& p : MissionReferences::check(*d, n))
            issues.push_back(tc::SceneChecks::issue(scene, root, m + p));
    }
}

// The initialiser is what matters: it registers the pass for "Level1" during static
// initialisation, and the resulting value is not read here.
[[maybe_unused]] const bool kAdded = tc::SceneChecks::add("Level1", checkGameplayScene);

}  // namespace

}  // namespace game
