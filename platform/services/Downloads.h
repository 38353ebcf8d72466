#pragma once
// The download cache: scene bundles fetched by address and version, kept on disk so that the
// next request for the same address and version is answered from the cache without asking the
// server (a new bundle at the same address is fetched only after Clear, or under a new version).
//
//     auto request = engine.downloads().Request(url, 0);
//     co_await WaitUntil(*request);               // done at once when the bundle is cached
//     if (!request->error().empty()) ...           // the reason, for the player to read
//     for (const auto& scene : request->bundle()->scenes) ...
//
// Addresses: http://, https:// (certificates checked against the system's), and file:// for a
// local file. Redirects are followed between http and https only. The transfer runs on the cache's
// worker thread (libcurl); the game sees its progress and its end only when the engine hands them
// back, at the start of each frame (HandBack), so a request changes only between frames.
//
// A download is written to a temporary file, opened and checked as a bundle (Bundle.h) into a
// temporary folder, and moved into the cache only when complete and verified: a failed, cut or
// broken download leaves the cache as it was. Releasing a request (dropping the last shared_ptr)
// cancels its transfer.
//
// The cache's folder: one folder per address and version holding the opened bundle, plus ".tmp"
// (transfers in progress) and ".trash" (cleared bundles, removed when the run ends, or by the
// next run if it ended abruptly: a cleared bundle may still be loaded and in use until then).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/Bundle.h"

namespace vr {

class Log;

namespace detail {
struct Transfer;
}

// One request. Read on the game thread; its state changes only in DownloadCache::HandBack.
class DownloadRequest {
public:
    ~DownloadRequest();  // releases the request: a transfer still running is cancelled
    DownloadRequest(const DownloadRequest&) = delete;
    DownloadRequest& operator=(const DownloadRequest&) = delete;

    const std::string& address() const { return address_; }
    uint32_t version() const { return version_; }
    // Finished, with a bundle or with an error.
    bool IsDone() const { return done_; }
    // 0..1, the share of the bytes received (0 while the size is unknown); 1 once done well.
    float progress() const { return progress_; }
    // Empty unless the request failed: then why, in words for the player ("Download of ... failed: ...").
    const std::string& error() const { return error_; }
    // The opened bundle once done without error; null otherwise.
    const std::shared_ptr<const Bundle>& bundle() const { return bundle_; }
    // True when the bundle came from the cache without a transfer.
    bool fromCache() const { return fromCache_; }

private:
    friend class DownloadCache;
    DownloadRequest(std::string address, uint32_t version) : address_(std::move(address)), version_(version) {}
    void Finish(std::string error, std::shared_ptr<const Bundle> bundle);

    std::string address_;
    uint32_t version_ = 0;
    bool done_ = false;
    bool fromCache_ = false;
    float progress_ = 0;
    std::string error_;
    std::shared_ptr<const Bundle> bundle_;
    std::shared_ptr<detail::Transfer> transfer_;
};

class DownloadCache {
public:
    // A cache in `folder` (made when first needed). `rules` is asked on the game thread, at each
    // request, for what the bundle may contain (see BundleRules).
    DownloadCache(std::filesystem::path folder, Log& log, std::function<BundleRules()> rules);
    ~DownloadCache();  // cancels every transfer and waits for the worker
    DownloadCache(const DownloadCache&) = delete;
    DownloadCache& operator=(const DownloadCache&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // Whether the cache can take bundles now: its folder exists and is writable (it is made here
    // when missing). Cheap; a loader may ask every frame.
    bool IsReady();

    // Starts a request for the bundle at `address` under `version`. A cached bundle answers at
    // once (the request is done on return, progress 1); so does an error found before any
    // transfer (the cache not ready, an address that is not http, https or file).
    std::shared_ptr<DownloadRequest> Request(const std::string& address, uint32_t version);

    // Empties the cache: every cached bundle, every address and version. Bundles loaded in this run
    // stay usable until it ends. Transfers still running are not stopped; what they bring is
    // cached as usual. False, with the reason logged, when a bundle could not be moved out.
    bool Clear();

    // Game thread, once a frame: finished transfers and their progress become visible to their
    // requests, and `onBundle` is called for each newly opened bundle. With `settle` on (the
    // headless simulation), first waits for every running transfer to end, so that a request made
    // in one frame is done in the next whatever the network does, and runs repeat exactly.
    void HandBack();
    bool settle = false;
    // Called on the game thread for every bundle a request delivers, cached or downloaded.
    std::function<void(const std::shared_ptr<const Bundle>&)> onBundle;
    // Called by Clear for every cached bundle it moves out, with its old and new folder, so that
    // a bundle loaded from there is found at its new place for the rest of the run.
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> onMoved;

    // The folder that a bundle of `address` and `version` is kept in.
    std::filesystem::path EntryFolder(const std::string& address, uint32_t version) const;

private:
    void Worker();
    void RunTransfer(detail::Transfer& transfer);
    void Deliver(DownloadRequest& request, std::string error, std::shared_ptr<const Bundle> bundle);
    // Removes temporary files and cleared bundles: this run's, and with `onlyOurs` false also
    // those of runs that have ended.
    void RemoveLeftovers(bool onlyOurs);

    std::filesystem::path folder_;
    Log& log_;
    std::function<BundleRules()> rules_;
    std::vector<std::weak_ptr<DownloadRequest>> running_;  // game thread only
    bool tidied_ = false;                                  // leftovers removed at first use

    std::mutex mutex_;
    std::condition_variable wake_;      // the worker: a transfer queued, or stop
    std::condition_variable finished_;  // HandBack with settle: a transfer ended
    std::deque<std::shared_ptr<detail::Transfer>> queue_;
    bool stop_ = false;
    std::thread worker_;
    std::atomic<uint64_t> serial_{0};
};

// "file://" and the absolute path of `file`, with the characters an address cannot hold escaped.
std::string FileAddress(const std::filesystem::path& file);

}  // namespace vr
