/*
 * Checks the helicopter from input to flight and crash. The panel turns buttons and stick into
 * input that the subscribed helicopter applies in the physics step, changing its engine force and
 * hMove, which in turn drive rotors, sound, tilt and thrust. A contact with an object tagged
 * Terren starts a delayed routine that swaps the intact parts for the wreck and later fails the
 * mission through the gameplay controller. The first tests use a weightless rig without a
 * collider, so the arithmetic can be followed step by step; the later ones add gravity, drag and
 * real contacts, and the last loads a scene file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Platform.h"
#include "engine/core/Registry.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/UIButton.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/gameplay/soundManagerGamePlay.h"
#include "game/vehicles/ControlPanel.h"
#include "game/vehicles/HeliRotorController.h"
#include "game/vehicles/HelicopterController.h"
#include "packages/joystick/Joystick.h"
#include "tests/support/TestEngine.h"

using namespace tc;
using game::ControlPanel;
using game::Gameplay_Script_Handler;
using game::HelicopterController;
using game::HeliRotorController;
using game::soundManagerGamePlay;

namespace {

// Frame length and physics step alike, so step(n) applies the controls n times and expected values
// can be counted in steps.
constexpr float kDt = 0.02f;

// A helicopter with its rotors, intact and wreck parts, engine sound, control panel
// with joystick, and a gameplay controller to report the crash to.
struct Heli {
    // The pointers below refer to objects in this engine's scene. Those to the helicopter and its
    // parts must not be used once a test has destroyed it.
    tctest::TestEngine t;
    SceneObject* heli = nullptr;
    Rigidbody* body = nullptr;
    HelicopterController* c = nullptr;
    ControlPanel* panel = nullptr;
    Joystick* stick = nullptr;
    AudioSource* sound = nullptr;
    HeliRotorController* mainRotor = nullptr;
    HeliRotorController* tailRotor = nullptr;
    SceneObject *router = nullptr, *heliBody = nullptr, *blastRouter = nullptr, *blastBody = nullptr;
    Gameplay_Script_Handler* gameplay = nullptr;
    SceneObject* failDialog = nullptr;
    AudioSource* failCue = nullptr;

    // Wires the whole rig before the engine starts and then runs one step, so a test can send
    // input as soon as it has the object.
    Heli() {
        Scene& s = *t.scene;
        auto& ui = s.createObject("HeliControls");
        panel = &ui.addComponent<ControlPanel>();
        // Input then comes only from the stick and the panel calls in the tests, with no key state
        // mixed in.
        panel->keyboard = false;
        stick = &s.createObject("Stick", &ui).addComponent<Joystick>();
        panel->joystickValue = stick;

        heli = &s.createObject("Helicopter");
        heli->transform().setPosition({0, 20, 0});
        body = &heli->addComponent<Rigidbody>();
        // Without gravity or a collider the body neither falls nor touches anything; contacts
        // happen only where a test calls the collision methods itself.
        body->setUseGravity(false);
        router = &s.createObject("Router", heli);
        mainRotor = &router->addComponent<HeliRotorController>();
        heliBody = &s.createObject("HeliBody", heli);
        tailRotor = &s.createObject("TailRotor", heliBody).addComponent<HeliRotorController>();
        blastRouter = &s.createObject("BlastRouter", heli);
        blastRouter->addComponent<Rigidbody>().setUseGravity(false);
        // The wreck parts start inactive. A crash reverses the pairs: these two go on, Router and
        // HeliBody go off.
        blastRouter->setActive(false);
        blastBody = &s.createObject("BlastBody", heli);
        blastBody->setActive(false);
        sound = &heli->addComponent<AudioSource>();
        sound->loop = true;

        // The controller is only called, never run: no scene of missions around it.
        auto& gp = s.createObject("GamePlay");
        // This has to come before the components are added, so that they are attached to an object
        // that is already inactive.
        gp.setActive(false);
        gameplay = &gp.addComponent<Gameplay_Script_Handler>();
        failDialog = &s.createObject("LevelFail");
        failDialog->setActive(false);
        gameplay->level_fail = failDialog;
        auto& sm = gp.addComponent<soundManagerGamePlay>();
        sm.gp = &s.createObject("GameplayMusic", &gp).addComponent<AudioSource>();
        failCue = &s.createObject("FailCue", &gp).addComponent<AudioSource>();
        sm.levelFail = failCue;
        gameplay->soundManagerGamePlayHandler = &sm;
        auto& truck = s.createObject("Truck");
        truck.addComponent<Rigidbody>().setUseGravity(false);
        gameplay->Truck = &truck;

        c = &heli->addComponent<HelicopterController>();
        c->HelicopterSound = sound;
        c->ControlPanel = panel;
        c->HelicopterModel = body;
        c->MainRotorController = mainRotor;
        c->SubRotorController = tailRotor;
        c->Router = router;
        c->HeliBody = heliBody;
        c->BlastRouter = blastRouter;
        c->BlastBody = blastBody;
        c->Gameplay_Script_handler = gameplay;
        // Far above the starting height of 20, so the height limit stays out of the tests on this
        // rig.
        c->maxHeight = 1000;
        t.start();
        step();  // onStart: subscribed to the panel
    }
    void step(int n = 1) { t.engine.runFrames(n, kDt); }
    // The flag alone decides whether direction input counts and whether the engine may be stopped,
    // so no contact has to be simulated.
    void airborne() { c->IsOnGround = false; }
    // The flag covers completion as well as failure, but nothing in this rig completes a mission,
    // so here it means failure.
    bool failed() const { return gameplay->level_complete_or_fail_event; }
    // Builds a contact by hand. The object's name is "Other" plus the tag, so the line logged for
    // a contact can be counted exactly, for example "Name:OtherTerren".
    Collision touching(const std::string& tag) {
        auto& o = t.scene->createObject("Other" + tag);
        o.setTag(tag);
        Collision col;
        col.collider = &o.addComponent<BoxCollider>();
        col.object = &o;
        return col;
    }
    // Compares whole lines, so a longer line that merely contains the text is not counted.
    size_t logged(const std::string& line) const {
        size_t n = 0;
        for (auto& l : Log::lines()) n += l == line;
        return n;
    }
};

TEST(Helicopter, LiftUpFromZeroClimbsByHalfAStepToExactlyFifty) {
    Heli h;
    h.panel->SpeedUpPressed();
    h.step();
    EXPECT_EQ(h.c->EngineForce(), 0.5f);
    EXPECT_TRUE(h.sound->isPlaying());
    EXPECT_TRUE(h.c->isStart);
    // 99 steps of 0.5 make 49.5, one step short of the limit; the hundredth reaches 50 and the 30
    // after it must add nothing.
    h.step(98);
    EXPECT_EQ(h.c->EngineForce(), 49.5f);
    h.step();
    EXPECT_EQ(h.c->EngineForce(), 50.0f);
    h.step(30);
    EXPECT_EQ(h.c->EngineForce(), 50.0f);
    // The force changed a hundred times, but the looping sound was started once and not again at
    // each change.
    EXPECT_EQ(h.sound->starts(), 1);
}

TEST(Helicopter, EngineForceSetterDrivesRotorsAndSound) {
    struct Case {
        float value;
        bool onGround;
        float mainSpeed, tailSpeed, pitch;
        bool playing;
    };
    // Main rotor speed is force x 80, tail speed force x 40 and pitch force / 40: 20 gives 1600,
    // 800 and 0.5. In the air the substitute of 15 applies strictly below 10, so 9.5 turns the
    // main rotor at 1200 while exactly 10 turns it at 800. Zero or less on the ground switches the
    // engine off.
    const std::vector<Case> cases = {
        {20, true, 1600, 800, 0.5f, true},
        {50, true, 3000, 2000, 1.2f, true},   // main rotor capped at 3000, pitch at 1.2
        {9.5f, true, 760, 380, 0.2375f, true},
        {9.5f, false, 1200, 600, 0.375f, true},  // in the air below 10 runs as at 15
        {0.5f, false, 1200, 600, 0.375f, true},
        {10, false, 800, 400, 0.25f, true},
        {0, true, 0, 0, 0, false},
        {-0.5f, true, 0, 0, 0, false},
    };
    for (const auto& k : cases) {
        Heli h;
        h.c->IsOnGround = k.onGround;
        h.c->setEngineForce(k.value);
        // The stored force is the value given, even when the rotors run as at 15 or the value is
        // negative.
        EXPECT_EQ(h.c->EngineForce(), k.value);
        EXPECT_FLOAT_EQ(h.mainRotor->RotarSpeed(), k.mainSpeed) << k.value << " ground " << k.onGround;
        EXPECT_FLOAT_EQ(h.tailRotor->RotarSpeed(), k.tailSpeed) << k.value << " ground " << k.onGround;
        EXPECT_FLOAT_EQ(h.sound->pitch, k.pitch) << k.value << " ground " << k.onGround;
        EXPECT_EQ(h.sound->isPlaying(), k.playing) << k.value << " ground " << k.onGround;
        EXPECT_EQ(h.c->isStart, k.playing) << k.value << " ground " << k.onGround;
    }
}

TEST(Helicopter, LiftDownOnTheGroundStopsTheEngine) {
    Heli h;
    h.c->setEngineForce(2);
    h.panel->SpeedDownPressed();
    // Half a unit comes off per step: 2, 1.5, 1, 0.5. The fourth step reaches 0, and only then
    // does the sound stop.
    h.step(3);
    EXPECT_EQ(h.c->EngineForce(), 0.5f);
    EXPECT_TRUE(h.sound->isPlaying());
    h.step();
    EXPECT_EQ(h.c->EngineForce(), 0.0f);
    EXPECT_FALSE(h.sound->isPlaying());
    EXPECT_FALSE(h.c->isStart);
    // Holding the button longer must not push the force below zero.
    h.step(10);
    EXPECT_EQ(h.c->EngineForce(), 0.0f);
    EXPECT_FALSE(h.sound->isPlaying());
}

TEST(Helicopter, LiftDownInTheAirStopsAtHalfWithRotorsAsAtFifteen) {
    Heli h;
    h.airborne();
    h.c->setEngineForce(2);
    h.panel->SpeedDownPressed();
    // Three steps bring 2 down to 0.5 and the other 17 leave it there, so the engine cannot be
    // switched off in flight.
    h.step(20);
    EXPECT_EQ(h.c->EngineForce(), 0.5f);
    EXPECT_TRUE(h.sound->isPlaying());
    EXPECT_FLOAT_EQ(h.mainRotor->RotarSpeed(), 15 * 80);
    EXPECT_FLOAT_EQ(h.tailRotor->RotarSpeed(), 15 * 40);
    EXPECT_FLOAT_EQ(h.sound->pitch, 15.0f / 40);
}

TEST(Helicopter, JoystickDirectionsInTheAir) {
    struct Case {
        float hx, vy;
        float dx, dy;  // hMove after one step with the flags, in units of dt x speed
    };
    // The thresholds include their own value and differ by direction: 0.6 forward, 0.8 back and
    // 0.4 to either side. The cases just inside them must give no movement at all.
    const std::vector<Case> cases = {
        {0, -0.8f, 0, -1},  // -0.8f counts as back
        {0, -0.79f, 0, 0},
        {0, 0.6f, 0, 1},
        {0, 0.59f, 0, 0},
        {0.4f, 0, 1, 0},
        {-0.4f, 0, -1, 0},
        {0.39f, 0, 0, 0},
        {1, 1, 1, 1},       // one input entry, every set flag acts
    };
    for (const auto& k : cases) {
        Heli h;
        h.airborne();
        h.stick->setDeflection(k.hx, k.vy);
        h.step(2);  // the panel reads the stick in the frame, the next step applies it
        // The change that one step of held input makes to hMove, which starts from zero.
        const float unit = kDt * h.c->speed;
        EXPECT_NEAR(h.c->hMove.x, k.dx * unit, 1e-6f) << k.hx << "," << k.vy;
        EXPECT_NEAR(h.c->hMove.y, k.dy * unit, 1e-6f) << k.hx << "," << k.vy;
    }
}

TEST(Helicopter, HeldDirectionRisesAtSpeedAndIsClampedToOne) {
    Heli h;
    h.airborne();
    h.stick->setDeflection(0, 1);
    // The first step only reads the stick; the ten after it move hMove. The full ten units are
    // expected, so the decay toward zero takes nothing off a held direction.
    h.step(1 + 10);
    EXPECT_NEAR(h.c->hMove.y, 10 * kDt * h.c->speed, 1e-5f);
    h.step(100);
    EXPECT_EQ(h.c->hMove.y, 1.0f);
}

TEST(Helicopter, OnTheGroundDirectionInputIsIgnoredButLiftStillWorks) {
    Heli h;
    h.stick->setDeflection(1, 1);
    h.panel->SpeedUpPressed();
    h.step(10);
    EXPECT_EQ(h.c->hMove.y, 0.0f);
    EXPECT_EQ(h.c->hMove.x, 0.0f);
    // Ten steps of 0.5: the lift button is not subject to the ground check that blocks the stick.
    EXPECT_EQ(h.c->EngineForce(), 5.0f);
    // The decay still runs on the ground.
    h.c->hMove = {0.5f, -0.5f};
    // The stick is still fully deflected, yet both components move toward zero by one dt: -0.5 to
    // -0.48 and 0.5 to 0.48.
    h.step();
    EXPECT_NEAR(h.c->hMove.y, -0.5f + kDt, 1e-6f);
    EXPECT_NEAR(h.c->hMove.x, 0.5f - kDt, 1e-6f);
}

TEST(Helicopter, ReleasedInputSettlesWithinOneStepOfZero) {
    Heli h;
    h.airborne();
    h.stick->setDeflection(0.9f, 0.9f);
    h.step(13);
    h.stick->release();
    // hMove is at most 1, so at 0.02 a step it needs no more than 50 steps to come down; 200 leave
    // ample room.
    h.step(200);
    // The decay has a fixed size and may step across zero instead of landing on it. Twenty steps
    // in a row are checked, so a value that swings by more than one dt is caught.
    for (int i = 0; i < 20; ++i) {
        h.step();
        EXPECT_LE(std::abs(h.c->hMove.y), kDt + 1e-6f);
        EXPECT_LE(std::abs(h.c->hMove.x), kDt + 1e-6f);
    }
}

TEST(Helicopter, TiltEasesTowardTheInputKeepingTheHeading) {
    Heli h;
    h.body->transform().setLocalEulerAngles({0, 45, 0});
    h.c->hMove = {0.5f, -0.5f};
    // TiltProcess is called directly here, outside the engine's loop, so the test marks the
    // physics step itself to get the 0.02 s step the expected values use. The mark is taken off
    // again straight after the call.
    Time::setInPhysicsStep(true);
    h.c->TiltProcess();
    Time::setInPhysicsStep(false);
    // One step covers dt of the way from 0 to the target: sideways 0.5 x 30 x 0.02 = 0.3, fore and
    // aft -0.5 x 20 x 0.02 = -0.2.
    EXPECT_NEAR(h.c->hTilt.x, 0.5f * 30 * kDt, 1e-6f);
    EXPECT_NEAR(h.c->hTilt.y, -0.5f * 20 * kDt, 1e-6f);
    // Euler angles read back within 0 to 360, so a pitch of -0.2 appears as 359.8 and a roll of
    // -0.3 as 359.7. The roll has the opposite sign to hTilt.x.
    Vec3 e = h.body->transform().localEulerAngles();
    EXPECT_NEAR(e.x, 360 - 0.2f, 1e-3f);  // nose up: back input pitches back
    EXPECT_NEAR(e.y, 45, 1e-3f);
    EXPECT_NEAR(e.z, 360 - 0.3f, 1e-3f);
}

TEST(Helicopter, YawTorqueSmoothingFavoursLeftTurns) {
    struct Case {
        float x;
        float hTurn;  // after one step from 0: lerp(0, turn, dt x TurnForce)
    };
    // The smoothing factor is 0.02 x 3 = 0.06. Full left gives -3 x 0.06 = -0.18, while full right
    // is scaled by 1.5 - 1 = 0.5 and gives only 0.09. Half right is scaled by 1.5 - 0.5 = 1 and so
    // gives the same 0.09.
    const float k = kDt * 3;
    const std::vector<Case> cases = {
        {1, 3 * 0.5f * k},   // right: x (1.5 - |x|)
        {-1, -3 * k},        // left: x itself
        {0.5f, 3 * 0.5f * k},
        {0, 0},
    };
    for (const auto& c : cases) {
        Heli h;
        h.c->hMove = {c.x, 0};
        Time::setInPhysicsStep(true);
        h.c->MoveProcess();
        Time::setInPhysicsStep(false);
        EXPECT_NEAR(h.c->hTurn, c.hTurn, 1e-6f) << c.x;
    }
}

TEST(Helicopter, TerrainContactCrashesOnceAndFailsTheMissionASecondLater) {
    Heli h;
    h.airborne();
    h.c->setEngineForce(30);
    h.body->transform().setLocalEulerAngles({5, 40, 0});
    Collision ground = h.touching("Terren");
    // Both contacts arrive before the crash flag is set, so both start a routine. The flag has to
    // be tested again after the wait, or the helicopter would crash twice.
    h.c->onCollisionBegin(ground);
    h.c->onCollisionBegin(ground);  // a second contact within the 0.01 s wait
    EXPECT_TRUE(h.c->IsOnGround);
    EXPECT_EQ(h.logged("Name:OtherTerren"), 2u);
    EXPECT_EQ(h.logged("Parking Blast"), 2u);
    EXPECT_FALSE(h.c->isBlast);
    // One step of 0.02 s outlasts the 0.01 s wait, so both routines wake: the first crashes, the
    // second finds isBlast set and ends.
    h.step();
    EXPECT_TRUE(h.c->isBlast);
    EXPECT_FALSE(h.sound->isPlaying());
    EXPECT_TRUE(h.blastRouter->activeSelf());
    EXPECT_TRUE(h.blastBody->activeSelf());
    EXPECT_FALSE(h.router->activeSelf());
    EXPECT_FALSE(h.heliBody->activeSelf());
    // The crash replaces the body's mass and takes away its drag, so the wreck no longer moves
    // with the values it flew with.
    EXPECT_EQ(h.body->mass(), 10000.0f);
    EXPECT_EQ(h.body->drag(), 0.0f);
    // Tipped over once (the step before had levelled the pitch to the tilt, 0).
    EXPECT_NEAR(h.heli->transform().localEulerAngles().x, 90, 1e-3f);
    EXPECT_NEAR(h.heli->transform().localEulerAngles().y, 40, 1e-3f);
    EXPECT_EQ(h.c->runningRoutines(), 1u) << "the second routine stopped before failing";
    // Later contacts start nothing.
    h.c->onCollisionBegin(ground);
    // With isBlast already set, the contact gets no further than the check, and the count stays at
    // the two from before.
    EXPECT_EQ(h.logged("Parking Blast"), 2u);
    // 0.95 / 0.02 cuts down to 47 steps, or 0.94 s after the crash. Five more make 1.04 s, just
    // past the one-second delay.
    h.step(int(0.95f / kDt));
    EXPECT_FALSE(h.failed());
    EXPECT_FALSE(h.failDialog->activeSelf());
    h.step(5);
    EXPECT_TRUE(h.failed());
    EXPECT_TRUE(h.failDialog->activeSelf());
    EXPECT_EQ(h.failCue->starts(), 1);
    EXPECT_EQ(h.c->runningRoutines(), 0u);
    // The crash vibrates once, so this count shows whether its body ran a second time.
    size_t vibrations = 0;
    for (auto& call : Platform::calls()) vibrations += call.service == "vibration";
    EXPECT_EQ(vibrations, 1u);
}

TEST(Helicopter, OtherCollisionsNeverCrash) {
    // The tag has to match in full, including case: "terren" is an ordinary obstacle.
    for (const char* tag : {"Untagged", "Player", "Building", "terren", "LevelFailTrigger"}) {
        Heli h;
        h.airborne();
        Collision hit = h.touching(tag);
        // A hard impact, to show that speed plays no part in the decision.
        hit.relativeVelocity = {0, -80, 0};
        h.c->onCollisionBegin(hit);
        EXPECT_TRUE(h.c->IsOnGround) << tag;
        EXPECT_EQ(h.logged(std::string("Name:Other") + tag), 1u) << tag;
        // 1.6 s, longer than the wait before a crash and the delay before failing put together.
        h.step(80);
        EXPECT_FALSE(h.c->isBlast) << tag;
        EXPECT_TRUE(h.router->activeSelf()) << tag;
        EXPECT_FALSE(h.failed()) << tag;
        EXPECT_EQ(h.logged("Parking Blast"), 0u) << tag;
        // Contact with an object of these tags sets IsOnGround, and its end clears it again; only
        // the crash depends on the tag.
        h.c->onCollisionEnd(hit);
        EXPECT_FALSE(h.c->IsOnGround) << tag;
    }
}

TEST(Helicopter, AfterTheCrashInputNoLongerFliesOrStartsTheEngine) {
    Heli h;
    h.airborne();
    Collision ground = h.touching("Terren");
    h.c->onCollisionBegin(ground);
    h.step();
    ASSERT_TRUE(h.c->isBlast);
    // The force is compared with its own value after the crash. Ten steps of lift would otherwise
    // have added 5.
    float force = h.c->EngineForce();
    h.panel->SpeedUpPressed();
    h.stick->setDeflection(0, 1);
    h.step(10);
    EXPECT_EQ(h.c->EngineForce(), force);
    EXPECT_FALSE(h.sound->isPlaying());
    EXPECT_EQ(h.c->hMove, Vec2(0, 0));
}

TEST(Helicopter, ADestroyedHelicopterLeavesThePanelWorking) {
    Heli h;
    // The one subscriber is the helicopter, which registered itself when it started.
    EXPECT_EQ(h.panel->KeyPressed.size(), 1u);
    // Destroying the helicopter must take its handler off the panel; otherwise the steps below
    // would call into an object that is gone.
    h.t.scene->destroy(*h.heli);
    h.step(3);
    EXPECT_EQ(h.panel->KeyPressed.size(), 0u);
}

// ---- with the physics world: a body of the documented scene values -------------------

struct FlyingHeli : Heli {
    // The base constructor has already started the engine and run a step, so this changes a live
    // rig: it gives the body weight, drag and a collider and places it at the given point.
    FlyingHeli(Vec3 at, bool onPad) {
        Scene& s = *t.scene;
        if (onPad) {
            auto& pad = s.createObject("Helipad");
            // The pad is 1 high and the helicopter 3, so with centres 2 apart they just touch. At
            // a height of 1.6 the pad's top and the helicopter's underside both lie at 0.1.
            pad.transform().setPosition({at.x, at.y - 2, at.z});
            pad.addComponent<BoxCollider>().size = {30, 1, 30};
        }
        heli->transform().setPosition(at);
        body->setUseGravity(true);
        body->setMass(1000);
        body->setDrag(1);
        body->setAngularDrag(1);
        heli->addComponent<BoxCollider>().size = {2.5f, 3, 8};
        c->maxHeight = 40;
        c->floatStrength = 490000;
        c->speed = 2;
        // IsOnGround is true to begin with, and a helicopter placed in mid-air has no contact
        // whose end would clear it.
        if (!onPad) c->IsOnGround = false;
    }
    // A fixed obstacle: it has a collider but no Rigidbody, so a collision does not move it.
    SceneObject& block(const std::string& name, const std::string& tag, Vec3 at, Vec3 size) {
        auto& o = t.scene->createObject(name);
        o.setTag(tag);
        o.transform().setPosition(at);
        o.addComponent<BoxCollider>().size = size;
        return o;
    }
    float y() const { return heli->transform().position().y; }
};

TEST(HelicopterFlight, TakesOffFromThePadAndHovers) {
    FlyingHeli h({0, 1.6f, 0}, true);
    // One second to settle on the pad, so that the take-off starts from rest.
    h.step(50);
    EXPECT_TRUE(h.c->IsOnGround);
    EXPECT_NEAR(h.y(), 1.6f, 0.1f) << "resting on the pad";
    h.panel->SpeedUpPressed();
    h.step(90);
    EXPECT_FALSE(h.c->IsOnGround);
    EXPECT_GT(h.y(), 5.0f);
    EXPECT_GT(h.body->velocity().y, 1.0f);
    h.panel->SpeedUpReleaseed();
    h.step(400);  // 8 s on the hover force alone
    // The height is taken once the climb has died away; two further seconds may move it by no more
    // than half a unit.
    float y = h.y();
    EXPECT_LT(std::abs(h.body->velocity().y), 0.3f);
    h.step(100);
    EXPECT_NEAR(h.y(), y, 0.5f) << "holds its height";
    EXPECT_FALSE(h.c->isBlast);
}

TEST(HelicopterFlight, ForwardInputThrustsForwardAndBackInputNeverBackward) {
    FlyingHeli fwd({0, 30, 0}, false);
    fwd.stick->setDeflection(0, 1);
    fwd.step(150);
    EXPECT_GT(fwd.body->velocity().z, 3.0f);
    EXPECT_GT(fwd.heli->transform().localEulerAngles().x, 10.0f) << "nose down";

    FlyingHeli back({0, 30, 0}, false);
    back.stick->setDeflection(0, -1);
    back.step(150);
    EXPECT_EQ(back.c->hMove.y, -1.0f);
    float pitch = back.heli->transform().localEulerAngles().x;
    // The angle wraps at 360, so nose up reads as a large value: 20 degrees up would be 340.
    EXPECT_GT(pitch, 300.0f) << "nose up";
    EXPECT_LT(pitch, 355.0f);
    // Back input tilts the helicopter fully but adds no push; the small margin allows for drift in
    // the simulation.
    EXPECT_GT(back.body->velocity().z, -0.05f) << "no backward thrust";
    EXPECT_LT(std::abs(back.heli->transform().position().z), 0.1f);
}

TEST(HelicopterFlight, TurnButtonsYawTheHelicopter) {
    struct Case {
        const char* press;
        float sign;
    };
    for (const Case& k : {Case{"TrunedRightButtonPressed", 1}, Case{"TrunedLeftButtonPressed", -1}}) {
        FlyingHeli h({0, 30, 0}, false);
        // Calls the panel's method by its registered name, so the spelling must match the
        // registry's.
        Registry::invoke(*h.panel, k.press, nullptr);
        h.step(100);
        float yaw = h.heli->transform().localEulerAngles().y;
        // Maps the yaw to -180 to 180, so a left turn becomes negative: 350 reads as -10.
        if (yaw > 180) yaw -= 360;
        EXPECT_GT(yaw * k.sign, 5.0f) << k.press;
    }
}

TEST(HelicopterFlight, CrashesOnceOnTheTerrainAndFailsTheMissionASecondLater) {
    FlyingHeli h({0, 6, 0}, false);
    // The block's top lies at 0 and the helicopter's underside starts at 4.5, so it has to sink
    // before it touches.
    h.block("Terrain", "Terren", {0, -1, 0}, {200, 2, 200});
    h.panel->SpeedDownPressed();  // without it the hover force holds it up
    int steps = 0;
    // At most 200 steps, or 4 s, so a helicopter that never comes down fails the test instead of
    // hanging it.
    while (!h.c->isBlast && steps < 200) {
        h.step();
        ++steps;
    }
    ASSERT_TRUE(h.c->isBlast) << "never touched the terrain";
    // Real physics may report more than one contact before the wait is over, so the number of log
    // lines is not fixed; the vibration count below is.
    EXPECT_GE(h.logged("Parking Blast"), 1u);
    EXPECT_TRUE(h.logged("Name:Terrain") >= 1u);
    EXPECT_FALSE(h.router->activeSelf());
    EXPECT_TRUE(h.blastBody->activeSelf());
    EXPECT_FALSE(h.failed());
    // 45 steps are 0.9 s after the crash, still within the delay; ten more make 1.1 s.
    h.step(45);
    EXPECT_FALSE(h.failed());
    h.step(10);
    EXPECT_TRUE(h.failed());
    h.step(100);
    size_t vibrations = 0;
    for (auto& call : Platform::calls()) vibrations += call.service == "vibration";
    EXPECT_EQ(vibrations, 1u);
    EXPECT_EQ(h.failCue->starts(), 1);
}

TEST(HelicopterFlight, HittingABuildingHardDoesNotCrash) {
    FlyingHeli h({0, 20, 0}, false);
    // The near face is at z = 11 and the nose at z = 4, a gap of 7 that a start at 30 units a
    // second closes well within the 2 s run.
    h.block("Tower", "Untagged", {0, 20, 12}, {10, 40, 2});
    h.body->setVelocity({0, 0, 30});
    h.step(100);
    EXPECT_GE(h.logged("Name:Tower"), 1u);
    EXPECT_FALSE(h.c->isBlast);
    EXPECT_TRUE(h.router->activeSelf());
    // Brings the run to 3.2 s, so a failure delayed by a second would have shown by now.
    h.step(60);
    EXPECT_FALSE(h.failed());
}

TEST(HelicopterFlight, FlownFromASceneFileWithItsButtons) {
    tctest::TestEngine t;
    SceneLoader loader;
    std::vector<SceneIssue> issues;
    auto scene = loader.loadFile(std::string(TC_SOURCE_DIR) + "/tests/fixtures/vehicles/helicopter.json", "Heli", -1,
                                 issues);
    // A loader issue fails the test with its text, even if a scene was still produced.
    for (auto& i : issues) ADD_FAILURE() << i.text();
    ASSERT_TRUE(scene);
    // Taken before the scene is moved into the engine, because the unique_ptr is empty afterwards
    // while the scene itself lives on.
    Scene* s = scene.get();
    t.engine.scenes().replace(std::move(scene));
    auto* c = s->findByPath("/Helicopter")->getComponent<HelicopterController>();
    auto* heli = s->findByPath("/Helicopter");
    auto* lift = s->findByPath("/HeliControls/LiftUp")->getComponent<UIButton>();
    auto* turn = s->findByPath("/HeliControls/TurnRight")->getComponent<UIButton>();
    ASSERT_TRUE(c && lift && turn);
    t.engine.runFrames(50, kDt);
    EXPECT_TRUE(c->IsOnGround);

    lift->press();
    // A hundred steps of 0.5 reach the full force of 50, which would mean 50 x 80 = 4000 for the
    // main rotor and is held at 3000.
    t.engine.runFrames(100, kDt);
    EXPECT_EQ(c->EngineForce(), 50.0f);
    EXPECT_FALSE(c->IsOnGround);
    EXPECT_GT(heli->transform().position().y, 10.0f);
    EXPECT_EQ(s->findByPath("/Helicopter/Router")->getComponent<HeliRotorController>()->RotarSpeed(), 3000.0f);
    lift->release();
    turn->press();
    t.engine.runFrames(100, kDt);
    float yaw = heli->transform().localEulerAngles().y;
    // A yaw between 5 and 180 is a turn to the right; a left turn would wrap to a value above 180.
    EXPECT_GT(yaw, 5.0f);
    EXPECT_LT(yaw, 180.0f);
    turn->release();
    EXPECT_FALSE(c->isBlast);

    auto* accelerator = s->findByPath("/Canvas/Accelerator")->getComponent<UIButton>();
    auto* pedal = s->findByPath("/Canvas/Pedal");
    accelerator->press();
    // A little over a second brings the pedal to 45 degrees. The tight tolerance means it has to
    // stop there and not pass it, and the release takes it back to 0 in the same time.
    t.engine.runSeconds(1.05);
    EXPECT_NEAR(pedal->transform().localEulerAngles().x, 45, 1e-4f);
    accelerator->release();
    t.engine.runSeconds(1.05);
    EXPECT_NEAR(pedal->transform().localEulerAngles().x, 0, 1e-4f);
}

}  // namespace
