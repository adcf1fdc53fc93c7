/*
 * Counts TimerVal down by one each second and writes it to TimerText. TimeCounter is a chain: each
 * run waits, ticks once and starts the next, beginning with onActivate. onFrame watches the same
 * TimerVal apart from the chain and reports a failed mission to the controller at zero. Two static
 * helpers turn the numbers into text.
 */
#include "game/gameplay/TimeScript.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "engine/core/Chars.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Registry.h"
#include "engine/ui/UIText.h"
#include "game/gameplay/Gameplay_Script_Handler.h"

namespace game {

namespace {

// "00": rounded to a whole number (halves away from zero), at least two digits.
std::string twoDigits(float v) {
    double r = std::round(double(v));
    // NaN and infinity have no whole-number form, so they leave before the cast below.
    if (!std::isfinite(r)) return TimeScript::plainNumber(v);
    char buf[32];
    long long whole = (long long)std::fabs(r);
    std::snprintf(buf, sizeof buf, "%s%02lld", (r < 0 && whole != 0) ? "-" : "", whole);
    return buf;
}

}  // namespace

std::string TimeScript::minutesSeconds(float minutes, float seconds) {
    return twoDigits(minutes) + ":" + twoDigits(seconds);
}

std::string TimeScript::plainNumber(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    float mag = std::fabs(value);
    char buf[64];
    // Shortest text that reads back as the same float; exponent form only for very
    // large or very small values ("1E+15", "1E-05").
    auto fmt = (mag != 0 && (mag >= 1e15f || mag < 1e-4f)) ? std::chars_format::scientific : std::chars_format::fixed;
    auto res = tc::toChars(buf, buf + sizeof buf, value, fmt);
    std::string s(buf, res.ptr);
    if (fmt == std::chars_format::scientific) {
        // Splits at the 'e' and rebuilds with a capital E, an explicit sign and at least two
        // exponent digits: "1.5e-05" becomes "1.5E-05".
        auto e = s.find('e');
        std::string mant = s.substr(0, e), exp = s.substr(e + 1);
        char sign = exp[0] == '-' ? '-' : '+';
        if (exp[0] == '-' || exp[0] == '+') exp = exp.substr(1);
        while (exp.size() < 2) exp = "0" + exp;
        s = mant + "E" + sign + exp;
    }
    return s;
}

void TimeScript::onActivate() { TimeCounter(); }

void TimeScript::onStart() { TimerText->text = plainNumber(TimerVal); }

void TimeScript::startTimer() { TimeCounter(); }

tc::Routine TimeScript::TimeCounter() {
    co_await tc::wait(1.0f);
    if (!Stop) TimerVal = TimerVal - 1;
    if (mm_ss) {
        // With 299 left, 299 / 60 floors to 4 and the remainder is 59, shown as "04:59".
        minutes = std::floor(TimerVal / 60);
        seconds = std::fmod(TimerVal, 60.0f);
        if (!Stop) TimerText->text = minutesSeconds(minutes, seconds);
    } else if (!Stop) {
        TimerText->text = plainNumber(TimerVal);
    }
    // The chain goes on even while Stop is set, so clearing Stop resumes the count without a new
    // start.
    TimeCounter();
}

void TimeScript::onFrame() {
    if (!startShown_) {
        startShown_ = true;
        TimerText->text = plainNumber(TimerVal);
    }
    // Tests for exactly zero, which steps of one reach from a positive whole-number limit.
    if (TimerVal != 0) return;
    auto* controller = &object().requireComponent<Gameplay_Script_Handler>("Gameplay_Script_Handler on " + object().path());
    controller->level_fail_dailoug();
}

TC_COMPONENT(TimeScript, {
    t.field("minutes", &TimeScript::minutes);
    t.field("seconds", &TimeScript::seconds);
    t.field("TimerText", &TimeScript::TimerText);
    t.field("TimerVal", &TimeScript::TimerVal);
    t.field("mm_ss", &TimeScript::mm_ss);
    t.field("Stop", &TimeScript::Stop);
    t.method("startTimer", &TimeScript::startTimer);
    t.routine("TimeCounter", &TimeScript::TimeCounter);
})

}  // namespace game
