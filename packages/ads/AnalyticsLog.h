#pragma once
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace tc {

struct AnalyticsEvent {
    double time = 0;  // scaled game time when it was recorded
    std::string name;
};

// Where analytics events are kept.
class AnalyticsLog {
public:
    virtual ~AnalyticsLog() = default;
    virtual void add(const AnalyticsEvent& event) = 0;
    virtual std::vector<AnalyticsEvent> events() = 0;
};

// Tests, and the fallback when no database can be opened.
class MemoryAnalyticsLog : public AnalyticsLog {
public:
    void add(const AnalyticsEvent& event) override { events_.push_back(event); }
    std::vector<AnalyticsEvent> events() override { return events_; }

private:
    std::vector<AnalyticsEvent> events_;
};

// Table analytics_events (time, name) in the preference database,
// dataDir + "/prefs.sqlite", on a connection of its own.
class SqliteAnalyticsLog : public AnalyticsLog {
public:
    // Never fails: when the database cannot be opened, logs one line and returns an
    // in-memory log.
    static std::unique_ptr<AnalyticsLog> open(const std::string& dataDir);
    static constexpr const char* kTable = "analytics_events";

    ~SqliteAnalyticsLog() override;
    SqliteAnalyticsLog(const SqliteAnalyticsLog&) = delete;
    SqliteAnalyticsLog& operator=(const SqliteAnalyticsLog&) = delete;

    void add(const AnalyticsEvent& event) override;
    std::vector<AnalyticsEvent> events() override;

private:
    explicit SqliteAnalyticsLog(sqlite3* db) : db_(db) {}
    sqlite3* db_;
};

}  // namespace tc
