/*
 * Drives a ship and a helicopter through fixed manoeuvres and turns their movement into speeds,
 * times and distances. A ShipRun or HeliRun starts a fresh scene and looks up the craft and its
 * stick; its step sets the inputs and then advances the runner frame by frame. The measuring
 * methods read positions or velocities between steps. Manoeuvres that need a clean start get their
 * own block, so they don't inherit the speed or place of the one before. If the first run can't
 * find its craft, the figures keep their defaults.
 */
#include "game/vehicles/CraftHandling.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/core/SceneObject.h"
#include "engine/physics/Rigidbody.h"
#include "game/vehicles/ControlPanel.h"
#include "game/vehicles/HelicopterController.h"
#include "game/vehicles/SubmarineController.h"
#include "packages/joystick/Joystick.h"

namespace game {

namespace {

constexpr double kStep = 0.02;  // one physics step a frame

float flat(tc::Vec3 v) { return std::sqrt(v.x * v.x + v.z * v.z); }
// 0 along +z and 90 along +x, between -180 and 180, so the difference of two headings has to be
// wrapped before use.
float headingDegrees(const tc::Transform& t) {
    const tc::Vec3 f = t.forward();
    return glm::degrees(std::atan2(f.x, f.z));
}

struct ShipRun {
    const tc::HandlingRunner& runner;
    tc::SceneObject* vehicle = nullptr;
    SubmarineController* ship = nullptr;
    tc::Joystick* stick = nullptr;
    std::deque<tc::Vec3> trail;  // the last half second of positions

    // The lookup goes from vehicle to controller to stick, and a missing link leaves a null for
    // ok() to report. The half second with the stick centred lets the ship settle and fills the
    // trail before the first manoeuvre.
    ShipRun(const tc::HandlingRunner& r, const tc::HandlingScene& make) : runner(r) {
        runner.start(make(&vehicle));
        ship = vehicle ? vehicle->getComponent<SubmarineController>() : nullptr;
        stick = ship ? ship->Joystick.get() : nullptr;
        if (ship) ship->keyboard = false;
        if (ok()) step(0, 0, 0.5);
    }
    bool ok() const { return ship && stick; }
    void step(float h, float v, double seconds) {
        for (double t = 0; t < seconds; t += kStep) {
            stick->setDeflection(h, v);
            runner.frame(kStep);
            trail.push_back(vehicle->transform().position());
            // 26 positions span 25 steps of 0.02 s, the half second that speed() averages over.
            if (trail.size() > 26) trail.pop_front();
        }
    }
    // Over the last half second: the forward nudges of the speed ramp come in steps.
    float speed() const {
        if (trail.size() < 2) return 0;
        return flat(trail.back() - trail.front()) / float(kStep * double(trail.size() - 1));
    }
};

struct HeliRun {
    const tc::HandlingRunner& runner;
    tc::SceneObject* group = nullptr;
    HelicopterController* heli = nullptr;
    ControlPanel* panel = nullptr;
    tc::Joystick* stick = nullptr;
    tc::Rigidbody* body = nullptr;
    float ground = 0;

