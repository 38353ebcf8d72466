#include "platform/services/Settings.h"

#include <sqlite3.h>

#include <cmath>
#include <ctime>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "platform/base/Log.h"

namespace vr {

namespace fs = std::filesystem;

namespace {

// Long enough to outlast another running copy's write (a few fsyncs), short enough that a file
// held by a hung program does not freeze the game for good.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kRetryMs = 5;

// The files SQLite keeps next to a database. A WAL holds committed writes not yet copied into the
// main file, so it belongs to the broken file: left behind, it would be replayed into the fresh one.
constexpr const char* kSideFiles[] = {"-wal", "-journal"};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings("
    "key TEXT PRIMARY KEY NOT NULL, kind INTEGER NOT NULL, value) WITHOUT ROWID";

// Puts a statement back to its unused state when the call is done with it: a statement left
// mid-way would hold a read transaction open and keep other copies of the game from checkpointing.
struct ResetOnExit {
    sqlite3_stmt* statement;
    ~ResetOnExit() {
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
    }
};

int BindText(sqlite3_stmt* statement, int index, std::string_view text) {
    // An empty view may have no data pointer, which SQLite would store as NULL rather than "".
    const char* data = text.data() ? text.data() : "";
    return sqlite3_bind_text64(statement, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
    auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
    if (!text) return {};
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement, column)));
}

bool Exists(const fs::path& path) {
    std::error_code ec;
    auto status = fs::symlink_status(path, ec);
    // When the answer is unknown, say it exists: the callers use this to avoid overwriting.
    return ec ? ec != std::errc::no_such_file_or_directory : fs::exists(status);
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

// "<name>.broken-YYYYmmdd-HHMMSS", with "-2", "-3"... when a file (or a side file) of that name is
// already there, so an earlier broken file is never overwritten.
fs::path AsideName(const fs::path& path) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const fs::path base = WithSuffix(path, std::string(".broken-") + stamp);
    auto taken = [](const fs::path& candidate) {
        if (Exists(candidate)) return true;
        for (const char* side : kSideFiles)
            if (Exists(WithSuffix(candidate, side))) return true;
        return false;
    };
    fs::path candidate = base;
    for (int n = 2; taken(candidate) && n < 10000; ++n) candidate = WithSuffix(base, fmt::format("-{}", n));
    return candidate;
}

// Moves the side files of the broken file, already moved to `aside`, after it. One that cannot be
// moved is deleted instead, since the fresh store must not start from it.
bool MoveSideFiles(const fs::path& path, const fs::path& aside, std::string& why) {
    std::error_code ec;
    for (const char* side : kSideFiles) {
        const fs::path from = WithSuffix(path, side);
        if (!Exists(from)) continue;
        fs::rename(from, WithSuffix(aside, side), ec);
        if (ec) fs::remove(from, ec);
        if (ec) {
            why = fmt::format("{} could not be moved: {}", from.string(), ec.message());
            return false;
        }
    }
    return true;
}

// Runs `sql` and gives the first column of its first row in `text` (empty when there is no row).
int QueryText(sqlite3* db, const char* sql, std::string& text) {
    text.clear();
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
        rc = sqlite3_step(statement);
        if (rc == SQLITE_ROW) text = ColumnText(statement, 0);
        if (rc == SQLITE_ROW || rc == SQLITE_DONE) rc = SQLITE_OK;
    }
    sqlite3_finalize(statement);
    return rc;
}

std::string FloatText(double value) { return fmt::format("{}", static_cast<float>(value)); }

}  // namespace

Settings::Settings(Log* log) : log_(log) { OpenInMemory(); }

Settings::Settings(const fs::path& path, Log* log) : log_(log) {
    try {
        OpenFile(path);
    } catch (const std::exception& e) {
        // Only allocation can throw here; settings are not worth stopping the game for.
        Close();
        path_.clear();
        Note(fmt::format("Settings file {} could not be opened ({}); settings are kept in memory only",
                         path.string(), e.what()));
        OpenInMemory();
    }
}

Settings::~Settings() { Close(); }

void Settings::OpenFile(const fs::path& path) {
    if (path.empty()) {
        OpenInMemory();
        return;
    }
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (ec) {
        Note(fmt::format("Settings folder {} could not be created ({}); settings are kept in memory only",
                         path.parent_path().string(), ec.message()));
        OpenInMemory();
        return;
    }

    std::string why;
    const Opened opened = OpenDatabase(path.string(), why);
    if (opened == Opened::Ok) {
        path_ = path;
        return;
    }
    if (opened == Opened::Unavailable || !Exists(path)) {
        Note(fmt::format("Settings file {} could not be opened ({}); settings are kept in memory only",
                         path.string(), why));
        OpenInMemory();
        return;
    }

    const fs::path aside = AsideName(path);
    fs::rename(path, aside, ec);
    if (ec) {
        Note(fmt::format("Settings file {} could not be read ({}) nor moved aside to {} ({}); "
                         "settings are kept in memory only",
                         path.string(), why, aside.string(), ec.message()));
        OpenInMemory();
        return;
    }
    keptAside_ = aside;

    std::string freshWhy;
    if (MoveSideFiles(path, aside, freshWhy) && OpenDatabase(path.string(), freshWhy) == Opened::Ok) {
        path_ = path;
        Note(fmt::format("Settings file {} could not be read ({}); kept it aside as {} and started "
                         "empty settings",
                         path.string(), why, aside.string()));
        return;
    }
    Note(fmt::format("Settings file {} could not be read ({}); kept it aside as {}, but no fresh file "
                     "could be made ({}); settings are kept in memory only",
                     path.string(), why, aside.string(), freshWhy));
    OpenInMemory();
}

