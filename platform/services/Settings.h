#pragma once
// Stored settings: typed int, float and string values by key, kept in one SQLite file that
// survives restarts. Every write is durable when the call returns (the transaction is committed
// with synchronous=FULL). Several running copies of the game may share the file: SQLite's locking
// serialises them and a busy file is waited for, never corrupted.
//
// A file that cannot be opened or read as a settings store is not wiped: it is renamed aside
// (next to it, "<name>.broken-<date>-<time>"), one line names both files in the log, and play goes
// on with an empty store in a fresh file.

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
    // A store kept in memory only (tests, and the fallback when no file can be made at all).
    explicit Settings(Log* log = nullptr);
    // Opens or creates the store at `path` (its folder is created). See above for broken files.
    Settings(const std::filesystem::path& path, Log* log);
    ~Settings();
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // The file in use, empty for a store in memory.
    const std::filesystem::path& Path() const { return path_; }
    // Where a broken file was put aside when this store was opened, empty when it was fine.
    const std::filesystem::path& KeptAside() const { return keptAside_; }

    bool HasKey(std::string_view key) const;
    // Reading a key that is absent, or that holds another type, gives `fallback`.
    int GetInt(std::string_view key, int fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;

    // Writes replace any value of any type under the key.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);

    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Every key with its value as text, sorted by key (the sim dump and the console show them).
    std::vector<std::pair<std::string, std::string>> All() const;

private:
    enum class Kind { Int = 0, Float = 1, String = 2 };
    struct Stored { Kind kind; std::string text; long long i = 0; double f = 0; };
    // How opening a file went. A file that is only busy or out of room is not broken and is left
    // alone; anything else means it cannot serve as a store and is put aside.
    enum class Opened { Ok, Unavailable, Broken };

    std::optional<Stored> Read(std::string_view key) const;
    static std::optional<Stored> ReadRow(sqlite3_stmt* statement, int kindColumn);
    void Write(std::string_view key, Kind kind, long long i, double f, std::string_view text);
    void OpenFile(const std::filesystem::path& path);
    Opened OpenDatabase(const std::string& name, std::string& why);
    void OpenInMemory();
    void Close();
    void Note(const std::string& line) const;
    void Fail(std::string_view what) const;

    sqlite3* db_ = nullptr;
    // Prepared once per connection; every key and value goes in through bound parameters.
    sqlite3_stmt* read_ = nullptr;
    sqlite3_stmt* write_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
    sqlite3_stmt* all_ = nullptr;
    std::filesystem::path path_;
    std::filesystem::path keptAside_;
    Log* log_ = nullptr;
};

}  // namespace vr
