#include "platform/services/Settings.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <map>
#include <system_error>

#include <fmt/format.h>

#include "platform/base/Log.h"

namespace vr {

namespace fs = std::filesystem;

namespace {

// Opening waits this many busy timeouts in all for a file another copy keeps busy.
constexpr int kOpenWaits = 3;
// Closing tries the waiting changes this many times.
constexpr int kCloseTries = 3;

// The files SQLite keeps next to a database. A WAL holds committed writes not yet copied into the
// main file, so it belongs to the damaged file: left behind, it would be replayed into the fresh one.
constexpr const char* kSideFiles[] = {"-wal", "-journal"};
// The files that must take writes for the store to be written (the shared-memory index too).
constexpr const char* kWrittenFiles[] = {"", "-wal", "-shm", "-journal"};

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

bool IsBusy(int rc) { return (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED; }
bool IsDamage(int rc) { return (rc & 0xff) == SQLITE_CORRUPT || (rc & 0xff) == SQLITE_NOTADB; }

// Waits for a busy file in steps of a millisecond, up to the timeout. SQLite's own timeout
// sleeps ever longer between tries, and a copy of the game that writes without pause then takes
// the lock again before this one looks.
int WaitWhileBusy(void* timeoutMs, int tries) {
    if (tries >= *static_cast<const int*>(timeoutMs)) return 0;
    usleep(1000);
    return 1;
}

// "<name>.broken-YYYYmmdd-HHMMSS", with "-2", "-3"... when a file (or a side file) of that name is
// already there, so an earlier damaged file is never overwritten.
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

// Why this process cannot write the store at `path`, or nothing when it can: the file, a side
// file, or the folder that must take new side files is read-only or another user's.
std::optional<std::string> WhyUnwritable(const fs::path& path) {
    for (const char* suffix : kWrittenFiles) {
        const fs::path file = WithSuffix(path, suffix);
        struct stat info {};
        if (::lstat(file.c_str(), &info) != 0) continue;
        if (::access(file.c_str(), W_OK) != 0) {
            const int error = errno;
            return fmt::format("{} cannot be written ({}; owner {}, mode {:04o})", file.string(), std::strerror(error),
                               info.st_uid, info.st_mode & 07777);
        }
    }
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return fmt::format("its folder {} cannot be written ({})", folder.string(), std::strerror(errno));
    return std::nullopt;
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

// `path` as an SQLite URI ("file:/a%20b/settings.db?immutable=1").
std::string ImmutableUri(const fs::path& path) {
    std::string uri = "file:";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) uri += static_cast<char>(c);
        else uri += fmt::format("%{:02X}", c);
    }
    return uri + "?immutable=1";
}

std::string FloatText(double value) { return fmt::format("{}", static_cast<float>(value)); }

}  // namespace

Settings::Settings(Log* log) : log_(log) { OpenInMemory(); }

Settings::Settings(const fs::path& path, Log* log, int busyTimeoutMs) : busyTimeoutMs_(busyTimeoutMs), log_(log) {
    try {
        OpenFile(path);
    } catch (const std::exception& e) {
        // Only allocation can throw here; settings are not worth stopping the game for.
        Close();
        path_.clear();
        Note(fmt::format("Settings file {} could not be opened ({}); settings are kept in memory only for this run",
                         path.string(), e.what()));
        OpenInMemory();
        fallback_ = true;
    }
}

Settings::~Settings() {
    for (int i = 0; i < kCloseTries && !pending_.empty(); ++i) Flush();
    if (!pending_.empty()) {
        std::string keys;
        for (const auto& c : pending_) {
            if (!keys.empty()) keys += ", ";
            keys += c.op == Change::Op::EraseAll ? std::string("(deleting all)") : "\"" + c.key + "\"";
        }
        Note(fmt::format("Settings file {}: {} change(s) could not be saved: {}", path_.string(), pending_.size(), keys));
    }
    Close();
}

std::string Settings::Where() const {
    if (!path_.empty()) return path_.string();
    if (!readFrom_.empty()) return readFrom_.string() + " (in memory)";
    return "in memory";
}

void Settings::OpenFile(const fs::path& path) {
    if (path.empty()) {
        OpenInMemory();
        return;
    }
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    if (ec) {
        Note(fmt::format("Settings folder {} could not be created ({}); settings are kept in memory only for this run",
                         path.parent_path().string(), ec.message()));
        OpenInMemory();
        fallback_ = true;
        return;
    }
    if (auto why = WhyUnwritable(path); why && Exists(path)) return OpenSnapshot(path, *why, true);

    std::string why;
    Opened opened = Opened::Busy;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kOpenWaits * busyTimeoutMs_);
    while ((opened = OpenDatabase(path.string(), why)) == Opened::Busy && std::chrono::steady_clock::now() < deadline)
        usleep(1000);
    if (opened == Opened::Ok) {
        path_ = path;
        return;
    }
    if (opened != Opened::Damaged || !Exists(path)) return OpenSnapshot(path, why, false);

