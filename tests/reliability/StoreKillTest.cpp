// A player's progress survives the game being killed at any moment: a child process
// plays a career (missions completed, trucks bought) through the real preference
// store and reports every write on a pipe, once before the call and once after it
// returned; the parent kills it with SIGKILL at random points, many times over, and
// after each kill reopens the store and checks it against the reports.
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>

#include <climits>
#include <cstring>
#include <map>
#include <random>

#include "engine/core/Log.h"
#include "engine/prefs/Prefs.h"
#include "engine/prefs/SqlitePrefStore.h"
#include "tests/reliability/Proc.h"

using namespace tc;

namespace {

constexpr int kKills = 200;
constexpr int kMissions = 11;
const int kTruckPrice[3] = {0, 3000, 6000};

// One report: 'P' before a write, 'D' once it returned true, 'F' when it returned false.
struct Report {
    char op;
    char key[23];
    int32_t value;
};
static_assert(sizeof(Report) <= PIPE_BUF, "reports must reach the pipe whole");

int saturatingAdd(int a, int b) {
    long long s = static_cast<long long>(a) + b;
    return s > INT_MAX ? INT_MAX : s < INT_MIN ? INT_MIN : int(s);
}

// The child: the game's own keys and rules, as the gameplay controller and the garage
// apply them, in a loop until it is killed.
[[noreturn]] void playCareer(const std::string& dir, int fd, unsigned seed) {
    Prefs::setStore(SqlitePrefStore::open(dir));
    auto send = [&](char op, const std::string& key, int value) {
        Report r{};
        r.op = op;
        std::strncpy(r.key, key.c_str(), sizeof r.key - 1);
        r.value = value;
        if (::write(fd, &r, sizeof r) != ssize_t(sizeof r)) ::_exit(3);
    };
    auto put = [&](const std::string& key, int value) {
        send('P', key, value);
        bool ok = Prefs::store().write({key, value});
        send(ok ? 'D' : 'F', key, value);
    };
    std::mt19937 rng(seed);
    for (;;) {
        // A mission completed: the unlock rule, the experience points, the rating counter.
        int level = Prefs::getInt("Selected_level", 1);
        put("XP", saturatingAdd(Prefs::getInt("XP", 0), 500));
        if (level == Prefs::getInt("unlockLevel", 1)) put("unlockLevel", Prefs::getInt("unlockLevel", 1) + 1);
        if (Prefs::getInt("RateUs", 0) == 0) put("RateIt", Prefs::getInt("RateIt", 1) + 1);
        put("Selected_level", level % kMissions + 1);
        // Now and then the garage: truck 1 is marked owned, a truck is bought if affordable.
        if (rng() % 3 == 0) {
            put("unLockTruck1", 1);
            int t = int(rng() % 3);
            std::string key = "unLockTruck" + std::to_string(t + 1);
            int xp = Prefs::getInt("XP", 0);
            if (Prefs::getInt(key, 0) != 1 && xp >= kTruckPrice[t]) {
                put(key, 1);
                put("XP", xp - kTruckPrice[t]);
            }
            put("TruckSelected", t);
        }
    }
}

// What the parent knows of one key: the last write that returned, and a write that
// was started after it and may or may not have reached the file.
struct Known {
    std::optional<int> done;
    std::optional<int> pending;
};

std::string integrityOf(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open";
    }
    std::string result = "no answer";
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return result;
}

TEST(StoreCrashSafety, EveryReturnedWriteSurvivesTwoHundredKills) {
    const std::string dir = reltest::tempDir("kill");
    std::map<std::string, Known> known;
    std::mt19937 rng(20240611);
    int killsMidWrite = 0, confirmedWrites = 0;

    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            playCareer(dir, fds[1], unsigned(kill));
        }
        ::close(fds[1]);

        // Let it get through a random number of writes (none: a kill while it opens the
        // store), then a random fraction of a millisecond more, then kill it.
        const int target = int(rng() % 10);
        int seen = 0;
        Report r{};
        auto take = [&](const Report& rep) {
            Known& k = known[rep.key];
            if (rep.op == 'P') {
                k.pending = rep.value;
            } else if (rep.op == 'D') {
                k.done = rep.value;
                k.pending.reset();
                ++confirmedWrites;
                ++seen;
            } else {
                ADD_FAILURE() << "a write of " << rep.key << " failed in the child";
            }
        };
        while (seen < target) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 20000) <= 0) break;  // a hung child still gets killed below
            if (::read(fds[0], &r, sizeof r) != ssize_t(sizeof r)) break;
            take(r);
        }
        ::usleep(useconds_t(rng() % 1500));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended on its own: " << status;
        // Reports still in the pipe were sent before the kill: they count too.
        bool interrupted = false;
        while (::read(fds[0], &r, sizeof r) == ssize_t(sizeof r)) take(r);
        ::close(fds[0]);
        for (auto& [key, k] : known) interrupted |= k.pending.has_value();
        killsMidWrite += interrupted;

        // The store opens the file as it is (rolling back a write the kill cut short)
        // without moving it aside, and the file is then a sound database.
        const std::string file = dir + "/prefs.sqlite";
        Log::clear();
        Prefs::setStore(SqlitePrefStore::open(dir));
        ASSERT_NE(dynamic_cast<SqlitePrefStore*>(&Prefs::store()), nullptr) << (Log::count() ? Log::lines()[0] : "");
        ASSERT_EQ(Log::count(), 0u) << Log::lines()[0];
        ASSERT_EQ(integrityOf(file), "ok");
        for (auto& e : reltest::fs::directory_iterator(dir))
            ASSERT_EQ(e.path().filename().string().find("damaged"), std::string::npos) << e.path();

        for (auto& [key, k] : known) {
            std::optional<PrefEntry> got = Prefs::store().read(key);
            std::optional<int> stored;
            if (got) stored = std::get<int>(got->value);
            bool fine = stored == k.done || (k.pending && stored == k.pending);
            EXPECT_TRUE(fine) << key << ": stored " << (stored ? std::to_string(*stored) : "nothing") << ", last returned "
                              << (k.done ? std::to_string(*k.done) : "none") << ", in flight "
                              << (k.pending ? std::to_string(*k.pending) : "none");
            // The next child goes on from what is stored.
            k.done = stored;
            k.pending.reset();
        }
        Prefs::useMemory();
        if (::testing::Test::HasFailure()) break;
    }
    // The kills landed in the middle of the play, not only before or between writes.
    EXPECT_GT(killsMidWrite, kKills / 4);
    EXPECT_GT(confirmedWrites, kKills * 2);
    RecordProperty("kills", kKills);
    RecordProperty("killsDuringAWrite", killsMidWrite);
    RecordProperty("confirmedWrites", confirmedWrites);
    std::printf("kills %d, of them during a write %d, confirmed writes %d\n", kKills, killsMidWrite, confirmedWrites);
    reltest::removeTree(dir);
}

}  // namespace
