/*
 * Runs the loader as two routines over one shared download request: Download waits for the result
 * and acts on it, while ShowProgress samples the same request for the slider and label. The
 * finished request ends the waiting of both, so neither waits for the other. Download stores its
 * setting before it calls LoadScene, which a menu button can also call and which therefore checks
 * for itself whether it can go on. Console text from the routine and from the button ends in
 * ConsoleLine.
 */
#include "content/AssetBundleScene.h"

#include <cstdio>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/TextAccess.h"

namespace vr {

namespace {
// The request's version: always 0, so a cached bundle is used until the cache is cleared.
constexpr uint32_t kBundleVersion = 0;
// Seconds between two progress samples; ShowProgress can end about this long after the request
// does.
constexpr float kProgressPeriod = 0.1f;
// A console showing more lines than this is emptied before the next one.
constexpr int kConsoleLines = 12;
}  // namespace

void AssetBundleScene::Describe(TypeBuilder<AssetBundleScene>& t) {
    t.Field("url", &AssetBundleScene::url, "web address (http, https or file) of the scene bundle; empty: the mission bundle installed with the game");
    t.Field("textInfo", &AssetBundleScene::textInfo, "object with the text label of the on-screen console; also shows a download error");
    t.Field("console", &AssetBundleScene::console, "true: console lines are written to textInfo");
    t.Field("consoleCount", &AssetBundleScene::consoleCount, "internal: console lines written so far, the next line's number");
    t.Field("consoleView", &AssetBundleScene::consoleView, "internal: lines on the console since it was last emptied");
    t.Field("progressBar", &AssetBundleScene::progressBar, "slider that shows the download progress from 0 to 1");
    t.Field("progressBarValue", &AssetBundleScene::progressBarValue, "the last progress, 0 to 1; put back on the slider while the cache is not ready");
    t.Field("textInfoProgress", &AssetBundleScene::textInfoProgress, "object with the text label that shows the progress as a percentage");
    t.Op("LoadScene", &AssetBundleScene::LoadScene);
    t.Op("DeleteCache", &AssetBundleScene::DeleteCache);
}

// Rounds to one decimal: 0.256 gives "25.6%" and 0.9996 already gives "100.0%", so a full label
// does not prove that the request is done.
std::string PercentText(float share) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%", static_cast<double>(share) * 100.0);
    return text;
}

void AssetBundleScene::Start() { StartRoutine(Download()); }

Routine AssetBundleScene::Download() {
    Engine& e = engine();
    e.log.Write("AssetBundleScene: the scene bundle download starts");
    // Writes one console line per frame, so with the console on a long wait fills and empties it
    // repeatedly.
    while (!e.downloads().IsReady()) {
        LogNet("Caching -!ready");
        e.log.Write("------- Caching -!ready");
        progressBar->value = progressBarValue;
        co_await NextFrame();
    }
    const std::string address = url.empty() ? e.InstalledBundleAddress() : url;
    std::shared_ptr<DownloadRequest> request = e.downloads().Request(address, kBundleVersion);
    // ShowProgress gets its own shared pointer, so the reset further down cannot take the request
    // from it between two samples.
    StartRoutine(ShowProgress(request));
    co_await WaitUntil(*request);
    if (!request->error().empty()) {
        // consoleView is not reset here, so a later console line may be appended after the error
        // text.
        TextOf(*textInfo) = request->error();
        co_return;
    }
    // A request can end with neither error nor bundle; nothing is stored then either.
    if (!request->bundle()) co_return;
    assetBundle = request->bundle();
    // Must come before LoadScene, which stops when this key is missing.
    e.settings().SetInt("ScenesDownloaded", 1);
    for (const std::string& path : assetBundle->scenes) {
        e.log.Write(path);
        LogNet(Bundle::SceneName(path));
    }
    request.reset();
    LogNet("Scenes is downloaded");
    LoadScene();
}

Routine AssetBundleScene::ShowProgress(std::shared_ptr<DownloadRequest> request) {
    while (!request->IsDone()) {
        progressBarValue = request->progress();
        progressBar->value = progressBarValue;
        const std::string percent = PercentText(progressBarValue);
        TextOf(*textInfoProgress) = "  " + percent;
        engine().log.Write("Downloaded " + percent);
        co_await WaitSeconds(kProgressPeriod);
    }
    engine().log.Write("Done");
}

void AssetBundleScene::LoadScene() {
    // Only the key's presence counts, not its value. DeleteCache leaves the key in place, so the
    // scene file is looked up separately below.
    if (!engine().settings().HasKey("ScenesDownloaded")) {
        Log("Scenes downloaded -false");
        return;
    }
    Log("LoadScene -UiMenu");
    if (!engine().SceneFile("UiMenu")) {
        Log("LoadScene failed");
        return;
    }
    engine().LoadScene("UiMenu");
}

void AssetBundleScene::DeleteCache() { engine().downloads().Clear(); }

void AssetBundleScene::Log(std::string_view line) { ConsoleLine("System", line); }

void AssetBundleScene::LogNet(std::string_view line) { ConsoleLine("Net core", line); }

void AssetBundleScene::ConsoleLine(std::string_view source, std::string_view text) {
    // Tested before the console switch, so a label holding 13 lines is emptied even with the
    // console off. The numbering goes on: after lines [0] to [12], line [13] is the first on the
    // emptied label.
    if (consoleView > kConsoleLines) {
        TextOf(*textInfo).clear();
        consoleView = 0;
    }
    if (!console) return;
    std::string& shown = TextOf(*textInfo);
    shown += '[';
    shown += std::to_string(consoleCount);
    shown += "] ";
    shown += source;
    shown += ": ";
    shown += text;
    shown += '\n';
    ++consoleCount;
    ++consoleView;
}

}  // namespace vr
