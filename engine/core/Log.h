#pragma once
#include <deque>
#include <string>
#include <vector>

namespace tc {

// The engine's diagnostic log: plain lines without levels. Lines are kept (up to a
// bound) so tests and the state dump can read them; they are echoed to stderr when
// echo is on.
class Log {
public:
    static void write(const std::string& line);
    static const std::deque<std::string>& lines();
    static std::vector<std::string> linesSince(size_t index);
    static size_t count();            // total lines written since the last clear
    static void clear();
    static void setEcho(bool on);
    static bool contains(const std::string& fragment);
    static constexpr size_t kKept = 20000;
};

inline void log(const std::string& line) { Log::write(line); }

}  // namespace tc
