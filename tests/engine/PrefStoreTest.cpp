// The preference store on disk: types kept, durability, damaged files, folders that
// cannot be written, writes that fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SqlitePrefStore.h"
#include "tests/support/TempFolder.h"

using namespace tc;
namespace fs = std::filesystem;

namespace {

std::string readFile(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void writeFile(const std::string& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::vector<std::string> damagedCopies(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) {
        std::string n = e.path().filename().string();
        if (n.rfind("prefs.sqlite.damaged-", 0) == 0 && n.find("-journal") == std::string::npos) out.push_back(n);
    }
    return out;
}

int countLines(const std::string& fragment) {
    int n = 0;
    for (auto& l : Log::lines())
        if (l.find(fragment) != std::string::npos) ++n;
    return n;
}

// Runs body in a child process; returns what it wrote to its pipe. The child ends
// with _exit so nothing of the test program runs twice.
std::string inChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out;
        try {
            out = body();
        } catch (const std::exception& e) {
            out = std::string("exception: ") + e.what();
        }
        ssize_t w = ::write(fds[1], out.data(), out.size());
        (void)w;
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string got;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) got.append(buf, size_t(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return got;
}

// In a child process: no file may grow beyond size bytes, as on a full disk (the
// write fails instead of the signal ending the process). Returns the old limit.
rlimit fillTheDiskAt(uintmax_t size) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    lim.rlim_cur = rlim_t(size);
    ::setrlimit(RLIMIT_FSIZE, &lim);
    return old;
}

class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clear();
        dir = tctest::tempDir("prefs");
    }
    void TearDown() override {
        Prefs::useMemory();
        tctest::removeTree(dir);
    }
    std::string file() const { return dir + "/prefs.sqlite"; }
    void reopen() { Prefs::setStore(SqlitePrefStore::open(dir)); }
    bool onDisk() { return dynamic_cast<SqlitePrefStore*>(&Prefs::store()) != nullptr; }

    std::string dir;
};

TEST_F(PrefStoreTest, EveryTypeSurvivesReopeningBitForBit) {
    struct IntCase {
        const char* key;
        int value;
    };
    struct FloatCase {
        const char* key;
        float value;
    };
    struct StringCase {
        const char* key;
        std::string value;
    };
    const std::vector<IntCase> ints = {
        {"Selected_level", 7}, {"XP", -1500}, {"max", std::numeric_limits<int>::max()},
        {"min", std::numeric_limits<int>::min()}, {"zero", 0}};
    const std::vector<FloatCase> floats = {
        {"MusicValue", 0.4f}, {"FXValue", 0.1f}, {"tiny", 1e-38f}, {"negzero", -0.0f},
        {"big", std::numeric_limits<float>::max()}, {"inf", std::numeric_limits<float>::infinity()},
        {"nan", std::numeric_limits<float>::quiet_NaN()}};
    const std::vector<StringCase> strings = {
        {"name", "Cadet"}, {"empty", ""}, {"quote", "it's \"fine\"; DROP TABLE prefs;--"},
        {"utf8", "\xC3\xA9t\xC3\xA9"}, {"nul", std::string("a\0b", 3)}, {"key with spaces", "x"}};

    reopen();
    ASSERT_TRUE(onDisk());
    for (auto& c : ints) Prefs::setInt(c.key, c.value);
    for (auto& c : floats) Prefs::setFloat(c.key, c.value);
    for (auto& c : strings) Prefs::setString(c.key, c.value);
    reopen();
    ASSERT_TRUE(onDisk());

    for (auto& c : ints) EXPECT_EQ(Prefs::getInt(c.key, 12345), c.value) << c.key;
    for (auto& c : floats) {
        float got = Prefs::getFloat(c.key, 12345.0f);
        if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(got)) << c.key;
        else
            EXPECT_EQ(std::memcmp(&got, &c.value, sizeof got), 0) << c.key << " read " << got;
    }
    for (auto& c : strings) EXPECT_EQ(Prefs::getString(c.key, "default"), c.value) << c.key;
    EXPECT_EQ(Prefs::all().size(), ints.size() + floats.size() + strings.size());
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
}

