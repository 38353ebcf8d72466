/*
 * Fetches scene bundles by address and keeps each opened copy in a cache folder named after its
 * address and version. A request is answered at once when a cached copy reads back well; otherwise
 * a Transfer goes through a queue to one worker thread, which downloads the archive, has it opened
 * and checked under a temporary name, and renames the result into place. The game thread gets
 * results only through HandBack, which must be called repeatedly. The mutex covers the queue and
 * the stop flag, while progress, cancelling and completion pass through atomics in the Transfer.
 */
#include "platform/services/Downloads.h"

#include <curl/curl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include <cstdio>
#include <mutex>

#include <fmt/format.h>

#include "platform/base/Log.h"
#include "platform/services/SharedLibrary.h"

namespace vr {

namespace fs = std::filesystem;

namespace detail {

// What the worker thread and the game thread share about one transfer. The game thread reads
// `error` and `bundle` only after `finished` is true (set last, with release ordering).
struct Transfer {
    // Address, entry and rules are filled in before the transfer is queued and only read
    // afterwards, so they need no lock.
    std::string address;
    fs::path entry;
    BundleRules rules;
    // Set from the game's side when a request is dropped or the cache goes away; the worker sees
    // it before starting and at each Progress call.
    std::atomic<bool> cancelled{false};
    // Bytes so far and, below, bytes expected. They only feed the progress figure, so relaxed
    // ordering is enough. A total of 0 means the size is not known.
    std::atomic<uint64_t> received{0};
    std::atomic<uint64_t> total{0};
    std::atomic<bool> finished{false};
    std::string error;
    std::shared_ptr<const Bundle> bundle;
};

}  // namespace detail

using detail::Transfer;

namespace {

// Both working folders begin with a dot, which is how Clear tells them from cached entries, whose
// names begin with a hex digit.
constexpr const char* kTemporary = ".tmp";
constexpr const char* kTrash = ".trash";
// A server that accepts the connection and then says nothing is given up on after this long.
constexpr long kConnectTimeoutSeconds = 20;
constexpr long kStalledSeconds = 60;

// libcurl's calls, opened with the first transfer (see SharedLibrary.h) and set up once for
// the process before any worker thread uses it.
struct CurlCalls {
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_easy_init) init = nullptr;
    decltype(&curl_easy_cleanup) cleanup = nullptr;
    decltype(&curl_easy_setopt) setopt = nullptr;
    decltype(&curl_easy_perform) perform = nullptr;
    decltype(&curl_easy_getinfo) getinfo = nullptr;
    decltype(&curl_easy_strerror) strerror = nullptr;
    std::string error;  // why the library cannot be used; empty when it can
};

// The static local makes the setup run once, even if two threads arrive together. The library
// object is static too, so the function pointers stay valid after the lambda returns.
const CurlCalls& Curl() {
    static const CurlCalls calls = [] {
        static SharedLibrary library(VR_CURL_LIBRARY);
        CurlCalls c;
        library.Bind(c.globalInit, "curl_global_init");
        library.Bind(c.init, "curl_easy_init");
        library.Bind(c.cleanup, "curl_easy_cleanup");
        library.Bind(c.setopt, "curl_easy_setopt");
        library.Bind(c.perform, "curl_easy_perform");
        library.Bind(c.getinfo, "curl_easy_getinfo");
        library.Bind(c.strerror, "curl_easy_strerror");
        c.error = library.error();
        // The global setup is called only when binding reported no error, because the pointer
        // could otherwise still be null.
        if (c.error.empty() && c.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) c.error = "the download library could not start";
        return c;
    }();
    return calls;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool IsFetchedAddress(std::string_view address) {
    return StartsWith(address, "http://") || StartsWith(address, "https://") || StartsWith(address, "file://");
}

std::string Failed(const std::string& address, std::string_view why) {
    return fmt::format("Download of {} failed: {}", address, why);
}

// libcurl compares the returned count with what it handed over. A short write, as on a full disk,
// therefore ends the transfer with an error.
size_t WriteToFile(char* data, size_t size, size_t count, void* file) {
    return std::fwrite(data, size, count, static_cast<FILE*>(file));
}

// Called by libcurl during the transfer, on the worker thread. A non-zero return makes it stop
// with CURLE_ABORTED_BY_CALLBACK, which Fetch reports as "cancelled".
int Progress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    t->total.store(total > 0 ? static_cast<uint64_t>(total) : 0, std::memory_order_relaxed);
    t->received.store(now > 0 ? static_cast<uint64_t>(now) : 0, std::memory_order_relaxed);
    return t->cancelled.load(std::memory_order_relaxed) ? 1 : 0;
}

// Fetches `t.address` into `file`. Empty on success, else why not.
std::string Fetch(Transfer& t, FILE* file) {
    const CurlCalls& api = Curl();
    if (!api.error.empty()) return api.error;
    // The handle is released through the loaded library's own cleanup call on every return path.
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(api.init(), api.cleanup);
    if (!curl) return "the download library could not start";
    char errorText[CURL_ERROR_SIZE] = {0};
    CURL* c = curl.get();
    api.setopt(c, CURLOPT_URL, t.address.c_str());
    api.setopt(c, CURLOPT_PROTOCOLS_STR, "http,https,file");
    // A web server may send the game on to another web address, never to a file of the phone.
    api.setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    api.setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    api.setopt(c, CURLOPT_MAXREDIRS, 5L);
    // Together with the next option: the certificate must verify and must be issued for the host
    // asked for, or the transfer fails.
    api.setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    api.setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // Without this an HTTP answer of 400 or above would count as success, and the error page would
    // be saved as if it were the archive.
    api.setopt(c, CURLOPT_FAILONERROR, 1L);
    // Keeps libcurl from using signals for its timeouts, which does not go well with running on a
    // worker thread.
    api.setopt(c, CURLOPT_NOSIGNAL, 1L);
    api.setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // With the next option: a transfer averaging under 1 byte per second for 60 seconds is given
    // up. A slow one that keeps moving has no overall time limit.
    api.setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    api.setopt(c, CURLOPT_LOW_SPEED_TIME, kStalledSeconds);
    api.setopt(c, CURLOPT_ERRORBUFFER, errorText);
    api.setopt(c, CURLOPT_WRITEFUNCTION, WriteToFile);
    api.setopt(c, CURLOPT_WRITEDATA, file);
    // Progress calls are off by default. Without this neither the byte counts nor cancelling a
    // running transfer would work.
    api.setopt(c, CURLOPT_NOPROGRESS, 0L);
    api.setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    api.setopt(c, CURLOPT_XFERINFODATA, &t);
    const CURLcode result = api.perform(c);
    if (result == CURLE_OK) return {};
    if (result == CURLE_ABORTED_BY_CALLBACK) return "cancelled";
    if (result == CURLE_HTTP_RETURNED_ERROR) {
        long status = 0;
        api.getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        return fmt::format("the server answered HTTP {}", status);
    }
    // libcurl's detailed text is preferred; the buffer stays empty when it has none, and then the
    // general text for the code is used.
    return errorText[0] ? std::string(errorText) : std::string(api.strerror(result));
}

}  // namespace