Settings::Opened Settings::OpenDatabase(const std::string& name, std::string& why) {
    Close();
    int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto failed = [&](int code, std::string_view what) {
        why = fmt::format("{}: {}", what, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
        Close();
        switch (code & 0xff) {
            case SQLITE_BUSY:
            case SQLITE_LOCKED:
            case SQLITE_NOMEM:
            case SQLITE_FULL:
            case SQLITE_INTERRUPT: return Opened::Unavailable;
            default: return Opened::Broken;
        }
    };
    if (rc != SQLITE_OK) return failed(rc, "opening");
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
    // Until the file has passed the checks below nothing may write to it, so that a broken file is
    // kept aside exactly as it was found. Closing the last connection would otherwise copy the
    // write-ahead log into the file (and delete the log).
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite falls back to read-only when the file is write-protected; a store whose writes all
    // fail would lose every change silently, so such a file counts as unusable.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        why = "the file is read-only";
        Close();
        return Opened::Broken;
    }

    // A truncated or damaged file often opens fine and only fails on the page that is gone; the
    // store is small, so checking every page up front is cheap and catches it before play starts.
    std::string verdict;
    rc = QueryText(db_, "PRAGMA quick_check(1)", verdict);
    if (rc != SQLITE_OK) return failed(rc, "checking");
    if (verdict != "ok") {
        why = fmt::format("damaged: {}", verdict);
        Close();
        return Opened::Broken;
    }
    // A table of our name but another shape also makes the file unusable.
    std::string hasTable;
    rc = QueryText(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'settings'", hasTable);
    if (rc != SQLITE_OK) return failed(rc, "checking");
    if (!hasTable.empty()) {
        sqlite3_stmt* probe = nullptr;
        rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM settings", -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) return failed(rc, "reading the settings table");
    }

    // WAL: readers never block the other copy's writer, and with synchronous=FULL each commit is
    // synced to the log before it returns, so a write that returned survives a power cut. (The
    // rollback journal would need synchronous=EXTRA for the same guarantee.) The mode is stored in
    // the file, so this only does work the first time. Switching needs the file to itself and
    // SQLite reports a busy file at once here instead of waiting, which happens whenever two
    // copies of the game start together; so it waits here, as long as the busy timeout.
    std::string mode;
    for (int waited = 0;; waited += kRetryMs) {
        rc = QueryText(db_, "PRAGMA journal_mode=WAL", mode);
        if ((rc & 0xff) != SQLITE_BUSY || waited >= kBusyTimeoutMs) break;
        sqlite3_sleep(kRetryMs);
    }
    if (rc != SQLITE_OK) return failed(rc, "setting the journal mode");
    rc = sqlite3_exec(db_, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc, "setting synchronous writes");

    rc = sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) return failed(rc, "creating the settings table");

    struct {
        sqlite3_stmt** target;
        const char* sql;
    } const statements[] = {
        {&read_, "SELECT kind, value FROM settings WHERE key = ?1"},
        {&write_, "INSERT OR REPLACE INTO settings(key, kind, value) VALUES(?1, ?2, ?3)"},
        {&erase_, "DELETE FROM settings WHERE key = ?1"},
        {&eraseAll_, "DELETE FROM settings"},
        {&all_, "SELECT key, kind, value FROM settings ORDER BY key"},
    };
    for (const auto& s : statements) {
        rc = sqlite3_prepare_v3(db_, s.sql, -1, SQLITE_PREPARE_PERSISTENT, s.target, nullptr);
        if (rc != SQLITE_OK) return failed(rc, "preparing");
    }
    // A healthy store folds its log back into the file when the last copy of the game closes it.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    return Opened::Ok;
}

void Settings::OpenInMemory() {
    path_.clear();
    std::string why;
    if (OpenDatabase(":memory:", why) != Opened::Ok)
        Note(fmt::format("Settings could not be kept even in memory ({}); nothing will be stored", why));
}

