/*
 * Checks the Settings key and value store in memory and on an SQLite file: typed reads, damaged
 * files, files that cannot be written, killed processes and several processes on one file. Raw
 * SQLite helpers build and inspect files without going through Settings, so the store is not
 * judged by its own reading alone. One table of values feeds both the writing and the checking
 * helper, and one list of damaged files serves the tests that put files aside. Tests that need a
 * kill, a resource limit or another user fork a child, which reports by exit code or pipe, and the
 * parent then reopens the file.
 */
#include "platform/services/Settings.h"

#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <thread>
#include <fstream>
#include <algorithm>
#include <iterator>
#include <limits>
#include <random>
#include <variant>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "platform/base/Log.h"

namespace vr {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
struct TempDir {
    fs::path path;
    // The process id and a random number keep runs that go on at the same time out of each other's
    // folders.
    TempDir() {
        std::random_device random;
        path = fs::temp_directory_path() / fmt::format("vr-settings-{}-{:08x}", getpid(), random());
        fs::create_directories(path);
    }
    // Uses the overload with an error code, because an exception leaving a destructor would end
    // the program. Forked children leave by _exit or are killed, so they do not run this and the
    // folder stays for the parent.
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// comparing with non-empty bytes also fails for a missing file.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The temporary stream is closed at the end of the statement, so the bytes have left the stream
// before a caller opens the file with SQLite.
void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The same seed gives the same bytes, so a test can call this again to get the expected content
// instead of keeping it. Each byte is the low 8 bits of one draw.
std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Appends to the full name, as SQLite does for its side files: settings.db becomes
// settings.db-wal. Replacing the extension would lose the .db part.
fs::path WithSuffix(const fs::path& path, const char* suffix) { return fs::path(path.string() + suffix); }

// Runs `sql` on the file directly and gives the first column of the first row.
std::string QueryRaw(const fs::path& path, const char* sql) {
    sqlite3* db = nullptr;
    std::string result = "<no row>";
    // Opened without the create flag, so asking about a missing file does not make one; the result
    // then stays "<no row>".
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        // An SQL error becomes the result, so a failed comparison in a test shows the reason.
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
            result = sqlite3_errmsg(db);
        else if (sqlite3_step(statement) == SQLITE_ROW)
            result = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // The text of a column belongs to the statement, so it was copied into the result before
        // this. The statement must also be gone before the close, which otherwise refuses with a
        // busy error. Finalizing null does nothing.
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return result;
}

// A failed ASSERT returns from this function alone; the caller goes on, with the test marked as
// failed.
void ExecRaw(sqlite3* db, const char* sql) {
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql << ": " << sqlite3_errmsg(db);
}

// ---------------------------------------------------------------------------------------------
// Values

using Value = std::variant<int, float, std::string>;
// A key with its one typed value. The type held by the variant decides which setter stores it and
// which getter must find it.
struct ValueCase {
    std::string key;
    Value value;
};

// Built once and then shared by writing and checking. The values sit at the edges: integer limits,
// -0, infinity, NaN, text with a NUL inside (given with its length, or it would end there) and a
// key that would break SQL made by pasting it in. Keys must stay distinct, because a test compares
// the number of stored keys with the number of cases.
const std::vector<ValueCase>& ValueCases() {
    static const std::vector<ValueCase> cases = {
        {"volume", 7},
        {"zero", 0},
        {"int.min", std::numeric_limits<int>::min()},
        {"int.max", std::numeric_limits<int>::max()},
        {"sensitivity", 0.1f},
        {"negative.zero", -0.0f},
        {"infinite", std::numeric_limits<float>::infinity()},
        {"subnormal", std::numeric_limits<float>::denorm_min()},
        {"not.a.number", std::numeric_limits<float>::quiet_NaN()},
        {"name", std::string("Ada")},
        {"empty.text", std::string()},
        {"utf8", std::string("Größe ✓ 視野")},
        {"embedded.nul", std::string("a\0b", 3)},
        {"long", std::string(100000, 'x')},
        {"'; DROP TABLE settings; --", std::string("still here")},
        {"", 5},
        {std::string("k\0ey", 4), 9},
    };
    return cases;
}

// The three fallbacks must differ from the stored values of the cases, or a read that fell back
// could not be told from one that found the key.
constexpr int kIntFallback = -424242;
constexpr float kFloatFallback = -4.25f;
const std::string kStringFallback = "<fallback>";

// A variant holds one alternative, so exactly one of the three tests gives a pointer and each key
// is written once.
void StoreValues(Settings& settings) {
    for (const auto& c : ValueCases()) {
        if (auto* i = std::get_if<int>(&c.value)) settings.SetInt(c.key, *i);
        if (auto* f = std::get_if<float>(&c.value)) settings.SetFloat(c.key, *f);
        if (auto* s = std::get_if<std::string>(&c.value)) settings.SetString(c.key, *s);
    }
}

// Every key reads back exactly under its own type and as the fallback under the others.
void ExpectValues(const Settings& settings) {
    for (const auto& c : ValueCases()) {
        SCOPED_TRACE("key \"" + c.key + "\"");
        EXPECT_TRUE(settings.HasKey(c.key));
        // One of these three pointers is set. For volume, stored as the int 7, GetInt must give 7,
        // GetFloat -4.25 and GetString "<fallback>".
        const int* i = std::get_if<int>(&c.value);
        const float* f = std::get_if<float>(&c.value);
        const std::string* s = std::get_if<std::string>(&c.value);
        EXPECT_EQ(settings.GetInt(c.key, kIntFallback), i ? *i : kIntFallback);
        const float gotFloat = settings.GetFloat(c.key, kFloatFallback);
        // NaN is not equal to itself, so it is tested by kind and its exact bits are left open.
        if (f && std::isnan(*f))
            EXPECT_TRUE(std::isnan(gotFloat));
        else  // bit for bit, so that -0 stays -0
            EXPECT_EQ(std::bit_cast<uint32_t>(gotFloat), std::bit_cast<uint32_t>(f ? *f : kFloatFallback));
        EXPECT_EQ(settings.GetString(c.key, kStringFallback), s ? *s : kStringFallback);
    }
    EXPECT_FALSE(settings.HasKey("absent"));
    EXPECT_FALSE(settings.HasKey("k"));  // a key is not cut at an embedded NUL
    EXPECT_EQ(settings.GetInt("absent", kIntFallback), kIntFallback);
    EXPECT_EQ(settings.GetFloat("absent", kFloatFallback), kFloatFallback);
    EXPECT_EQ(settings.GetString("absent", kStringFallback), kStringFallback);
}

// Without a path the store lives in memory, which shows as an empty Path() and is not worth a log
// line.
TEST(Settings, EachTypeReadsBackOnlyAsItselfInMemory) {
    Log log(false);
    Settings settings(&log);
    EXPECT_TRUE(settings.Path().empty());
    StoreValues(settings);
    ExpectValues(settings);
    EXPECT_TRUE(log.Captured().empty());
}

TEST(Settings, EachTypeSurvivesReopeningTheFile) {
    TempDir dir;
    // None of these folders exist, so opening the store has to create the whole chain.
    const fs::path path = dir.path / "not" / "yet" / "there" / "settings.db";
    Log log(false);
    {
        Settings settings(path, &log);
        EXPECT_EQ(settings.Path(), path);
        StoreValues(settings);
    }
    // The first store was closed at the end of its block, so these values can only come from the
    // file.
    Settings reopened(path, &log);
    EXPECT_EQ(reopened.Path(), path);
    EXPECT_TRUE(reopened.KeptAside().empty());
    ExpectValues(reopened);
    // The same number of keys means that nothing was stored twice and nothing extra appeared.
    EXPECT_EQ(reopened.All().size(), ValueCases().size());
    EXPECT_TRUE(log.Captured().empty());
}

// Works through three openings of one file, each closed before the next, so later blocks see just
// what the earlier ones saved.
TEST(Settings, WriteReplacesAnyTypeAndDeletesLast) {
    TempDir dir;
    const fs::path path = dir.path / "settings.db";
    Log log(false);
    {
        Settings settings(path, &log);
        settings.SetInt("aim", 3);
        settings.SetString("aim", "three");
        // The key now holds text, so reading it as an int gives the fallback -1 and not the old 3.
        EXPECT_EQ(settings.GetInt("aim", -1), -1);
        EXPECT_EQ(settings.GetString("aim"), "three");
        settings.SetFloat("aim", 3.5f);
        EXPECT_EQ(settings.GetString("aim", "none"), "none");
        EXPECT_EQ(settings.GetFloat("aim"), 3.5f);
        // Three writes under three types still leave one entry, because the key alone identifies
        // it.
        EXPECT_EQ(settings.All().size(), 1u);

        settings.SetInt("keep", 1);
        settings.SetInt("drop", 2);
        settings.DeleteKey("drop");
        // Deleting a key that is not there is no error; the check of the log at the end covers
        // this call too.
        settings.DeleteKey("never.there");
        EXPECT_FALSE(settings.HasKey("drop"));
        EXPECT_EQ(settings.GetInt("drop", 9), 9);
    }
    {
        Settings settings(path, &log);
        EXPECT_EQ(settings.GetFloat("aim"), 3.5f);
        EXPECT_EQ(settings.GetInt("keep"), 1);
        EXPECT_FALSE(settings.HasKey("drop"));
        settings.DeleteAll();
        EXPECT_TRUE(settings.All().empty());
    }
    {
        Settings settings(path, &log);
        EXPECT_TRUE(settings.All().empty());
        // A store that was emptied must still accept new keys after it is opened again.
        settings.SetInt("after", 4);
        EXPECT_EQ(settings.GetInt("after"), 4);
    }
    EXPECT_TRUE(log.Captured().empty());
}

TEST(Settings, AllListsEveryKeySortedWithValuesAsText) {
    Settings settings;
    settings.SetInt("b", 2);
    settings.SetString("a", "x y");
    settings.SetFloat("c", 0.1f);
    settings.SetInt("B", -1);
    settings.SetFloat("a.b", 1e-3f);
    settings.SetString("a", "z");
    // Keys sort by byte value: "B" comes before "a" because capitals have smaller codes, and "a"
    // before "a.b" because a prefix comes first. Floats appear as short text, 0.1 and not
    // 0.100000001. The key "a" was set twice and is listed once with its last value.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"B", "-1"}, {"a", "z"}, {"a.b", "0.001"}, {"b", "2"}, {"c", "0.1"}};
    EXPECT_EQ(settings.All(), expected);
}

// ---------------------------------------------------------------------------------------------
// Files that are not a usable store

// "settings.db.broken-YYYYmmdd-HHMMSS", maybe followed by "-<counter>".
bool IsAsideName(const std::string& name) {
    const std::string prefix = "settings.db.broken-";
    if (name.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string rest = name.substr(prefix.size());
    // The check for empty is needed because all_of is true for an empty range.
    auto digits = [](std::string_view text) {
        return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The length is tested first, so the later reads stay in range: 8 digits, a dash and 6 digits
    // make 15 characters.
    if (rest.size() < 15 || !digits(std::string_view(rest).substr(0, 8)) || rest[8] != '-' ||
        !digits(std::string_view(rest).substr(9, 6)))
        return false;
    // With exactly 15 characters there is no counter, and rest[15] is not looked at. A 16th
    // character must be a dash with at least one digit behind it; a dash alone leaves an empty
    // text, which digits refuses.
    return rest.size() == 15 || (rest[15] == '-' && digits(std::string_view(rest).substr(16)));
}

// The content of one damaged store. The name also serves as a folder name in the test below, so it
// has to be a valid and unique one.
struct BrokenCase {
    const char* name;
    std::string bytes;
    std::string wal;  // a write-ahead log left beside the file, empty for none
};

// The file made by running `sql` on a fresh database in SQLite's default (rollback journal) mode.
std::string RawStore(const fs::path& scratch, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(scratch.c_str(), &db);
    ExecRaw(db, sql);
    // Closing first leaves the finished database in the one file that is read next. Each call
    // needs a scratch path not used before, or CREATE TABLE would fail.
    sqlite3_close(db);
    return ReadBytes(scratch);
}

// The file made by running `sql` on a fresh database in WAL mode, and the write-ahead log that `loggedSql`
// then leaves beside it (not yet copied into the file).
std::pair<std::string, std::string> RawStoreWithLog(const fs::path& scratch, const char* sql, const char* loggedSql) {
    sqlite3* db = nullptr;
    sqlite3_open(scratch.c_str(), &db);
    // Turning the automatic checkpoint off keeps SQLite from copying the log into the file on its
    // own.
    ExecRaw(db, "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0");
    ExecRaw(db, sql);
    // Moves what was written so far into the main file and cuts the log to nothing, so the log
    // read later holds just the work of loggedSql. The main file is read before that SQL runs and
    // does not contain it.
    ExecRaw(db, "PRAGMA wal_checkpoint(TRUNCATE)");
    std::string main = ReadBytes(scratch);
    ExecRaw(db, loggedSql);
    // Must be read while the connection is open, because closing the last connection copies the
    // log into the file and deletes it.
    std::string wal = ReadBytes(WithSuffix(scratch, "-wal"));
    sqlite3_close(db);
    return {main, wal};
}

std::vector<BrokenCase> BrokenCases(const fs::path& scratch) {
    constexpr const char* kTable =
        "CREATE TABLE settings(key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID;";
    // 300 rows of 200 characters make at least 60,000 bytes, spread over many pages, so cutting
    // the file later removes pages that it still refers to.
    auto [full, ghostLog] = RawStoreWithLog(
        scratch / "full.db",
        (std::string(kTable) +
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
         " INSERT INTO settings SELECT 'key.' || i, 2, printf('%.200c', 'a') FROM n")
            .c_str(),
        "INSERT INTO settings VALUES('ghost', 0, 1)");
    const std::string otherShape = RawStore(scratch / "shape.db", "CREATE TABLE settings(name TEXT, setting TEXT)");
    // Keeps the first 40 percent: the header is intact but promises more pages than are there.
    const std::string truncated = full.substr(0, full.size() * 2 / 5);
    // The case with a log has to stay last, because the test that kills a process in the middle
    // takes it with back().
    return {
        {"random bytes", RandomBytes(8192, 1), ""},
        {"text", "volume=7\nname=Ada\n", ""},
        {"truncated store", truncated, ""},
        {"header only", full.substr(0, 100), ""},
        {"settings table of another shape", otherShape, ""},
        // The log alone holds the key "ghost"; left behind, it would be replayed into the fresh store.
        {"truncated store with its log beside", truncated, ghostLog},
    };
}

// For each case the damaged bytes must survive under a new name while the old path gets a working,
// empty store.
TEST(SettingsBrokenFile, IsKeptAsideUnchangedAndAnEmptyStoreTakesItsPlace) {
    TempDir dir;
    fs::create_directories(dir.path / "scratch");
    for (const auto& c : BrokenCases(dir.path / "scratch")) {
        SCOPED_TRACE(c.name);
        // Each case has a folder of its own, so a file put aside by one cannot be taken for that
        // of another.
        const fs::path folder = dir.path / c.name;
        const fs::path path = folder / "settings.db";
        fs::create_directories(folder);
        WriteBytes(path, c.bytes);
        if (!c.wal.empty()) WriteBytes(WithSuffix(path, "-wal"), c.wal);

        Log log(false);
        Settings settings(path, &log);
        EXPECT_EQ(settings.Path(), path);
        const fs::path aside = settings.KeptAside();
        ASSERT_FALSE(aside.empty());
        EXPECT_EQ(aside.parent_path(), folder);
        EXPECT_TRUE(IsAsideName(aside.filename().string())) << aside;
        // Byte equality shows that the file was moved or copied as it was, with no attempt to
        // repair it.
        EXPECT_EQ(ReadBytes(aside), c.bytes);
        if (!c.wal.empty()) {
            EXPECT_EQ(ReadBytes(WithSuffix(aside, "-wal")), c.wal);
        }

        // One line in the log has to name both places, the original path and where the damaged
        // file went.
        ASSERT_EQ(log.Captured().size(), 1u);
        EXPECT_NE(log.Captured()[0].find(path.string()), std::string::npos) << log.Captured()[0];
        EXPECT_NE(log.Captured()[0].find(aside.string()), std::string::npos) << log.Captured()[0];

        // In the case with a log this also shows that the key "ghost" was not replayed into the
        // new store.
        EXPECT_TRUE(settings.All().empty());
        settings.SetInt("volume", 6);
        // The first store is still open here, so the change must already be in the file when
        // SetInt returns. The opening adds no line to the log, whose count stays at 1.
        Settings again(path, &log);
        EXPECT_TRUE(again.KeptAside().empty());
        EXPECT_EQ(again.All(), (std::vector<std::pair<std::string, std::string>>{{"volume", "6"}}));
        EXPECT_EQ(log.Captured().size(), 1u);
        EXPECT_EQ(QueryRaw(path, "PRAGMA integrity_check"), "ok");
    }
}

TEST(SettingsBrokenFile, EachBreakageKeepsItsOwnCopy) {
    TempDir dir;
    const fs::path path = dir.path / "settings.db";
    std::vector<fs::path> asides;
    // Three breakages at one path follow each other so quickly that they may share the same
    // second, so the time in the name is not enough to keep the copies apart. Each round
    // overwrites the fresh store that the round before left at the path.
    for (unsigned seed = 1; seed <= 3; ++seed) {
        WriteBytes(path, RandomBytes(4096, seed));
        Settings settings(path, nullptr);
        asides.push_back(settings.KeptAside());
    }
    EXPECT_NE(asides[0], asides[1]);
    EXPECT_NE(asides[1], asides[2]);
    EXPECT_NE(asides[0], asides[2]);
    for (unsigned seed = 1; seed <= 3; ++seed) EXPECT_EQ(ReadBytes(asides[seed - 1]), RandomBytes(4096, seed));
}

TEST(SettingsBrokenFile, DatabaseWithoutOurTableIsUsedAndKeepsItsOwnData) {
    TempDir dir;
    const fs::path path = dir.path / "settings.db";
    // A sound database that merely lacks the settings table is not damage: the table is added next
    // to the data that is there.
    RawStore(path, "CREATE TABLE scores(name TEXT, points INTEGER); INSERT INTO scores VALUES('ada', 90)");
    Log log(false);
    {
        Settings settings(path, &log);
        EXPECT_TRUE(settings.KeptAside().empty());
        EXPECT_TRUE(settings.All().empty());
        settings.SetInt("volume", 3);
    }
    EXPECT_TRUE(log.Captured().empty());
    EXPECT_EQ(Settings(path, nullptr).GetInt("volume"), 3);
    EXPECT_EQ(QueryRaw(path, "SELECT points FROM scores WHERE name = 'ada'"), "90");
}

TEST(SettingsBrokenFile, FolderThatCannotBeMadeFallsBackToMemory) {
    TempDir dir;
    const fs::path blocker = dir.path / "plain-file";
    WriteBytes(blocker, "x");
    Log log(false);
    // A plain file stands where the folder should be. This fails for root too, which a folder
    // without write permission would not.
    Settings settings(blocker / "settings.db", &log);
    // An empty path is how the store says that it works in memory; the one log line gives the
    // reason, and reads and writes go on working.
    EXPECT_TRUE(settings.Path().empty());
    ASSERT_EQ(log.Captured().size(), 1u);
    EXPECT_NE(log.Captured()[0].find(blocker.string()), std::string::npos) << log.Captured()[0];
    settings.SetString("name", "Ada");
    EXPECT_EQ(settings.GetString("name"), "Ada");
    EXPECT_EQ(ReadBytes(blocker), "x");
}

// ---------------------------------------------------------------------------------------------
// Healthy files that cannot be used as they are: never put aside

constexpr int kStoredKeys = 400;

// A store of kStoredKeys ints as the game leaves it, written in one transaction (one sync
// instead of one per key).
void FillStore(const fs::path& path) {
    { Settings(path, nullptr).SetInt("key.0", 0); }
    // The temporary Settings above has created the file and its table and is already closed, so
    // the raw connection finds the layout ready.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The recursion yields 0 to 399, which is 400 rows. OR REPLACE is needed because key.0 was
    // already written.
    ExecRaw(db, fmt::format("BEGIN; WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < {})"
                            " INSERT OR REPLACE INTO settings SELECT 'key.' || i, 0, i FROM n; COMMIT",
                            kStoredKeys - 1).c_str());
    sqlite3_close(db);
}

// The store's keys read back one by one; -1 for each one missing or wrong.
int CountStoredKeys(const Settings& settings) {
    int found = 0;
    // Expected values start at 0, so the fallback -1 cannot match one; a missing or wrong key adds
    // nothing to the count.
    for (int i = 0; i < kStoredKeys; ++i) found += settings.GetInt(fmt::format("key.{}", i), -1) == i;
    return found;
}

// Looks at the names in this one folder and not below it. The match is on part of the name, so a
// log that was put aside counts as well.
bool AnythingAside(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().find(".broken-") != std::string::npos) return true;
    return false;
}

// Runs `body` in a child process and gives its exit code (255 when it did not exit). With
// `asAnotherUser`, a test run as root runs the child as "nobody", so that file permissions
// apply to it as they do to a player.
int InChild(bool asAnotherUser, const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        // The group has to change before the user, since the process may not change its group once
        // it has given up root. Code 254 marks a failed switch.
        if (asAnotherUser && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(254);
        // Leaves without running destructors or the rest of the test program, which belong to the
        // parent.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// What a child reports back: each failed expectation is one line on stderr and one exit code.
int Check(bool ok, const std::string& what) {
    // A gtest expectation that fails in a child would be lost with the child, so the result
    // travels as a number to be added up into the exit code.
    if (!ok) fmt::print(stderr, "{}\n", what);
    return ok ? 0 : 1;
}

// One way of making a healthy store unusable. The name is more than a label: the test compares it
// with a fixed text to choose how the child runs, so both have to change together.
struct UnusableCase {
    const char* name;
    // Makes the store at `path` unusable for the child; returns what must stay undone afterwards.
    std::function<void(const fs::path& path)> prepare;
    bool valuesReadable;  // the child still sees the store's values
};

TEST(SettingsUnusableFile, IsLeftInPlaceAndNeverPutAside) {
    // A connection kept open makes SQLite keep its side files, as a second running copy does.
    sqlite3* holder = nullptr;
    // The cases run from a file without write permission, through side files and a folder without
    // it, to a process that can open nothing more. The second one captures holder by reference, so
    // that its connection stays open after prepare returns.
    const UnusableCase cases[] = {
        {"read-only file", [](const fs::path& path) { fs::permissions(path, fs::perms(0444)); }, true},
        {"side files of another user", [&](const fs::path& path) {
             ASSERT_EQ(sqlite3_open(path.c_str(), &holder), SQLITE_OK);
             // Opening alone does not touch the file; SQLite creates the side files with the first
             // query.
             ExecRaw(holder, "SELECT count(*) FROM settings");
             ASSERT_TRUE(fs::exists(WithSuffix(path, "-shm")));
             fs::permissions(WithSuffix(path, "-shm"), fs::perms(0444));
             fs::permissions(WithSuffix(path, "-wal"), fs::perms(0444));
         }, true},
        {"read-only folder", [](const fs::path& path) { fs::permissions(path.parent_path(), fs::perms(0555)); }, true},
        {"no file descriptors left", [](const fs::path&) {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // The store sits one level down, so taking away write permission on its folder leaves the
        // temporary folder itself alone.
        const fs::path path = dir.path / "store" / "settings.db";
        FillStore(path);
        // Everything is the child's to write but what the case takes away.
        fs::permissions(dir.path, fs::perms(0777));
        // The child may run as another user, who without these permissions would fail for a reason
        // that the case does not intend.
        fs::permissions(path.parent_path(), fs::perms(0777));
        fs::permissions(path, fs::perms(0666));
        c.prepare(path);
        const bool noDescriptors = std::string(c.name) == "no file descriptors left";
        // The limit on descriptors binds root as well, so that case needs no change of user.
        const int code = InChild(!noDescriptors, [&] {
            if (noDescriptors) {
                rlimit limit{64, 64};
                setrlimit(RLIMIT_NOFILE, &limit);
                // Duplicates stderr until the limit of 64 is reached, so that the next open fails.
                // It happens in the child, and the parent keeps its own descriptors.
                while (dup(2) >= 0) {}
            }
            Log log(false);
            int failures = 0;
            {
                // The store has its own block, so lines it might write while closing are there
                // when the log is counted below.
                Settings settings(path, &log);
                failures += Check(settings.KeptAside().empty(), "the file was put aside");
                failures += Check(settings.Path().empty(), "the store claims to write the file");
                failures += Check(CountStoredKeys(settings) == (c.valuesReadable ? kStoredKeys : 0),
                                  fmt::format("{} of the keys read", CountStoredKeys(settings)));
                // Changes live for this run, and the store says they are not saved.
                failures += Check(!settings.SetInt("key.0", 99), "a change reported as saved");
                failures += Check(settings.GetInt("key.0") == 99, "a change not kept for this run");
            }
            // One line for the whole run: neither the failed change nor the close may add another.
            failures += Check(log.Captured().size() == 1, fmt::format("{} log lines", log.Captured().size()));
            for (const auto& line : log.Captured()) {
                fmt::print(stderr, "log: {}\n", line);
                failures += Check(line.find(path.string()) != std::string::npos, "the line does not name the file");
                failures += Check(line.find("left as it is") != std::string::npos, "the line does not say the file is kept");
            }
            return failures;
        });
        // A code of 254 means that the user switch failed and 255 that the child did not exit by
        // itself; other non-zero codes count failed checks.
        EXPECT_EQ(code, 0);
        // The connection was needed only until the child ended. It is set back to null so that the
        // next case does not close it again.
        if (holder) {
            sqlite3_close(holder);
            holder = nullptr;
        }
        // Gives back write permission, so that the next opening can use the file and the folder
        // can be removed.
        fs::permissions(path.parent_path(), fs::perms(0755));
        fs::permissions(path, fs::perms(0644));
        // The next start sees every key of the store.
        Log log(false);
        Settings next(path, &log);
        // The child changed key.0 to 99 for its own run. Had that reached the file, the count
        // would be 399.
        EXPECT_EQ(CountStoredKeys(next), kStoredKeys);
        EXPECT_TRUE(next.KeptAside().empty());
        EXPECT_FALSE(AnythingAside(path.parent_path()));
        EXPECT_TRUE(log.Captured().empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Kills at random moments

// A count a longer run can raise: VR_SETTINGS_KILLS, VR_SETTINGS_WRITES.
int FromEnv(const char* name, int fallback) {
    // An unset variable gives the fallback. Text that is not a number reads as 0 and is raised to
    // 1, as are negative numbers, so there is at least one turn.
    const char* env = std::getenv(name);
    return env ? std::max(1, std::atoi(env)) : fallback;
}

TEST(SettingsKilled, EveryKeyHoldsItsOldOrItsNewValue) {
    TempDir dir;
    const fs::path path = dir.path / "settings.db";
    constexpr int kKeys = 16;
    // What each key held after the round before. The 0 at the start matches the fallback used when
    // a key has not been written yet.
    std::vector<int> known(kKeys, 0);
    std::mt19937 random(7);
    int committed = 0;
    for (int round = 1, kills = FromEnv("VR_SETTINGS_KILLS", 100); round <= kills; ++round) {
        // The child reports through this pipe which writes were confirmed. What it sent stays
        // readable after its death.
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        // The child does not leave this block: its loop has no end, and the kill stops it wherever
        // it happens to be.
        if (pid == 0) {
            close(report[0]);
            Settings settings(path, nullptr);
            // Round r writes r * 1000000 + 1, + 2, ... to the keys in turn, and says which landed.
            for (int n = 1;; ++n) {
                // In round 3, n = 18 gives key 17 % 16 = 1 and value 3000000 + 17 / 16 + 1 =
                // 3000002. So the values of one key rise by 1 with each pass over the keys, which
                // the check after the kill relies on.
                const int key = (n - 1) % kKeys, value = round * 1000000 + (n - 1) / kKeys + 1;
                if (settings.SetInt(fmt::format("key.{}", key), value)) {
                    const int record[2] = {key, value};
                    (void)!write(report[1], record, sizeof record);
                }
            }
        }
        // The parent must give up its copy of the write end, or the reading below would wait for
        // ever instead of seeing the end of the pipe.
        close(report[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(200, 20000)(random)));
        kill(pid, SIGKILL);
        // Once the child has been waited for, it can write nothing more and its locks on the file
        // are gone.
        waitpid(pid, nullptr, 0);
        // 0 means that nothing was reported for the key. Real values start at 1000001, so the two
        // cannot be confused.
        std::vector<int> landed(kKeys, 0);
        int record[2];
        // A later record for a key overwrites the earlier one, which leaves the last confirmed
        // value. The loop ends when the pipe is empty, as no writer is left.
        while (read(report[0], record, sizeof record) == sizeof record) {
            landed[record[0]] = record[1];
            ++committed;
        }
        close(report[0]);

        Log log(false);
        Settings settings(path, &log);
        // A kill must not make the store look damaged: the file is opened in place and without a
        // word in the log.
        ASSERT_TRUE(settings.KeptAside().empty()) << "round " << round;
        ASSERT_TRUE(log.Captured().empty()) << log.Captured()[0];
        for (int k = 0; k < kKeys; ++k) {
            const int value = settings.GetInt(fmt::format("key.{}", k), 0);
            // The last value reported saved, or the one after it (saved, the kill came before
            // the report), or the old one when nothing of this round was reported.
            const int reported = landed[k];
            // If 2000003 was reported, 2000003 and 2000004 are right. If nothing was, the key
            // holds its old value or 2000001, the first one of round 2.
            const bool ok = reported ? value == reported || value == reported + 1
                                     : value == known[k] || value == round * 1000000 + 1;
            ASSERT_TRUE(ok) << "round " << round << ", key " << k << ": " << value << " (old " << known[k]
                            << ", reported " << reported << ")";
            // The value actually found becomes the old value for the next round, whether or not it
            // was reported.
            known[k] = value;
        }
    }
    // Guards against a run in which the kills came before any write, which would have tested
    // nothing.
    EXPECT_GT(committed, 0);
    RecordProperty("committed", committed);
    EXPECT_FALSE(AnythingAside(dir.path));
    EXPECT_EQ(QueryRaw(path, "PRAGMA integrity_check"), "ok");
}

TEST(SettingsKilled, WhilePuttingADamagedFileAsideLosesNeitherItNorItsLog) {
    TempDir dir;
    fs::create_directories(dir.path / "scratch");
    const BrokenCase damaged = BrokenCases(dir.path / "scratch").back();  // truncated, with its log
    ASSERT_FALSE(damaged.wal.empty());
    std::mt19937 random(11);
    for (int round = 0, kills = FromEnv("VR_SETTINGS_KILLS", 100) / 2; round < kills; ++round) {
        // Each round starts from the same damage in a new folder, so copies from earlier rounds
        // cannot make a later one pass.
        const fs::path folder = dir.path / fmt::format("round-{}", round);
        fs::create_directories(folder);
        const fs::path path = folder / "settings.db";
        WriteBytes(path, damaged.bytes);
        WriteBytes(WithSuffix(path, "-wal"), damaged.wal);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Settings settings(path, nullptr);
            // Opening the store is the whole job of the child. If it ends before the kill, the
            // signal does nothing, because the process id stays taken until waitpid.
            _exit(0);
        }
        // Waits between 0 and 3000 microseconds, so that the kill can fall before, during or after
        // the file is put aside.
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        // Somewhere in the folder the damaged file is whole, with its log beside it.
        bool kept = false;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const fs::path& p = entry.path();
            if (p.extension() == ".db-wal" || p.string().ends_with("-wal") || p.string().ends_with("-shm")) continue;
            // Both halves have to be found under one name, whether the original or the new one. A
            // database separated from its log counts as lost.
            if (ReadBytes(p) == damaged.bytes && ReadBytes(WithSuffix(p, "-wal")) == damaged.wal) kept = true;
        }
        ASSERT_TRUE(kept) << "round " << round;
    }
}

// ---------------------------------------------------------------------------------------------
// Several running copies of the game on one file

TEST(SettingsSharedFile, TwoProcessesWritingAtFullSpeedLoseNothing) {
    TempDir dir;
    const fs::path path = dir.path / "settings.db";
    // Keys per writer: 500 unless the environment gives another number.
    const int kKeys = FromEnv("VR_SETTINGS_WRITES", 500);
    // The names become prefixes of the keys, so the two writers do not touch each other's entries
    // and the expected total is exactly twice the count.
    const char* const writers[] = {"left", "right"};

    // Both children wait on the pipe, so they create the file and write to it together.
    int gate[2];
    ASSERT_EQ(pipe(gate), 0);
    std::vector<pid_t> children;
    for (const char* writer : writers) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // A child has to close its own copy of the write end, because its read returns only
            // when no writer is left.
            close(gate[1]);
            char byte;
            (void)!read(gate[0], &byte, 1);
            int failures = 0;
            {
                Log log(false);
                {
                    Settings settings(path, &log);
                    failures += Check(!settings.Path().empty(), "the store runs in memory");
                    // The results are not checked here, since a write that meets the lock of the
                    // other process may have to wait.
                    for (int i = 0; i < kKeys; ++i) settings.SetInt(fmt::format("{}.{}", writer, i), i);
                    // A change that waits is already what this copy reads.
                    for (int i = 0; i < kKeys; ++i) failures += settings.GetInt(fmt::format("{}.{}", writer, i), -1) != i;
                }
                // Waiting changes are saved when the store closes; nothing may be left unsaved.
                for (const auto& line : log.Captured()) {
                    fmt::print(stderr, "{}: {}\n", writer, line);
                    failures += line.find("could not be saved") != std::string::npos;
                }
            }
            // An exit code keeps 8 bits, so 256 failures would look like 0. The number is
            // therefore reduced to 0 or 1.
            _exit(failures == 0 ? 0 : 1);
        }
        children.push_back(pid);
    }
    close(gate[0]);
    // Opens the gate: with the last write end closed, the waiting reads return together.
    close(gate[1]);
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    Log log(false);
    Settings settings(path, &log);
    for (const char* writer : writers)
        for (int i = 0; i < kKeys; ++i) EXPECT_EQ(settings.GetInt(fmt::format("{}.{}", writer, i), -1), i);
    // With 500 keys per writer that makes 1000, so neither process has overwritten or dropped
    // entries of the other.
    EXPECT_EQ(settings.All().size(), 2u * static_cast<size_t>(kKeys));
    EXPECT_TRUE(settings.KeptAside().empty());
    EXPECT_TRUE(log.Captured().empty());
    EXPECT_EQ(QueryRaw(path, "PRAGMA integrity_check"), "ok");
}

TEST(SettingsSharedFile, AChangeThatCannotLandYetWaitsAndIsNotReportedSaved) {
    TempDir dir;
    const fs::path path = dir.path / "settings.db";
    Log log(false);
    Settings settings(path, &log, 50);
    // Stored before the lock is taken, so that there is a key in the file to delete later.
    ASSERT_TRUE(settings.SetInt("before", 1));
    // Another program holds the write lock.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock now; a plain BEGIN would take it at the first write. Reading
    // stays possible for others.
    ExecRaw(other, "BEGIN IMMEDIATE");
    EXPECT_FALSE(settings.SetInt("during", 2));
    EXPECT_FALSE(settings.DeleteKey("before"));
    EXPECT_EQ(settings.waitingChanges(), 2u);
    EXPECT_EQ(settings.GetInt("during"), 2) << "this run already sees the change";
    EXPECT_FALSE(settings.HasKey("before"));
    // The list joins the file with the waiting changes: "before" is still in the file but hidden,
    // and "during" is shown though not yet there.
    EXPECT_EQ(settings.All(), (std::vector<std::pair<std::string, std::string>>{{"during", "2"}}));
    EXPECT_EQ(QueryRaw(path, "SELECT count(*) FROM settings WHERE key = 'during'"), "0");
    // Two changes failed but one line is logged, and it names the first of them.
    ASSERT_EQ(log.Captured().size(), 1u);
    EXPECT_NE(log.Captured()[0].find("saving \"during\" failed"), std::string::npos) << log.Captured()[0];
    // Ends the transaction, which changed nothing, and so releases the lock.
    ExecRaw(other, "COMMIT");
    sqlite3_close(other);
    // The next change takes the waiting ones with it, in order.
    EXPECT_TRUE(settings.SetInt("after", 3));
    EXPECT_EQ(settings.waitingChanges(), 0u);
    Settings reopened(path, nullptr);
    // "before" is gone and "during" is present, so the waiting deletion and the waiting write both
    // reached the file along with "after".
    EXPECT_EQ(reopened.All(), (std::vector<std::pair<std::string, std::string>>{{"after", "3"}, {"during", "2"}}));
}

}  // namespace
}  // namespace vr