// --- Requests --------------------------------------------------------------------------------

DownloadRequest::~DownloadRequest() {
    // Dropping the last reference to a request cancels its download. The worker holds its own
    // reference to the Transfer, so that outlives the request.
    if (transfer_) transfer_->cancelled.store(true);
}

// A bundle is kept only when there is no error. Letting go of the transfer marks the request as
// settled, which HandBack and the destructors test for.
void DownloadRequest::Finish(std::string error, std::shared_ptr<const Bundle> bundle) {
    done_ = true;
    error_ = std::move(error);
    bundle_ = error_.empty() ? std::move(bundle) : nullptr;
    if (error_.empty()) progress_ = 1;
    transfer_.reset();
}

// --- The cache -------------------------------------------------------------------------------

DownloadCache::DownloadCache(fs::path folder, Log& log, std::function<BundleRules()> rules)
    : folder_(std::move(folder)), log_(log), rules_(std::move(rules)) {}

// The order matters: cancel what is running so that its next Progress call aborts it, set the stop
// flag under the lock so the waiting worker cannot miss it, join, and only then delete the working
// files, which nobody writes any more.
DownloadCache::~DownloadCache() {
    for (auto& weak : running_)
        if (auto request = weak.lock(); request && request->transfer_) request->transfer_->cancelled.store(true);
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        for (auto& t : queue_) t->cancelled.store(true);
    }
    wake_.notify_all();
    if (worker_.joinable()) worker_.join();
    RemoveLeftovers(true);
}

// The first 32 hex digits (128 bits) of the address's checksum plus the version, as in "<32
// digits>-v3". A new version gets its own folder and leaves the old one alone.
fs::path DownloadCache::EntryFolder(const std::string& address, uint32_t version) const {
    return folder_ / fmt::format("{}-v{}", Sha256Hex(address).substr(0, 32), version);
}

bool DownloadCache::IsReady() {
    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) fs::create_directories(folder_, ec);
    // Adding or renaming entries in a folder needs both write and search permission on it.
    const bool ready = fs::is_directory(folder_, ec) && ::access(folder_.c_str(), W_OK | X_OK) == 0;
    if (ready && !tidied_) {
        tidied_ = true;
        RemoveLeftovers(false);
    }
    return ready;
}

