#pragma once
// The preference store on disk: one SQLite file, dataDir + "/prefs.sqlite".
//
// Start-up installs it once:
//   tc::Prefs::setStore(tc::SqlitePrefStore::open(tc::defaultDataDir()));
// open() never fails: a damaged file is moved aside (prefs.sqlite.damaged-<time>)
// and a fresh one is started; a folder that cannot be written gives an in-memory
// store (seeded with what the file still holds, if it can be read). Each case logs
// one line.
//
// The same file keeps the event log (table analytics_events: id, time, name), on the
// same connection and with the same care: each event is committed when addEvent
// returns, a file whose events table is not the game's is damage like any other.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/prefs/Prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tc {

// $XDG_DATA_HOME/transport-cadet, or $HOME/.local/share/transport-cadet when
// XDG_DATA_HOME is unset, empty or not an absolute path.
std::string defaultDataDir();

class SqlitePrefStore : public PrefStore {
public:
    static std::unique_ptr<PrefStore> open(const std::string& dataDir);
    static constexpr const char* kFileName = "prefs.sqlite";

    ~SqlitePrefStore() override;
    SqlitePrefStore(const SqlitePrefStore&) = delete;
    SqlitePrefStore& operator=(const SqlitePrefStore&) = delete;

    std::optional<PrefEntry> read(const std::string& key) override;
    // Durable when it returns true (synchronous commit). On failure (disk full) the
    // value is kept in memory for this run and written with the next write that
    // succeeds.
    bool write(const PrefEntry& entry) override;
    std::vector<PrefEntry> all() override;
    // Durable when it returns true. On failure the event is kept in memory for this run
    // and written with the next event that can be written.
    bool addEvent(const StoredEvent& event) override;
    std::vector<StoredEvent> events() override;

    const std::string& path() const { return path_; }

private:
    SqlitePrefStore(sqlite3* db, std::string path);
    bool writeAll(const std::vector<PrefEntry>& entries, std::string& error);

    sqlite3* db_;
    // The one-key read, prepared at the first read and kept: the game reads settings
    // every frame (the ads' state, through the screen's layout), and preparing is most
    // of a read's cost. Reset after each use, so it holds no lock between reads.
    sqlite3_stmt* readOne_ = nullptr;
    // What each key read or wrote last (nullopt: absent), so that a setting read every
    // frame does not take the file's lock and read its header each time. This
    // connection is the file's only writer while the game runs.
    std::unordered_map<std::string, std::optional<PrefEntry>> known_;
    std::string path_;
    // Values whose write failed; they win over the file until written.
    std::map<std::string, PrefEntry> unsaved_;
    bool failing_ = false;
    bool readFailing_ = false;
    std::vector<StoredEvent> unsavedEvents_;  // oldest first; written before the next one
    bool eventsFailing_ = false;
};

}  // namespace tc