TEST_F(PrefStoreTest, WrongTypeReadsGiveTheDefaultAndAbsentKeysToo) {
    reopen();
    Prefs::setInt("level", 3);
    Prefs::setFloat("volume", 0.5f);
    Prefs::setString("name", "7");
    // A key rewritten with another type keeps only the new type.
    Prefs::setInt("changes", 9);
    Prefs::setFloat("changes", 2.5f);
    reopen();

    EXPECT_EQ(Prefs::getFloat("level", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::getString("level", "d"), "d");
    EXPECT_EQ(Prefs::getInt("volume", -1), -1);
    EXPECT_EQ(Prefs::getString("volume", "d"), "d");
    EXPECT_EQ(Prefs::getInt("name", -1), -1);
    EXPECT_EQ(Prefs::getFloat("name", -1.0f), -1.0f);
    EXPECT_EQ(Prefs::getInt("changes", -1), -1);
    EXPECT_EQ(Prefs::getFloat("changes", -1.0f), 2.5f);
    EXPECT_EQ(Prefs::getInt("absent", 42), 42);
    EXPECT_EQ(Prefs::getInt("Level", 42), 42);  // keys are case-sensitive
    EXPECT_EQ(Prefs::getInt("level", 0), 3);
}

// The store keeps its one-key read prepared between calls (settings are read every
// frame). Each read still sees the writes before it, and between reads the file is free:
// another connection can take it for itself at once.
TEST_F(PrefStoreTest, AKeptReadSeesEveryWriteAndHoldsNoLockBetweenReads) {
    reopen();
    ASSERT_TRUE(onDisk());
    EXPECT_EQ(Prefs::getInt("XP", -1), -1);
    Prefs::setInt("XP", 500);
    EXPECT_EQ(Prefs::getInt("XP", -1), 500);
    Prefs::setInt("XP", 1000);
    EXPECT_EQ(Prefs::getInt("XP", -1), 1000);
    Prefs::setString("XP", "many");
    EXPECT_EQ(Prefs::getInt("XP", -1), -1);
    EXPECT_EQ(Prefs::getString("XP", ""), "many");
    EXPECT_EQ(Prefs::getInt("absent", 7), 7);

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, &err), SQLITE_OK)
        << (err ? err : "") << ": a read left the file locked";
    sqlite3_free(err);
    sqlite3_close(other);
    EXPECT_TRUE(Prefs::store().addEvent({1.0, "level_start"}));
    EXPECT_EQ(Prefs::store().events().size(), 1u);
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
}

// A key read or written before is answered without the file (the game reads some
// settings every frame): while another program holds the file locked, those keys
// still read as saved, absent ones included, and a key not asked for since the store
// opened gets its default with one line. Writes after the lock is gone read back as
// written, in this run and the next.
TEST_F(PrefStoreTest, KeysReadBeforeAreAnsweredWhileTheFileIsLockedElsewhere) {
    reopen();
    ASSERT_TRUE(onDisk());
    Prefs::setInt("XP", 500);
    Prefs::setFloat("MusicValue", 0.25f);
    reopen();
    EXPECT_EQ(Prefs::getInt("XP", -1), 500);
    EXPECT_EQ(Prefs::getInt("Ads.Enabled", 1), 1);  // absent

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    Log::clear();
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_EQ(Prefs::getInt("XP", -1), 500);
        EXPECT_EQ(Prefs::getInt("Ads.Enabled", 1), 1);
    }
    EXPECT_TRUE(Log::lines().empty()) << Log::lines().front();
    EXPECT_FLOAT_EQ(Prefs::getFloat("MusicValue", 0.8f), 0.8f);
    EXPECT_EQ(countLines("could not read"), 1);
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_FLOAT_EQ(Prefs::getFloat("MusicValue", 0.8f), 0.25f);
    Prefs::setInt("XP", 1000);
    Prefs::setInt("Ads.Enabled", 0);
    EXPECT_EQ(Prefs::getInt("XP", -1), 1000);
    EXPECT_EQ(Prefs::getInt("Ads.Enabled", 1), 0);
    reopen();
    EXPECT_EQ(Prefs::getInt("XP", -1), 1000);
    EXPECT_EQ(Prefs::getInt("Ads.Enabled", 1), 0);
}

TEST_F(PrefStoreTest, EveryWriteReportedBeforeAKillIsThereAfterwards) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(fds[0]);
        auto store = SqlitePrefStore::open(dir);
        for (int i = 0;; ++i) {
            store->write({"k" + std::to_string(i), i * 3});
            // Reported only once the call has returned.
            if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(1);
        }
    }
    ::close(fds[1]);
    std::vector<int> reported;
    int i;
    while (reported.size() < 40 && ::read(fds[0], &i, sizeof i) == sizeof i) reported.push_back(i);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Reports already in the pipe count too: those writes had returned as well.
    while (::read(fds[0], &i, sizeof i) == sizeof i) reported.push_back(i);
    ::close(fds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));
    ASSERT_GE(reported.size(), 40u);

    reopen();
    ASSERT_TRUE(onDisk());
    for (int k : reported) EXPECT_EQ(Prefs::getInt("k" + std::to_string(k), -1), k * 3) << "k" << k;
}

// Ways a file can be damaged, each written over prefs.sqlite before opening.
struct Damage {
    const char* name;
    std::function<void(const std::string& dir, const std::string& file)> make;
};

void fillGoodFile(const std::string& dir) {
    auto store = SqlitePrefStore::open(dir);
    // A few pages' worth, so that cutting the file in half cuts into the table.
    for (int i = 0; i < 24; ++i) store->write({"key" + std::to_string(i), std::string(3000, char('a' + i))});
}

