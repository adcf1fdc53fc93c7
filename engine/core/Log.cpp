/*
 * Keeps a bounded window of recent lines plus a running total in one process-wide state, so a
 * caller can note count() and later fetch what followed with linesSince().
 */
#include "engine/core/Log.h"

#include <cstdio>

namespace tc {
namespace {
struct LogState {
    std::deque<std::string> lines;
    size_t total = 0;
    bool echo = false;
};
LogState& state() {
    static LogState s;
    return s;
}
}  // namespace

void Log::write(const std::string& line) {
    auto& s = state();
    s.lines.push_back(line);
    if (s.lines.size() > kKept) s.lines.pop_front();
    ++s.total;
    if (s.echo) std::fprintf(stderr, "%s\n", line.c_str());
}

const std::deque<std::string>& Log::lines() { return state().lines; }

std::vector<std::string> Log::linesSince(size_t index) {
    auto& s = state();
    std::vector<std::string> out;
    size_t first = s.total - s.lines.size();
    for (size_t i = std::max(index, first); i < s.total; ++i) out.push_back(s.lines[i - first]);
    return out;
}

size_t Log::count() { return state().total; }

void Log::clear() {
    state().lines.clear();
    state().total = 0;
}

void Log::setEcho(bool on) { state().echo = on; }

bool Log::contains(const std::string& fragment) {
    for (auto& l : state().lines)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace tc