// Always returns a request, which may already be done: refusals and cache hits are delivered
// before this returns, so onBundle can run inside the call.
std::shared_ptr<DownloadRequest> DownloadCache::Request(const std::string& address, uint32_t version) {
    std::shared_ptr<DownloadRequest> request(new DownloadRequest(address, version));
    if (!IsReady()) {
        Deliver(*request, Failed(address, "the download cache is not ready (" + folder_.string() + ")"), nullptr);
        return request;
    }
    if (!IsFetchedAddress(address)) {
        Deliver(*request, Failed(address, "only http://, https:// and file:// addresses are fetched"), nullptr);
        return request;
    }
    const fs::path entry = EntryFolder(address, version);
    std::error_code ec;
    // Entries arrive by rename of a fully opened folder, so a manifest here normally means a whole
    // copy; ReadBundleFolder still checks the files and sizes.
    if (fs::exists(entry / kBundleManifest, ec)) {
        std::string why;
        if (auto bundle = ReadBundleFolder(entry, why)) {
            request->fromCache_ = true;
            Deliver(*request, "", std::make_shared<const Bundle>(std::move(*bundle)));
            return request;
        }
        // A damaged copy is put aside and fetched again.
        log_.Write("Download cache: the copy of " + address + " is damaged, fetching it again: " + why);
        fs::create_directories(folder_ / kTrash, ec);
        fs::rename(entry, folder_ / kTrash / fmt::format("{}-{}", getpid(), serial_++), ec);
    }
    auto transfer = std::make_shared<Transfer>();
    transfer->address = address;
    transfer->entry = entry;
    // Fetched here on the calling thread and stored in the transfer, so the worker never calls
    // `rules_`. Without a provider the default rules refuse every component type.
    transfer->rules = rules_ ? rules_() : BundleRules{};
    request->transfer_ = transfer;
    running_.push_back(request);
    Curl();  // opened and set up here, on the game's thread, before a worker uses it
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(transfer));
        // The thread starts with the first download. There is only one, so transfers run one after
        // another in the order requested.
        if (!worker_.joinable()) worker_ = std::thread([this] { Worker(); });
    }
    wake_.notify_one();
    return request;
}

// Entries are moved to the trash, not deleted, and onMoved is told the old and new path of each.
// The trash is emptied when the cache is destroyed, or by a later run. A missing folder counts as
// cleared.
bool DownloadCache::Clear() {
    std::error_code ec;
    if (!fs::is_directory(folder_, ec)) return true;
    fs::create_directories(folder_ / kTrash, ec);
    bool ok = true;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.front() == '.') continue;
        const fs::path trashed = folder_ / kTrash / fmt::format("{}-{}-{}", getpid(), serial_++, name);
        fs::rename(entry.path(), trashed, ec);
        if (ec) {
            log_.Write("Download cache: " + entry.path().string() + " could not be cleared: " + ec.message());
            ok = false;
        } else if (onMoved) {
            onMoved(entry.path(), trashed);
        }
    }
    return ok;
}

void DownloadCache::RemoveLeftovers(bool onlyOurs) {
    // Names in .tmp and .trash start with the process id of the game that made them: another
    // copy of the game may be running on the same folder, and its files are left alone.
    std::error_code ec;
    for (const char* sub : {kTemporary, kTrash}) {
        for (const auto& entry : fs::directory_iterator(folder_ / sub, ec)) {
            const std::string name = entry.path().filename().string();
            // Reads the leading number: "1234-7.part" gives 1234. A name without one gives 0 and
            // is treated as an orphan.
            const long pid = std::strtol(name.c_str(), nullptr, 10);
            const bool ours = pid == static_cast<long>(getpid());
            // Signal 0 sends nothing and only tests whether the process exists. Only ESRCH means
            // it is gone; a permission error means it is still running under another user.
            const bool orphan = pid <= 0 || (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH);
            std::error_code removeError;
            if (ours || (!onlyOurs && orphan)) fs::remove_all(entry.path(), removeError);
        }
    }
}

void DownloadCache::Deliver(DownloadRequest& request, std::string error, std::shared_ptr<const Bundle> bundle) {
    if (!error.empty())
        log_.Write(error);
    else if (bundle)
        log_.Write(fmt::format("Download cache: {} (version {}) {}, {} scenes", request.address(), request.version(),
                               request.fromCache_ ? "from the cache" : "downloaded", bundle->scenes.size()));
    // The request is finished before onBundle runs, so the callback sees it complete. The bundle
    // is passed as a copy because it is needed again below.
    request.Finish(std::move(error), bundle);
    if (bundle && onBundle) onBundle(bundle);
}