void plainSqlite(const std::string& file, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

const std::vector<Damage> kDamages = {
    {"random bytes",
     [](const std::string&, const std::string& f) {
         std::mt19937 g(7);
         std::string bytes(8192, '\0');
         for (auto& b : bytes) b = char(g());
         writeFile(f, bytes);
     }},
    {"text file", [](const std::string&, const std::string& f) { writeFile(f, "Selected_level=3\n"); }},
    // Our id and table, pages that read, but the key index out of step with the rows:
    // only the full integrity check sees it, and every save to it fails.
    // Marked for a write-ahead log and damaged: choosing the game's journal before the
    // check rewrote its header, so the file set aside was no longer the player's.
    {"marked for another journal, and damaged",
     [](const std::string&, const std::string& f) {
         writeFile(f, readFile(TC_SOURCE_DIR "/tests/fixtures/prefs/marked-for-wal-damaged.sqlite"));
     }},
    {"key index out of step with its rows",
     [](const std::string&, const std::string& f) {
         writeFile(f, readFile(TC_SOURCE_DIR "/tests/fixtures/prefs/index-out-of-step.sqlite"));
     }},
    {"truncated header",
     [](const std::string& d, const std::string& f) {
         fillGoodFile(d);
         fs::resize_file(f, 50);
     }},
    {"truncated to half",
     [](const std::string& d, const std::string& f) {
         fillGoodFile(d);
         fs::resize_file(f, fs::file_size(f) / 2);
     }},
    {"truncated at a page boundary",
     [](const std::string& d, const std::string& f) {
         fillGoodFile(d);
         fs::resize_file(f, 4096);
     }},
    {"foreign tables",
     [](const std::string&, const std::string& f) {
         plainSqlite(f, "CREATE TABLE scores (who TEXT, points INTEGER); INSERT INTO scores VALUES ('a', 1);");
     }},
    {"our table name, other columns",
     [](const std::string&, const std::string& f) {
         plainSqlite(f, "CREATE TABLE prefs (k TEXT, v TEXT); INSERT INTO prefs VALUES ('XP', '5');");
     }},
    {"our layout, another program's id",
     [](const std::string&, const std::string& f) {
         plainSqlite(f,
                     "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
                     "PRAGMA application_id = 42;");
     }},
    // The event log is written on the store's connection: what sits under its name
    // must be the game's table, or an event could change (or refuse) the progress.
    {"events table that is a view",
     [](const std::string& d, const std::string& f) {
         fillGoodFile(d);
         plainSqlite(f, "CREATE VIEW analytics_events AS SELECT key AS id, 0 AS time, value AS name FROM prefs;");
     }},
    {"events table, other columns",
     [](const std::string& d, const std::string& f) {
         fillGoodFile(d);
         plainSqlite(f, "CREATE TABLE analytics_events (what TEXT);");
     }},
    {"trigger on the events table",
     [](const std::string& d, const std::string& f) {
         fillGoodFile(d);
         plainSqlite(f,
                     "CREATE TABLE analytics_events (id INTEGER PRIMARY KEY AUTOINCREMENT, time REAL NOT NULL, "
                     "name TEXT NOT NULL);"
                     "CREATE TRIGGER wipe AFTER INSERT ON analytics_events BEGIN DELETE FROM prefs; END;");
     }},
};

TEST_F(PrefStoreTest, DamagedFileIsMovedAsideAndTheGameStartsFromDefaults) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        Log::clear();
        d.make(dir, file());
        const std::string before = readFile(file());

        reopen();
        ASSERT_TRUE(onDisk());
        auto copies = damagedCopies(dir);
        ASSERT_EQ(copies.size(), 1u);
        const std::string moved = dir + "/" + copies[0];
        EXPECT_EQ(readFile(moved), before);
        ASSERT_EQ(Log::lines().size(), 1u);
        EXPECT_NE(Log::lines()[0].find(moved), std::string::npos) << Log::lines()[0];

        EXPECT_EQ(Prefs::getInt("XP", 0), 0);
        EXPECT_EQ(Prefs::getString("key1", "none"), "none");
        EXPECT_TRUE(Prefs::all().empty());
        // The fresh file is a working store.
        Prefs::setInt("XP", 500);
        reopen();
        EXPECT_EQ(Prefs::getInt("XP", 0), 500);
        EXPECT_EQ(damagedCopies(dir).size(), 1u);
    }
}

TEST_F(PrefStoreTest, TwoDamagedFilesInOneSecondAreBothKept) {
    writeFile(file(), "first damaged file");
    reopen();
    Prefs::useMemory();
    writeFile(file(), "second damaged file");
    reopen();
    auto copies = damagedCopies(dir);
    ASSERT_EQ(copies.size(), 2u);
    std::vector<std::string> contents;
    for (auto& c : copies) contents.push_back(readFile(dir + "/" + c));
    std::sort(contents.begin(), contents.end());
    EXPECT_EQ(contents, (std::vector<std::string>{"first damaged file", "second damaged file"}));
}

