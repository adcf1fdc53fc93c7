#pragma once
// Reading the state dumps a run writes (--dump, the scripts' `dump`): one JSON record a
// line, each with every object by path (docs/scripting.md).
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tctest {

inline std::vector<nlohmann::json> dumpRecords(const std::string& file) {
    std::vector<nlohmann::json> out;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) out.push_back(nlohmann::json::parse(line));
    return out;
}

// The record's object at `path`, or nullptr.
inline const nlohmann::json* objectIn(const nlohmann::json& record, const std::string& path) {
    for (auto& o : record["objects"])
        if (o["path"] == path) return &o;
    return nullptr;
}

}  // namespace tctest
