#include "engine/prefs/SqlitePrefStore.h"

#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <vector>

#include "engine/core/Log.h"

namespace tc {
namespace fs = std::filesystem;

namespace {

// Written into the file header so that a database of another program is never
// taken for ours.
constexpr int kApplicationId = 0x54435046;  // "TCPF"
constexpr int kSchemaVersion = 1;

std::string envOr(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Every problem of the store is one log line, and is told to the player (a notice on
// screen in window mode): the player learns that progress is not being kept as usual.
void logLine(const std::string& s) {
    Log::write("preferences: " + s);
    Prefs::tellProblem(s);
}

// How opening went.
enum class OpenResult { Ok, Damaged, Unwritable };

// What opening found besides the verdict.
struct OpenNotes {
    std::string reason;            // why the file is not Ok
    int code = SQLITE_OK;          // SQLite's answer behind the verdict, where there was one
    std::vector<std::string> bad;  // keys of the rows that could not be read
    std::vector<sqlite3_int64> badRows;
    std::string rowsCopy;  // the copy made before those rows were dropped
};

struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return s != nullptr; }
};

bool isDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

// Answers that say the file's contents refuse a write (a constraint, a trigger, a view,
// a header that marks it read-only), as opposed to a disk, a lock or a folder.
bool isRefusalCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_CONSTRAINT || primary == SQLITE_ERROR || primary == SQLITE_MISMATCH ||
           primary == SQLITE_READONLY || primary == SQLITE_RANGE || isDamageCode(rc);
}

OpenResult failWith(OpenNotes& n, int rc, std::string why) {
    n.reason = std::move(why);
    n.code = rc;
    return isDamageCode(rc) ? OpenResult::Damaged : OpenResult::Unwritable;
}

// Runs SQL without results; on failure returns the error code and fills err.
int exec(sqlite3* db, const char* sql, std::string& err) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, &msg);
    if (rc != SQLITE_OK) {
        err = msg ? msg : sqlite3_errstr(rc);
        rc = sqlite3_extended_errcode(db) ? sqlite3_extended_errcode(db) : rc;
    }
    sqlite3_free(msg);
    return rc;
}

// A single integer result (PRAGMA application_id ...).
int queryInt(sqlite3* db, const char* sql, int& rc, std::string& err) {
    Stmt st(db, sql);
    if (!st) {
        rc = sqlite3_extended_errcode(db);
        err = sqlite3_errmsg(db);
        return 0;
    }
    rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        rc = SQLITE_OK;
        return sqlite3_column_int(st.s, 0);
    }
    if (rc == SQLITE_DONE) return rc = SQLITE_OK, 0;
    rc = sqlite3_extended_errcode(db);
    err = sqlite3_errmsg(db);
    return 0;
}

void syncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string timestamp() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
    return buf;
}

bool present(const std::string& p) {
    std::error_code ec;
    return fs::symlink_status(p, ec).type() != fs::file_type::not_found && !ec;
}

// base, or base-1, base-2 ... : the first name that is free (with its journal's name).
std::string freeName(const std::string& base) {
    for (int n = 0; n < 1000; ++n) {
        std::string name = n == 0 ? base : base + "-" + std::to_string(n);
        if (!present(name) && !present(name + "-journal")) return name;
    }
    return {};
}

// Moves from to to without ever replacing an existing file.
bool moveNoReplace(const std::string& from, const std::string& to) {
    if (::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) == 0) return true;
        ::unlink(to.c_str());
        return false;
    }
    if (errno == EEXIST) return false;
    if (present(to)) return false;
    std::error_code ec;
    fs::rename(from, to, ec);  // not a plain file (a folder), or links not supported
    return !ec;
}

// Copies from to a new file to, byte for byte, and puts it on the disk.
bool copyNew(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            ssize_t w = ::write(out, buf + done, size_t(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            done += w > 0 ? w : 0;
        }
        if (!ok) break;
    }
    ok = ok && ::fsync(out) == 0;
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.c_str());
    return ok;
}

// Moves a damaged file (and its companions) aside; returns the new path, "" on failure.
std::string moveAside(const std::string& path) {
    std::string base = path + ".damaged-" + timestamp();
    for (int n = 0; n < 1000; ++n) {
        std::string target = n == 0 ? base : base + "-" + std::to_string(n);
        if (present(target)) continue;
        if (!moveNoReplace(path, target)) {
            if (present(target)) continue;  // lost a race for the name
            return {};
        }
        for (const char* side : {"-journal", "-wal", "-shm"})
            if (present(path + side)) moveNoReplace(path + side, target + side);
        syncDirectory(fs::path(path).parent_path().string());
        return target;
    }
    return {};
}

// ---- The file's own bytes, looked at before SQLite may change them ----

std::string headBytes(const std::string& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string b(n, '\0');
    in.read(b.data(), std::streamsize(n));
    b.resize(size_t(in.gcount()));
    return b;
}

