#include "engine/prefs/SqlitePrefStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>

#include "engine/core/Log.h"
#include "engine/ui/Notice.h"

namespace tc {
namespace fs = std::filesystem;

namespace {

// Written into the file header so that a database of another program is never
// taken for ours.
constexpr int kApplicationId = 0x54435046;  // "TCPF"
constexpr int kSchemaVersion = 1;

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Every problem of the store is one log line, and a notice on screen in window mode:
// the player learns that progress is not being kept as usual.
void logLine(const std::string& s) {
    Log::write("preferences: " + s);
    Notice::show("Saved progress: " + s, 15.0);
}

// How opening went.
enum class OpenResult { Ok, Damaged, Unwritable };

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return s != nullptr; }
};

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Runs SQL without results; on failure returns the error code and fills err.
int exec(sqlite3* db, const char* sql, std::string& err) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        err = msg ? msg : sqlite3_errstr(rc);
        rc = sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : rc;
    }
    sqlite3_free(msg);
    return rc;
}

// A single integer result (PRAGMA application_id ...).
int queryInt(sqlite3* db, const char* sql, int& rc, std::string& err) {
    Stmt st(db, sql);
    if (!st) {
        rc = sqlite3_extended_errcode(db);
        err = sqlite3_errmsg(db);
        return 0;
    }
    rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        rc = SQLITE_OK;
        return sqlite3_column_int(st.s, 0);
    }
    if (rc == SQLITE_DONE) return rc = SQLITE_OK, 0;
    rc = sqlite3_extended_errcode(db);
    err = sqlite3_errmsg(db);
    return 0;
}

void syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A rollback journal deleted after each commit. False (reason and rc filled) when the
// file turns out damaged; any other refusal shows in the write that follows.
bool useRollbackJournal(sqlite3* db, std::string& reason, int& rc) {
    std::string err;
    rc = exec(db, "PRAGMA journal_mode = DELETE", err);
    if (rc == SQLITE_OK || !isDamageCode(rc)) return true;
    reason = err;
    return false;
}

// Checks that the file is a sound database holding our table and nothing else;
// creates the table in an empty one. Fills reason on failure.
OpenResult checkSchema(sqlite3* db, std::string& reason) {
    std::string err;
    int rc = SQLITE_OK;
    {
        // The full check: the quick one passes a file whose key index no longer matches
        // its rows, on which every later save then fails.
        Stmt st(db, "PRAGMA integrity_check(1)");
        if (!st) {
            rc = sqlite3_extended_errcode(db);
            reason = sqlite3_errmsg(db);
            return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unwritable;
        }
        rc = sqlite3_step(st.s);
        if (rc == SQLITE_ROW) {
            const char* r = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
            if (!r || std::strcmp(r, "ok") != 0) {
                reason = std::string("integrity check failed: ") + (r ? r : "?");
                return OpenResult::Damaged;
            }
        } else if (rc != SQLITE_DONE) {
            rc = sqlite3_extended_errcode(db);
            reason = sqlite3_errmsg(db);
            return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unwritable;
        }
    }
    std::set<std::string> objects;
    {
        Stmt st(db, "SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
        if (!st) {
            reason = sqlite3_errmsg(db);
            return isDamageCode(sqlite3_extended_errcode(db)) ? OpenResult::Damaged : OpenResult::Unwritable;
        }
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW)
            objects.insert(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
        if (rc != SQLITE_DONE) {
            reason = sqlite3_errmsg(db);
            return isDamageCode(sqlite3_extended_errcode(db)) ? OpenResult::Damaged : OpenResult::Unwritable;
        }
    }
    int appId = queryInt(db, "PRAGMA application_id", rc, err);
    if (rc != SQLITE_OK) {
        reason = err;
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unwritable;
    }

    if (objects.empty() && appId == 0) {
        // A new (or empty) file: make it ours.
        if (!useRollbackJournal(db, reason, rc)) return OpenResult::Damaged;
        rc = exec(db,
                  "BEGIN IMMEDIATE;"
                  "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
                  "PRAGMA application_id = 1413697606;"
                  "PRAGMA user_version = 1;"
                  "COMMIT;",
                  err);
        static_assert(kApplicationId == 1413697606);
        if (rc != SQLITE_OK) {
            if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK", err);
            reason = err;
            return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unwritable;
        }
        return OpenResult::Ok;
    }

    // Our file carries our id and the prefs table; the game's packages may keep tables
    // of their own beside it (the analytics events), which are theirs to read.
    if (appId != kApplicationId || !objects.count("prefs")) {
        reason = "not a preference file of this game";
        return OpenResult::Damaged;
    }
    {
        std::vector<std::string> cols;
        Stmt st(db, "SELECT name FROM pragma_table_info('prefs') ORDER BY cid");
        while (st && sqlite3_step(st.s) == SQLITE_ROW)
            cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
        if (cols != std::vector<std::string>{"key", "kind", "value"}) {
            reason = "unexpected table layout";
            return OpenResult::Damaged;
        }
    }
    int version = queryInt(db, "PRAGMA user_version", rc, err);
    if (rc != SQLITE_OK || version > kSchemaVersion) {
        // A newer game's file: leave it alone rather than misread it.
        reason = rc != SQLITE_OK ? err : "written by a newer version (" + std::to_string(version) + ")";
        return rc != SQLITE_OK && !isDamageCode(rc) ? OpenResult::Unwritable : OpenResult::Damaged;
    }
    if (!useRollbackJournal(db, reason, rc)) return OpenResult::Damaged;
    // Writing the header proves the folder and the file can be written (a journal is
    // created next to the file).
    rc = exec(db, "BEGIN IMMEDIATE; PRAGMA user_version = 1; COMMIT;", err);
    if (rc != SQLITE_OK) {
        if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK", err);
        reason = err;
        return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unwritable;
    }
    return OpenResult::Ok;
}

// Opens path; db is set (and must be closed by the caller) whenever the file opened.
OpenResult openFile(const std::string& path, sqlite3*& db, std::string& reason) {
    db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
        reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        if (db) sqlite3_close(db);
        db = nullptr;
        return OpenResult::Unwritable;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 2000);
    std::string err;
    // Full syncs: a commit is on the disk when it returns. (The rollback journal is
    // chosen once the file has passed its checks: choosing it rewrites the header of a
    // file marked for another journal, and a file set aside must keep its bytes.)
    exec(db, "PRAGMA synchronous = FULL", err);
    return checkSchema(db, reason);
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

// Moves from to to without ever replacing an existing file.
bool moveNoReplace(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return true;
        ::unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST) return false;
    std::error_code ec;
    if (fs::exists(to, ec)) return false;
    fs::rename(from, to, ec);
    return !ec;
}