void DownloadCache::HandBack() {
    if (running_.empty()) return;
    if (settle) {
        std::unique_lock lock(mutex_);
        // With `settle` set, blocks until the transfer of every request still held has finished,
        // so that they are all delivered in this call.
        finished_.wait(lock, [&] {
            for (auto& weak : running_) {
                auto request = weak.lock();
                if (request && request->transfer_ && !request->transfer_->finished.load(std::memory_order_acquire)) return false;
            }
            return true;
        });
    }
    // Delivering may call onBundle, which must not see this list half-updated.
    std::vector<std::shared_ptr<DownloadRequest>> ended;
    std::erase_if(running_, [&](const std::weak_ptr<DownloadRequest>& weak) {
        auto request = weak.lock();
        if (!request || !request->transfer_) return true;
        Transfer& t = *request->transfer_;
        const uint64_t total = t.total.load(std::memory_order_relaxed);
        const uint64_t received = t.received.load(std::memory_order_relaxed);
        // 512 of 2048 bytes gives 0.25. While the total is unknown it stays 0, and Finish sets it
        // to 1 on success.
        request->progress_ = total > 0 ? std::min(1.0f, static_cast<float>(static_cast<double>(received) / total)) : 0.0f;
        // Pairs with the release store in Worker: once this reads true, the transfer's error and
        // bundle are fully visible here.
        if (!t.finished.load(std::memory_order_acquire)) return false;
        ended.push_back(std::move(request));
        return true;
    });
    for (auto& request : ended) {
        auto transfer = request->transfer_;
        Deliver(*request, transfer->error, transfer->bundle);
    }
}

void DownloadCache::Worker() {
    for (;;) {
        std::shared_ptr<Transfer> t;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            // Checked before the queue, so transfers still waiting at shutdown are not started.
            if (stop_) return;
            t = std::move(queue_.front());
            queue_.pop_front();
        }
        if (t->cancelled.load())
            t->error = Failed(t->address, "cancelled");
        else
            RunTransfer(*t);
        // Set before the empty lock below. Taking the mutex once means HandBack is either not yet
        // testing its condition, and will see the flag, or already asleep, and will get the
        // notification.
        t->finished.store(true, std::memory_order_release);
        { std::lock_guard lock(mutex_); }
        finished_.notify_all();
    }
}

// Works entirely under the temporary folder inside the cache folder, so the final rename stays
// within one folder tree and the entry appears whole or not at all.
void DownloadCache::RunTransfer(Transfer& t) {
    std::error_code ec;
    const fs::path temporary = folder_ / kTemporary;
    fs::create_directories(temporary, ec);
    const std::string stem = fmt::format("{}-{}", getpid(), serial_++);
    const fs::path part = temporary / (stem + ".part");
    const fs::path opened = temporary / (stem + ".dir");

    // "x" makes opening fail if the file already exists, so another transfer's file is never
    // overwritten.
    FILE* file = std::fopen(part.c_str(), "wbx");
    if (!file) {
        t.error = Failed(t.address, "cannot write " + part.string());
        return;
    }
    std::string why = Fetch(t, file);
    // Buffered bytes may reach the disk only on closing, so a full disk can show up first here. An
    // earlier error from Fetch is kept.
    if (std::fclose(file) != 0 && why.empty()) why = "cannot write " + part.string();
    if (!why.empty()) {
        fs::remove(part, ec);
        t.error = Failed(t.address, why);
        return;
    }
    std::optional<Bundle> bundle = OpenBundleArchive(part, opened, t.rules, why);
    fs::remove(part, ec);
    if (!bundle) {
        t.error = Failed(t.address, "not a usable bundle: " + why);
        return;
    }
    // Fails when the entry already exists as a folder with files in it.
    fs::rename(opened, t.entry, ec);
    if (ec) {
        // Another request for the same address and version got there first: keep that copy.
        fs::remove_all(opened, ec);
        bundle = ReadBundleFolder(t.entry, why);
        if (!bundle) {
            t.error = Failed(t.address, why);
            return;
        }
    }
    // The bundle was opened under its temporary name, which no longer exists after the rename.
    bundle->folder = t.entry;
    t.bundle = std::make_shared<const Bundle>(std::move(*bundle));
}

std::string FileAddress(const fs::path& file) {
    const std::string path = fs::absolute(file).lexically_normal().generic_string();
    std::string address = "file://";
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~')
            address += static_cast<char>(c);
        else
            address += fmt::format("%{:02X}", c);
    }
    return address;
}

}  // namespace vr
