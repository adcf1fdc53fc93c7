#pragma once
// Handling figures of the game's ship and helicopter, flown and sailed through the
// inputs their on-screen controls give: what their settings come to, for the tests
// and for tools/handling. (The jet ski is a wheeled vehicle on the water: see
// packages/vehicle/Handling.h.)
#include "packages/vehicle/Handling.h"

namespace game {

struct ShipFigures {
    float topSpeed = 0;       // km/h held after half a minute of the stick full forward
    float timeToTop = -1;     // seconds from rest to within 5 % of it; -1: not reached
    float reverseSpeed = 0;   // km/h, the stick full back
    float turningCircle = 0;  // metres across, full forward and full right
    float stopDistance = 0;   // metres moved after the stick is let go at full speed
    float stopTime = 0;       // seconds from letting go to the last movement
};

struct HeliFigures {
    float liftOff = -1;        // seconds of lift-up from the pad to 1 m up; -1: never
    float climbRate = 0;       // m/s, lift-up held, between 5 and 20 m up
    float hoverDrift = 0;      // m/s up (+) or down (-) with nothing held, 20 m up, once settled
    float forwardSpeed = 0;    // km/h, the stick full forward for 20 s
    float timeToForward = -1;  // seconds to 90 % of it
    float stopTime = -1;       // seconds from letting go of the stick to under 1 m/s
    float stopDistance = 0;    // metres flown meanwhile
    float descentRate = 0;     // m/s, lift-down held for a second from 20 m up
};

class CraftHandling {
public:
    // Each manoeuvre in a fresh scene made by `make`; the vehicle object returned is the
    // template's root (the ship's body, the helicopter's group).
    static ShipFigures measureShip(const tc::HandlingRunner& runner, const tc::HandlingScene& make);
    static HeliFigures measureHelicopter(const tc::HandlingRunner& runner, const tc::HandlingScene& make);

    // The objects outside a vehicle that the content's ship and helicopter point at (the
    // ship's joystick, the helicopter's control panel and stick, the gameplay controller,
    // the mini-map), for Handling::groundSceneText's `extraObjects`.
    static const char* contentReferences();
};

}  // namespace game