// Moves a damaged file (and its journal) aside; returns the new path, "" on failure.
std::string moveAside(const std::string& path) {
    std::string base = path + ".damaged-" + timestamp();
    for (int n = 0; n < 1000; ++n) {
        std::string target = n == 0 ? base : base + "-" + std::to_string(n);
        std::error_code ec;
        if (fs::exists(target, ec)) continue;
        if (!moveNoReplace(path, target)) {
            if (fs::exists(target, ec)) continue;  // lost a race for the name
            return {};
        }
        for (const char* side : {"-journal", "-wal", "-shm"})
            if (fs::exists(path + side, ec)) moveNoReplace(path + side, target + side);
        syncDirectory(fs::path(path).parent_path().string());
        return target;
    }
    return {};
}

std::optional<PrefEntry> rowEntry(sqlite3_stmt* s, int keyCol) {
    const unsigned char* key = sqlite3_column_text(s, keyCol);
    const unsigned char* kind = sqlite3_column_text(s, keyCol + 1);
    if (!key || !kind) return std::nullopt;
    PrefEntry e;
    e.key = reinterpret_cast<const char*>(key);
    int vt = sqlite3_column_type(s, keyCol + 2);
    std::string k = reinterpret_cast<const char*>(kind);
    if (k == "i" && vt == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(s, keyCol + 2);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        e.value = int(v);
    } else if (k == "f" && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER)) {
        e.value = float(sqlite3_column_double(s, keyCol + 2));
    } else if (k == "f" && vt == SQLITE_NULL) {
        e.value = std::numeric_limits<float>::quiet_NaN();  // SQLite keeps NaN as NULL
    } else if (k == "s" && vt == SQLITE_TEXT) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, keyCol + 2));
        e.value = std::string(t, size_t(sqlite3_column_bytes(s, keyCol + 2)));
    } else {
        return std::nullopt;
    }
    return e;
}

std::unique_ptr<PrefStore> memoryWith(sqlite3* db) {
    auto mem = std::make_unique<MemoryPrefStore>();
    if (!db) return mem;
    Stmt st(db, "SELECT key, kind, value FROM prefs");
    while (st && sqlite3_step(st.s) == SQLITE_ROW)
        if (auto e = rowEntry(st.s, 0)) mem->write(*e);
    return mem;
}

}  // namespace

