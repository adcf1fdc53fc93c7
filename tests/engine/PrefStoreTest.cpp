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

using namespace tc;
namespace fs = std::filesystem;

namespace {

std::string makeTempDir() {
    std::string tmpl = (fs::temp_directory_path() / "tc-prefs-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    char* d = ::mkdtemp(buf.data());
    if (!d) throw std::runtime_error("mkdtemp failed");
    return d;
}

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

class PrefStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        Log::clear();
        dir = makeTempDir();
    }
    void TearDown() override {
        Prefs::useMemory();
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto& e : fs::recursive_directory_iterator(dir, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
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
        ::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        rlimit lim = old;
        lim.rlim_cur = rlim_t(fs::file_size(dir + "/prefs.sqlite"));
        ::setrlimit(RLIMIT_FSIZE, &lim);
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
