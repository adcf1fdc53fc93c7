#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Math.h"

namespace tc {
class Engine;
}

namespace autoplay {

struct AutoplayOptions {
    std::vector<int> missions;
    // The player only answers dialogs (OK, the rating prompt) and never drives.
    bool idle = false;
    // Each mission after the first is reached with the complete dialog's next button
    // instead of a fresh level choice; the list must then count up by one.
    bool viaNextButton = false;
    // The first mission is chosen on the menu's level selection.
    bool fromMenu = false;
    // Game seconds a mission may last before the driver gives up on it.
    double timeLimit = 900;
    // A line in the log every second of game time: leg, vehicle, place, speed.
    bool trace = false;
    // Replaces the route of a leg of a mission: {mission, leg} -> world points.
    std::map<std::pair<int, int>, std::vector<tc::Vec3>> routes;
};

// Accepts "1-11", "3,7,9", "5", "1-3,9" (missions 1 to 11). Empty on an error, with
// the reason in `error`.
std::vector<int> parseMissionList(const std::string& text, std::string& error);

struct MissionResult {
    int mission = 0;
    bool completed = false;
    std::string result;        // "completed", "failed: countdown", "timed out", ...
    double gameTime = 0;       // seconds from the mission's scene start to its end (a rating
                               // prompt before the result dialog not counted)
    float remaining = 0;       // the countdown's value at that end
    int xp = 0;                // "XP" after the mission
    int unlockLevel = 0;       // "unlockLevel" after the mission
    double crashTime = -1;     // game time of a helicopter wreck, when there was one
};

// Plays missions as a player does, from the engine's input step: it chooses the
// mission, taps the dialogs' buttons, drives wheeled vehicles with the gamepad input
// of their car controller, sails the ship with its joystick and flies the helicopter
// with its control panel, following the route of each leg to the open parking zone.
class Autoplay {
public:
    Autoplay(tc::Engine& engine, AutoplayOptions options);
    ~Autoplay();
    Autoplay(const Autoplay&) = delete;
    Autoplay& operator=(const Autoplay&) = delete;

    // Hooks the driver into the engine's frame (step 1, input).
    void install();
    // One look at the game and the controls it touches; install() runs it every frame.
    void step();

    bool finished() const;
    const std::vector<MissionResult>& results() const;
    bool allCompleted() const;
    // mission | result | game time | remaining countdown | XP after | unlockLevel after
    std::string table() const;

private:
    struct State;
    std::shared_ptr<State> s_;
};

}  // namespace autoplay
