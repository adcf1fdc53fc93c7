// Malformed scene files and scripts, through the real programs: the scene checker
// names file, line and column and fails; a running game that meets the same file when
// it loads a scene says so and keeps running the scene it has.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tests/reliability/Proc.h"

using namespace reltest;
using json = nlohmann::json;

namespace {

const std::string kContent = kSource + "/content";

// One broken scene per kind of error, with where the error is. The templates used by
// the cycle case are written next to the scenes.
struct Broken {
    const char* kind;
    std::string text;
    std::string file;  // the file the problem is in, relative to the content folder ("" = the scene)
    int line, column;
    const char* fragment;
};

// before, a NUL byte, after.
std::string nul(const std::string& before, const std::string& after) { return before + '\0' + after; }

const std::string kDeep = "{\"objects\": " + std::string(6000, '[') + std::string(6000, ']') + "}";

const std::vector<Broken> kBroken = {
    {"syntax", "{\"objects\": [\n  {\"name\": \"A\",}\n]}", "", 2, 16, "syntax error"},
    {"unknown component", "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\n    \"Nope\": {}}}]}", "", 3, 13,
     "unknown component \"Nope\""},
    {"unknown field", "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\"UIImage\": {\n    \"fillAmout\": 1}}}]}", "",
     3, 18, "unknown field UIImage.fillAmout"},
    {"wrong type", "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\"UIImage\": {\n    \"fillAmount\": \"full\"}}}]}",
     "", 3, 19, "expected"},
    {"broken reference path",
     "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\"UISlider\": {\n    \"fillRect\": \"/A/Missing/Bar\"}}}]}", "",
     3, 17, "does not resolve: /A/Missing/Bar"},
    {"template cycle", "{\"objects\": [\n  {\"template\": \"templates/loop_a.json\"}]}", "templates/loop_b.json", 3, 16,
     "template cycle"},
    {"unknown method in a binding",
     "{\"objects\": [\n  {\"name\": \"A\", \"components\": {\"UIButton\": {\n"
     "    \"onClick\": [{\"target\": \".\", \"call\": \"UIImage.explode\"}]}}}]}",
     "", 3, 17, "unknown method in a binding: UIImage.explode"},
    {"nesting thousands of levels deep", kDeep, "", 1, 12 + 256, "nesting deeper than 256"},
    {"number beyond a double", "{\"objects\": [\n  {\"name\": \"A\", \"layer\": 1e999}]}", "", 2, 26,
     "number overflow parsing '1e999'"},
    // A NUL byte used to end the text where it stood: what follows it went unseen.
    {"NUL after a whole scene", nul("{\"objects\": []}\n", "{\"objects\": 5}"), "", 2, 1, "NUL byte"},
    {"NUL between two values", nul("{\"objects\": [\n  {\"name\": \"A\"}", ", 7]}"), "", 2, 16,
     "NUL byte"},
    {"NUL inside a comment", nul("{\"objects\": []} // end", " ]]]"), "", 1, 23, "NUL byte"},
    {"NUL inside a string", nul("{\"objects\": [\n  {\"name\": \"A", "B\"}]}"), "", 2, 14, "NUL byte"},
    {"NUL in a template", "{\"objects\": [\n  {\"template\": \"templates/nul.json\"}]}", "templates/nul.json", 2, 17,
     "NUL byte"},
};

void writeTemplates(const std::string& content) {
    fs::create_directories(content + "/templates");
    spit(content + "/templates/loop_a.json", "{\"name\": \"LoopA\",\n \"children\": [\n  {\"template\": \"templates/loop_b.json\"}]}");
    spit(content + "/templates/loop_b.json", "{\"name\": \"LoopB\",\n \"children\": [\n  {\"template\": \"templates/loop_a.json\"}]}");
    spit(content + "/templates/nul.json", nul("{\"name\": \"Nul\",\n \"children\": []}", ", {\"name\": 3}"));
}

std::string where(const std::string& content, const Broken& b, const std::string& sceneFile) {
    std::string file = b.file.empty() ? sceneFile : content + "/" + b.file;
    return file + ":" + std::to_string(b.line) + ":" + std::to_string(b.column) + ": ";
}

class MalformedContent : public ::testing::Test {
protected:
    void SetUp() override { root = tempDir("malformed"); }
    void TearDown() override { removeTree(root); }
    std::string root;
};

TEST_F(MalformedContent, TheSceneCheckerNamesFileLineAndColumnAndFails) {
    const std::string content = root + "/content";
    fs::create_directories(content + "/scenes");
    writeTemplates(content);
    for (const Broken& b : kBroken) {
        SCOPED_TRACE(b.kind);
        const std::string scene = content + "/scenes/Broken.json";
        spit(scene, b.text);
        RunArgs r;
        r.args = {"--content", content, scene};
        Outcome o = runIn(root, kBin + "/scenecheck", r);
        EXPECT_EQ(o.status, 1) << o.out;
        auto at = linesWith(o.out, where(content, b, scene));
        ASSERT_FALSE(at.empty()) << "expected " << where(content, b, scene) << " in\n" << o.out.substr(0, 2000);
        EXPECT_NE(at[0].find(b.fragment), std::string::npos) << at[0];
    }
    // The checker itself survives what it checks, including the deep file in a folder.
    spit(content + "/scenes/Broken.json", kDeep);
    RunArgs folder;
    folder.args = {content};
    Outcome o = runIn(root, kBin + "/scenecheck", folder);
    EXPECT_EQ(o.status, 1) << o.out;
    EXPECT_EQ(o.signal, 0);
}

// The menu's mission button loads the gameplay scene; here that file is broken in
// each way. The game logs where, and the menu goes on.
TEST_F(MalformedContent, AGameThatMeetsABrokenSceneShowsWhereAndStaysUp) {
    const std::string content = root + "/content";
    fs::create_directories(content + "/scenes");
    fs::copy_file(kContent + "/scenes/Main_Menu.json", content + "/scenes/Main_Menu.json");
    // The menu's own films and models come along; only the gameplay scene is broken.
    for (const char* dir : {"/video", "/meshes"})
        if (fileExists(kContent + dir)) fs::copy(kContent + dir, content + dir, fs::copy_options::recursive);
    writeTemplates(content);
    const std::string script = root + "/play.script";
    spit(script,
         "frames 30\ntap /UI/MainMenu/Play\nframes 30\ntap /UI/LevelSelection/Level1\nframes 240\n"
         "dump after\n");
    for (const Broken& b : kBroken) {
        SCOPED_TRACE(b.kind);
        const std::string scene = content + "/scenes/Level1.json";
        spit(scene, b.text);
        const std::string dump = root + "/dump.jsonl";
        RunArgs r;
        r.args = {"--headless", "--content", content, "--scene", "Main_Menu", "--data-dir", root + "/data",
                  "--script", script, "--dump", dump};
        Outcome o = runIn(root, kGame, r);
        ASSERT_EQ(o.status, 0) << o.out.substr(0, 3000);
        EXPECT_FALSE(linesWith(o.out, where(content, b, scene)).empty())
            << "expected " << where(content, b, scene) << " in\n" << o.out.substr(0, 3000);
        std::ifstream in(dump);
        std::string line, last;
        while (std::getline(in, line)) last = line;
        ASSERT_FALSE(last.empty());
        json d = json::parse(last);
        EXPECT_EQ(d["scene"], "Main_Menu");
        EXPECT_EQ(d["label"], "end");
        EXPECT_EQ(d["prefs"]["Selected_level"], 1);
    }
}

// Script lines with values nested far deeper than any real one: refused or run, never
// a crash.
TEST_F(MalformedContent, DeeplyNestedScriptValuesDoNotCrashTheGame) {
    const std::string deep = std::string(200000, '[') + std::string(200000, ']');
    const std::vector<std::string> lines = {
        "call /Menu Menus_Script_Handler.PlayLevel " + deep,
        "set /Sound/MenuMusic AudioSource.volume " + deep,
        "set-pref string Name " + std::string(200000, '"'),
        "set-pref float MusicValue 1e999",
        "wait 1e999",
        "frames 99999999999999999999999",
    };
    for (const std::string& l : lines) {
        SCOPED_TRACE(l.substr(0, 60));
        const std::string script = root + "/deep.script";
        spit(script, "frames 2\n" + l + "\nframes 2\n");
        RunArgs r;
        r.args = {"--headless", "--scene", "Main_Menu", "--data-dir", root + "/data", "--script", script};
        Outcome o = runIn(root, kGame, r);
        EXPECT_EQ(o.signal, 0) << o.out.substr(0, 2000);
        EXPECT_TRUE(o.status == 0 || o.status == 2) << o.status << "\n" << o.out.substr(0, 2000);
        if (o.status == 2) {
            EXPECT_FALSE(linesWith(o.out, script + ":2: ").empty()) << o.out.substr(0, 2000);
        }
    }
}

// The real game given a script with a NUL byte: it stops before running anything, with
// file, line and column.
TEST_F(MalformedContent, AScriptWithANulByteStopsWithFileLineAndColumn) {
    const std::string script = root + "/nul.script";
    spit(script, "frames 2\nset-pref int XP 123" + std::string(1, '\0') + "99\nframes 2\n");
    RunArgs r;
    r.args = {"--headless", "--scene", "Main_Menu", "--data-dir", root + "/data", "--script", script};
    Outcome o = runIn(root, kGame, r);
    EXPECT_EQ(o.signal, 0);
    EXPECT_EQ(o.status, 2) << o.out.substr(0, 2000);
    auto at = linesWith(o.out, script + ":2:20: NUL byte");
    EXPECT_EQ(at.size(), 1u) << o.out.substr(0, 2000);
}

}  // namespace