    std::string asideWhy;
    if (!MoveAside(path, asideWhy)) {
        Note(fmt::format("Settings file {} is damaged ({}) and could not be moved aside ({}); it is left as it is and "
                         "settings are kept in memory only for this run",
                         path.string(), why, asideWhy));
        OpenInMemory();
        fallback_ = true;
        return;
    }
    std::string freshWhy;
    if (OpenDatabase(path.string(), freshWhy) == Opened::Ok) {
        path_ = path;
        Note(fmt::format("Settings file {} could not be read ({}); kept it aside as {} and started "
                         "empty settings",
                         path.string(), why, keptAside_.string()));
        return;
    }
    Note(fmt::format("Settings file {} could not be read ({}); kept it aside as {}, but no fresh file "
                     "could be made ({}); settings are kept in memory only for this run",
                     path.string(), why, keptAside_.string(), freshWhy));
    OpenInMemory();
    fallback_ = true;
}

// Puts the damaged file and its log aside under one new name. The files are linked to their new
// names first and only then unlinked from the old ones (the log before the file), so a kill at
// any moment leaves each of them under one name or both, never the log parted from its file.
bool Settings::MoveAside(const fs::path& path, std::string& why) {
    const fs::path aside = AsideName(path);
    std::vector<std::pair<fs::path, fs::path>> moves{{path, aside}};
    for (const char* side : kSideFiles)
        if (const fs::path from = WithSuffix(path, side); Exists(from)) moves.emplace_back(from, WithSuffix(aside, side));
    std::error_code ec;
    size_t linked = 0;
    while (linked < moves.size() && ::link(moves[linked].first.c_str(), moves[linked].second.c_str()) == 0) ++linked;
    if (linked == moves.size()) {
        // Every file has its new name: drop the old names, the side files first, the file last.
        for (size_t i = moves.size(); i-- > 0;) fs::remove(moves[i].first, ec);
        keptAside_ = aside;
        return true;
    }
    // No hard links on this file system: undo the ones made, then rename, the side files first
    // for the same reason.
    for (size_t i = 0; i < linked; ++i) fs::remove(moves[i].second, ec);
    for (size_t i = moves.size(); i-- > 0;) {
        fs::rename(moves[i].first, moves[i].second, ec);
        if (ec) {
            why = fmt::format("{} could not be moved: {}", moves[i].first.string(), ec.message());
            return false;
        }
    }
    keptAside_ = aside;
    return true;
}

