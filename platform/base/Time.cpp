#include "platform/base/Time.h"

#include <chrono>
#include <ctime>

#include <fmt/format.h>

namespace vr {

static std::tm LocalNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

std::string LocalClockText() {
    const std::tm tm = LocalNow();
    return fmt::format("{:02}:{:02}:{:02}", tm.tm_hour, tm.tm_min, tm.tm_sec);
}

double LocalClockSeconds() {
    const std::tm tm = LocalNow();
    return tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec;
}

}  // namespace vr