uint32_t be32(const std::string& b, size_t at) {
    if (b.size() < at + 4) return 0;
    auto u = [&](size_t i) { return uint32_t(static_cast<unsigned char>(b[at + i])); };
    return u(0) << 24 | u(1) << 16 | u(2) << 8 | u(3);
}

uint32_t pageSizeOf(const std::string& header) {
    if (header.size() < 18) return 0;
    uint32_t v = uint32_t(static_cast<unsigned char>(header[16])) << 8 | static_cast<unsigned char>(header[17]);
    return v == 1 ? 65536 : v;
}

constexpr char kDbMagic[] = "SQLite format 3";  // and its NUL: 16 bytes

// The header fields that SQLite checks only when it needs them, and then answers with
// a reason that sounds like the folder's ("attempt to write a readonly database",
// "unsupported file format"). "" when they are sound, or when the file is empty.
std::string headerProblem(const std::string& path) {
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    if (ec || size == 0) return {};
    const std::string h = headBytes(path, 100);
    if (h.size() < 100) return "the file is shorter than its header";
    if (h.compare(0, 16, std::string(kDbMagic, 16)) != 0) return "the file does not begin as a database";
    uint32_t page = pageSizeOf(h);
    if (page < 512 || page > 65536 || (page & (page - 1)) != 0) return "the header's page size is damaged";
    auto byte = [&](size_t i) { return int(static_cast<unsigned char>(h[i])); };
    if (byte(18) > 2 || byte(19) > 2) return "the header's format version bytes are damaged";
    if (page - uint32_t(byte(20)) < 480) return "the header's reserved space is damaged";
    if (byte(21) != 64 || byte(22) != 32 || byte(23) != 32) return "the header's payload fractions are damaged";
    if (be32(h, 44) > 4) return "the header's schema format is damaged";
    if (be32(h, 56) > 3) return "the header's text encoding is damaged";
    return {};
}

// Whether the folder takes a new file: tells a folder that cannot be written from a
// file that refuses writes for reasons of its own.
bool folderTakesWrites(const std::string& dir) {
    std::string probe = dir + "/.prefs-write-test-" + std::to_string(::getpid());
    int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = ::write(fd, "x", 1) == 1;
    ::close(fd);
    ::unlink(probe.c_str());
    return ok;
}

