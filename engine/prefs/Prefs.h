#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace tc {

// One stored preference.
struct PrefEntry {
    std::string key;
    std::variant<int, float, std::string> value;
};

// One recorded event (the analytics of the ads package): when, and what.
struct StoredEvent {
    double time = 0;  // scaled game time when it was recorded
    std::string name;
};

// Where preferences live, and the log of events kept beside them. Every write is
// durable once the call returns.
class PrefStore {
public:
    virtual ~PrefStore() = default;
    virtual std::optional<PrefEntry> read(const std::string& key) = 0;
    virtual bool write(const PrefEntry& entry) = 0;  // false when the write failed (logged)
    virtual std::vector<PrefEntry> all() = 0;
    // Appends one event; false when it could not be written (logged; the store keeps it
    // for this run and writes it with the next event that can be written).
    virtual bool addEvent(const StoredEvent& event) = 0;
    virtual std::vector<StoredEvent> events() = 0;  // oldest first
};

// Keeps preferences in memory only (tests, and the fallback when no file can be used).
class MemoryPrefStore : public PrefStore {
public:
    std::optional<PrefEntry> read(const std::string& key) override;
    bool write(const PrefEntry& entry) override;
    std::vector<PrefEntry> all() override;
    bool addEvent(const StoredEvent& event) override;
    std::vector<StoredEvent> events() override { return events_; }

private:
    std::vector<PrefEntry> entries_;
    std::vector<StoredEvent> events_;
};

// The preference store the game uses: integers, floats and strings by key, with a
// default at every read. A read of the wrong type yields the default.
class Prefs {
public:
    static int getInt(const std::string& key, int def = 0);
    static void setInt(const std::string& key, int value);
    static float getFloat(const std::string& key, float def = 0.0f);
    static void setFloat(const std::string& key, float value);
    static std::string getString(const std::string& key, const std::string& def = "");
    static void setString(const std::string& key, const std::string& value);
    static std::vector<PrefEntry> all();

    // Replaces the store every later read and write uses (nullptr: a fresh in-memory
    // store). The game installs the file store once at start-up, before any scene:
    //   Prefs::setStore(SqlitePrefStore::open(defaultDataDir()));
    // Tests use useMemory(), or open a store in a temporary folder.
    static void setStore(std::unique_ptr<PrefStore> store);
    static PrefStore& store();
    static void useMemory();  // a fresh, empty in-memory store

    // Where a store's problems (a damaged file set aside, a write that failed) are told
    // to the player besides the log: the game plugs in its notices. None by default.
    using ProblemSink = std::function<void(const std::string& text)>;
    static void setProblemSink(ProblemSink sink);
    static void tellProblem(const std::string& text);  // to the sink, if there is one
};

}  // namespace tc
