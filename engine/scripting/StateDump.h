#pragma once
#include <fstream>
#include <string>

#include "engine/scene/Registry.h"

namespace tc {

class Engine;

// The state of a run as one JSON object (the format is in docs/scripting.md): time,
// the active scene, every preference, every object with its components' registered
// fields, log lines and the calls that reached the platform and outside services.
// Appended as JSON Lines, one record per dump.
class StateDump {
public:
    // logFrom: the Log::count() from which log lines are included.
    static json record(Engine& engine, const std::string& label, size_t logFrom = 0);
    static json object(const SceneObject& o);

    // Truncates the file; false when it cannot be written. The first record carries
    // every log line kept since the start.
    bool open(const std::string& file);
    bool isOpen() const { return out_.is_open(); }
    // Appends one record with the log lines written since the previous one.
    bool write(Engine& engine, const std::string& label);

private:
    std::ofstream out_;
    size_t logCount_ = 0;
};

}  // namespace tc