    HeliRun(const tc::HandlingRunner& r, const tc::HandlingScene& make) : runner(r) {
        runner.start(make(&group));
        tc::SceneObject* modal = group && group->childCount() > 0 ? group->child(0) : nullptr;
        heli = modal ? modal->getComponent<HelicopterController>() : nullptr;
        panel = heli ? heli->ControlPanel.get() : nullptr;
        stick = panel ? panel->joystickValue.get() : nullptr;
        body = heli ? heli->HelicopterModel.get() : nullptr;
        // A controller that names no HelicopterModel is measured by the rigid body on its own
        // object.
        if (!body && modal) body = modal->getComponent<tc::Rigidbody>();
        if (panel) panel->keyboard = false;
        // step and height() dereference the pointers found above, so nothing may run before this
        // check.
        if (!ok()) return;
        step(0, 1.0);  // down on the pad
        ground = height();
    }
    bool ok() const { return heli && panel && stick && body; }
    float height() const { return body->object().transform().position().y; }
    // lift: +1 lift-up held, -1 lift-down, 0 neither; forward: the stick's deflection.
    void step(int lift, float forward) {
        // Both flags are written at every step, so a lift of 0 also releases what the step before
        // held.
        panel->IsSpeedup = lift > 0;
        panel->IsSpeedDown = lift < 0;
        stick->setDeflection(0, forward);
        runner.frame(kStep);
    }
    void step(int lift, float forward, double seconds) {
        for (double t = 0; t < seconds; t += kStep) step(lift, forward);
    }
    // Up to `metres` over the pad by lift-up, then nothing held.
    bool climbTo(float metres) {
        for (double t = 0; t < 40 && height() - ground < metres; t += kStep) step(1, 0);
        step(0, 0, 1.0);
        // Up to 2 m may be lost in the second without lift: a climb to 20 m counts if 18 m remain.
        // A craft that can't get there in 40 s of lift fails here too.
        return height() - ground >= metres - 2;
    }
};

}  // namespace

ShipFigures CraftHandling::measureShip(const tc::HandlingRunner& runner, const tc::HandlingScene& make) {
    ShipFigures f;
    {
        ShipRun r(runner, make);
        if (!r.ok()) return f;
        // The speed over the last half second, every step of half a minute.
        std::vector<float> speeds;
        for (int i = 0; i < 1500; ++i) {
            r.step(0, 1, kStep);
            speeds.push_back(r.speed());
        }
        // What it holds at the end: the ramp's late nudges overshoot for a moment.
        f.topSpeed = speeds.back() * 3.6f;
        // The first step within 5 % counts, in whole steps from the start of the push: index 499
        // gives 500 x 0.02 = 10 s.
        for (size_t i = 0; i < speeds.size(); ++i)
            if (speeds[i] * 3.6f >= 0.95f * f.topSpeed) {
                f.timeToTop = float(double(i + 1) * kStep);
                break;
            }
        const tc::Vec3 from = r.vehicle->transform().position();
        tc::Vec3 last = from;
        // still adds up the time at rest, and a step of more than 0.1 mm clears it. The loop ends
        // after about a second of rest or after 20 s; stopTime keeps the last step that moved, so
        // the wait itself isn't counted.
        double still = 0, t = 0;
        for (; t < 20 && still < 1.0; t += kStep) {
            r.step(0, 0, kStep);
            const tc::Vec3 p = r.vehicle->transform().position();
            if (flat(p - last) > 1e-4f) {
                still = 0;
                f.stopTime = float(t + kStep);
            } else {
                still += kStep;
            }
            last = p;
        }
        f.stopDistance = flat(last - from);
    }
    {
        ShipRun r(runner, make);
        r.step(0, -1, 5);
        f.reverseSpeed = r.speed() * 3.6f;
    }
    {
        ShipRun r(runner, make);
        r.step(0, 1, 20);
        const float before = headingDegrees(r.vehicle->transform());
        r.step(1, 1, 4);
        // Adding 540 before the remainder and taking 180 off after it wraps the difference: from
        // 170 to -170 it is -340, then 200, then 20 degrees. This holds for turns below 180
        // degrees in the 4 s.
        const float turned = std::abs(std::fmod(headingDegrees(r.vehicle->transform()) - before + 540, 360.0f) - 180);
        const float rate = glm::radians(turned) / 4.0f;
        // The diameter is twice the speed over the turning rate: 10 m/s at 0.1 rad/s gives 200 m.
        // Without a measurable turn the figure stays 0, which avoids dividing by almost nothing.
        if (rate > 1e-4f) f.turningCircle = 2 * r.speed() / rate;
    }
    return f;
}

HeliFigures CraftHandling::measureHelicopter(const tc::HandlingRunner& runner, const tc::HandlingScene& make) {
    HeliFigures f;
    {
        HeliRun r(runner, make);
        if (!r.ok()) return f;
        double t = 0, at5 = -1, at20 = -1;
        for (; t < 40 && r.height() - r.ground < 20; t += kStep) {
            r.step(1, 0);
            const float up = r.height() - r.ground;
            if (f.liftOff < 0 && up >= 1) f.liftOff = float(t + kStep);
            if (at5 < 0 && up >= 5) at5 = t;
        }
        at20 = t;
        if (at5 >= 0 && at20 > at5) f.climbRate = float(15 / (at20 - at5));
        // A craft that hasn't risen a metre has no hover to measure, and the later runs are
        // skipped with it.
        if (f.liftOff < 0) return f;
        r.step(0, 0, 6.0);  // the climb's speed dies away
        const float before = r.height();
        r.step(0, 0, 3.0);
        f.hoverDrift = (r.height() - before) / 3.0f;
    }
    {
        HeliRun r(runner, make);
        if (!r.climbTo(20)) return f;
        std::vector<float> speeds;
        for (int i = 0; i < 1000; ++i) {
            r.step(0, 1);
            speeds.push_back(flat(r.body->velocity()));
        }
        // The peak, not the last value as for the ship, so a speed that sags later doesn't lower
        // the figure.
        const float top = *std::max_element(speeds.begin(), speeds.end());
        f.forwardSpeed = top * 3.6f;
        for (size_t i = 0; i < speeds.size(); ++i)
            if (speeds[i] >= 0.9f * top) {
                f.timeToForward = float(double(i + 1) * kStep);
                break;
            }
        const tc::Vec3 from = r.body->object().transform().position();
        for (double t = 0; t < 30; t += kStep) {
            r.step(0, 0);
            // If 30 s pass without falling below 1 m/s, stopTime stays -1, while stopDistance is
            // still taken.
            if (flat(r.body->velocity()) < 1) {
                f.stopTime = float(t + kStep);
                break;
            }
        }
        f.stopDistance = flat(r.body->object().transform().position() - from);
    }
    {
        HeliRun r(runner, make);
        if (!r.climbTo(20)) return f;
        const float before = r.height();
        r.step(-1, 0, 1.0);
        // Positive for a descent, the opposite sign to hoverDrift.
        f.descentRate = (before - r.height()) / 1.0f;
    }
    return f;
}

const char* CraftHandling::contentReferences() {
    // Two objects joined by a comma with no brackets round them: the text belongs inside a JSON
    // array and doesn't parse by itself.
    return R"({"name": "UI", "children": [
        {"name": "MiniMap", "children": [{"name": "Offroad"}]},
        {"name": "SubmarineControls", "children": [{"name": "Joystick", "components": {"Joystick": {}}}]},
        {"name": "HeliControl", "components": {"ControlPanel": {"joystickValue": "Joystick", "keyboard": false}},
         "children": [{"name": "Joystick", "components": {"Joystick": {}}}]}]},
    {"name": "GamePlay", "active": false, "components": {"Gameplay_Script_Handler": {}}})";
}

}  // namespace game
