#include "engine/core/JsonDocument.h"

#include <deque>
#include <set>
#include <string_view>

namespace tc {
namespace {

// Walks a JSON text to find duplicate keys and to refuse deep nesting before the real
// parser builds anything, and (when given a map) to record where each value starts.
// Positions are wanted only for messages, so a load records them only once a message
// needs one. It gives up quietly on malformed text: the real parser then reports the
// syntax error.
class PositionScanner {
public:
    PositionScanner(const std::string& s, std::unordered_map<std::string, size_t>* at) : s_(s), at_(at) {}

    bool run() {
        if (!value("", 1)) return false;
        ws();
        return i_ == s_.size();
    }

    std::optional<size_t> tooDeepAt;
    std::optional<std::pair<size_t, std::string>> duplicate;

private:
    bool more() const { return i_ < s_.size(); }
    char peek() const { return more() ? s_[i_] : '\0'; }

    void ws() {
        while (more()) {
            char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i_;
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '/') {
                while (more() && s_[i_] != '\n') ++i_;
            } else if (c == '/' && i_ + 1 < s_.size() && s_[i_ + 1] == '*') {
                size_t end = s_.find("*/", i_ + 2);
                i_ = end == std::string::npos ? s_.size() : end + 2;
            } else {
                break;
            }
        }
    }

    bool stringToken() {
        if (peek() != '"') return false;
        ++i_;
        while (more()) {
            char c = s_[i_++];
            if (c == '\\') {
                if (!more()) return false;
                ++i_;
            } else if (c == '"') {
                return true;
            }
        }
        return false;
    }

    bool value(const std::string& ptr, int depth) {
        ws();
        if (!more()) return false;
        if (at_) (*at_)[ptr] = i_;
        char c = s_[i_];
        if (c == '{' || c == '[') {
            if (depth > JsonDocument::kMaxDepth) {
                tooDeepAt = i_;
                return false;
            }
            return c == '{' ? object(ptr, depth) : array(ptr, depth);
        }
        if (c == '"') return stringToken();
        size_t start = i_;
        while (more()) {
            char d = s_[i_];
            if (d == ',' || d == ']' || d == '}' || d == ' ' || d == '\t' || d == '\n' || d == '\r' || d == '/') break;
            ++i_;
        }
        return i_ > start;
    }

    // The keys of one object so far, for duplicates: a few in a scene's objects.
    class KeySet {
    public:
        bool insert(std::string_view k) {
            if (!many_.empty()) return many_.insert(k).second;
            for (std::string_view seen : few_)
                if (seen == k) return false;
            few_.push_back(k);
            if (few_.size() > 16) many_.insert(few_.begin(), few_.end());
            return true;
        }
        std::deque<std::string> decoded;  // keys written with escapes, decoded (stable storage)

    private:
        std::vector<std::string_view> few_;
        std::set<std::string_view> many_;
    };

    bool object(const std::string& ptr, int depth) {
        ++i_;
        ws();
        if (peek() == '}') {
            ++i_;
            return true;
        }
        KeySet keys;
        const std::string none;
        for (;;) {
            ws();
            size_t ks = i_;
            if (!stringToken()) return false;
            std::string_view key(s_.data() + ks + 1, i_ - ks - 2);
            if (key.find('\\') != std::string_view::npos) {
                try {
                    keys.decoded.push_back(nlohmann::json::parse(s_.substr(ks, i_ - ks)).get<std::string>());
                } catch (const std::exception&) {
                    return false;
                }
                key = keys.decoded.back();
            }
            if (!keys.insert(key) && !duplicate) duplicate = std::make_pair(ks, std::string(key));
            ws();
            if (peek() != ':') return false;
            ++i_;
            if (!value(at_ ? JsonDocument::child(ptr, std::string(key)) : none, depth + 1)) return false;
            ws();
            if (peek() == ',') {
                ++i_;
                continue;
            }
            if (peek() == '}') {
                ++i_;
                return true;
            }
            return false;
        }
    }

    bool array(const std::string& ptr, int depth) {
        ++i_;
        ws();
        if (peek() == ']') {
            ++i_;
            return true;
        }
        const std::string none;
        for (size_t n = 0;; ++n) {
            if (!value(at_ ? JsonDocument::child(ptr, n) : none, depth + 1)) return false;
            ws();
            if (peek() == ',') {
                ++i_;
                continue;
            }
            if (peek() == ']') {
                ++i_;
                return true;
            }
            return false;
        }
    }

