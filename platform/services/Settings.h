#pragma once
// Stored settings: typed int, float and string values by key, kept in one SQLite file that
// survives restarts. A write that returns true is durable (committed with synchronous=FULL).
// Several running copies of the game may share the file: SQLite's locking serialises them.
//
// What happens to the file:
// - Damaged (not a database, corrupt pages, a settings table of another shape): it is not
//   wiped but renamed aside ("<name>.broken-<date>-<time>", its write-ahead log with it), one
//   line names both files in the log, and play goes on with an empty store in a fresh file.
// - Healthy but not writable in this run (the file or one of its side files -wal, -shm is
//   read-only or another user's, the folder is read-only): its values are read, changes are
//   kept in memory for this run only, one line in the log says so, and the file is left as it is.
// - Healthy but not openable now (no file descriptors left, an I/O error): this run starts with
//   an empty store in memory, one log line says why, and the file is left as it is.
// - Busy (another copy is writing): opening and each write wait for it. A write that still
//   cannot land waits in a queue (reads already see it) and is tried again with every later
//   write, by Flush, and when the store closes; its Set call returns false meanwhile.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace vr {

class Log;

class Settings {
public:
    // A store kept in memory only (tests, and the fallback when no file can be used at all).
    explicit Settings(Log* log = nullptr);
    // Opens or creates the store at `path` (its folder is created). See above for the cases.
    // A busy file is waited for up to `busyTimeoutMs` at each try (a few tries when opening).
    Settings(const std::filesystem::path& path, Log* log, int busyTimeoutMs = kBusyTimeoutMs);
    // Long enough to outlast another running copy's write (a few fsyncs) many times over, short
    // enough that a file held by a hung program does not freeze the game for good.
    static constexpr int kBusyTimeoutMs = 5000;
    // Saves what still waits (Flush, for up to a few busy waits); what cannot be saved is named
    // in the log.
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The file written to, empty for a store in memory (also when a file was only read).
    const std::filesystem::path& Path() const { return path_; }
    // Where a damaged file was put aside when this store was opened, empty when it was fine.
    const std::filesystem::path& KeptAside() const { return keptAside_; }

    bool HasKey(std::string_view key) const;
    // Reading a key that is absent, or that holds another type, gives `fallback`.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;

    // Writes replace any value of any type under the key; reads see the new value at once.
    // True when the change is saved (in the file; for a store in memory, in memory). False when
    // it waits for a busy file or cannot be saved in this run (see above).
    bool SetInt(std::string_view key, int value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

    // Tries to save the changes that wait, each try waiting up to the busy timeout. True when
    // none waits any more.
    bool Flush();
    size_t waitingChanges() const { return pending_.size(); }

    // Every key with its value as text, sorted by key (the sim dump and the console show them).
    std::vector<std::pair<std::string, std::string>> All() const;

private:
    enum class Kind { Int = 0, Float = 1, String = 2 };
    struct Stored { Kind kind; std::string text; long long i = 0; double f = 0; };
    struct Change {
        enum class Op { Set, Erase, EraseAll } op;
        std::string key;
        Kind kind = Kind::Int;
        long long i = 0;
        double f = 0;
        std::string text;
    };
    // How opening a file went: damaged files are put aside, busy ones waited for, and the rest
    // (unwritable, no descriptors, I/O errors) left alone.
    enum class Opened { Ok, Busy, Unavailable, Damaged };

    std::optional<Stored> Read(std::string_view key) const;
    static std::optional<Stored> ReadRow(sqlite3_stmt* statement, int kindColumn);
    bool Submit(Change change);
    int Apply(const Change& change);
    void OpenFile(const std::filesystem::path& path);
    Opened OpenDatabase(const std::string& name, std::string& why);
    bool MoveAside(const std::filesystem::path& path, std::string& why);
    void OpenSnapshot(const std::filesystem::path& path, const std::string& why, bool unwritable);
    void OpenInMemory();
    void Close();
    void Note(const std::string& line) const;
    std::string Where() const;

    sqlite3* db_ = nullptr;
    // Prepared once per connection; every key and value goes in through bound parameters.
    sqlite3_stmt* read_ = nullptr;
    sqlite3_stmt* write_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    sqlite3_stmt* all_ = nullptr;
    std::filesystem::path path_;
    std::filesystem::path keptAside_;
    std::filesystem::path readFrom_;  // the file a store in memory was filled from
    bool fallback_ = false;           // in memory because the file could not be used
    std::vector<Change> pending_;     // oldest first
    int busyTimeoutMs_ = kBusyTimeoutMs;
    Log* log_ = nullptr;
};

}  // namespace vr
