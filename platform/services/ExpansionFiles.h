#pragma once
// The app store's expansion files on a phone: the bulk of the content, delivered by the store as
// the main expansion file in a folder on the phone's external storage.
//
// On the desktop the service says it is not the phone's system and offers nothing. A simulated
// phone (EngineOptions::device, `--device-storage DIR`) takes DIR as its external storage: the
// expansion folder is DIR/Android/obb/<package>, the main file in it
// main.<version>.<package>.obb, present when that file is there. With `--device-fetch-from FILE`,
// Fetch copies FILE in as the main file `fetchDelay` seconds of game time later (whole, under a
// temporary name first, so the file never shows half-written), as the store's downloader would;
// without it, the store never delivers. So every path of the expansion-file loader runs here.
//
// Game thread only. Poll is called by the engine at the start of every frame.

#include <filesystem>
#include <optional>
#include <string>

namespace vr {

class Log;

struct DeviceOptions {
    std::filesystem::path storage;    // empty: the desktop (not the phone's system)
    std::filesystem::path fetchFrom;  // what Fetch delivers as the main file; empty: nothing
    double fetchDelay = 2.0;          // game seconds from Fetch to the file in place
};

class ExpansionFiles {
public:
    static constexpr const char* kPackage = "com.vrshooter.game";
    static constexpr int kVersionCode = 1;

    ExpansionFiles(DeviceOptions options, Log& log) : options_(std::move(options)), log_(log) {}

    // Whether the game runs on the phone's system (a real or simulated phone).
    bool RunningOnPhone() const { return !options_.storage.empty(); }
    // The expansion folder; none when the external storage is not available (or off the phone).
    std::optional<std::string> ExpansionFolder() const;
    // The main expansion file in `folder`; none while it is absent.
    std::optional<std::string> MainFilePath(const std::string& folder) const;
    // Starts the store's download of the expansion files and returns at once; the result shows
    // only as the main file appearing. A second Fetch while one runs changes nothing.
    void Fetch();
    // How many times Fetch was asked (tests and the sim dump read it).
    int fetchCount() const { return fetchCount_; }

    // Engine, each frame: delivers a fetched file whose time has come.
    void Poll(double gameTime);

    // The main file's name in its folder.
    static std::string MainFileName();

private:
    DeviceOptions options_;
    Log& log_;
    double now_ = 0;
    std::optional<double> deliverAt_;
    int fetchCount_ = 0;
};

}  // namespace vr