    const std::string& s_;
    std::unordered_map<std::string, size_t>* at_;
    size_t i_ = 0;
};

// "[json.exception.parse_error.101] parse error at line 1, column 2: syntax error ..."
// -> "syntax error ..."
std::string plainParseMessage(const std::string& what) {
    size_t colon = what.find(": ");
    size_t at = what.find("parse error");
    if (at != std::string::npos && colon != std::string::npos && colon > at) return what.substr(colon + 2);
    return what;
}

}  // namespace

std::string JsonDocument::child(const std::string& pointer, const std::string& key) {
    std::string out = pointer + "/";
    for (char c : key) {
        if (c == '~')
            out += "~0";
        else if (c == '/')
            out += "~1";
        else
            out += c;
    }
    return out;
}

std::string JsonDocument::child(const std::string& pointer, size_t index) {
    return pointer + "/" + std::to_string(index);
}

std::optional<JsonDocument> JsonDocument::parse(std::string text, Problem& problem) {
    JsonDocument d;
    d.text_ = std::move(text);
    d.lineStarts_.push_back(0);
    for (size_t i = 0; i < d.text_.size(); ++i)
        if (d.text_[i] == '\n') d.lineStarts_.push_back(i + 1);

    // The parser takes a NUL byte for the end of the text and would skip whatever
    // follows it unseen. JSON has no place for a raw one (inside a string it is written
    // \u0000), so the first is an error where it stands.
    if (size_t nul = d.text_.find('\0'); nul != std::string::npos) {
        auto [l, c] = d.positionOfOffset(nul);
        problem = {l, c, "NUL byte in the text (write it as \\u0000 inside a string)"};
        return std::nullopt;
    }
    PositionScanner scan(d.text_, nullptr);
    scan.run();
    if (scan.tooDeepAt) {
        auto [l, c] = d.positionOfOffset(*scan.tooDeepAt);
        problem = {l, c, "nesting deeper than " + std::to_string(kMaxDepth) + " levels"};
        return std::nullopt;
    }
    try {
        d.root_ = Value::parse(d.text_, nullptr, true, true);
    } catch (const Value::parse_error& e) {
        auto [l, c] = d.positionOfOffset(e.byte > 0 ? e.byte - 1 : 0);
        problem = {l, c, plainParseMessage(e.what())};
        return std::nullopt;
    } catch (const Value::out_of_range& e) {
        // A number too large for a double (1e999). The parser names the number but not
        // its place: the first spot where that text stands is where it was read.
        const std::string what = e.what();
        const std::string lead = "number overflow parsing '";
        size_t from = what.find(lead), offset = 0;
        if (from != std::string::npos && what.size() > from + lead.size() + 1) {
            size_t hit = d.text_.find(what.substr(from + lead.size(), what.size() - from - lead.size() - 1));
            if (hit != std::string::npos) offset = hit;
        }
        auto [l, c] = d.positionOfOffset(offset);
        problem = {l, c, from != std::string::npos ? what.substr(from) : what};
        return std::nullopt;
    }
    if (scan.duplicate) {
        auto [l, c] = d.positionOfOffset(scan.duplicate->first);
        problem = {l, c, "duplicate key \"" + scan.duplicate->second + "\""};
        return std::nullopt;
    }
    return d;
}

std::pair<int, int> JsonDocument::positionOfOffset(size_t offset) const {
    if (offset > text_.size()) offset = text_.size();
    size_t line = 0, lo = 0, hi = lineStarts_.size();
    while (lo < hi) {
        size_t mid = (lo + hi) / 2;
        if (lineStarts_[mid] <= offset) {
            line = mid;
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    int column = 1;
    for (size_t i = lineStarts_[line]; i < offset; ++i)
        if ((static_cast<unsigned char>(text_[i]) & 0xC0) != 0x80) ++column;
    return {int(line) + 1, column};
}

std::pair<int, int> JsonDocument::position(const std::string& pointer) const {
    if (!offsetsMade_) {
        PositionScanner(text_, &offsets_).run();
        offsetsMade_ = true;
    }
    std::string p = pointer;
    for (;;) {
        if (auto it = offsets_.find(p); it != offsets_.end()) return positionOfOffset(it->second);
        if (p.empty()) return {1, 1};
        p = p.substr(0, p.rfind('/'));
    }
}

}  // namespace tc
