#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/prefs/Prefs.h"

namespace tc {

// One event: the scaled game time when it was recorded, and its name.
using AnalyticsEvent = StoredEvent;

// Where analytics events are kept.
class AnalyticsLog {
public:
    virtual ~AnalyticsLog() = default;
    virtual void add(const AnalyticsEvent& event) = 0;
    virtual std::vector<AnalyticsEvent> events() = 0;
};

// Tests, and the default before the game installs its log.
class MemoryAnalyticsLog : public AnalyticsLog {
public:
    void add(const AnalyticsEvent& event) override { events_.push_back(event); }
    std::vector<AnalyticsEvent> events() override { return events_; }

private:
    std::vector<AnalyticsEvent> events_;
};

// The events in the engine's store, beside the saved progress (the store in use when
// each call is made: Prefs::store()). The file store commits each event and keeps one
// it cannot write for this run; see engine/prefs/SqlitePrefStore.h.
class StoredAnalyticsLog : public AnalyticsLog {
public:
    void add(const AnalyticsEvent& event) override { Prefs::store().addEvent(event); }
    std::vector<AnalyticsEvent> events() override { return Prefs::store().events(); }
};

}  // namespace tc
