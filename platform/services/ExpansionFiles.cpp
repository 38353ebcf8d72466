/*
 * Simulates a store delivery on game time: Fetch only sets a due time from the clock that Poll
 * last stored, and the first Poll at or past that time copies the file in.
 */
#include "platform/services/ExpansionFiles.h"

#include <fmt/format.h>

#include "platform/base/Log.h"

namespace vr {

namespace fs = std::filesystem;

std::string ExpansionFiles::MainFileName() { return fmt::format("main.{}.{}.obb", kVersionCode, kPackage); }

std::optional<std::string> ExpansionFiles::ExpansionFolder() const {
    std::error_code ec;
    if (!RunningOnPhone() || !fs::is_directory(options_.storage, ec)) return std::nullopt;
    return (options_.storage / "Android" / "obb" / kPackage).string();
}

std::optional<std::string> ExpansionFiles::MainFilePath(const std::string& folder) const {
    const fs::path main = fs::path(folder) / MainFileName();
    std::error_code ec;
    if (!RunningOnPhone() || !fs::is_regular_file(main, ec)) return std::nullopt;
    return main.string();
}

void ExpansionFiles::Fetch() {
    ++fetchCount_;
    if (!RunningOnPhone() || options_.fetchFrom.empty() || deliverAt_) return;
    // Counted from the last Poll, not from the call itself: with that Poll at 10.0 and the default
    // delay of 2.0, delivery is due at 12.0.
    deliverAt_ = now_ + options_.fetchDelay;
}

void ExpansionFiles::Poll(double gameTime) {
    now_ = gameTime;
    if (!deliverAt_ || gameTime < *deliverAt_) return;
    // Cleared before the attempt, so a failed delivery is not repeated every frame and a later
    // Fetch can schedule a new one.
    deliverAt_.reset();
    auto folder = ExpansionFolder();
    if (!folder) {
        log_.Write("Expansion files: the external storage is gone; nothing was delivered");
        return;
    }
    std::error_code ec;
    fs::create_directories(*folder, ec);
    const fs::path main = fs::path(*folder) / MainFileName();
    const fs::path partial = main.string() + ".part";
    fs::copy_file(options_.fetchFrom, partial, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(partial, main, ec);
    if (ec) {
        // The message is taken before the cleanup because remove overwrites ec.
        const std::string why = ec.message();
        fs::remove(partial, ec);
        log_.Write(fmt::format("Expansion files: {} could not be delivered as {}: {}", options_.fetchFrom.string(),
                               main.string(), why));
    }
}

}  // namespace vr
