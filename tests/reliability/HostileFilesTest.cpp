// The real game meets a damaged or hostile preference file or folder: each case gives
// one clear line, the menu runs, and nothing the player had is deleted or overwritten.
// (The store's own behaviour on these files is in tests/engine/PrefStoreTest.cpp; here
// the whole program is run on them.)
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <random>

#include "engine/core/Log.h"
#include "engine/prefs/SqlitePrefStore.h"
#include "engine/ui/Notice.h"
#include "tests/reliability/Proc.h"

using namespace reltest;
using json = nlohmann::json;

namespace {

const std::string kMenu = "Main_Menu";

// A saved file with some progress, as the game leaves it.
void saveProgress(const std::string& dir) {
    fs::create_directories(dir);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/prefs.sqlite").c_str(), &db), SQLITE_OK);
    const char* sql =
        "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
        "PRAGMA application_id = 1413697606; PRAGMA user_version = 1;"
        "INSERT INTO prefs VALUES ('XP', 'i', 1234), ('unlockLevel', 'i', 4), ('unLockTruck2', 'i', 1),"
        " ('MusicValue', 'f', 0.25);";
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    // Enough rows that cutting the file in half cuts into the table.
    for (int i = 0; i < 20; ++i) {
        std::string row = "INSERT INTO prefs VALUES ('pad" + std::to_string(i) + "', 's', '" + std::string(2000, 'p') + "');";
        sqlite3_exec(db, row.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

void plainSqlite(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

json lastDump(const std::string& file) {
    std::ifstream in(file);
    std::string line, last;
    while (std::getline(in, line))
        if (!line.empty()) last = line;
    return last.empty() ? json() : json::parse(last);
}

RunArgs menuRun(const std::string& dataDir, const std::string& dump) {
    RunArgs r;
    r.args = {"--headless", "--scene", kMenu, "--frames", "30"};
    if (!dump.empty()) r.args.insert(r.args.end(), {"--dump", dump});
    if (!dataDir.empty()) r.args.insert(r.args.end(), {"--data-dir", dataDir});
    return r;
}

// Lines the preference store wrote.
std::vector<std::string> storeLines(const Outcome& o) { return linesWith(o.out, "preferences: "); }

class HostileFiles : public ::testing::Test {
protected:
    void SetUp() override { root = tempDir("hostile"); }
    void TearDown() override { removeTree(root); }
    std::string root;
};

// Damaged files: moved aside byte for byte, named in the one line, the menu runs from
// defaults and the next run finds a working store.
TEST_F(HostileFiles, ADamagedFileIsKeptAsideAndTheMenuRuns) {
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> damage;
    };
    const std::vector<Case> cases = {
        {"truncated to half", [](const std::string& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
        {"truncated inside the header", [](const std::string& f) { fs::resize_file(f, 60); }},
        {"random bytes",
         [](const std::string& f) {
             std::mt19937 g(3);
             std::string b(16384, '\0');
             for (auto& c : b) c = char(g());
             spit(f, b);
         }},
        {"foreign schema",
         [](const std::string& f) {
             fs::remove(f);
             plainSqlite(f, "CREATE TABLE highscores (who TEXT, points INTEGER); INSERT INTO highscores VALUES ('x', 9);");
         }},
        {"empty table of another program",
         [](const std::string& f) {
             fs::remove(f);
             plainSqlite(f, "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
                            "PRAGMA application_id = 7;");
         }},
        // SQLite answers this one "attempt to write a readonly database", as for a folder.
        {"a header byte that marks the file read-only",
         [](const std::string& f) {
             std::string b = slurp(f);
             b[18] = 3;
             spit(f, b);
         }},
        {"a header byte that SQLite calls an unsupported format",
         [](const std::string& f) {
             std::string b = slurp(f);
             b[47] = 9;
             spit(f, b);
         }},
        {"a trigger that refuses every save",
         [](const std::string& f) {
             plainSqlite(f, "CREATE TRIGGER no BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END;");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = root + "/" + std::to_string(&c - cases.data());
        saveProgress(data);
        c.damage(data + "/prefs.sqlite");
        const std::string damaged = slurp(data + "/prefs.sqlite");
        const std::string dump = data + ".jsonl";

        Outcome o = runIn(root, kGame, menuRun(data, dump));
        ASSERT_EQ(o.status, 0) << o.out;
        auto lines = storeLines(o);
        ASSERT_EQ(lines.size(), 1u) << o.out;
        std::string aside;
        for (auto& n : filesIn(data))
            if (n.find(".damaged-") != std::string::npos && n.find("-journal") == std::string::npos) aside = n;
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(slurp(data + "/" + aside), damaged);
        EXPECT_NE(lines[0].find(data + "/" + aside), std::string::npos) << lines[0];
        EXPECT_EQ(lastDump(dump)["scene"], kMenu);

        // The next start is clean and keeps what this one saved.
        Outcome again = runIn(root, kGame, menuRun(data, dump));
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_TRUE(storeLines(again).empty()) << again.out;
        EXPECT_EQ(slurp(data + "/" + aside), damaged);
    }
}

// Damage that leaves the progress readable: a write-ahead log of another database
// beside the file, and a row the store cannot read. The menu shows the saved progress
// (all but the one damaged value), one line says what was kept where, byte for byte,
// and the next start is clean.
TEST_F(HostileFiles, AStrayLogOrAnUnreadableRowKeepsTheRestOfTheProgress) {
    struct Case {
        const char* name;
        std::function<void(const std::string& data)> damage;
        const char* keptAs;  // part of the kept file's name
        int xp;              // what the menu then has for XP
    };
    const std::vector<Case> cases = {
        {"write-ahead log of another database",
         [](const std::string& data) {
             const std::string other = data + "-other.sqlite";
             sqlite3* db = nullptr;
             sqlite3_open(other.c_str(), &db);
             sqlite3_exec(db,
                          "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                          "CREATE TABLE t (x); INSERT INTO t VALUES (1);",
                          nullptr, nullptr, nullptr);
             fs::copy_file(other + "-wal", data + "/prefs.sqlite-wal");
             sqlite3_close(db);
         },
         "prefs.sqlite-wal.stray-", 1234},
        {"XP kept as text", [](const std::string& data) { plainSqlite(data + "/prefs.sqlite", "UPDATE prefs SET value = '1234' WHERE key = 'XP'"); },
         "prefs.sqlite.damaged-", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string data = root + "/" + std::to_string(&c - cases.data());
        saveProgress(data);
        c.damage(data);
        std::string keptName;
        const std::string before =
            slurp(data + (std::string(c.keptAs).find("-wal") != std::string::npos ? "/prefs.sqlite-wal" : "/prefs.sqlite"));
        const std::string dump = data + ".jsonl";
        Outcome o = runIn(root, kGame, menuRun(data, dump));
        ASSERT_EQ(o.status, 0) << o.out;
        auto lines = storeLines(o);
        ASSERT_EQ(lines.size(), 1u) << o.out;
        for (auto& n : filesIn(data))
            if (n.find(c.keptAs) != std::string::npos) keptName = n;
        ASSERT_FALSE(keptName.empty()) << o.out;
        EXPECT_EQ(slurp(data + "/" + keptName), before);
        EXPECT_NE(lines[0].find(data + "/" + keptName), std::string::npos) << lines[0];
        json d = lastDump(dump);
        EXPECT_EQ(d["scene"], kMenu);
        EXPECT_EQ(d["prefs"].value("XP", 0), c.xp);
        EXPECT_EQ(d["prefs"]["unlockLevel"], 4);
        EXPECT_EQ(d["prefs"]["unLockTruck2"], 1);

        Outcome again = runIn(root, kGame, menuRun(data, dump));
        ASSERT_EQ(again.status, 0) << again.out;
        EXPECT_TRUE(storeLines(again).empty()) << again.out;
        EXPECT_EQ(lastDump(dump)["prefs"]["unlockLevel"], 4);
    }
}

// Folders the game cannot write: the saved values are still shown, nothing is changed
// on the disk, one line says that settings live in memory for this run.
TEST_F(HostileFiles, AFolderThatCannotBeWrittenLeavesEverythingAsItWas) {
    {
        SCOPED_TRACE("read-only data folder");
        const std::string data = root + "/ro";
        saveProgress(data);
        const std::string before = slurp(data + "/prefs.sqlite");
        ::chmod(data.c_str(), 0555);
        ::chmod((data + "/prefs.sqlite").c_str(), 0444);
        const std::string dump = root + "/ro-dump/d.jsonl";
        fs::create_directories(root + "/ro-dump");
        ::chmod((root + "/ro-dump").c_str(), 0777);
        RunArgs r = menuRun(data, dump);
        r.asNobody = true;  // root writes anywhere
        Outcome o = runIn(root + "/ro-dump", kGame, r);
        ASSERT_EQ(o.status, 0) << o.out;
        auto lines = storeLines(o);
        ASSERT_EQ(lines.size(), 1u) << o.out;
        EXPECT_NE(lines[0].find(data), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("kept in memory"), std::string::npos) << lines[0];
        EXPECT_EQ(slurp(data + "/prefs.sqlite"), before);
        EXPECT_EQ(filesIn(data), std::vector<std::string>{"prefs.sqlite"});
        json d = lastDump(dump);
        EXPECT_EQ(d["scene"], kMenu);
        EXPECT_EQ(d["prefs"]["XP"], 1234);
        EXPECT_EQ(d["prefs"]["unlockLevel"], 4);
    }
    {
        SCOPED_TRACE("data folder that is a file");
        const std::string data = root + "/plain-file";
        spit(data, "not a folder");
        const std::string dump = root + "/file.jsonl";
        Outcome o = runIn(root, kGame, menuRun(data, dump));
        ASSERT_EQ(o.status, 0) << o.out;
        auto lines = storeLines(o);
        ASSERT_EQ(lines.size(), 1u) << o.out;
        EXPECT_NE(lines[0].find(data), std::string::npos) << lines[0];
        EXPECT_EQ(slurp(data), "not a folder");
        EXPECT_EQ(lastDump(dump)["scene"], kMenu);
    }
}

// A full disk: the write fails, one line says so, the run goes on, and what was saved
// before is untouched and still sound.
TEST_F(HostileFiles, AFullDiskLosesNothingAlreadySaved) {
    const std::string data = root + "/full";
    saveProgress(data);
    const std::string script = root + "/big.script";
    spit(script, "frames 5\nset-pref string Notes " + std::string(300000, 'n') + "\nset-pref int XP 99\nframes 5\n");
    // No state dump in this run: the size limit holds for every file it writes.
    RunArgs r = menuRun(data, "");
    r.args.insert(r.args.end(), {"--script", script});
    r.fileSizeLimit = rlim_t(fs::file_size(data + "/prefs.sqlite"));
    Outcome o = runIn(root, kGame, r);
    ASSERT_EQ(o.status, 0) << o.out;
    auto lines = storeLines(o);
    ASSERT_EQ(lines.size(), 1u) << o.out;
    EXPECT_NE(lines[0].find("could not save"), std::string::npos) << lines[0];

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data + "/prefs.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok");
    sqlite3_finalize(st);
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'unlockLevel'", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 4);
    sqlite3_finalize(st);
    sqlite3_close(db);

    // With room again, the next start reads the file as it was: nothing moved aside.
    const std::string dump = root + "/full.jsonl";
    Outcome again = runIn(root, kGame, menuRun(data, dump));
    ASSERT_EQ(again.status, 0) << again.out;
    EXPECT_TRUE(storeLines(again).empty()) << again.out;
    EXPECT_EQ(lastDump(dump)["prefs"]["unlockLevel"], 4);
    for (auto& n : filesIn(data)) EXPECT_EQ(n.find("damaged"), std::string::npos) << n;
}

// Where the store lives without --data-dir: the base-directory convention.
TEST_F(HostileFiles, TheDataFolderFollowsXdgDataHomeOrTheHomeDefault) {
    struct Case {
        const char* name;
        std::optional<std::string> xdg;  // nullopt: unset
        std::string want;                // relative to root
    };
    const std::vector<Case> cases = {
        {"empty", std::string(), "home/.local/share/transport-cadet/prefs.sqlite"},
        {"unset", std::nullopt, "home/.local/share/transport-cadet/prefs.sqlite"},
        {"relative", std::string("rel/data"), "home/.local/share/transport-cadet/prefs.sqlite"},
        {"absolute", root + "/xdg", "xdg/transport-cadet/prefs.sqlite"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root + "/home");
        fs::remove_all(root + "/xdg");
        fs::create_directories(root + "/home");
        RunArgs r = menuRun("", root + "/xdg.jsonl");
        r.env = {{"HOME", root + "/home"}, {"XDG_DATA_HOME", c.xdg}};
        r.args.insert(r.args.end(), {"--script", root + "/xp.script"});
        spit(root + "/xp.script", "set-pref int XP 700\n");
        Outcome o = runIn(root, kGame, r);
        ASSERT_EQ(o.status, 0) << o.out;
        EXPECT_TRUE(storeLines(o).empty()) << o.out;
        EXPECT_TRUE(fileExists(root + "/" + c.want)) << o.out;
        EXPECT_FALSE(fileExists(root + "/rel")) << "a relative XDG_DATA_HOME was used";
    }
}

// What the log line says is also put on screen (window mode draws the notices).
TEST_F(HostileFiles, EveryStoreProblemIsAlsoANoticeForThePlayer) {
    const std::string data = root + "/notice";
    fs::create_directories(data);
    spit(data + "/prefs.sqlite", "garbage, not a database");
    tc::Log::clear();
    tc::Notice::clear();
    tc::Notice::showStoreProblems();  // as the game does at start-up
    auto store = tc::SqlitePrefStore::open(data);
    ASSERT_EQ(tc::Log::count(), 1u);
    ASSERT_EQ(tc::Notice::messages().size(), 1u);
    const std::string& text = tc::Notice::messages()[0].text;
    EXPECT_NE(text.find(data + "/prefs.sqlite.damaged-"), std::string::npos) << text;
    EXPECT_NE(tc::Log::lines()[0].find(text.substr(text.find(data))), std::string::npos);

    tc::Notice::clear();
    spit(root + "/a-file", "x");
    auto fallback = tc::SqlitePrefStore::open(root + "/a-file");
    ASSERT_EQ(tc::Notice::messages().size(), 1u);
    EXPECT_NE(tc::Notice::messages()[0].text.find("kept in memory"), std::string::npos);
    tc::Notice::clear();
    tc::Prefs::setProblemSink({});
}

}  // namespace
