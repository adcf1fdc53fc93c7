#include "packages/vehicle/Handling.h"

#include <algorithm>
#include <cmath>

#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "packages/vehicle/CarController.h"

namespace tc {

namespace {

constexpr double kStep = 0.02;  // one physics step a frame
constexpr float kG = 9.81f;

struct Run {
    const HandlingRunner& runner;
    SceneObject* vehicle = nullptr;
    CarController* car = nullptr;
    Rigidbody* body = nullptr;
    double time = 0;

    Run(const HandlingRunner& r, const HandlingScene& make) : runner(r) {
        runner.start(make(&vehicle));
        car = vehicle ? vehicle->getComponent<CarController>() : nullptr;
        body = vehicle ? vehicle->getComponent<Rigidbody>() : nullptr;
        if (car) car->keyboard = false;
        if (ok()) drive(0, 0, 1.5);  // settle on the springs
    }
    bool ok() const { return car && body; }
    float kmh() const { return car->speedKmh(); }
    float groundSpeed() const {
        Vec3 v = body->velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
    void step(float throttle, float steer) {
        car->setInput(throttle, steer, false);
        runner.frame(kStep);
        time += kStep;
    }
    void drive(float throttle, float steer, double seconds) {
        for (double t = 0; t < seconds; t += kStep) step(throttle, steer);
    }
    // Throttle toward a speed: enough for a car to hold it, full when far below.
    float holdSpeed(float targetKmh) const { return std::clamp((targetKmh - kmh()) * 0.25f + 0.3f, -1.0f, 1.0f); }
};

// Nose up positive: how far the body's forward axis points above the horizontal.
float pitchDegrees(const Transform& t) {
    Vec3 forward = t.rotation() * Vec3(0, 0, 1);
    return glm::degrees(std::asin(std::clamp(forward.y, -1.0f, 1.0f)));
}

float rollDegrees(const Transform& t) {
    Vec3 right = t.rotation() * Vec3(1, 0, 0);
    return std::abs(glm::degrees(std::asin(std::clamp(right.y, -1.0f, 1.0f))));
}

}  // namespace

HandlingFigures Handling::measure(const HandlingRunner& engine, const HandlingScene& make) {
    HandlingFigures f;
    if (!Run(engine, make).ok()) return f;
    {
        Run r(engine, make);
        double start = r.time;
        const float level = pitchDegrees(r.vehicle->transform());
        for (double t = 0; t < 60; t += kStep) {
            r.step(1, 0);
            if (t < 3) f.launchSquat = std::max(f.launchSquat, pitchDegrees(r.vehicle->transform()) - level);
            float v = r.kmh();
            f.topSpeed = std::max(f.topSpeed, v);
            if (f.zeroTo50 < 0 && v >= 50) f.zeroTo50 = float(r.time - start);
            if (f.zeroTo100 < 0 && v >= 100) f.zeroTo100 = float(r.time - start);
        }
    }
    {
        Run r(engine, make);
        for (double t = 0; t < 60 && r.kmh() < 50; t += kStep) r.step(1, 0);
        const float v0 = r.kmh() / 3.6f;
        const Vec3 from = r.vehicle->transform().position();
        // The body's pitch on the road at that speed, off the pedal a moment first.
        const float level = pitchDegrees(r.vehicle->transform());
        for (double t = 0; t < 30 && r.kmh() > 0.5f; t += kStep) {
            r.step(-1, 0);
            f.brakingDive = std::max(f.brakingDive, level - pitchDegrees(r.vehicle->transform()));
        }
        const float d = glm::length(r.vehicle->transform().position() - from);
        if (v0 > 1 && d > 0.1f) {
            f.brakingG = v0 * v0 / (2 * d * kG);
            f.brakingDistance = d * std::pow(50 / 3.6f / v0, 2.0f);
        }
    }
    {
        // Full lock while the speed rises slowly: the sideways acceleration climbs to the
        // tyres' limit and no further, however fast the car is then driven.
        Run r(engine, make);
        float target = 15, smooth = 0, drift = 0;
        const float ceiling = std::min(130.0f, r.car->topSpeed);
        for (double t = 0; t < 4; t += kStep) r.step(r.holdSpeed(target), 0);
        for (double t = 0; t < 90 && target < ceiling; t += kStep) {
            target += float(kStep) * 1.2f;
            const Vec3 before = r.body->velocity();
            r.step(r.holdSpeed(target), 1);
            // The part of the body's acceleration across its path.
            Vec3 v = r.body->velocity();
            Vec3 a = (v - before) / float(kStep);
            v.y = a.y = 0;
            const float speed = glm::length(v);
            const float lateral = speed > 0.1f ? glm::length(a - v * (glm::dot(a, v) / (speed * speed))) / kG : 0.0f;
            smooth += (lateral - smooth) * float(kStep / 1.0);
            // At walking pace a jack-knifing trailer or a wheel spun on the spot would read
            // as sideways acceleration: a limit is a speed's.
            if (r.kmh() >= 20 && smooth > f.corneringG) {
                f.corneringG = smooth;
                f.corneringSpeed = r.kmh();
                f.heaviestRoll = std::max(f.heaviestRoll, rollDegrees(r.vehicle->transform()));
            }
            if (f.corneringSpeed > 0 && r.kmh() > f.corneringSpeed + 8)
                f.slideAboveLimit = std::max(f.slideAboveLimit, r.car->slideAmount());
            // How far the body points into the bend from where it goes.
            Vec3 heading = r.vehicle->transform().forward();
            heading.y = 0;
            if (speed > 5 && glm::length(heading) > 0.1f) {
                const float cosine = glm::dot(glm::normalize(heading), v / speed);
                drift += (glm::degrees(std::acos(std::clamp(cosine, -1.0f, 1.0f))) - drift) * float(kStep / 0.5);
                f.driftAngle = std::max(f.driftAngle, drift);
            }
        }
    }
    {
        // Off the pedal from 50 km/h: what the air, the tyres (or the water) take away.
        Run r(engine, make);
        for (double t = 0; t < 60 && r.kmh() < 50; t += kStep) r.step(1, 0);
        const float v0 = r.kmh() / 3.6f;
        const Vec3 from = r.vehicle->transform().position();
        for (double t = 0; t < 90 && r.kmh() > 25; t += kStep) r.step(0, 0);
        const float v1 = r.kmh() / 3.6f;
        const float d = glm::length(r.vehicle->transform().position() - from);
        if (v0 > 1 && v1 < v0 && d > 0.1f) f.coastingG = (v0 * v0 - v1 * v1) / (2 * d * kG);
    }
    {
        Run r(engine, make);
        for (double t = 0; t < 6; t += kStep) r.step(r.holdSpeed(8), 1);
        float sum = 0;
        int n = 0;
        for (double t = 0; t < 3; t += kStep, ++n) {
            r.step(r.holdSpeed(8), 1);
            const float yaw = std::abs(r.body->angularVelocity().y);
            sum += yaw > 1e-3f ? r.groundSpeed() / yaw : 0;
        }
        f.turningCircle = n > 0 ? 2 * sum / float(n) : 0;
    }
    return f;
}

namespace {

// Tiles of flat ground with their tops at y = 0, rather than one huge box: rays against
// a box kilometres wide miss by centimetres. `firstName` names the tile under the start.
std::string tiles(const std::string& firstName = "") {
    std::string text;
    for (int x = -1; x <= 0; ++x)
        for (int z = -7; z <= 1; ++z) {
            const bool start = x == 0 && z == -7;
            const std::string name =
                start && !firstName.empty() ? firstName : "Ground" + std::to_string(x + 1) + "_" + std::to_string(z + 7);
            text += R"({"name": ")" + name + R"(", "position": [)" + std::to_string(x * 400 + 200) + ", -1, " +
                    std::to_string(z * 400 + 200) + R"(], "components": {"BoxCollider": {"size": [400, 2, 400]}}},)";
        }
    return text;
}

std::string vehicleText(const std::string& vehicleTemplate, float height = 0.3f) {
    return R"({"template": ")" + vehicleTemplate + R"(", "name": "Vehicle", "active": true, "position": [0, )" +
           std::to_string(height) + ", -2500]}";
}

}  // namespace

std::string Handling::groundSceneText(const std::string& vehicleTemplate, const std::string& extraObjects) {
    std::string text = R"({"objects": [)";
    if (!extraObjects.empty()) text += extraObjects + ",";
    return text + tiles() + vehicleText(vehicleTemplate) + "]}";
}

std::string Handling::waterSceneText(const std::string& vehicleTemplate, const std::string& extraObjects) {
    std::string text = R"({"objects": [)";
    if (!extraObjects.empty()) text += extraObjects + ",";
    return text + R"({"name": "Sea", "children": [)" + tiles("JetskiWater") + R"({"name": "Vehicles", "children": [)" +
           vehicleText(vehicleTemplate) + "]}]}]}";
}

std::string Handling::openSeaSceneText(const std::string& vehicleTemplate, const std::string& extraObjects) {
    std::string text = R"({"objects": [)";
    if (!extraObjects.empty()) text += extraObjects + ",";
    return text + R"({"name": "Sea", "children": [{"name": "Vehicles", "children": [)" + vehicleText(vehicleTemplate, 0) +
           "]}]}]}";
}

}  // namespace tc
