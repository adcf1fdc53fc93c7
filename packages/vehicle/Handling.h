#pragma once
// Handling figures of a car, driven on flat ground by the same input a gamepad gives:
// what the tuning of a vehicle comes to, for the tests and for tools/handling.
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Scene.h"

namespace tc {

class CarController;

struct HandlingFigures {
    float zeroTo50 = -1;         // seconds from a standstill at full throttle; -1: not reached
    float zeroTo100 = -1;
    float topSpeed = 0;          // km/h, the most in a minute of full throttle
    float brakingDistance = 0;   // metres from 50 km/h at full brake
    float brakingG = 0;          // the mean deceleration of that stop, in g
    float corneringG = 0;        // the most steady sideways acceleration on a circle, in g
    float corneringSpeed = 0;    // km/h at which it came
    float slideAboveLimit = 0;   // the tyres' slip when driven faster than that on the same lock
    float turningCircle = 0;     // metres across, full lock at walking pace
    float heaviestRoll = 0;      // degrees of body roll on that limit
    float coastingG = 0;         // the mean deceleration from 50 to 25 km/h off the pedal, in g
    float driftAngle = 0;        // the most degrees between heading and motion on full lock, past the limit
    float brakingDive = 0;       // the most degrees the nose dips in that stop from 50 km/h
    float launchSquat = 0;       // the most degrees the nose lifts in the first 3 s of full throttle
};

// Makes a fresh scene holding flat ground and the vehicle, whose object is returned.
using HandlingScene = std::function<std::unique_ptr<Scene>(SceneObject** vehicle)>;

// What runs the scenes: the engine's scene manager and frame loop.
struct HandlingRunner {
    std::function<void(std::unique_ptr<Scene>)> start;  // make the scene the running one
    std::function<void(double seconds)> frame;          // one frame of that length
};

class Handling {
public:
    // Drives each manoeuvre in a fresh scene made by `make`.
    static HandlingFigures measure(const HandlingRunner& runner, const HandlingScene& make);

    // The scene text of flat ground with one vehicle template on it, for SceneLoader,
    // and `extraObjects` (objects of the scene file's list, comma separated), which
    // the template's references may need.
    static std::string groundSceneText(const std::string& vehicleTemplate, const std::string& extraObjects = "");

    // The same on open water: the surface is the solid sea box a jet ski rides on in its
    // mission, named as the content's jet ski names it (`../../JetskiWater` from the
    // vehicle), so the vehicle is `kWaterVehicle` rather than `/Vehicle`.
    static std::string waterSceneText(const std::string& vehicleTemplate, const std::string& extraObjects = "");
    // Open sea with nothing solid in it, as a ship sails (its controller holds it at
    // the height it starts at); the vehicle is `kWaterVehicle` here too.
    static std::string openSeaSceneText(const std::string& vehicleTemplate, const std::string& extraObjects = "");
    static constexpr const char* kGroundVehicle = "/Vehicle";
    static constexpr const char* kWaterVehicle = "/Sea/Vehicles/Vehicle";
};

}  // namespace tc
