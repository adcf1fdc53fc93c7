#pragma once
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace tc {
class AudioListener;
class AudioSource;
class SceneObject;
}  // namespace tc

namespace game {

class LevelTimer_System;
class TimeScript;
class soundManagerGamePlay;

// Runs the gameplay scene: activates the saved mission, hands control to the player on
// the objective dialog's OK, ends the mission (fail or complete) with its dialog, XP,
// unlock and rating prompt, pauses and resumes, and leaves the scene (next, restart,
// home). Shares its scene object with the countdown (TimeScript).
class Gameplay_Script_Handler : public tc::Behaviour {
public:
    bool skyboxrotation = false;
    tc::Ref<tc::SceneObject> objective_dailoug;
    tc::Ref<tc::SceneObject> gp_1;
    tc::Ref<tc::SceneObject> gp_2;
    tc::Ref<tc::SceneObject> gp_3;
    tc::Ref<tc::SceneObject> gp_4;
    tc::Ref<tc::SceneObject> main_camera;
    tc::Ref<tc::SceneObject> second_camera;
    tc::Ref<tc::SceneObject> third_camera;
    tc::Ref<tc::SceneObject> pause_dailoug;
    tc::Ref<tc::SceneObject> level_fail;
    tc::Ref<tc::SceneObject> level_complete;
    std::vector<tc::Ref<tc::SceneObject>> totalLevels;
    bool level_complete_or_fail_event = false;
    bool level_complete_test = false;
    bool level_fail_test = false;
    std::vector<tc::Ref<tc::AudioListener>> audio;
    int totalCamerasUsed_MainCameras = 0;
    int selectedLevel_Prefs = 0;
    tc::Ref<LevelTimer_System> lts;
    tc::Ref<tc::AudioSource> HornSound;
    tc::Ref<tc::SceneObject> Truck;
    tc::Ref<tc::SceneObject> camPos;
    bool isCameraGet = false;
    std::vector<tc::Ref<tc::SceneObject>> LevelProps;
    tc::Ref<soundManagerGamePlay> soundManagerGamePlayHandler;
    tc::Ref<tc::SceneObject> RateUsDialogue;
    // The controller of the current scene; empty once its scene is gone.
    static inline tc::Ref<Gameplay_Script_Handler> instance;
    tc::Ref<tc::SceneObject> Tail_maincamera;

    // Mission time scales.
    static constexpr float kRunningTimeScale = 1.0f;
    static constexpr float kPausedTimeScale = 0.00001f;

    void onCreate() override;
    void onActivate() override;
    void onDeactivate() override;
    void onStart() override;
    void onFrame() override;

    // End of the mission; the first request wins.
    void level_fail_dailoug();
    void level_complete_dailoug();

    // Objective dialog.
    void display_objective_dailoug();
    void objective_text();
    void display_objective_dailoug_InGame(std::string text);
    void objective_text_InGame(std::string text);
    void Ok_dailoug_pressed();

    // Ways out of the scene.
    void next_button_pressed();
    void restart_game_play();
    void home();

    // Rating prompt.
    void RateUsClicked();
    void NotNowClicked();

    // Pause, settings and views.
    void pause_game_play();
    void resume_game_play();
    void resume_on_settings();
    void change_camera_prespective();
    void ResetJeep();
    void HornSoundClicked();
    void hide_all_game_play_buttons();
    void show_all_game_play_buttons();

    void loadNextLevel(int levelNumber);
    void gettingAllCameras_AudioListeners();
    void HelperLevelComplete();
    void Tail_CameraGet();

    tc::Routine disable_game_play_buttons_on_start(float disable_time);
    tc::Routine ShowAds();
    tc::Routine DelayedHomeAdd();

    // Missions 1, 8, 12, 15, 16, 21 and 24 play without the fourth button group.
    static bool hidesFourthButtons(int mission);
    // The objective of a mission, or nullptr for a number without one.
    static const char* objectiveFor(int mission);

private:
    TimeScript& timer() const;
    soundManagerGamePlay& sounds() const;
    void freezeTruck(bool frozen);
    void setListeners(bool on);
    void putChaseCameraBack();
};

}  // namespace game