std::string defaultDataDir() {
    std::string xdg = envOr("XDG_DATA_HOME");
    // Relative paths in XDG variables are invalid and ignored.
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/transport-cadet";
    std::string home = envOr("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) home = ".";
    return home + "/.local/share/transport-cadet";
}

std::unique_ptr<PrefStore> SqlitePrefStore::open(const std::string& dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir)) {
        std::string why = ec ? ec.message() : "not a folder";
        logLine("cannot use the folder " + dataDir + " (" + why + "); settings are kept in memory for this run");
        return std::make_unique<MemoryPrefStore>();
    }
    std::string path = dataDir + "/" + kFileName;
    bool existed = fs::exists(path, ec);

    sqlite3* db = nullptr;
    std::string reason;
    OpenResult r = openFile(path, db, reason);
    if (r == OpenResult::Damaged) {
        sqlite3_close(db);
        db = nullptr;
        std::string moved = moveAside(path);
        if (moved.empty()) {
            logLine(path + " is damaged (" + reason +
                    ") and could not be moved aside; settings are kept in memory for this run");
            return std::make_unique<MemoryPrefStore>();
        }
        logLine(path + " was damaged (" + reason + "); moved it to " + moved + " and started from defaults");
        existed = false;
        r = openFile(path, db, reason);
        if (r == OpenResult::Damaged) {
            // A fresh file cannot be damaged; something odd is going on: stay in memory.
            sqlite3_close(db);
            logLine("a fresh " + path + " could not be used (" + reason + "); settings are kept in memory for this run");
            return std::make_unique<MemoryPrefStore>();
        }
    }
    if (r == OpenResult::Unwritable) {
        logLine("cannot write " + path + " (" + reason + "); settings are kept in memory for this run");
        auto mem = memoryWith(db);
        sqlite3_close(db);
        return mem;
    }
    if (!existed) syncDirectory(dataDir);  // the new file's name is on the disk too
    return std::unique_ptr<PrefStore>(new SqlitePrefStore(db, path));
}

SqlitePrefStore::SqlitePrefStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

SqlitePrefStore::~SqlitePrefStore() { sqlite3_close(db_); }

std::optional<PrefEntry> SqlitePrefStore::read(const std::string& key) {
    if (auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
    Stmt st(db_, "SELECT key, kind, value FROM prefs WHERE key = ?1");
    if (!st) return std::nullopt;
    sqlite3_bind_text(st.s, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) return rowEntry(st.s, 0);
    if (rc != SQLITE_DONE && !readFailing_) {
        // The reader gets its default; say so, as a later write may then replace a
        // saved value with one computed from that default.
        logLine("could not read \"" + key + "\" from " + path_ + " (" + sqlite3_errmsg(db_) + ")");
        readFailing_ = true;
    }
    return std::nullopt;
}

bool SqlitePrefStore::writeAll(const std::vector<PrefEntry>& entries, std::string& error) {
    int rc = exec(db_, "BEGIN IMMEDIATE", error);
    if (rc != SQLITE_OK) return false;
    bool ok = true;
    {
        Stmt st(db_, "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)");
        ok = bool(st);
        for (size_t i = 0; ok && i < entries.size(); ++i) {
            const PrefEntry& e = entries[i];
            sqlite3_reset(st.s);
            sqlite3_bind_text(st.s, 1, e.key.data(), int(e.key.size()), SQLITE_TRANSIENT);
            if (auto* v = std::get_if<int>(&e.value)) {
                sqlite3_bind_text(st.s, 2, "i", 1, SQLITE_STATIC);
                sqlite3_bind_int64(st.s, 3, *v);
            } else if (auto* f = std::get_if<float>(&e.value)) {
                sqlite3_bind_text(st.s, 2, "f", 1, SQLITE_STATIC);
                if (std::isnan(*f))
                    sqlite3_bind_null(st.s, 3);
                else
                    sqlite3_bind_double(st.s, 3, double(*f));
            } else {
                const std::string& s = std::get<std::string>(e.value);
                sqlite3_bind_text(st.s, 2, "s", 1, SQLITE_STATIC);
                sqlite3_bind_text(st.s, 3, s.data(), int(s.size()), SQLITE_TRANSIENT);
            }
            ok = sqlite3_step(st.s) == SQLITE_DONE;
        }
        if (!ok) error = sqlite3_errmsg(db_);
    }
    if (ok) {
        rc = exec(db_, "COMMIT", error);
        ok = rc == SQLITE_OK;
    }
    if (!ok && !sqlite3_get_autocommit(db_)) {
        std::string ignored;
        exec(db_, "ROLLBACK", ignored);
    }
    return ok;
}

bool SqlitePrefStore::write(const PrefEntry& entry) {
    std::vector<PrefEntry> batch;
    for (auto& [k, e] : unsaved_)
        if (k != entry.key) batch.push_back(e);
    batch.push_back(entry);
    std::string error;
    if (writeAll(batch, error)) {
        unsaved_.clear();
        if (failing_) logLine("saving to " + path_ + " works again; the values kept in memory are saved");
        failing_ = false;
        return true;
    }
    unsaved_[entry.key] = entry;
    if (!failing_)
        logLine("could not save \"" + entry.key + "\" to " + path_ + " (" + error +
                "); the value is kept for this run");
    failing_ = true;
    return false;
}

std::vector<PrefEntry> SqlitePrefStore::all() {
    std::map<std::string, PrefEntry> out;
    Stmt st(db_, "SELECT key, kind, value FROM prefs");
    while (st && sqlite3_step(st.s) == SQLITE_ROW)
        if (auto e = rowEntry(st.s, 0)) out[e->key] = *e;
    for (auto& [k, e] : unsaved_) out[k] = e;
    std::vector<PrefEntry> v;
    for (auto& [k, e] : out) v.push_back(e);
    return v;
}

}  // namespace tc