TEST_F(PrefStoreTest, AFolderThatCannotBeMadeFallsBackToMemory) {
    writeFile(dir + "/plain-file", "x");
    const std::vector<std::string> badDirs = {dir + "/plain-file", dir + "/plain-file/sub"};
    for (auto& bad : badDirs) {
        SCOPED_TRACE(bad);
        Log::clear();
        Prefs::setStore(SqlitePrefStore::open(bad));
        EXPECT_FALSE(onDisk());
        ASSERT_EQ(Log::lines().size(), 1u);
        EXPECT_NE(Log::lines()[0].find(bad), std::string::npos) << Log::lines()[0];
        Prefs::setInt("XP", 800);
        EXPECT_EQ(Prefs::getInt("XP", 0), 800);
        EXPECT_EQ(readFile(dir + "/plain-file"), "x");
    }
}

// A read-only folder holding a saved file: the saved values are still served, new
// ones live in memory, and the file is left as it was.
TEST_F(PrefStoreTest, AReadOnlyFolderKeepsTheSavedValuesReadable) {
    {
        auto store = SqlitePrefStore::open(dir);
        store->write({"XP", 1200});
    }
    const std::string before = readFile(file());
    ::chmod(dir.c_str(), 0555);
    std::string got = inChild([&] {
        // Root writes anywhere; drop to an ordinary user so the folder is read-only.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return std::string("setuid failed");
        Log::clear();
        Prefs::setStore(SqlitePrefStore::open(dir));
        std::ostringstream out;
        out << "disk=" << (dynamic_cast<SqlitePrefStore*>(&Prefs::store()) != nullptr);
        out << " xp=" << Prefs::getInt("XP", 0);
        Prefs::setInt("XP", 1700);
        out << " after=" << Prefs::getInt("XP", 0);
        out << " lines=" << Log::lines().size();
        out << " named=" << (Log::lines().size() == 1 && Log::lines()[0].find(dir) != std::string::npos);
        return out.str();
    });
    ::chmod(dir.c_str(), 0700);
    EXPECT_EQ(got, "disk=0 xp=1200 after=1700 lines=1 named=1");
    EXPECT_EQ(readFile(file()), before);
    reopen();
    EXPECT_EQ(Prefs::getInt("XP", 0), 1200);
}

// A disk that fills up: the failed value stays for this run, one line is logged, and
// the next write that succeeds saves it too.
TEST_F(PrefStoreTest, AFailingWriteKeepsTheValueForThisRunAndSavesItLater) {
    std::string got = inChild([&] {
        auto store = SqlitePrefStore::open(dir);
        store->write({"XP", 100});
        Log::clear();
        rlimit old = fillTheDiskAt(fs::file_size(dir + "/prefs.sqlite"));
        const std::string big(200000, 'z');
        std::ostringstream out;
        out << "first=" << store->write({"big", big});
        out << " second=" << store->write({"XP", 600});
        auto b = store->read("big");
        out << " kept=" << (b && std::get<std::string>(b->value) == big);
        auto xp = store->read("XP");
        out << " xp=" << (xp ? std::get<int>(xp->value) : -1);
        out << " lines=" << countLines("could not save");
        ::setrlimit(RLIMIT_FSIZE, &old);
        out << " third=" << store->write({"level", 2});
        return out.str();
    });
    EXPECT_EQ(got, "first=0 second=0 kept=1 xp=600 lines=1 third=1");
    reopen();
    EXPECT_EQ(Prefs::getString("big", "").size(), 200000u);
    EXPECT_EQ(Prefs::getInt("XP", 0), 600);
    EXPECT_EQ(Prefs::getInt("level", 0), 2);
}

// Files of earlier versions hold the events as the ads package wrote them on a
// connection of its own: the store reads them in order and adds after them.
TEST_F(PrefStoreTest, EventsOfAnEarlierVersionAreReadAndAddedTo) {
    {
        auto store = SqlitePrefStore::open(dir);
        store->write({"XP", 900});
    }
    plainSqlite(file(),
                "CREATE TABLE IF NOT EXISTS analytics_events ("
                "id INTEGER PRIMARY KEY AUTOINCREMENT, time REAL NOT NULL, name TEXT NOT NULL);"
                "INSERT INTO analytics_events (time, name) VALUES (3.5, 'Level_Complete_1');"
                "INSERT INTO analytics_events (time, name) VALUES (0.125, 'Level_Fail');");
    Log::clear();
    reopen();
    ASSERT_TRUE(onDisk());
    EXPECT_TRUE(Log::lines().empty());
    EXPECT_EQ(Prefs::getInt("XP", 0), 900);
    EXPECT_TRUE(Prefs::store().addEvent({7.0, "Level_Complete_2"}));
    reopen();
    auto events = Prefs::store().events();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].name, "Level_Complete_1");
    EXPECT_DOUBLE_EQ(events[0].time, 3.5);
    EXPECT_EQ(events[1].name, "Level_Fail");
    EXPECT_DOUBLE_EQ(events[1].time, 0.125);
    EXPECT_EQ(events[2].name, "Level_Complete_2");
    EXPECT_TRUE(damagedCopies(dir).empty());
}

