#pragma once
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

namespace tc {

// A JSON text (comments allowed) parsed with the byte offset of every value, so that
// messages about a value can name its line and column. Keys keep their file order.
class JsonDocument {
public:
    using Value = nlohmann::ordered_json;

    struct Problem {
        int line = 0, column = 0;
        std::string message;
    };

    // Deeper nesting is refused before anything is built from it.
    static constexpr int kMaxDepth = 256;

    // nullopt with the problem filled in on a syntax error, a duplicate key or
    // nesting deeper than kMaxDepth.
    static std::optional<JsonDocument> parse(std::string text, Problem& problem);

    const Value& root() const { return root_; }
    // Line and column (1-based, columns in characters) of the value at the JSON
    // pointer; the nearest enclosing value when the pointer is not a value.
    std::pair<int, int> position(const std::string& pointer) const;
    std::pair<int, int> positionOfOffset(size_t offset) const;

    // "/a/b" + "c/d" -> "/a/b/c~1d"
    static std::string child(const std::string& pointer, const std::string& key);
    static std::string child(const std::string& pointer, size_t index);

private:
    std::string text_;
    std::vector<size_t> lineStarts_;
    // Where each value starts, by JSON pointer: made when a position is first asked for.
    mutable std::unordered_map<std::string, size_t> offsets_;
    mutable bool offsetsMade_ = false;
    Value root_;
};

}  // namespace tc