void Settings::Close() {
    for (sqlite3_stmt** statement : {&read_, &write_, &erase_, &eraseAll_, &all_}) {
        sqlite3_finalize(*statement);
        *statement = nullptr;
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

void Settings::Note(const std::string& line) const {
    if (log_) log_->Write(line);
}

void Settings::Fail(std::string_view what) const {
    Note(fmt::format("Settings {}: {} failed: {}", path_.empty() ? std::string("in memory") : path_.string(),
                     what, db_ ? sqlite3_errmsg(db_) : "no store"));
}

// Reads kind and value from the row's columns `kindColumn` and `kindColumn + 1`.
std::optional<Settings::Stored> Settings::ReadRow(sqlite3_stmt* statement, int kindColumn) {
    const int valueColumn = kindColumn + 1;
    Stored stored{};
    switch (sqlite3_column_int(statement, kindColumn)) {
        case static_cast<int>(Kind::Int):
            stored.kind = Kind::Int;
            stored.i = sqlite3_column_int64(statement, valueColumn);
            break;
        case static_cast<int>(Kind::Float):
            stored.kind = Kind::Float;
            // SQLite stores a NaN as NULL.
            stored.f = sqlite3_column_type(statement, valueColumn) == SQLITE_NULL
                           ? std::numeric_limits<double>::quiet_NaN()
                           : sqlite3_column_double(statement, valueColumn);
            break;
        case static_cast<int>(Kind::String):
            stored.kind = Kind::String;
            stored.text = ColumnText(statement, valueColumn);
            break;
        default: return std::nullopt;  // written by some later version; not ours to interpret
    }
    return stored;
}

std::optional<Settings::Stored> Settings::Read(std::string_view key) const {
    if (!read_) return std::nullopt;
    ResetOnExit reset{read_};
    BindText(read_, 1, key);
    const int rc = sqlite3_step(read_);
    if (rc == SQLITE_ROW) return ReadRow(read_, 0);
    if (rc != SQLITE_DONE) Fail(fmt::format("reading \"{}\"", key));
    return std::nullopt;
}

void Settings::Write(std::string_view key, Kind kind, long long i, double f, std::string_view text) {
    if (!write_) return;
    ResetOnExit reset{write_};
    BindText(write_, 1, key);
    sqlite3_bind_int(write_, 2, static_cast<int>(kind));
    switch (kind) {
        case Kind::Int: sqlite3_bind_int64(write_, 3, i); break;
        case Kind::Float: sqlite3_bind_double(write_, 3, f); break;
        case Kind::String: BindText(write_, 3, text); break;
    }
    // Outside an explicit transaction the statement commits on its own before step returns.
    if (sqlite3_step(write_) != SQLITE_DONE) Fail(fmt::format("saving \"{}\"", key));
}

bool Settings::HasKey(std::string_view key) const { return Read(key).has_value(); }

int Settings::GetInt(std::string_view key, int fallback) const {
    auto stored = Read(key);
    if (!stored || stored->kind != Kind::Int) return fallback;
    if (stored->i < std::numeric_limits<int>::min() || stored->i > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(stored->i);
}

float Settings::GetFloat(std::string_view key, float fallback) const {
    auto stored = Read(key);
    if (!stored || stored->kind != Kind::Float) return fallback;
    return static_cast<float>(stored->f);
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    auto stored = Read(key);
    if (!stored || stored->kind != Kind::String) return std::string(fallback);
    return std::move(stored->text);
}

void Settings::SetInt(std::string_view key, int value) { Write(key, Kind::Int, value, 0, {}); }

void Settings::SetFloat(std::string_view key, float value) { Write(key, Kind::Float, 0, value, {}); }

void Settings::SetString(std::string_view key, std::string_view value) { Write(key, Kind::String, 0, 0, value); }

void Settings::DeleteKey(std::string_view key) {
    if (!erase_) return;
    ResetOnExit reset{erase_};
    BindText(erase_, 1, key);
    if (sqlite3_step(erase_) != SQLITE_DONE) Fail(fmt::format("deleting \"{}\"", key));
}

void Settings::DeleteAll() {
    if (!eraseAll_) return;
    ResetOnExit reset{eraseAll_};
    if (sqlite3_step(eraseAll_) != SQLITE_DONE) Fail("deleting all");
}

std::vector<std::pair<std::string, std::string>> Settings::All() const {
    std::vector<std::pair<std::string, std::string>> result;
    if (!all_) return result;
    ResetOnExit reset{all_};
    int rc;
    while ((rc = sqlite3_step(all_)) == SQLITE_ROW) {
        auto stored = ReadRow(all_, 1);
        if (!stored) continue;
        std::string text;
        switch (stored->kind) {
            case Kind::Int: text = fmt::format("{}", stored->i); break;
            case Kind::Float: text = FloatText(stored->f); break;
            case Kind::String: text = std::move(stored->text); break;
        }
        result.emplace_back(ColumnText(all_, 0), std::move(text));
    }
    if (rc != SQLITE_DONE) Fail("listing");
    return result;
}

}  // namespace vr
