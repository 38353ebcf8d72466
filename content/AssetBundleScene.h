#pragma once
// The scene bundle loader: sits in the loader scene. When it starts it waits for the engine's
// download cache, fetches the bundle at `url` (version 0; a cached copy answers without asking the
// server), follows the progress on a slider and a percentage label, lists the bundle's scenes on
// its on-screen console, stores "ScenesDownloaded" = 1 and loads the main menu "UiMenu". The
// bundle stays loaded for the rest of the run, so its scenes load by name afterwards.
//
// Console lines on `textInfo`: "[<n>] System: <text>\n" (LoadScene) and "[<n>] Net core: <text>\n"
// (the download), n counting from 0. Before a line is written, a console that shows more than 12
// lines is emptied (13 at most on screen); with `console` off nothing is written and nothing counted.
// A download error replaces the console's text with the reason; nothing is stored or loaded and
// nothing is tried again. Progress: "  50.0%" on `textInfoProgress`, "Downloaded 50.0%" in the log,
// every 0.1 s while the request runs. The request is released when the routine ends, however it ends.
//
// Menu buttons call LoadScene (the menu, once the scenes are there) and DeleteCache (every cached
// bundle; "ScenesDownloaded" stays).

#include <memory>
#include <string>
#include <string_view>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Routine.h"
#include "platform/services/Downloads.h"
#include "platform/ui/Slider.h"

namespace vr {

class AssetBundleScene : public Component {
    VR_COMPONENT(AssetBundleScene)
public:
    std::string url;                             // the bundle's address; empty: the installed mission bundle
    std::shared_ptr<const Bundle> assetBundle;   // the bundle once downloaded; nothing unloads it
    Ref<GameObject> textInfo;                    // the on-screen console (a text label); also shows errors
    bool console = true;                         // console lines are written only while true
    int consoleCount = 0;                        // lines written so far: the next line's number
    int consoleView = 0;                         // lines on the console since it was last emptied
    Ref<Slider> progressBar;                     // download progress, 0 to 1
    float progressBarValue = 0;                  // the last progress, put back while the cache is not ready
    Ref<GameObject> textInfoProgress;            // the progress as a percentage (a text label)

    // Loads "UiMenu" once "ScenesDownloaded" is stored; says so either way.
    void LoadScene();
    // Empties the engine's download cache.
    void DeleteCache();

    void Start() override;

private:
    void Log(std::string_view line);
    void LogNet(std::string_view line);
    void ConsoleLine(std::string_view source, std::string_view text);
    Routine Download();
    Routine ShowProgress(std::shared_ptr<DownloadRequest> request);
};

// A share 0..1 as a percentage with one decimal place: 0.5 gives "50.0%".
std::string PercentText(float share);

}  // namespace vr
