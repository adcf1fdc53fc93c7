/*
 * Stores analytics events as rows of a table in the preference database, through a connection of
 * its own. open() either hands that connection to a new log, whose destructor closes it, or falls
 * back to a log in memory, so it never returns null. add() inserts one row per event and events()
 * reads them back in insertion order.
 */
#include "packages/ads/AnalyticsLog.h"

#include <filesystem>

#include <sqlite3.h>

#include "engine/core/Log.h"

namespace tc {

std::unique_ptr<AnalyticsLog> SqliteAnalyticsLog::open(const std::string& dataDir) {
    std::error_code ec;
    // An error in ec is ignored, since a directory that is really missing makes the open below
    // fail.
    std::filesystem::create_directories(dataDir, ec);
    std::string path = dataDir + "/prefs.sqlite";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) {
        // The preference store writes the same file on its own connection.
        sqlite3_busy_timeout(db, 2000);
        char* err = nullptr;
        rc = sqlite3_exec(db,
                          "CREATE TABLE IF NOT EXISTS analytics_events ("
                          "id INTEGER PRIMARY KEY AUTOINCREMENT, time REAL NOT NULL, name TEXT NOT NULL)",
                          nullptr, nullptr, &err);
        if (rc == SQLITE_OK) return std::unique_ptr<AnalyticsLog>(new SqliteAnalyticsLog(db));
        Log::write("analytics: cannot use " + path + ": " + (err ? err : "unknown error") +
                   "; events are kept in memory for this run");
        sqlite3_free(err);
    } else {
        Log::write("analytics: cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory") +
                   "; events are kept in memory for this run");
    }
    // SQLite usually hands back a handle even when opening fails, and it must be closed; running
    // out of memory leaves it null.
    if (db) sqlite3_close(db);
    return std::make_unique<MemoryAnalyticsLog>();
}

SqliteAnalyticsLog::~SqliteAnalyticsLog() { sqlite3_close(db_); }

void SqliteAnalyticsLog::add(const AnalyticsEvent& event) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(db_, "INSERT INTO analytics_events (time, name) VALUES (?, ?)", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_double(st, 1, event.time);
        sqlite3_bind_text(st, 2, event.name.c_str(), int(event.name.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        Log::write("analytics: event " + event.name + " not stored: " + sqlite3_errmsg(db_));
}

// Rows from earlier runs are included, as the table outlives the process. A failed query gives an
// empty list, and an error midway gives the rows read so far.
std::vector<AnalyticsEvent> SqliteAnalyticsLog::events() {
    std::vector<AnalyticsEvent> out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT time, name FROM analytics_events ORDER BY id", -1, &st, nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(st, 1);
            out.push_back({sqlite3_column_double(st, 0), name ? reinterpret_cast<const char*>(name) : ""});
        }
    }
    sqlite3_finalize(st);
    return out;
}

}  // namespace tc
