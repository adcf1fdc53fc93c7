/*
 * Keeps one shared list of timed messages, oldest first. show adds or renews an entry, and update
 * counts the entries down and drops those that have run out.
 */
#include "engine/ui/Notice.h"

#include <algorithm>
#include <cmath>

#include "engine/prefs/Prefs.h"

namespace tc {
namespace {

std::vector<Notice::Message>& shown() {
    static std::vector<Notice::Message> m;
    return m;
}

}  // namespace

void Notice::show(const std::string& text, double seconds) {
    // Written as a negated comparison so that NaN is refused along with zero and negative times.
    if (text.empty() || !(seconds > 0)) return;
    auto& m = shown();
    // The same problem reported again (a retried load) renews its notice.
    m.erase(std::remove_if(m.begin(), m.end(), [&](const Message& x) { return x.text == text; }), m.end());
    m.push_back({text, seconds});
    // Trims from the front, where the oldest are: with five entries and a limit of four, the first
    // goes.
    if (m.size() > kMaxShown) m.erase(m.begin(), m.end() - long(kMaxShown));
}

void Notice::update(double realSeconds) {
    if (!(realSeconds > 0) || std::isinf(realSeconds)) return;
    auto& m = shown();
    for (auto& x : m) x.remaining -= realSeconds;
    m.erase(std::remove_if(m.begin(), m.end(), [](const Message& x) { return x.remaining <= 0; }), m.end());
}

const std::vector<Notice::Message>& Notice::messages() { return shown(); }

void Notice::clear() { shown().clear(); }

void Notice::showStoreProblems() {
    Prefs::setProblemSink([](const std::string& text) { show("Saved progress: " + text, 15.0); });
}

}  // namespace tc
