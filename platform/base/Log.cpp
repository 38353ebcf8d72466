#include "platform/base/Log.h"

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

namespace vr {

Log::Log(bool toStderr) : toStderr_(toStderr) {
    std::vector<spdlog::sink_ptr> sinks;
    if (toStderr) sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_st>());
    logger_ = std::make_shared<spdlog::logger>("vrshooter", sinks.begin(), sinks.end());
    logger_->set_pattern("%v");
    logger_->set_level(spdlog::level::trace);
    logger_->flush_on(spdlog::level::trace);
}

Log::~Log() = default;

bool Log::OpenFile(const std::filesystem::path& path) {
    try {
        if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
        auto sink = std::make_shared<spdlog::sinks::basic_file_sink_st>(path.string(), false);
        sink->set_pattern("%v");
        logger_->sinks().push_back(sink);
        return true;
    } catch (const std::exception& e) {
        Write(fmt::format("Log file {} could not be opened: {}", path.string(), e.what()));
        return false;
    }
}

void Log::Write(std::string_view line) {
    logger_->info(line);
    if (captured_.size() >= kMaxCaptured) captured_.erase(captured_.begin(), captured_.begin() + kMaxCaptured / 10);
    captured_.emplace_back(line);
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
