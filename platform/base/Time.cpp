#include "platform/base/Time.h"

#include <chrono>
#include <cmath>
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

int LocalClockMillisecond(const Time& time) {
    if (time.clockFollowsGameTime) return static_cast<int>(std::fmod(time.time, 1.0) * 1000) % 1000;
    // Time zones differ from UTC by whole minutes, so the wall clock's milliseconds are the local ones.
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000);
}

}  // namespace vr
