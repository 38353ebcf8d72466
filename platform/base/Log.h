#pragma once
// The engine log. Three kinds of line:
//
// - Write: the game's own lines and the engine's reports, kept exactly as the caller gives them
//   (no time stamp, no level, no prefix) in an in-memory list that tests and the sim dump read,
//   so that tools can match them to the letter.
// - Warn: the same, for a problem (an error escaping a hook, a scene that cannot load); it also
//   flushes the log file, so the line survives a crash that follows.
// - Info: one readable line for a person watching the run (an enemy died, the player was hit,
//   a scene loaded). Shown on stderr and in the file, never in the kept list.
//
// On stderr a line already shown in the running scene is not shown again: it is counted, and
// the count comes out as `"<line>" ... N more times` when the scene ends (FlushRepeats) and when
// the log closes. The kept list and the file keep every line.
//
// The log file has a header line per run and a time stamp on every line, and rotates at
// kFileBytes into kFileCount older files (vrshooter.log.1, .2, ...), so it never grows without
// bound. It is flushed on warnings and when the log closes, not after every line.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <fmt/format.h>

namespace spdlog { class logger; }

namespace vr {

class Log {
public:
    // The log file's size at which it rotates, and how many older files are kept.
    static constexpr size_t kFileBytes = 4 * 1024 * 1024;
    static constexpr size_t kFileCount = 3;

    // Lines go to stderr unless `toStderr` is false (tests keep their output quiet that way).
    explicit Log(bool toStderr = true);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Also append every line to `path` (created with its folder; appended to when it exists),
    // starting with `header` (say "vrshooter sim --scene Arena"). Returns false and logs why
    // when the file cannot be opened; logging goes on without it.
    bool OpenFile(const std::filesystem::path& path, std::string_view header = "vrshooter",
                  size_t maxBytes = kFileBytes);

    // Writes one line as it stands. Embedded newlines are kept (the line reads as several).
    void Write(std::string_view line);
    // Writes one line that reports a problem.
    void Warn(std::string_view line);
    // Writes one line for a person reading stderr or the file; not kept in Captured().
    void Info(std::string_view line);
    // Formats and writes one line.
    template <typename... Args>
    void Writef(fmt::format_string<Args...> format, Args&&... args) {
        Write(fmt::format(format, std::forward<Args>(args)...));
    }

    // Shows on stderr how often each line held back since the last call was repeated.
    void FlushRepeats();

    // Every Write and Warn line since the start (or since ClearCaptured), oldest first.
    const std::vector<std::string>& Captured() const { return captured_; }
    void ClearCaptured() { captured_.clear(); }
    // True when some captured line contains `text`.
    bool Contains(std::string_view text) const;
    // How many captured lines are exactly `line`.
    size_t CountExact(std::string_view line) const;

    // At most this many lines are kept in memory; older ones are dropped (the file keeps all).
    static constexpr size_t kMaxCaptured = 200000;
    // At most this many different lines are held back as repeats per scene; lines beyond them
    // are shown each time.
    static constexpr size_t kMaxHeldLines = 4096;

private:
    void Emit(std::string_view line, bool warning);
    void ToStderr(std::string_view line);

    std::shared_ptr<spdlog::logger> stderr_;
    std::shared_ptr<spdlog::logger> file_;
    std::vector<std::string> captured_;
    // Lines shown on stderr in this scene, with how often each came again since, in the order
    // they were first shown.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> repeats_;
    std::vector<const std::string*> repeatOrder_;
};

}  // namespace vr
