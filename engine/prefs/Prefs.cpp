/*
 * Gives the game typed preference reads and writes through one process-wide store, which stays in
 * memory until setStore installs another. Getters go through readAs, which asks the current store;
 * setters wrap key and value in a PrefEntry for that same store.
 */
#include "engine/prefs/Prefs.h"

#include <algorithm>

namespace tc {

std::optional<PrefEntry> MemoryPrefStore::read(const std::string& key) {
    for (auto& e : entries_)
        if (e.key == key) return e;
    return std::nullopt;
}

bool MemoryPrefStore::write(const PrefEntry& entry) {
    // Overwriting in place keeps one entry per key, which read relies on as it returns the first
    // match.
    for (auto& e : entries_)
        if (e.key == entry.key) {
            e = entry;
            return true;
        }
    entries_.push_back(entry);
    return true;
}

std::vector<PrefEntry> MemoryPrefStore::all() {
    // Sorts a copy, so entries_ keeps its insertion order.
    auto out = entries_;
    std::sort(out.begin(), out.end(), [](auto& a, auto& b) { return a.key < b.key; });
    return out;
}

bool MemoryPrefStore::addEvent(const StoredEvent& event) {
    events_.push_back(event);
    return true;
}

namespace {
std::unique_ptr<PrefStore>& current() {
    static std::unique_ptr<PrefStore> s = std::make_unique<MemoryPrefStore>();
    return s;
}
template <class T>
T readAs(const std::string& key, const T& def) {
    auto e = current()->read(key);
    if (!e) return def;
    // The stored type must be exactly T, with no conversion: after setInt("a", 3), getFloat("a",
    // 1.0f) yields 1.0f.
    if (auto* v = std::get_if<T>(&e->value)) return *v;
    return def;
}
}  // namespace

int Prefs::getInt(const std::string& key, int def) { return readAs<int>(key, def); }
void Prefs::setInt(const std::string& key, int value) { current()->write({key, value}); }
float Prefs::getFloat(const std::string& key, float def) { return readAs<float>(key, def); }
void Prefs::setFloat(const std::string& key, float value) { current()->write({key, value}); }
std::string Prefs::getString(const std::string& key, const std::string& def) { return readAs<std::string>(key, def); }
void Prefs::setString(const std::string& key, const std::string& value) { current()->write({key, value}); }
std::vector<PrefEntry> Prefs::all() { return current()->all(); }

void Prefs::setStore(std::unique_ptr<PrefStore> store) {
    // The old store is destroyed here, so a reference obtained earlier from store() must not be
    // used afterwards.
    current() = store ? std::move(store) : std::make_unique<MemoryPrefStore>();
}
PrefStore& Prefs::store() { return *current(); }
void Prefs::useMemory() { current() = std::make_unique<MemoryPrefStore>(); }

namespace {
Prefs::ProblemSink& sink() {
    static Prefs::ProblemSink s;
    return s;
}
}  // namespace

void Prefs::setProblemSink(ProblemSink s) { sink() = std::move(s); }
void Prefs::tellProblem(const std::string& text) {
    // Calling an empty std::function throws, so without a sink the text is dropped.
    if (sink()) sink()(text);
}

}  // namespace tc