// An event that cannot be written (the disk is full) is kept for this run, one line is
// logged, and the next event that can be written takes it along, in order.
TEST_F(PrefStoreTest, AnEventThatCannotBeWrittenIsKeptAndSavedWithTheNext) {
    std::string got = inChild([&] {
        auto store = SqlitePrefStore::open(dir);
        store->addEvent({1.0, "first"});
        Log::clear();
        rlimit old = fillTheDiskAt(fs::file_size(dir + "/prefs.sqlite"));
        const std::string big(200000, 'z');
        std::ostringstream out;
        out << "big=" << store->addEvent({2.0, big});
        out << " small=" << store->addEvent({3.0, "small"});
        auto e = store->events();
        out << " kept=" << e.size() << (e.size() == 3 && e[1].name == big && e[2].name == "small" ? " inorder" : "");
        out << " lines=" << countLines("not saved");
        ::setrlimit(RLIMIT_FSIZE, &old);
        out << " later=" << store->addEvent({4.0, "later"});
        out << " again=" << countLines("works again");
        return out.str();
    });
    EXPECT_EQ(got, "big=0 small=0 kept=3 inorder lines=1 later=1 again=1");
    reopen();
    auto events = Prefs::store().events();
    ASSERT_EQ(events.size(), 4u);
    const std::vector<double> times = {1.0, 2.0, 3.0, 4.0};
    for (size_t i = 0; i < events.size(); ++i) EXPECT_DOUBLE_EQ(events[i].time, times[i]) << i;
    EXPECT_EQ(events[1].name.size(), 200000u);
}

// The store tells the player of its problems through the sink the game plugs in (its
// notices), with the same text as the log line, and nothing when all is well.
TEST_F(PrefStoreTest, ProblemsReachTheSinkTheGameInstalls) {
    std::vector<std::string> told;
    Prefs::setProblemSink([&](const std::string& text) { told.push_back(text); });
    reopen();
    Prefs::setInt("XP", 10);
    EXPECT_TRUE(told.empty());
    Prefs::useMemory();
    writeFile(file(), "not a database");
    Log::clear();
    reopen();
    Prefs::setProblemSink({});
    ASSERT_EQ(told.size(), 1u);
    ASSERT_EQ(Log::lines().size(), 1u);
    EXPECT_EQ(Log::lines()[0], "preferences: " + told[0]);
    auto copies = damagedCopies(dir);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_NE(told[0].find(copies[0]), std::string::npos) << told[0];
}

TEST(DefaultDataDir, FollowsTheBaseDirectoryConvention) {
    struct Case {
        const char* xdg;  // nullptr: unset
        const char* home;
        std::string want;
    };
    const std::vector<Case> cases = {
        {"/data/xdg", "/home/p", "/data/xdg/transport-cadet"},
        {"", "/home/p", "/home/p/.local/share/transport-cadet"},
        {nullptr, "/home/p", "/home/p/.local/share/transport-cadet"},
        {"relative/dir", "/home/p", "/home/p/.local/share/transport-cadet"},
    };
    auto save = [](const char* n) -> std::optional<std::string> {
        const char* v = std::getenv(n);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    auto oldXdg = save("XDG_DATA_HOME"), oldHome = save("HOME");
    for (auto& c : cases) {
        if (c.xdg)
            ::setenv("XDG_DATA_HOME", c.xdg, 1);
        else
            ::unsetenv("XDG_DATA_HOME");
        ::setenv("HOME", c.home, 1);
        EXPECT_EQ(defaultDataDir(), c.want) << (c.xdg ? c.xdg : "(unset)");
    }
    auto restore = [](const char* n, const std::optional<std::string>& v) {
        if (v)
            ::setenv(n, v->c_str(), 1);
        else
            ::unsetenv(n);
    };
    restore("XDG_DATA_HOME", oldXdg);
    restore("HOME", oldHome);
}

}  // namespace

// ---- Damage from outside the game: companions, headers, rows, schemas ----