bool fileTakesWrites(const std::string& path) {
    return !present(path) || ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// Another process holds one of SQLite's locks on the file (it is using it right now,
// and its journal is its own business). Locks of this process are not seen. (Closing
// the descriptor drops this process's locks on the file: it runs before the store's
// connection exists, when no connection of the game is inside a transaction.)
bool lockedElsewhere(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0x40000000;  // SQLite's lock bytes: pending, reserved, shared
    lk.l_len = 512;
    bool held = ::fcntl(fd, F_GETLK, &lk) == 0 && lk.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

enum class Journal { Leave, Ours, Stray };

// Whether a rollback journal beside the file is the file's own. SQLite plays a hot
// journal back into the file when it first reads it, and a journal of another
// database (a restored backup, a copied folder) would write that database's pages
// over the player's. Ours: the page-1 image it keeps is the file's page 1 before the
// interrupted commit (the same application id, the change counter the file has or one
// less), or it holds no pages and leaves the file as it is (or was new). Leave: SQLite
// does not play it back (empty, its header not yet synced, or the file is empty).
Journal judgeJournal(const std::string& path, const std::string& journal, std::string& why) {
    std::error_code ec;
    if (fs::symlink_status(journal, ec).type() != fs::file_type::regular) {
        why = "it is not a plain file";
        return Journal::Stray;
    }
    uintmax_t jsize = fs::file_size(journal, ec);
    uintmax_t dsize = fs::file_size(path, ec);
    if (ec || dsize == 0 || jsize == 0) return Journal::Leave;
    const std::string db = headBytes(path, 100);
    const std::string j = headBytes(journal, 28);
    if (j[0] == '\0') return Journal::Leave;
    static const unsigned char kMagic[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    if (j.size() < 28 || std::memcmp(j.data(), kMagic, 8) != 0) {
        why = "it is not a journal";
        return Journal::Stray;
    }
    uint32_t records = be32(j, 8), sizeBefore = be32(j, 16), sector = be32(j, 20), page = be32(j, 24);
    if (db.size() < 100 || page != pageSizeOf(db) || page < 512 || sector < 32 || sector > 65536) {
        why = "its page size is not the file's";
        return Journal::Stray;
    }
    const uint32_t counter = be32(db, 24), appId = be32(db, 68), pages = uint32_t(dsize / page);
    const uint64_t recordSize = uint64_t(page) + 8;
    uint64_t n = jsize > sector ? (jsize - sector) / recordSize : 0;
    if (records != 0xffffffffu) n = std::min<uint64_t>(n, records);
    if (n == 0) {
        // Playing it back only cuts the file to its size before the commit: harmless
        // if that is its size now, or if the file was made by that commit (its first).
        if (sizeBefore == pages || (sizeBefore == 0 && counter == 1)) return Journal::Ours;
        why = "it would cut the file from " + std::to_string(pages) + " pages to " + std::to_string(sizeBefore);
        return Journal::Stray;
    }
    std::ifstream in(journal, std::ios::binary);
    std::string rec(size_t(recordSize), '\0');
    for (uint64_t i = 0; i < n; ++i) {
        in.seekg(std::streamoff(sector + i * recordSize));
        if (!in.read(rec.data(), std::streamsize(recordSize))) break;
        if (be32(rec, 0) != 1) continue;
        const std::string first = rec.substr(4, 100);
        const uint32_t before = be32(first, 24), beforeId = be32(first, 68);
        bool sameFile = first.compare(0, 16, std::string(kDbMagic, 16)) == 0 && pageSizeOf(first) == page &&
                        (beforeId == appId || (beforeId == 0 && appId == uint32_t(kApplicationId))) &&
                        (counter == before || counter == before + 1);
        if (sameFile) return Journal::Ours;
        why = "it belongs to another database";
        return Journal::Stray;
    }
    // No page 1 among its pages (a long commit spills in several parts): it cannot be
    // told apart, so the caller keeps a copy before SQLite plays it back.
    return Journal::Ours;
}

// What was done with the files beside the database before opening it.
struct Companions {
    std::vector<std::string> moved;  // "<what> (<why>) to <where>" for each stray file set aside
    std::string unmovable;           // a stray file that could not be set aside
    std::string recoveryCopy;        // the file (and its journal) copied before a hot journal is played back
};

// The game keeps only a rollback journal, deleted at each commit, and never a
// write-ahead log: a log, its index or a journal of another database beside the file
// is set aside, byte for byte, before SQLite opens the file and plays it back.
Companions sortCompanions(const std::string& path) {
    Companions c;
    if (lockedElsewhere(path)) return c;
    const std::string ts = timestamp();
    auto setAside = [&](const std::string& side, const std::string& why) {
        std::string to = freeName(path + side + ".stray-" + ts);
        if (to.empty() || !moveNoReplace(path + side, to)) {
            c.unmovable = path + side;
            return;
        }
        c.moved.push_back(fs::path(path + side).filename().string() + " (" + why + ") to " + to);
    };
    for (const char* side : {"-wal", "-shm"})
        if (present(path + side)) setAside(side, "the game never writes one");
    if (present(path + "-journal")) {
        std::string why;
        Journal j = judgeJournal(path, path + "-journal", why);
        if (j == Journal::Stray) {
            setAside("-journal", why);
        } else if (j == Journal::Ours) {
            std::string to = freeName(path + ".before-recovery-" + ts);
            if (!to.empty() && copyNew(path, to)) {
                if (copyNew(path + "-journal", to + "-journal"))
                    c.recoveryCopy = to;
                else
                    ::unlink(to.c_str());
            }
        }
    }
    if (!c.moved.empty()) syncDirectory(fs::path(path).parent_path().string());
    return c;
}

// ---- Rows ----

std::optional<PrefEntry> rowEntry(sqlite3_stmt* s, int keyCol) {
    if (sqlite3_column_type(s, keyCol) != SQLITE_TEXT) return std::nullopt;
    const unsigned char* key = sqlite3_column_text(s, keyCol);
    if (sqlite3_column_type(s, keyCol + 1) != SQLITE_TEXT) return std::nullopt;
    const unsigned char* kind = sqlite3_column_text(s, keyCol + 1);
    if (!key || !kind) return std::nullopt;
    PrefEntry e;
    e.key = std::string(reinterpret_cast<const char*>(key), size_t(sqlite3_column_bytes(s, keyCol)));
    int vt = sqlite3_column_type(s, keyCol + 2);
    std::string k(reinterpret_cast<const char*>(kind), size_t(sqlite3_column_bytes(s, keyCol + 1)));
    if (k == "i" && vt == SQLITE_INTEGER) {
        sqlite3_int64 v = sqlite3_column_int64(s, keyCol + 2);
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return std::nullopt;
        e.value = int(v);
    } else if (k == "f" && (vt == SQLITE_FLOAT || vt == SQLITE_INTEGER)) {
        double d = sqlite3_column_double(s, keyCol + 2);
        // A float the store wrote is one again; a double beyond a float's range is not.
        if (std::isfinite(d) && std::fabs(d) > double(std::numeric_limits<float>::max())) return std::nullopt;
        e.value = float(d);
    } else if (k == "f" && vt == SQLITE_NULL) {
        e.value = std::numeric_limits<float>::quiet_NaN();  // SQLite keeps NaN as NULL
    } else if (k == "s" && vt == SQLITE_TEXT) {
        const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, keyCol + 2));
        e.value = std::string(t, size_t(sqlite3_column_bytes(s, keyCol + 2)));
    } else {
        return std::nullopt;
    }
    return e;
}

// How a key is named in a message: printable, and short.
std::string shownKey(sqlite3_stmt* s, int col) {
    std::string out;
    const unsigned char* t = sqlite3_column_text(s, col);
    int n = sqlite3_column_bytes(s, col);
    for (int i = 0; t && i < n && out.size() < 40; ++i)
        out += (t[i] >= 0x20 && t[i] < 0x7f && t[i] != '"') ? char(t[i]) : '?';
    return "\"" + out + "\"";
}

// Rows whose key, kind or value is not what write() stores: read as missing, they
// would show the default and be written over by the next save.
bool findUnreadableRows(sqlite3* db, OpenNotes& n) {
    Stmt st(db, "SELECT key, kind, value, rowid FROM prefs");
    if (!st) return failWith(n, sqlite3_extended_errcode(db), sqlite3_errmsg(db)), false;
    int rc;
    while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
        if (rowEntry(st.s, 0)) continue;
        n.bad.push_back(shownKey(st.s, 0));
        n.badRows.push_back(sqlite3_column_int64(st.s, 3));
    }
    if (rc != SQLITE_DONE) return failWith(n, sqlite3_extended_errcode(db), sqlite3_errmsg(db)), false;
    return true;
}

