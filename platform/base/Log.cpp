/*
 * Sends each line to up to three places: stderr, a rotating file and a list in memory. Write and
 * Warn pass through Emit, which counts a repeat instead of showing it again on stderr, and then
 * add the line to the list; Info goes straight to stderr and the file. FlushRepeats prints the
 * counts and starts counting afresh, and the destructor calls it for what is still held.
 */
#include "platform/base/Log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/rotating_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace vr {

Log::Log(bool toStderr) {
    if (toStderr) {
        stderr_ = std::make_shared<spdlog::logger>("vrshooter", std::make_shared<spdlog::sinks::stderr_sink_st>());
        stderr_->set_pattern("%v");
        stderr_->set_level(spdlog::level::trace);
        stderr_->flush_on(spdlog::level::trace);
    }
}

Log::~Log() {
    FlushRepeats();
    if (file_) file_->flush();
}

bool Log::OpenFile(const std::filesystem::path& path, std::string_view header, size_t maxBytes) {
    try {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_st>(path.string(), maxBytes, kFileCount);
        file_ = std::make_shared<spdlog::logger>("vrshooter-file", sink);
        file_->set_pattern("%Y-%m-%d %H:%M:%S.%e %v");
        file_->set_level(spdlog::level::trace);
        file_->flush_on(spdlog::level::off);
        file_->info("==== {} ====", header);
        return true;
    } catch (const std::exception& e) {
        // Dropped before Write, so the failure is reported on stderr and in memory only; a file
        // opened by an earlier call is let go too.
        file_.reset();
        Write(fmt::format("Log file {} could not be opened: {}", path.string(), e.what()));
        return false;
    }
}

void Log::ToStderr(std::string_view line) {
    if (stderr_) stderr_->info(line);
}

void Log::Emit(std::string_view line, bool warning) {
    bool repeat = false;
    if (auto it = repeats_.find(line); it != repeats_.end()) {
        ++it->second;
        repeat = true;
    } else if (repeats_.size() < kMaxHeldLines) {
        auto [inserted, _] = repeats_.emplace(std::string(line), 0);
        // The map's nodes stay in place when it rehashes, so this pointer to the key holds until
        // FlushRepeats clears the map.
        repeatOrder_.push_back(&inserted->first);
    }
    if (!repeat) ToStderr(line);
    if (file_) {
        file_->info(line);
        // A repeated warning was flushed the first time; the file needs no flush per frame.
        if (warning && !repeat) file_->flush();
    }
}

void Log::Write(std::string_view line) {
    Emit(line, false);
    // A tenth goes at once (20000 of 200000 lines), so the remaining lines are shifted down once
    // per 20000 writes, not on every one.
    if (captured_.size() >= kMaxCaptured) captured_.erase(captured_.begin(), captured_.begin() + kMaxCaptured / 10);
    captured_.emplace_back(line);
}

void Log::Warn(std::string_view line) {
    Emit(line, true);
    if (captured_.size() >= kMaxCaptured) captured_.erase(captured_.begin(), captured_.begin() + kMaxCaptured / 10);
    captured_.emplace_back(line);
}

void Log::Info(std::string_view line) {
    ToStderr(line);
    if (file_) file_->info(line);
}

void Log::FlushRepeats() {
    for (const std::string* line : repeatOrder_) {
        const size_t more = repeats_[*line];
        // A line met once has count 0 and prints nothing; one met three times prints "2 more
        // times".
        if (more > 0) ToStderr(fmt::format("\"{}\" ... {} more {}", *line, more, more == 1 ? "time" : "times"));
    }
    repeats_.clear();
    repeatOrder_.clear();
}

bool Log::Contains(std::string_view text) const {
    for (const auto& l : captured_)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

size_t Log::CountExact(std::string_view line) const {
    size_t n = 0;
    for (const auto& l : captured_)
        if (l == line) ++n;
    return n;
}

}  // namespace vr