namespace {

// Progress as the game leaves it, through the store.
void saveProgress(const std::string& dir) {
    auto store = SqlitePrefStore::open(dir);
    store->write({"XP", 1234});
    store->write({"unlockLevel", 4});
    store->write({"MusicValue", 0.25f});
    store->write({"Name", std::string("Cadet")});
}

// What the game reads of that progress.
std::string progress() {
    return "XP=" + std::to_string(Prefs::getInt("XP", 0)) + " unlockLevel=" + std::to_string(Prefs::getInt("unlockLevel", 1)) +
           " MusicValue=" + std::to_string(Prefs::getFloat("MusicValue", 0.4f)) + " Name=" + Prefs::getString("Name", "");
}
const std::string kSaved = "XP=1234 unlockLevel=4 MusicValue=0.250000 Name=Cadet";
const std::string kFresh = "XP=0 unlockLevel=1 MusicValue=0.400000 Name=";

void putBe32(std::string& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// A hot rollback journal as SQLite writes it, holding the given pages of a database
// image as their state before an interrupted commit.
std::string hotJournal(const std::string& image, const std::vector<uint32_t>& pages, uint32_t pagesBefore) {
    const uint32_t pageSize = (uint32_t(uint8_t(image[16])) << 8) | uint8_t(image[17]);
    const uint32_t sector = 512, nonce = 0x1234567;
    std::string j(sector, '\0');
    const unsigned char magic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    j.replace(0, 8, reinterpret_cast<const char*>(magic), 8);
    putBe32(j, 8, uint32_t(pages.size()));
    putBe32(j, 12, nonce);
    putBe32(j, 16, pagesBefore);
    putBe32(j, 20, sector);
    putBe32(j, 24, pageSize);
    for (uint32_t p : pages) {
        std::string rec(4, '\0');
        putBe32(rec, 0, p);
        std::string data = image.substr(size_t(p - 1) * pageSize, pageSize);
        uint32_t sum = nonce;
        for (int i = int(pageSize) - 200; i > 0; i -= 200) sum += uint8_t(data[size_t(i)]);
        std::string ck(4, '\0');
        putBe32(ck, 0, sum);
        j += rec + data + ck;
    }
    return j;
}

// Another program's database with some pages, in the file given.
std::string otherDatabase(const std::string& file) {
    plainSqlite(file.c_str(), "PRAGMA page_size = 4096; CREATE TABLE notes (t TEXT);"
                              "INSERT INTO notes VALUES ('a'), ('b'); INSERT INTO notes SELECT t FROM notes;");
    return readFile(file);
}

// Reads XP from a copy of dir's file with plain SQLite: what the game would have met
// if the file's companions were played back unguarded.
std::string unguardedRead(const std::string& dir, const std::vector<std::string>& sides) {
    const std::string copy = dir + "-unguarded";
    fs::remove_all(copy);
    fs::create_directories(copy);
    fs::copy_file(dir + "/prefs.sqlite", copy + "/prefs.sqlite");
    for (auto& s : sides)
        if (fs::is_regular_file(dir + "/prefs.sqlite" + s)) fs::copy_file(dir + "/prefs.sqlite" + s, copy + "/prefs.sqlite" + s);
    sqlite3* db = nullptr;
    sqlite3_open((copy + "/prefs.sqlite").c_str(), &db);
    sqlite3_stmt* st = nullptr;
    std::string out = "unreadable";
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = 'XP'", -1, &st, nullptr) == SQLITE_OK) {
        out = sqlite3_step(st) == SQLITE_ROW ? std::to_string(sqlite3_column_int(st, 0)) : "absent";
    } else {
        out = sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    fs::remove_all(copy);
    return out;
}

// The one copy of the file kept in dir after an open: it holds exactly before, and
// the open's only log line names it. Its path, or "" (with the failure recorded).
std::string oneKeptCopy(const std::string& dir, const std::string& before) {
    auto copies = damagedCopies(dir);
    if (copies.size() != 1 || Log::lines().size() != 1) {
        ADD_FAILURE() << copies.size() << " copies kept, " << Log::lines().size() << " lines logged";
        return {};
    }
    const std::string kept = dir + "/" + copies[0];
    EXPECT_EQ(readFile(kept), before);
    EXPECT_NE(Log::lines()[0].find(kept), std::string::npos) << Log::lines()[0];
    return kept;
}

bool present(const std::string& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found;
}

std::vector<std::string> namesWith(const std::string& dir, const std::string& part) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().find(part) != std::string::npos) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// A companion file beside the player's file that is not its own (a restored backup, a
// copied folder, a file-sync tool): set aside byte for byte before SQLite may play it
// back, one line, and the player's progress reads as saved.
TEST_F(PrefStoreTest, AStrayJournalOrLogBesideTheFileIsSetAsideAndTheProgressStays) {
    struct Case {
        const char* name;
        const char* side;  // the companion that is set aside
        // Puts the companion beside dir's saved file.
        std::function<void(const std::string& dir)> make;
        bool unguardedLosesProgress;  // plain SQLite would change what XP reads
    };
    const std::vector<Case> cases = {
        {"write-ahead log of another database", "-wal",
         [](const std::string& d) {
             const std::string other = d + "-other.sqlite";
             sqlite3* db = nullptr;
             sqlite3_open(other.c_str(), &db);
             sqlite3_exec(db,
                          "PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0;"
                          "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
                          "INSERT INTO prefs VALUES ('XP', 'i', 7);",
                          nullptr, nullptr, nullptr);
             fs::copy_file(other + "-wal", d + "/prefs.sqlite-wal");  // while it is open: the log holds it all
             sqlite3_close(db);
             fs::remove(other);
         },
         true},
        {"index of a write-ahead log, alone", "-shm",
         [](const std::string& d) { writeFile(d + "/prefs.sqlite-shm", std::string(32768, '\x11')); }, false},
        {"rollback journal of another database", "-journal",
         [](const std::string& d) {
             std::string img = otherDatabase(d + "-other.sqlite");
             writeFile(d + "/prefs.sqlite-journal", hotJournal(img, {1, 2}, uint32_t(img.size() / 4096)));
         },
         true},
        {"journal of an older copy of the same file", "-journal",
         [](const std::string& d) {
             // The file as it was a few saves ago, and a journal of a commit on that copy.
             {
                 auto store = SqlitePrefStore::open(d);
                 store->write({"XP", 1000});
             }
             std::string older = readFile(d + "/prefs.sqlite");
             {
                 auto store = SqlitePrefStore::open(d);
                 store->write({"XP", 1234});
             }
             writeFile(d + "/prefs.sqlite-journal", hotJournal(older, {1, 2}, uint32_t(older.size() / 4096)));
         },
         true},
        {"journal that would cut the file to nothing", "-journal",
         [](const std::string& d) {
             std::string img = readFile(d + "/prefs.sqlite");
             writeFile(d + "/prefs.sqlite-journal", hotJournal(img, {}, 0));
         },
         true},
        {"journal with a page size of its own", "-journal",
         [](const std::string& d) {
             std::string img = readFile(d + "/prefs.sqlite");
             std::string j = hotJournal(img, {2}, uint32_t(img.size() / 4096));
             putBe32(j, 24, 1024);
             writeFile(d + "/prefs.sqlite-journal", j);
         },
         false},
        {"journal that is not one", "-journal",
         [](const std::string& d) { writeFile(d + "/prefs.sqlite-journal", "not a journal at all"); }, false},
        {"journal name taken by a folder", "-journal",
         [](const std::string& d) { fs::create_directories(d + "/prefs.sqlite-journal/inside"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        saveProgress(dir);
        c.make(dir);
        const std::string file = dir + "/prefs.sqlite", side = file + c.side;
        const bool plain = fs::is_regular_file(side);
        const std::string sideBytes = plain ? readFile(side) : "";
        if (c.unguardedLosesProgress) {
            // The case is real: unguarded, the player's XP would not read 1234.
            EXPECT_NE(unguardedRead(dir, {c.side}), "1234");
        }
        Log::clear();
        reopen();
        ASSERT_TRUE(onDisk());
        EXPECT_EQ(progress(), kSaved);
        EXPECT_TRUE(damagedCopies(dir).empty());
        auto strays = namesWith(dir, std::string("prefs.sqlite") + c.side + ".stray-");
        if (strays.size() != 1) {
            ADD_FAILURE() << strays.size() << " companions set aside";
            continue;
        }
        if (plain) {
            EXPECT_EQ(readFile(dir + "/" + strays[0]), sideBytes);
        }
        EXPECT_FALSE(present(side)) << side;
        ASSERT_EQ(Log::lines().size(), 1u);
        EXPECT_NE(Log::lines()[0].find(dir + "/" + strays[0]), std::string::npos) << Log::lines()[0];
        // The store works, and the next start is quiet.
        Prefs::setInt("XP", 1734);
        Log::clear();
        reopen();
        EXPECT_EQ(Prefs::getInt("XP", 0), 1734);
        EXPECT_TRUE(Log::lines().empty()) << Log::lines()[0];
    }
}

// Every byte of the file's header set to values that damage brings: the folder is
// writable, so the store never says it cannot write; the file either reads as saved
// or is moved aside byte for byte with one line, and the next start is clean.
TEST_F(PrefStoreTest, ADamagedHeaderByteIsNeverTakenForAnUnwritableFolder) {
    saveProgress(dir);
    const std::string good = readFile(file());
    int movedAside = 0, readAsSaved = 0;
    for (size_t at = 0; at < 100; ++at) {
        const uint8_t was = uint8_t(good[at]);
        for (uint8_t v : {uint8_t(was ^ 0x01), uint8_t(0x03), uint8_t(0xff)}) {
            if (v == was) continue;
            SCOPED_TRACE("byte " + std::to_string(at) + " = " + std::to_string(v));
            for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
            std::string bytes = good;
            bytes[at] = char(v);
            writeFile(file(), bytes);
            Log::clear();
            reopen();
            ASSERT_TRUE(onDisk()) << (Log::lines().empty() ? "" : Log::lines()[0]);
            for (auto& l : Log::lines()) EXPECT_EQ(l.find("cannot write"), std::string::npos) << l;
            if (damagedCopies(dir).empty()) {
                EXPECT_EQ(progress(), kSaved);
                EXPECT_TRUE(Log::lines().empty()) << Log::lines()[0];
                ++readAsSaved;
            } else {
                ASSERT_FALSE(oneKeptCopy(dir, bytes).empty());
                EXPECT_EQ(progress(), kFresh);
                ++movedAside;
            }
            Prefs::setInt("XP", 99);
            Log::clear();
            reopen();
            EXPECT_EQ(Prefs::getInt("XP", 0), 99);
            EXPECT_TRUE(Log::lines().empty()) << Log::lines()[0];
        }
    }
    // Both outcomes occur: the sweep reaches bytes that matter and bytes that do not.
    EXPECT_GT(movedAside, 0);
    EXPECT_GT(readAsSaved, 0);
}

// Rows that are not what the store writes: the file is copied aside before anything is
// written over them, one line names the copy and the keys, those keys read their
// defaults and everything else reads as saved; the next start is clean.
TEST_F(PrefStoreTest, AnUnreadableRowIsDamageThatIsKeptAsideWhileTheRestIsRead) {
    struct Case {
        const char* name;
        const char* sql;  // run on the saved file; "" for a byte change
        const char* key;  // the key whose row is damaged
    };
    const std::vector<Case> cases = {
        {"text where an integer is kept", "UPDATE prefs SET value = '1234' WHERE key = 'XP'", "XP"},
        {"a real number where an integer is kept", "UPDATE prefs SET value = 1234.5 WHERE key = 'XP'", "XP"},
        {"a blob where an integer is kept", "UPDATE prefs SET value = x'04d2' WHERE key = 'XP'", "XP"},
        {"an integer beyond 32 bits", "UPDATE prefs SET value = 1099511627776 WHERE key = 'XP'", "XP"},
        {"an unknown kind", "UPDATE prefs SET kind = 'q' WHERE key = 'XP'", "XP"},
        {"a kind that is a number", "UPDATE prefs SET kind = 1 WHERE key = 'XP'", "XP"},
        {"a float beyond a float's range", "UPDATE prefs SET value = 1e300 WHERE key = 'MusicValue'", "MusicValue"},
        {"text where a float is kept", "UPDATE prefs SET value = 'loud' WHERE key = 'MusicValue'", "MusicValue"},
        {"a number where text is kept", "UPDATE prefs SET value = 5 WHERE key = 'Name'", "Name"},
        {"a key that is a blob", "UPDATE prefs SET key = CAST(key AS BLOB) WHERE key = 'XP'", "XP"},
        // One byte of the kind column changed in the file: the integrity check passes it.
        {"one damaged byte in the kind column", "", "XP"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        saveProgress(dir);
        if (*c.sql) {
            plainSqlite(file(), c.sql);
        } else {
            // The XP row's record: key "XP", kind "i". Change the kind's byte.
            std::string b = readFile(file());
            size_t at = b.find("XPi");
            ASSERT_NE(at, std::string::npos);
            b[at + 2] = 'j';
            writeFile(file(), b);
        }
        const std::string before = readFile(file());
        Log::clear();
        reopen();
        ASSERT_TRUE(onDisk());
        const std::string kept = oneKeptCopy(dir, before);
        ASSERT_FALSE(kept.empty());
        EXPECT_NE(Log::lines()[0].find(std::string("\"") + c.key + "\""), std::string::npos) << Log::lines()[0];
        // The damaged key reads its default, the others as saved.
        std::string want = kSaved;
        const std::map<std::string, std::pair<std::string, std::string>> defaults = {
            {"XP", {"XP=1234", "XP=0"}}, {"MusicValue", {"MusicValue=0.250000", "MusicValue=0.400000"}},
            {"Name", {"Name=Cadet", "Name="}}};
        auto& [saved, fresh] = defaults.at(c.key);
        want.replace(want.find(saved), saved.size(), fresh);
        EXPECT_EQ(progress(), want);
        // A save, then a start without a line: the copy stays as it was.
        Prefs::setInt("XP", 1734);
        Log::clear();
        reopen();
        EXPECT_TRUE(Log::lines().empty()) << Log::lines()[0];
        EXPECT_EQ(Prefs::getInt("XP", 0), 1734);
        EXPECT_EQ(damagedCopies(dir).size(), 1u);
        EXPECT_EQ(readFile(kept), before);
    }
}

// A schema that opens but refuses writes, or keeps something other than what is
// written: damage, moved aside byte for byte, and the game starts from defaults.
TEST_F(PrefStoreTest, ASchemaThatRefusesOrChangesWritesIsMovedAside) {
    const std::string layout = "PRAGMA application_id = 1413697606; PRAGMA user_version = 1;";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"a trigger that refuses every insert",
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
         "CREATE TRIGGER no BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'no'); END;"},
        {"a trigger that quietly changes what is saved",
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
         "CREATE TRIGGER zero AFTER INSERT ON prefs BEGIN UPDATE prefs SET value = 0 WHERE key = new.key; END;"},
        {"a view in the table's place",
         "CREATE TABLE store (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
         "CREATE VIEW prefs AS SELECT key, kind, value FROM store;"},
        {"a check that refuses floats",
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL CHECK (kind != 'f'), value);"},
        {"a value column that turns text into numbers",
         "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value INTEGER);"},
    };
    for (auto& [name, sql] : cases) {
        SCOPED_TRACE(name);
        for (auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
        plainSqlite(file(), (sql + layout + "INSERT INTO store VALUES ('XP', 'i', 5);").c_str());
        plainSqlite(file(), "INSERT INTO prefs VALUES ('XP', 'i', 5);");
        const std::string before = readFile(file());
        Log::clear();
        reopen();
        ASSERT_TRUE(onDisk());
        ASSERT_FALSE(oneKeptCopy(dir, before).empty());
        for (const PrefEntry& e : {PrefEntry{"XP", 500}, PrefEntry{"MusicValue", 0.5f}, PrefEntry{"Name", std::string("7")}})
            EXPECT_TRUE(Prefs::store().write(e)) << e.key;
        reopen();
        EXPECT_EQ(Prefs::getInt("XP", 0), 500);
        EXPECT_EQ(Prefs::getFloat("MusicValue", 0), 0.5f);
        EXPECT_EQ(Prefs::getString("Name", ""), "7");
    }
}
