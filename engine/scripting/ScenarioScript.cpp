/*
 * Turns script text into a list of ScriptAction records and returns only when the whole text has
 * parsed. ScenarioScript::parse walks the text line by line, skips blank and comment lines, and
 * hands each remaining line, trimmed, to a short-lived LineParser that carries the file name and
 * line number for errors. LineParser::parse picks a branch by the first word, fetches the
 * arguments through split, and converts them with its number, integer, memberOf and value helpers.
 * Bad lines leave as a ScriptError, so the caller never gets a partial list.
 */
#include "engine/scripting/ScenarioScript.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Chars.h"

namespace tc {
namespace {

using json = nlohmann::json;

// Counting '\r' as space lets files with CRLF line ends parse like the others, since getline
// removes only the '\n'.
bool space(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && space(s[a])) ++a;
    while (b > a && space(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// The first n words and whatever follows them (trimmed).
struct Words {
    std::vector<std::string> words;
    std::string rest;
};
// With n = 2, "call A/B C.d  x y" gives the words "call" and "A/B" and the rest "C.d  x y":
// spacing inside the rest is kept.
Words split(const std::string& line, size_t n) {
    Words w;
    size_t i = 0;
    while (w.words.size() < n) {
        while (i < line.size() && space(line[i])) ++i;
        // A line that runs out early leaves fewer than n words, so callers must check the size
        // before indexing.
        if (i >= line.size()) break;
        size_t start = i;
        while (i < line.size() && !space(line[i])) ++i;
        w.words.push_back(line.substr(start, i - start));
    }
    w.rest = trim(i < line.size() ? line.substr(i) : std::string());
    return w;
}

// Keeps a reference to the file name, so that string must outlive the parser;
// ScenarioScript::parse uses it as a temporary within one statement.
class LineParser {
public:
    LineParser(const std::string& file, int line) : file_(file), line_(line) {}

    [[noreturn]] void fail(const std::string& m) const { throw ScriptError(file_, line_, m); }

    double number(const std::string& s, const char* what) const {
        double v = 0;
        auto [p, ec] = tc::fromChars(s.data(), s.data() + s.size(), v);
        // The conversion must use up the whole word: for "1.5x" it stops at the x and the word is
        // refused. The finite check keeps infinity and NaN out of the range tests that follow in
        // parse.
        if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) fail(std::string(what) + " must be a number: " + s);
        return v;
    }
    long integer(const std::string& s, const char* what) const {
        long v = 0;
        auto [p, ec] = tc::fromChars(s.data(), s.data() + s.size(), v);
        // "2.5" is refused here because the conversion stops at the dot; a number too large for
        // long is reported through ec.
        if (ec != std::errc() || p != s.data() + s.size()) fail(std::string(what) + " must be a whole number: " + s);
        return v;
    }
    void memberOf(const std::string& s, ScriptAction& a) const {
        size_t dot = s.find('.');
        // Exactly one dot with text on both sides passes: "A.b" does, while ".b", "A." and "A.b.c"
        // do not.
        if (dot == std::string::npos || dot == 0 || dot + 1 == s.size() || s.find('.', dot + 1) != std::string::npos)
            fail("expected Class.member, got " + s);
        a.component = s.substr(0, dot);
        a.member = s.substr(dot + 1);
    }
    // JSON, or the text itself as a string (bare words).
    static json value(const std::string& s) {
        // With exceptions turned off, a failed parse returns a discarded value, which the next
        // line turns into a plain string. So 12 becomes a number and true a boolean, while hello
        // becomes "hello"; the text "12" has to be written with its quotes.
        json v = json::parse(s, nullptr, false);
        if (v.is_discarded()) return json(s);
        return v;
    }

    ScriptAction parse(const std::string& text) const {
        using K = ScriptAction::Kind;
        Words head = split(text, 1);
        // Needs at least one word in text, which holds because blank lines are skipped before this
        // is called.
        const std::string& verb = head.words.at(0);
        ScriptAction a;
        a.line = line_;
        auto need = [&](size_t n, const char* usage) {
            // One word more than the n arguments, as the verb is word 0; arguments therefore start
            // at words[1].
            Words w = split(text, n + 1);
            if (w.words.size() != n + 1) fail("usage: " + std::string(usage));
            return w;
        };
        auto noRest = [&](const Words& w, const char* usage) {
            // Refuses surplus words. Actions whose last argument may contain spaces skip this
            // check and read rest instead.
            if (!w.rest.empty()) fail("usage: " + std::string(usage));
        };
        if (verb == "load") {
            a.kind = K::Load;
            auto w = need(1, "load SCENE");
            noRest(w, "load SCENE");
            a.name = w.words[1];
        } else if (verb == "wait") {
            a.kind = K::Wait;
            auto w = need(1, "wait SECONDS");
            noRest(w, "wait SECONDS");
            a.seconds = number(w.words[1], "SECONDS");
            // Both ends are allowed. The bound goes through long in the message so that it prints
            // as 3600, without decimals.
            if (a.seconds < 0 || a.seconds > ScenarioScript::kMaxSeconds)
                fail("SECONDS must lie in 0.." + std::to_string(long(ScenarioScript::kMaxSeconds)));
        } else if (verb == "frames") {
            a.kind = K::Frames;
            auto w = need(1, "frames N");
            noRest(w, "frames N");
            a.frames = integer(w.words[1], "N");
            if (a.frames < 0 || a.frames > ScenarioScript::kMaxFrames)
                fail("N must lie in 0.." + std::to_string(ScenarioScript::kMaxFrames));
        } else if (verb == "tap" || verb == "press" || verb == "release") {
            a.kind = verb == "tap" ? K::Tap : verb == "press" ? K::Press : K::Release;
            std::string usage = verb + " PATH";
            auto w = need(1, usage.c_str());
            noRest(w, usage.c_str());
            a.path = w.words[1];
        } else if (verb == "tap-bound") {
            a.kind = K::TapBound;
            auto w = need(1, "tap-bound Class.method");
            noRest(w, "tap-bound Class.method");
            memberOf(w.words[1], a);
        } else if (verb == "key") {
            a.kind = K::Key;
            auto w = need(1, "key NAME");
            noRest(w, "key NAME");
            a.name = w.words[1];
        } else if (verb == "hold-key") {
            a.kind = K::HoldKey;
            auto w = need(2, "hold-key NAME SECONDS");
            noRest(w, "hold-key NAME SECONDS");
            a.name = w.words[1];
            a.seconds = number(w.words[2], "SECONDS");
            if (a.seconds < 0 || a.seconds > ScenarioScript::kMaxSeconds)
                fail("SECONDS must lie in 0.." + std::to_string(long(ScenarioScript::kMaxSeconds)));
        } else if (verb == "joystick") {
            a.kind = K::Joystick;
            auto w = need(3, "joystick PATH H V");
            noRest(w, "joystick PATH H V");
            a.path = w.words[1];
            a.h = float(number(w.words[2], "H"));
            a.v = float(number(w.words[3], "V"));
        } else if (verb == "call") {
            a.kind = K::Call;
            auto w = need(2, "call PATH Class.method [ARG]");
            a.path = w.words[1];
            memberOf(w.words[2], a);
            // Without an argument the optional stays empty, which keeps "no argument" distinct
            // from a written null.
            if (!w.rest.empty()) a.value = value(w.rest);
        } else if (verb == "set") {
            a.kind = K::Set;
            auto w = need(2, "set PATH Class.field VALUE");
            // need counts only the words before VALUE, so a missing value has to be caught here.
            // VALUE is the rest of the line and may hold spaces, as in [1, 2, 3].
            if (w.rest.empty()) fail("usage: set PATH Class.field VALUE");
            a.path = w.words[1];
            memberOf(w.words[2], a);
            a.value = value(w.rest);
        } else if (verb == "set-pref") {
            a.kind = K::SetPref;
            auto w = need(2, "set-pref int|float|string KEY VALUE");
            if (w.rest.empty()) fail("usage: set-pref int|float|string KEY VALUE");
            a.prefType = w.words[1];
            a.name = w.words[2];
            if (a.prefType == "int") {
                long v = integer(w.rest, "VALUE");
                // long may be wider than int, so the range is tested before the cast below can
                // change the value.
                if (v < INT32_MIN || v > INT32_MAX) fail("VALUE is out of the integer range");
                a.value = int(v);
            } else if (a.prefType == "float") {
                a.value = float(number(w.rest, "VALUE"));
            } else if (a.prefType == "string") {
                // Only a leading quote selects JSON, so an unquoted 12 is stored as the string
                // "12". The index is valid because an empty rest was refused above, and an
                // unclosed quote gives a discarded value that fails the string test.
                json v = w.rest[0] == '"' ? json::parse(w.rest, nullptr, false) : json(w.rest);
                if (!v.is_string()) fail("VALUE must be a word or a JSON string: " + w.rest);
                a.value = v;
            } else {
                fail("the preference type is int, float or string, got " + a.prefType);
            }
        } else if (verb == "place") {
            a.kind = K::Place;
            auto w = need(5, "place PATH X Y Z HEADING");
            noRest(w, "place PATH X Y Z HEADING");
            a.path = w.words[1];
            const char* names[4] = {"X", "Y", "Z", "HEADING"};
            for (int i = 0; i < 4; ++i) {
                // Word 0 is the verb and word 1 the path, so X is word 2 and HEADING word 5.
                a.place[i] = float(number(w.words[size_t(i) + 2], names[i]));
                if (!std::isfinite(a.place[i]) || std::abs(a.place[i]) > 1e5f)
                    fail(std::string(names[i]) + " must lie within -100000..100000");
            }
        } else if (verb == "dump") {
            a.kind = K::Dump;
            // Splits off the verb alone, so that a label may hold several words, as in "dump after
            // the jump".
            Words w = split(text, 1);
            if (w.rest.empty()) fail("usage: dump LABEL");
            a.name = w.rest;
        } else {
            fail("unknown action \"" + verb + "\"");
        }
        return a;
    }

private:
    const std::string& file_;
    int line_;
};

}  // namespace

ScenarioScript ScenarioScript::parse(const std::string& text, const std::string& file) {
    ScenarioScript s;
    s.file = file;
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        ++line;
        // The value parsers stop at a NUL byte, so "123" followed by one and more text
        // would be read as 123: no line may hold one.
        if (size_t nul = raw.find('\0'); nul != std::string::npos) {
            // Columns count characters, not bytes: UTF-8 continuation bytes (10xxxxxx) are passed
            // over. A two-byte letter followed by the NUL gives column 2.
            int column = 1;
            for (size_t i = 0; i < nul; ++i)
                if ((static_cast<unsigned char>(raw[i]) & 0xC0) != 0x80) ++column;
            throw ScriptError(file, line, "NUL byte in the line", column);
        }
        std::string t = trim(raw);
        // Tested after trimming, so an indented '#' also starts a comment line. A '#' further
        // along stays part of the action.
        if (t.empty() || t[0] == '#') continue;
        s.actions.push_back(LineParser(file, line).parse(t));
    }
    return s;
}

ScenarioScript ScenarioScript::parseFile(const std::string& path) {
    // Binary mode hands the bytes over unchanged, leaving line ends to getline and trim.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScriptError(path, 0, "cannot read the script");
    std::ostringstream ss;
    ss << in.rdbuf();
    return parse(ss.str(), path);
}

}  // namespace tc
