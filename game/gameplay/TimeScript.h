#pragma once
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Ref.h"
#include "engine/routines/Routine.h"

namespace tc {
class UIText;
}

namespace game {

// Counts the mission's time limit down in whole seconds, shows it, and fails the
// mission through the controller on the same object when it reaches zero.
class TimeScript : public tc::Behaviour {
public:
    float minutes = 0;
    float seconds = 0;
    tc::Ref<tc::UIText> TimerText;
    float TimerVal = 0;
    bool mm_ss = false;
    bool Stop = false;

    void onActivate() override;
    void onStart() override;
    void onFrame() override;

    // Another counting chain beside the running one.
    void startTimer();
    // One wait of a second, one tick, then the next chain.
    tc::Routine TimeCounter();

    // "{0:00}:{1:00}" of minutes and seconds.
    static std::string minutesSeconds(float minutes, float seconds);
    // The float's plain text form: 300 as "300", 2.5 as "2.5".
    static std::string plainNumber(float value);

private:
    // The start display is made again in the first frame, when every start of the
    // scene has run: the director writes the mission's limit in its own start.
    bool startShown_ = false;
};

}  // namespace game
