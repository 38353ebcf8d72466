#pragma once
// The engine log: plain text lines, written exactly as the caller gives them (no time stamp, no
// level, no prefix), so that tools and tests can match the game's own lines to the letter.
// Lines go to stderr, to an optional file, and to an in-memory list that tests and the sim dump read.

#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <filesystem>

#include <fmt/format.h>

namespace spdlog { class logger; }

namespace vr {

class Log {
public:
    // Lines go to stderr unless `toStderr` is false (tests keep their output quiet that way).
    explicit Log(bool toStderr = true);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    // Also append every line to `path` (created with its folder; appended to when it exists).
    // Returns false and logs why when the file cannot be opened; logging goes on without it.
    bool OpenFile(const std::filesystem::path& path);

    // Writes one line as it stands. Embedded newlines are kept (the line reads as several).
    void Write(std::string_view line);
    // Formats and writes one line.
    template <typename... Args>
    void Writef(fmt::format_string<Args...> format, Args&&... args) {
        Write(fmt::format(format, std::forward<Args>(args)...));
    }

    // Every line written since the start (or since ClearCaptured), oldest first.
    const std::vector<std::string>& Captured() const { return captured_; }
    void ClearCaptured() { captured_.clear(); }
    // True when some captured line contains `text`.
    bool Contains(std::string_view text) const;
    // How many captured lines are exactly `line`.
    size_t CountExact(std::string_view line) const;

    // At most this many lines are kept in memory; older ones are dropped (the file keeps all).
    static constexpr size_t kMaxCaptured = 200000;

private:
    std::shared_ptr<spdlog::logger> logger_;
    std::vector<std::string> captured_;
    bool toStderr_;
};

}  // namespace vr