void bindEntry(sqlite3_stmt* st, const PrefEntry& e) {
    sqlite3_bind_text(st, 1, e.key.data(), int(e.key.size()), SQLITE_TRANSIENT);
    if (auto* v = std::get_if<int>(&e.value)) {
        sqlite3_bind_text(st, 2, "i", 1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 3, *v);
    } else if (auto* f = std::get_if<float>(&e.value)) {
        sqlite3_bind_text(st, 2, "f", 1, SQLITE_STATIC);
        if (std::isnan(*f))
            sqlite3_bind_null(st, 3);
        else
            sqlite3_bind_double(st, 3, double(*f));
    } else {
        const std::string& s = std::get<std::string>(e.value);
        sqlite3_bind_text(st, 2, "s", 1, SQLITE_STATIC);
        sqlite3_bind_text(st, 3, s.data(), int(s.size()), SQLITE_TRANSIENT);
    }
}

constexpr const char* kInsert = "INSERT OR REPLACE INTO prefs (key, kind, value) VALUES (?1, ?2, ?3)";

// The event log's table, as files written by every earlier version hold it.
constexpr const char* kCreateEvents =
    "CREATE TABLE IF NOT EXISTS analytics_events ("
    "id INTEGER PRIMARY KEY AUTOINCREMENT, time REAL NOT NULL, name TEXT NOT NULL)";
constexpr const char* kEventsTable = "analytics_events";

void readEvents(sqlite3* db, std::vector<StoredEvent>& out) {
    Stmt st(db, "SELECT time, name FROM analytics_events ORDER BY id");
    while (st && sqlite3_step(st.s) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(st.s, 1);
        out.push_back({sqlite3_column_double(st.s, 0), name ? reinterpret_cast<const char*>(name) : ""});
    }
}

// Inside an open transaction: one write of each kind, read back and undone. A schema
// that refuses the write or keeps something else (a trigger, a view, a constraint, a
// column type that converts values) is damage.
OpenResult probeWrites(sqlite3* db, OpenNotes& n) {
    std::string err;
    int rc = exec(db, "SAVEPOINT probe", err);
    if (rc != SQLITE_OK) return failWith(n, rc, err);
    const std::vector<PrefEntry> probes = {
        {"\x01probe-i", 12345}, {"\x01probe-f", 0.25f}, {"\x01probe-s", std::string("1")}};
    std::string problem;
    {
        Stmt ins(db, kInsert);
        Stmt sel(db, "SELECT key, kind, value FROM prefs WHERE key = ?1");
        if (!ins || !sel) {
            rc = sqlite3_extended_errcode(db);
            problem = sqlite3_errmsg(db);
        }
        for (size_t i = 0; problem.empty() && i < probes.size(); ++i) {
            sqlite3_reset(ins.s);
            bindEntry(ins.s, probes[i]);
            if (sqlite3_step(ins.s) != SQLITE_DONE) {
                rc = sqlite3_extended_errcode(db);
                problem = sqlite3_errmsg(db);
                break;
            }
            sqlite3_reset(sel.s);
            sqlite3_bind_text(sel.s, 1, probes[i].key.data(), int(probes[i].key.size()), SQLITE_TRANSIENT);
            std::optional<PrefEntry> back;
            if (sqlite3_step(sel.s) == SQLITE_ROW) back = rowEntry(sel.s, 0);
            if (!back || back->value != probes[i].value) {
                rc = SQLITE_MISMATCH;
                problem = "the table does not keep what is written to it";
            }
        }
    }
    exec(db, "ROLLBACK TO probe; RELEASE probe", err);
    if (problem.empty()) return OpenResult::Ok;
    n.reason = problem;
    n.code = rc;
    // A read-only answer may be the folder's: the caller tells the two apart.
    int primary = rc & 0xff;
    return primary != SQLITE_READONLY && isRefusalCode(rc) ? OpenResult::Damaged : OpenResult::Unwritable;
}

