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
        for (double t = 0; t < 60; t += kStep) {
            r.step(1, 0);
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
        for (double t = 0; t < 30 && r.kmh() > 0.5f; t += kStep) r.step(-1, 0);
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
        float target = 15, smooth = 0;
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
        }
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

std::string Handling::groundSceneText(const std::string& vehicleTemplate, const std::string& extraObjects) {
    // Tiles of ground rather than one huge box: rays against a box kilometres wide
    // miss by centimetres.
    std::string text = R"({"objects": [)";
    if (!extraObjects.empty()) text += extraObjects + ",";
    for (int x = -1; x <= 0; ++x)
        for (int z = -7; z <= 1; ++z) {
            text += R"({"name": "Ground)" + std::to_string(x + 1) + "_" + std::to_string(z + 7) + R"(", "position": [)" +
                    std::to_string(x * 400 + 200) + ", -1, " + std::to_string(z * 400 + 200) +
                    R"(], "components": {"BoxCollider": {"size": [400, 2, 400]}}},)";
        }
    text += R"({"template": ")" + vehicleTemplate +
            R"(", "name": "Vehicle", "active": true, "position": [0, 0.3, -2500]}]})";
    return text;
}

}  // namespace tc