Settings::Opened Settings::OpenDatabase(const std::string& name, std::string& why) {
    Close();
    int rc = sqlite3_open_v2(name.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto failed = [&](int code, std::string_view what) {
        why = fmt::format("{}: {}", what, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
        Close();
        if (IsBusy(code)) return Opened::Busy;
        return IsDamage(code) ? Opened::Damaged : Opened::Unavailable;
    };
    if (rc != SQLITE_OK) return failed(rc, "opening");
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_handler(db_, WaitWhileBusy, &busyTimeoutMs_);
    // Until the file has passed the checks below nothing may write to it, so that a damaged file is
    // kept aside exactly as it was found. Closing the last connection would otherwise copy the
    // write-ahead log into the file (and delete the log).
    sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // SQLite falls back to read-only when it cannot write the file; such a store is read, not
    // written (the caller keeps its values in memory).
    if (sqlite3_db_readonly(db_, "main") == 1) {
        why = "the file cannot be written";
        Close();
        return Opened::Unavailable;
    }

    // A truncated or damaged file often opens fine and only fails on the page that is gone; the
    // store is small, so checking every page up front is cheap and catches it before play starts.
    std::string verdict;
    rc = QueryText(db_, "PRAGMA quick_check(1)", verdict);
    if (rc != SQLITE_OK) return failed(rc, "checking");
    if (verdict != "ok") {
        why = fmt::format("damaged: {}", verdict);
        Close();
        return Opened::Damaged;
    }
    // A table of our name but another shape also makes the file unusable.
    std::string hasTable;
    rc = QueryText(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'settings'", hasTable);
    if (rc != SQLITE_OK) return failed(rc, "checking");
    if (!hasTable.empty()) {
        sqlite3_stmt* probe = nullptr;
        rc = sqlite3_prepare_v2(db_, "SELECT key, kind, value FROM settings", -1, &probe, nullptr);
        sqlite3_finalize(probe);
        if (rc != SQLITE_OK) {
            why = fmt::format("reading the settings table: {}", sqlite3_errmsg(db_));
            Close();
            return IsBusy(rc) ? Opened::Busy : Opened::Damaged;
        }
    }

    // WAL: readers never block the other copy's writer, and with synchronous=FULL each commit is
    // synced to the log before it returns, so a write that returned survives a power cut. (The
    // rollback journal would need synchronous=EXTRA for the same guarantee.) The mode is stored in
    // the file, so this only does work the first time. Switching needs the file to itself and
    // SQLite reports a busy file at once here instead of waiting, which happens whenever two
    // copies of the game start together; the caller tries again.
    std::string mode;
    rc = QueryText(db_, "PRAGMA journal_mode=WAL", mode);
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

// A healthy file that cannot be used as the store in this run: its values are copied into a
// store in memory when it can be read at all, and the file itself is not touched.
void Settings::OpenSnapshot(const fs::path& path, const std::string& why, bool unwritable) {
    OpenInMemory();
    fallback_ = true;
    readFrom_ = path;
    sqlite3* source = nullptr;
    int copied = -1;
    // Read-only first (it sees the write-ahead log); a file whose side files cannot be made is
    // read as it stands on the disk.
    for (const std::string& name : {path.string(), ImmutableUri(path)}) {
        sqlite3_close(source);
        source = nullptr;
        if (sqlite3_open_v2(name.c_str(), &source, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) continue;
        sqlite3_busy_handler(source, WaitWhileBusy, &busyTimeoutMs_);
        sqlite3_stmt* rows = nullptr;
        if (sqlite3_prepare_v2(source, "SELECT key, kind, value FROM settings", -1, &rows, nullptr) != SQLITE_OK) {
            sqlite3_finalize(rows);
            // A database without our table (yet) is healthy and simply holds no settings.
            std::string hasTable;
            if (QueryText(source, "SELECT count(*) FROM sqlite_master", hasTable) == SQLITE_OK) copied = 0;
            if (copied == 0) break;
            continue;
        }
        copied = 0;
        int rc;
        while ((rc = sqlite3_step(rows)) == SQLITE_ROW && write_) {
            ResetOnExit reset{write_};
            sqlite3_bind_value(write_, 1, sqlite3_column_value(rows, 0));
            sqlite3_bind_value(write_, 2, sqlite3_column_value(rows, 1));
            sqlite3_bind_value(write_, 3, sqlite3_column_value(rows, 2));
            if (sqlite3_step(write_) == SQLITE_DONE) ++copied;
        }
        sqlite3_finalize(rows);
        if (rc == SQLITE_DONE) break;
        if (write_) sqlite3_step(eraseAll_), sqlite3_reset(eraseAll_);
        copied = -1;
    }
    sqlite3_close(source);
    if (copied >= 0)
        Note(fmt::format("Settings file {} {}: {}; this run reads its {} settings and keeps changes in memory only; "
                         "the file is left as it is",
                         path.string(), unwritable ? "cannot be used for saving" : "could not be opened for writing", why,
                         copied));
    else
        Note(fmt::format("Settings file {} could not be opened: {}; settings are kept in memory only for this run; "
                         "the file is left as it is",
                         path.string(), why));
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
    // The newest waiting change of the key is its value.
    for (auto it = pending_.rbegin(); it != pending_.rend(); ++it) {
        if (it->op == Change::Op::EraseAll) return std::nullopt;
        if (it->key != key) continue;
        if (it->op == Change::Op::Erase) return std::nullopt;
        return Stored{it->kind, it->text, it->i, it->f};
    }
    if (!read_) return std::nullopt;
    ResetOnExit reset{read_};
    BindText(read_, 1, key);
    const int rc = sqlite3_step(read_);
    if (rc == SQLITE_ROW) return ReadRow(read_, 0);
    if (rc != SQLITE_DONE) Note(fmt::format("Settings {}: reading \"{}\" failed: {}", Where(), key, sqlite3_errmsg(db_)));
    return std::nullopt;
}

int Settings::Apply(const Change& c) {
    sqlite3_stmt* statement = c.op == Change::Op::Set ? write_ : c.op == Change::Op::Erase ? erase_ : eraseAll_;
    if (!statement) return SQLITE_MISUSE;
    ResetOnExit reset{statement};
    if (c.op != Change::Op::EraseAll) BindText(statement, 1, c.key);
    if (c.op == Change::Op::Set) {
        sqlite3_bind_int(statement, 2, static_cast<int>(c.kind));
        switch (c.kind) {
            case Kind::Int: sqlite3_bind_int64(statement, 3, c.i); break;
            case Kind::Float: sqlite3_bind_double(statement, 3, c.f); break;
            case Kind::String: BindText(statement, 3, c.text); break;
        }
    }
    // Outside an explicit transaction the statement commits on its own before step returns.
    const int rc = sqlite3_step(statement);
    return rc == SQLITE_DONE ? SQLITE_OK : sqlite3_extended_errcode(db_);
}

bool Settings::Flush() {
    size_t done = 0;
    int rc = SQLITE_OK;
    while (done < pending_.size() && (rc = Apply(pending_[done])) == SQLITE_OK) ++done;
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(done));
    if (done > 0 && pending_.empty()) Note(fmt::format("Settings file {}: the waiting changes are saved", Where()));
    return pending_.empty();
}

bool Settings::Submit(Change change) {
    // Changes land in the order they were made: while older ones wait, a new one waits behind them.
    if (!pending_.empty() && !Flush()) {
        pending_.push_back(std::move(change));
        return false;
    }
    const int rc = Apply(change);
    if (rc == SQLITE_OK) return !fallback_;
    const std::string what = change.op == Change::Op::EraseAll ? std::string("deleting all") : "saving \"" + change.key + "\"";
    Note(fmt::format("Settings file {}: {} failed ({}); it waits and is tried again with the next change and at the end",
                     Where(), what, db_ ? sqlite3_errmsg(db_) : "no store"));
    pending_.push_back(std::move(change));
    return false;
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
    // A double beyond the float range (written by hand or by another program) reads as infinity.
    if (std::abs(stored->f) > std::numeric_limits<float>::max())
        return stored->f > 0 ? std::numeric_limits<float>::infinity() : -std::numeric_limits<float>::infinity();
    return static_cast<float>(stored->f);
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    auto stored = Read(key);
    if (!stored || stored->kind != Kind::String) return std::string(fallback);
    return std::move(stored->text);
}

bool Settings::SetInt(std::string_view key, int value) {
    return Submit({Change::Op::Set, std::string(key), Kind::Int, value, 0, {}});
}

bool Settings::SetFloat(std::string_view key, float value) {
    return Submit({Change::Op::Set, std::string(key), Kind::Float, 0, value, {}});
}

bool Settings::SetString(std::string_view key, std::string_view value) {
    return Submit({Change::Op::Set, std::string(key), Kind::String, 0, 0, std::string(value)});
}

bool Settings::DeleteKey(std::string_view key) { return Submit({Change::Op::Erase, std::string(key), Kind::Int, 0, 0, {}}); }

bool Settings::DeleteAll() { return Submit({Change::Op::EraseAll, {}, Kind::Int, 0, 0, {}}); }

std::vector<std::pair<std::string, std::string>> Settings::All() const {
    std::map<std::string, Stored> rows;
    if (all_) {
        ResetOnExit reset{all_};
        int rc;
        while ((rc = sqlite3_step(all_)) == SQLITE_ROW)
            if (auto stored = ReadRow(all_, 1)) rows.emplace(ColumnText(all_, 0), std::move(*stored));
        if (rc != SQLITE_DONE) Note(fmt::format("Settings {}: listing failed: {}", Where(), sqlite3_errmsg(db_)));
    }
    for (const auto& c : pending_) {
        if (c.op == Change::Op::EraseAll) rows.clear();
        else if (c.op == Change::Op::Erase) rows.erase(c.key);
        else rows[c.key] = Stored{c.kind, c.text, c.i, c.f};
    }
    std::vector<std::pair<std::string, std::string>> result;
    result.reserve(rows.size());
    for (auto& [key, stored] : rows) {
        std::string text;
        switch (stored.kind) {
            case Kind::Int: text = fmt::format("{}", stored.i); break;
            case Kind::Float: text = FloatText(stored.f); break;
            case Kind::String: text = std::move(stored.text); break;
        }
        result.emplace_back(key, std::move(text));
    }
    return result;
}

}  // namespace vr