// A rollback journal deleted after each commit. False (notes filled) when the file
// turns out damaged; any other refusal shows in the write that follows.
bool useRollbackJournal(sqlite3* db, OpenNotes& n) {
    std::string err;
    int rc = exec(db, "PRAGMA journal_mode = DELETE", err);
    if (rc == SQLITE_OK || !isDamageCode(rc)) return true;
    failWith(n, rc, err);
    return false;
}

// The column names of a table, in order.
std::vector<std::string> columnsOf(sqlite3* db, const char* table) {
    std::vector<std::string> cols;
    Stmt st(db, "SELECT name FROM pragma_table_info(?1) ORDER BY cid");
    if (st) sqlite3_bind_text(st.s, 1, table, -1, SQLITE_STATIC);
    while (st && sqlite3_step(st.s) == SQLITE_ROW)
        cols.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0)));
    return cols;
}

// Checks that the file is a sound database holding our table and nothing that gets in
// its way; creates the table in an empty one. Nothing is written before the file has
// passed, and rows that cannot be read are copied aside first.
OpenResult checkSchema(sqlite3* db, const std::string& path, OpenNotes& n) {
    std::string err;
    int rc = SQLITE_OK;
    {
        // The full check: the quick one passes a file whose key index no longer matches
        // its rows, on which every later save then fails.
        Stmt st(db, "PRAGMA integrity_check(1)");
        if (!st) return failWith(n, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
        rc = sqlite3_step(st.s);
        if (rc == SQLITE_ROW) {
            const char* r = reinterpret_cast<const char*>(sqlite3_column_text(st.s, 0));
            if (!r || std::strcmp(r, "ok") != 0) {
                n.reason = std::string("integrity check failed: ") + (r ? r : "?");
                return OpenResult::Damaged;
            }
        } else if (rc != SQLITE_DONE) {
            return failWith(n, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
        }
    }
    std::map<std::string, std::string> objects;  // name -> type
    bool triggerOnPrefs = false;
    bool triggerOnEvents = false;
    {
        Stmt st(db, "SELECT name, type, tbl_name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'");
        if (!st) return failWith(n, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
        while ((rc = sqlite3_step(st.s)) == SQLITE_ROW) {
            auto text = [&](int c) {
                const unsigned char* t = sqlite3_column_text(st.s, c);
                return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
            };
            objects[text(0)] = text(1);
            if (text(1) == "trigger" && sqlite3_stricmp(text(2).c_str(), "prefs") == 0) triggerOnPrefs = true;
            if (text(1) == "trigger" && sqlite3_stricmp(text(2).c_str(), kEventsTable) == 0) triggerOnEvents = true;
        }
        if (rc != SQLITE_DONE) return failWith(n, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
    }
    int appId = queryInt(db, "PRAGMA application_id", rc, err);
    if (rc != SQLITE_OK) return failWith(n, rc, err);

    if (objects.empty() && appId == 0) {
        // A new (or empty) file: make it ours.
        if (!useRollbackJournal(db, n)) return OpenResult::Damaged;
        rc = exec(db,
                  "BEGIN IMMEDIATE;"
                  "CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, kind TEXT NOT NULL, value);"
                  "PRAGMA application_id = 1413697606;"
                  "PRAGMA user_version = 1;"
                  "COMMIT;",
                  err);
        static_assert(kApplicationId == 1413697606);
        if (rc != SQLITE_OK) {
            if (!sqlite3_get_autocommit(db)) exec(db, "ROLLBACK", err);
            return failWith(n, rc, err);
        }
        return OpenResult::Ok;
    }

    // Our file carries our id and the prefs table; the game's packages may keep tables
    // of their own beside it (the analytics events), which are theirs to read.
    if (appId != kApplicationId || !objects.count("prefs")) {
        n.reason = "not a preference file of this game";
        return OpenResult::Damaged;
    }
    if (objects["prefs"] != "table") {
        n.reason = "its prefs is a " + objects["prefs"] + ", not a table";
        return OpenResult::Damaged;
    }
    if (triggerOnPrefs) {
        n.reason = "a trigger the game does not make acts on its table";
        return OpenResult::Damaged;
    }
    if (columnsOf(db, "prefs") != std::vector<std::string>{"key", "kind", "value"}) {
        n.reason = "unexpected table layout";
        return OpenResult::Damaged;
    }
    if (objects.count(kEventsTable)) {
        // The event log is written on this connection: a trigger on it could change the
        // progress, and another layout would refuse every event.
        if (objects[kEventsTable] != "table") {
            n.reason = "its analytics_events is a " + objects[kEventsTable] + ", not a table";
            return OpenResult::Damaged;
        }
        if (triggerOnEvents) {
            n.reason = "a trigger the game does not make acts on its events table";
            return OpenResult::Damaged;
        }
        if (columnsOf(db, kEventsTable) != std::vector<std::string>{"id", "time", "name"}) {
            n.reason = "unexpected events table layout";
            return OpenResult::Damaged;
        }
    }
    int version = queryInt(db, "PRAGMA user_version", rc, err);
    if (rc != SQLITE_OK) return failWith(n, rc, err);
    if (version > kSchemaVersion) {
        // A newer game's file: leave it alone rather than misread it.
        n.reason = "written by a newer version (" + std::to_string(version) + ")";
        return OpenResult::Damaged;
    }
    if (!findUnreadableRows(db, n)) return n.code && !isDamageCode(n.code) ? OpenResult::Unwritable : OpenResult::Damaged;
    if (!n.bad.empty()) {
        // Kept as found before anything is written over those rows.
        n.rowsCopy = freeName(path + ".damaged-" + timestamp());
        if (n.rowsCopy.empty() || !copyNew(path, n.rowsCopy)) {
            n.rowsCopy.clear();
            n.reason = "it holds values that cannot be read, and no copy of it could be made";
            return OpenResult::Unwritable;
        }
        syncDirectory(fs::path(path).parent_path().string());
    }
    if (!useRollbackJournal(db, n)) return OpenResult::Damaged;
    // Writing proves the folder and the file can be written (a journal is created next
    // to the file), and that the table keeps what the store writes.
    rc = exec(db, "BEGIN IMMEDIATE", err);
    if (rc != SQLITE_OK) return failWith(n, rc, err);
    OpenResult probe = probeWrites(db, n);
    if (probe == OpenResult::Ok) {
        Stmt del(db, "DELETE FROM prefs WHERE rowid = ?1");
        for (sqlite3_int64 row : n.badRows) {
            sqlite3_reset(del.s);
            sqlite3_bind_int64(del.s, 1, row);
            if (!del || sqlite3_step(del.s) != SQLITE_DONE) {
                probe = failWith(n, sqlite3_extended_errcode(db), sqlite3_errmsg(db));
                break;
            }
        }
    }
    if (probe == OpenResult::Ok) {
        rc = exec(db, "PRAGMA user_version = 1; COMMIT", err);
        if (rc != SQLITE_OK) probe = failWith(n, rc, err);
    }
    if (probe != OpenResult::Ok && !sqlite3_get_autocommit(db)) exec(db, "ROLLBACK", err);
    return probe;
}

// Opens path; db is set (and must be closed by the caller) whenever the file opened.
OpenResult openFile(const std::string& path, sqlite3*& db, OpenNotes& n) {
    db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    OpenResult r;
    if (rc != SQLITE_OK) {
        n.reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        n.code = rc;
        if (db) sqlite3_close(db);
        db = nullptr;
        r = OpenResult::Unwritable;
    } else {
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 2000);
        std::string err;
        // Full syncs: a commit is on the disk when it returns. (The rollback journal is
        // chosen once the file has passed its checks: choosing it rewrites the header of
        // a file marked for another journal, and a file set aside must keep its bytes.)
        exec(db, "PRAGMA synchronous = FULL", err);
        r = checkSchema(db, path, n);
    }
    if (r != OpenResult::Unwritable) return r;
    // SQLite answers some damaged headers as a read-only database or an unsupported
    // format. The folder's own write test and the header's fields tell the two apart.
    if (std::string h = headerProblem(path); !h.empty()) {
        n.reason = h + " (" + n.reason + ")";
        return OpenResult::Damaged;
    }
    const std::string dir = fs::path(path).parent_path().string();
    if (n.rowsCopy.empty() && n.code != SQLITE_OK && isRefusalCode(n.code) && folderTakesWrites(dir) &&
        fileTakesWrites(path)) {
        n.reason = "the file refuses writes that its folder takes (" + n.reason + ")";
        return OpenResult::Damaged;
    }
    return r;
}

std::unique_ptr<PrefStore> memoryWith(sqlite3* db) {
    auto mem = std::make_unique<MemoryPrefStore>();
    if (!db) return mem;
    {
        Stmt st(db, "SELECT key, kind, value FROM prefs");
        while (st && sqlite3_step(st.s) == SQLITE_ROW)
            if (auto e = rowEntry(st.s, 0)) mem->write(*e);
    }
    std::vector<StoredEvent> events;
    readEvents(db, events);
    for (auto& e : events) mem->addEvent(e);
    return mem;
}

std::string listed(const std::vector<std::string>& keys) {
    std::string out;
    for (size_t i = 0; i < keys.size() && i < 5; ++i) out += (i ? ", " : "") + keys[i];
    if (keys.size() > 5) out += " and " + std::to_string(keys.size() - 5) + " more";
    return out;
}

}  // namespace

std::string defaultDataDir() {
    std::string xdg = envOr("XDG_DATA_HOME");
    // Relative paths in XDG variables are invalid and ignored.
    if (!xdg.empty() && xdg[0] == '/') return xdg + "/transport-cadet";
    std::string home = envOr("HOME");
    if (home.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) home = pw->pw_dir;
    }
    if (home.empty()) home = ".";
    return home + "/.local/share/transport-cadet";
}

std::unique_ptr<PrefStore> SqlitePrefStore::open(const std::string& dataDir) {
    std::error_code ec;
    fs::create_directories(dataDir, ec);
    if (ec || !fs::is_directory(dataDir)) {
        std::string why = ec ? ec.message() : "not a folder";
        logLine("cannot use the folder " + dataDir + " (" + why + "); settings are kept in memory for this run");
        return std::make_unique<MemoryPrefStore>();
    }
    std::string path = dataDir + "/" + kFileName;

    Companions side = sortCompanions(path);
    for (const std::string& m : side.moved)
        logLine("found a file beside " + path + " that is not its own; moved " + m +
                " so that it cannot change the saved progress");
    if (!side.unmovable.empty()) {
        logLine("found " + side.unmovable + ", which is not the saved file's own, and could not move it aside; " +
                path + " is left as it is and settings are kept in memory for this run");
        return std::make_unique<MemoryPrefStore>();
    }
    bool existed = fs::exists(path, ec);

    sqlite3* db = nullptr;
    OpenNotes notes;
    OpenResult r = openFile(path, db, notes);
    if (!side.recoveryCopy.empty()) {
        // The journal was played back. Kept as found when the result is no good;
        // otherwise the copy has done its work.
        if (r == OpenResult::Damaged) {
            sqlite3_close(db);
            db = nullptr;
            std::string kept = freeName(path + ".damaged-" + timestamp());
            if (!kept.empty() && moveNoReplace(side.recoveryCopy, kept)) {
                moveNoReplace(side.recoveryCopy + "-journal", kept + "-journal");
                for (const char* s : {"", "-journal"}) ::unlink((path + s).c_str());
                syncDirectory(dataDir);
                logLine(path + " was damaged (" + notes.reason + "); moved it and its journal as found to " + kept +
                        " and started from defaults");
                notes = OpenNotes{};
                r = openFile(path, db, notes);
                existed = false;
            }
        } else {
            for (const char* s : {"", "-journal"}) ::unlink((side.recoveryCopy + s).c_str());
        }
    }
    if (r == OpenResult::Damaged) {
        sqlite3_close(db);
        db = nullptr;
        std::string moved = moveAside(path);
        if (moved.empty()) {
            logLine(path + " is damaged (" + notes.reason +
                    ") and could not be moved aside; settings are kept in memory for this run");
            return std::make_unique<MemoryPrefStore>();
        }
        logLine(path + " was damaged (" + notes.reason + "); moved it to " + moved + " and started from defaults");
        existed = false;
        notes = OpenNotes{};
        r = openFile(path, db, notes);
        if (r == OpenResult::Damaged) {
            // A fresh file cannot be damaged; something odd is going on: stay in memory.
            sqlite3_close(db);
            logLine("a fresh " + path + " could not be used (" + notes.reason +
                    "); settings are kept in memory for this run");
            return std::make_unique<MemoryPrefStore>();
        }
    }
    if (r == OpenResult::Unwritable) {
        logLine("cannot write " + path + " (" + notes.reason + "); settings are kept in memory for this run" +
                (notes.rowsCopy.empty() ? "" : " (a copy of the file is at " + notes.rowsCopy + ")"));
        auto mem = memoryWith(db);
        sqlite3_close(db);
        return mem;
    }
    if (!notes.bad.empty())
        logLine(path + " held " + std::to_string(notes.bad.size()) + " saved value" + (notes.bad.size() == 1 ? "" : "s") +
                " that could not be read (" + listed(notes.bad) + "); kept a copy of the file at " + notes.rowsCopy +
                "; those start from defaults and the rest is read as saved");
    if (!existed) syncDirectory(dataDir);  // the new file's name is on the disk too
    return std::unique_ptr<PrefStore>(new SqlitePrefStore(db, path));
}

SqlitePrefStore::SqlitePrefStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

SqlitePrefStore::~SqlitePrefStore() {
    sqlite3_finalize(readOne_);
    sqlite3_close(db_);
}

std::optional<PrefEntry> SqlitePrefStore::read(const std::string& key) {
    if (auto it = unsaved_.find(key); it != unsaved_.end()) return it->second;
    if (auto it = known_.find(key); it != known_.end()) return it->second;
    if (!readOne_) sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM prefs WHERE key = ?1", -1, &readOne_, nullptr);
    if (!readOne_) return std::nullopt;
    sqlite3_bind_text(readOne_, 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(readOne_);
    std::optional<PrefEntry> entry;
    if (rc == SQLITE_ROW) entry = rowEntry(readOne_, 0);
    const std::string error = rc == SQLITE_ROW || rc == SQLITE_DONE ? "" : sqlite3_errmsg(db_);
    sqlite3_reset(readOne_);
    sqlite3_clear_bindings(readOne_);
    // A failed read is not kept: the next read asks the file again.
    if (rc == SQLITE_ROW || rc == SQLITE_DONE) known_[key] = entry;
    if (rc == SQLITE_ROW) return entry;
    if (rc != SQLITE_DONE && !readFailing_) {
        // The reader gets its default; say so, as a later write may then replace a
        // saved value with one computed from that default.
        logLine("could not read \"" + key + "\" from " + path_ + " (" + error + ")");
        readFailing_ = true;
    }
    return std::nullopt;
}

bool SqlitePrefStore::writeAll(const std::vector<PrefEntry>& entries, std::string& error) {
    int rc = exec(db_, "BEGIN IMMEDIATE", error);
    if (rc != SQLITE_OK) return false;
    bool ok = true;
    {
        Stmt st(db_, kInsert);
        ok = bool(st);
        for (size_t i = 0; ok && i < entries.size(); ++i) {
            sqlite3_reset(st.s);
            bindEntry(st.s, entries[i]);
            ok = sqlite3_step(st.s) == SQLITE_DONE;
        }
        if (!ok) error = sqlite3_errmsg(db_);
    }
    if (ok) {
        rc = exec(db_, "COMMIT", error);
        ok = rc == SQLITE_OK;
    }
    if (!ok && !sqlite3_get_autocommit(db_)) {
        std::string ignored;
        exec(db_, "ROLLBACK", ignored);
    }
    // What the file holds now; after a failure it is not known (the caller keeps the
    // values in unsaved_, which reads see first).
    for (const PrefEntry& e : entries)
        if (ok)
            known_[e.key] = e;
        else
            known_.erase(e.key);
    return ok;
}

bool SqlitePrefStore::write(const PrefEntry& entry) {
    std::vector<PrefEntry> batch;
    for (auto& [k, e] : unsaved_)
        if (k != entry.key) batch.push_back(e);
    batch.push_back(entry);
    std::string error;
    if (writeAll(batch, error)) {
        unsaved_.clear();
        if (failing_) logLine("saving to " + path_ + " works again; the values kept in memory are saved");
        failing_ = false;
        return true;
    }
    unsaved_[entry.key] = entry;
    if (!failing_)
        logLine("could not save \"" + entry.key + "\" to " + path_ + " (" + error +
                "); the value is kept for this run");
    failing_ = true;
    return false;
}

std::vector<PrefEntry> SqlitePrefStore::all() {
    std::map<std::string, PrefEntry> out;
    Stmt st(db_, "SELECT key, kind, value FROM prefs");
    while (st && sqlite3_step(st.s) == SQLITE_ROW)
        if (auto e = rowEntry(st.s, 0)) out[e->key] = *e;
    for (auto& [k, e] : unsaved_) out[k] = e;
    std::vector<PrefEntry> v;
    for (auto& [k, e] : out) v.push_back(e);
    return v;
}

bool SqlitePrefStore::addEvent(const StoredEvent& event) {
    unsavedEvents_.push_back(event);
    std::string error;
    bool ok = exec(db_, "BEGIN IMMEDIATE", error) == SQLITE_OK && exec(db_, kCreateEvents, error) == SQLITE_OK;
    if (ok) {
        Stmt st(db_, "INSERT INTO analytics_events (time, name) VALUES (?1, ?2)");
        ok = bool(st);
        for (size_t i = 0; ok && i < unsavedEvents_.size(); ++i) {
            const StoredEvent& e = unsavedEvents_[i];
            sqlite3_reset(st.s);
            sqlite3_bind_double(st.s, 1, e.time);
            sqlite3_bind_text(st.s, 2, e.name.data(), int(e.name.size()), SQLITE_TRANSIENT);
            ok = sqlite3_step(st.s) == SQLITE_DONE;
        }
        if (!ok) error = sqlite3_errmsg(db_);
    }
    if (ok) ok = exec(db_, "COMMIT", error) == SQLITE_OK;
    if (!ok && !sqlite3_get_autocommit(db_)) {
        std::string ignored;
        exec(db_, "ROLLBACK", ignored);
    }
    if (ok) {
        unsavedEvents_.clear();
        if (eventsFailing_) Log::write("analytics: saving events to " + path_ + " works again; those kept are saved");
        eventsFailing_ = false;
        return true;
    }
    if (!eventsFailing_)
        Log::write("analytics: event " + event.name + " not saved to " + path_ + " (" + error +
                   "); events are kept for this run");
    eventsFailing_ = true;
    return false;
}

std::vector<StoredEvent> SqlitePrefStore::events() {
    std::vector<StoredEvent> out;
    readEvents(db_, out);
    out.insert(out.end(), unsavedEvents_.begin(), unsavedEvents_.end());
    return out;
}

}  // namespace tc
