#pragma once
// Scenario scripts drive a headless run: one action per line, '#' starts a comment
// line. The language is documented in docs/scripting.md.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tc {

// A script that cannot be parsed or run: the file and line of the action, and the
// column where one is known ("file:line:column: message").
class ScriptError : public std::runtime_error {
public:
    ScriptError(std::string file, int line, const std::string& message, int column = 0)
        : std::runtime_error(file + ":" + std::to_string(line) + ":" +
                             (column > 0 ? std::to_string(column) + ":" : std::string()) + " " + message),
          file_(std::move(file)),
          line_(line),
          column_(column) {}
    const std::string& file() const { return file_; }
    int line() const { return line_; }
    int column() const { return column_; }  // 0 when the whole line is meant

private:
    std::string file_;
    int line_;
    int column_;
};

struct ScriptAction {
    enum class Kind { Load, Wait, Frames, Tap, TapBound, Press, Release, Key, HoldKey, Joystick, Call, Set, SetPref, Dump, Place };
    Kind kind = Kind::Frames;
    int line = 0;
    std::string path;       // object path (tap, press, release, joystick, call, set, place)
    std::string name;       // scene, key, preference key or dump label
    std::string component;  // Class of Class.member
    std::string member;     // method or field of Class.member
    std::string prefType;   // int, float or string
    double seconds = 0;
    long frames = 0;
    float h = 0, v = 0;
    float place[4] = {0, 0, 0, 0};  // place: x, y, z, heading in degrees
    std::optional<nlohmann::json> value;  // call argument, field value, preference value
};

class ScenarioScript {
public:
    // Bounds that keep one action from running for ever.
    static constexpr double kMaxSeconds = 3600;
    static constexpr long kMaxFrames = 1000000;

    std::string file;
    std::vector<ScriptAction> actions;

    // Throws ScriptError naming the first bad line; never anything else.
    static ScenarioScript parse(const std::string& text, const std::string& file);
    static ScenarioScript parseFile(const std::string& path);
};

}  // namespace tc
