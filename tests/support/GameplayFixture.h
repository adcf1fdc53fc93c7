#pragma once
// A small gameplay scene "Level1" built in code, and a menu scene "Main_Menu", with
// a headless engine that can load, reload and leave them like the game does.
//
//   /GamePlay                 Gameplay_Script_Handler + TimeScript
//   /Canvas/TimerText         UIText
//   /Canvas/ObjectiveDialog   (inactive) Title, Panel/Text (UIText), OK button
//   /Canvas/PauseDialog       (inactive) Resume, Settings, Restart, Home buttons
//   /Canvas/LevelFail         (inactive) Restart, Home buttons
//   /Canvas/LevelComplete     (inactive) Next, Restart, Home buttons
//   /Canvas/RateUs            (inactive) Rate, NotNow buttons
//   /Canvas/gp_1 .. gp_4      button groups (gp_1 holds Pause, Camera, Reset, Horn)
//   /Cameras/MainView, SecondView, ThirdView   Camera + AudioListener (main active)
//   /ChaseCamera              tag "MainCamera" (optional)
//   /CamPos, /Truck (Rigidbody), /Horn (AudioSource)
//   /Sounds                   soundManagerGamePlay with its sources as children
//   /Sun (Light), /DayLight (LevelTimer_System)
//   /Props/Set0..             alternative prop sets
//   /Missions/Mission0..      mission groups, all inactive
#include <functional>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/runtime/Engine.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIText.h"
#include "game/gameplay/Gameplay_Script_Handler.h"
#include "game/gameplay/LevelTimer_System.h"
#include "game/gameplay/TimeScript.h"
#include "game/gameplay/soundManagerGamePlay.h"

namespace tctest {

struct GameplayFixtureOptions {
    int missions = 12;          // entries 0 .. missions-1 of totalLevels
    int props = 3;
    bool chaseCamera = true;
    float timerVal = 300;
    bool mm_ss = false;
    bool timerStop = false;
    bool skyboxrotation = false;
    float musicLength = 120;    // seconds of the gameplay music clip
    // Runs on each freshly built gameplay scene, before it starts.
    std::function<void(tc::Scene&)> extra = {};
};

// The objective dialog's text before any objective is set.
inline constexpr const char* kSceneObjectiveText = "Objective of this scene";

// Builds the gameplay scene (not yet started).
std::unique_ptr<tc::Scene> buildGameplayScene(const GameplayFixtureOptions& options);
// Builds the menu scene: /Sounds (soundManagerGamePlay with menu sources and sliders).
std::unique_ptr<tc::Scene> buildMenuScene();

class GameplayHarness {
public:
    explicit GameplayHarness(GameplayFixtureOptions options = {}, uint64_t seed = 1);
    ~GameplayHarness();

    // Loads "Level1" now (its creation runs inside this call).
    void start();
    void frames(int n, double dt = 1.0 / 60.0) { engine.runFrames(n, dt); }
    void seconds(double s, double dt = 1.0 / 60.0) { engine.runSeconds(s, dt); }
    // Runs frames until the scene has the given name, at most maxFrames.
    bool runUntilScene(const std::string& name, int maxFrames = 600);

    tc::Scene& scene() const;
    std::string sceneName() const { return engine.scenes().activeName(); }
    tc::SceneObject& obj(const std::string& path) const;
    game::Gameplay_Script_Handler& controller() const;
    game::TimeScript& timer() const;
    game::soundManagerGamePlay& sounds() const;
    tc::AudioSource& source(const std::string& path) const;
    tc::UIText& text(const std::string& path) const;
    std::string objectiveText() const { return text("/Canvas/ObjectiveDialog/Panel/Text").text; }
    std::string timerText() const { return text("/Canvas/TimerText").text; }
    bool active(const std::string& path) const { return obj(path).activeSelf(); }
    bool truckFrozen() const;
    // Taps a button by path (runs its click bindings).
    void tap(const std::string& path) const;
    // Calls a registered method of the controller by name.
    void call(const std::string& method) const;
    // Presses the back key for the next frame and runs that frame.
    void backKey();

    // Count and times of the recorded service calls.
    int count(const std::string& service, const std::string& call) const;
    int interstitials(int placement) const;
    int designEvents(const std::string& name) const;

    GameplayFixtureOptions options;
    tc::Engine engine;
};

}  // namespace tctest
