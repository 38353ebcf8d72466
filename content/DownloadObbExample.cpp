/*
 * Finds the main expansion file, or has it fetched, then requests it as a download and loads scene
 * 1. Start checks for a phone, then the expansion folder, then the main file; failing either of
 * the first two ends it with a notice, while a missing main file starts a fetch. With or without
 * the fetch, loadLevel then polls for the path and does the rest. Messages go to text1 through
 * Status and to logtxt and the engine's log through log, while OnGUI draws the current notice.
 */
#include "content/DownloadObbExample.h"

#include <memory>
#include <optional>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/ui/Gui.h"
#include "platform/ui/TextAccess.h"

namespace vr {

namespace {
// Seconds before each look for the main file, including the first.
constexpr float kPollSeconds = 0.5f;
constexpr const char* kWifiNotice =
    "The game needs to download 200MB of game content. It's recommanded to use WIFI connexion.";
}  // namespace

void DownloadObbExample::Describe(TypeBuilder<DownloadObbExample>& t) {
    t.Field("text1", &DownloadObbExample::text1, "object with the 3D text that shows the running status, lines appended");
    t.Field("text2", &DownloadObbExample::text2, "object with the 3D text that shows the main expansion file's path");
    t.Field("text3", &DownloadObbExample::text3, "object with the 3D text that shows the main file's name within the expansion folder");
    t.Field("expPath", &DownloadObbExample::expPath, "internal: the expansion folder the downloader reported");
    t.Field("logtxt", &DownloadObbExample::logtxt, "internal: every line the loader logged, each followed by a line break");
    t.Field("alreadyLogged", &DownloadObbExample::alreadyLogged, "internal: true once the path details have been written");
    t.Field("downloadStarted", &DownloadObbExample::downloadStarted, "internal: true once the main file's opening was requested");
}

// The "MYLOG " prefix goes to the engine's log only; logtxt gets the bare line and is never
// trimmed here.
void DownloadObbExample::log(std::string_view t) {
    logtxt += t;
    logtxt += '\n';
    engine().log.Write("MYLOG " + std::string(t));
}

// Adds no line break, unlike log, so callers put one at the end themselves.
void DownloadObbExample::Status(std::string_view line) { TextOf(*text1) += line; }

// Holds one notice at a time: a new one replaces both the text and the place of the last.
void DownloadObbExample::ShowNotice(std::string text, const Rect& rect) {
    notice_ = std::move(text);
    noticeRect_ = rect;
}

// Draws from the stored fields at every call, so a notice set once in Start stays up.
void DownloadObbExample::OnGUI() {
    if (!notice_.empty()) Gui::Label(engine(), noticeRect_, notice_);
}

// Cuts by the length of expPath without comparing the text, so path must begin with that folder.
// With expPath "/obb/app", "/obb/app/main.obb" gives "/main.obb", the slash kept. A path no longer
// than the folder gives an empty string.
std::string DownloadObbExample::Tail(const std::string& path) const {
    if (path.empty()) return " NOT AVAILABLE";
    return path.size() > expPath.size() ? path.substr(expPath.size()) : std::string();
}

void DownloadObbExample::Start() {
    ExpansionFiles& store = engine().expansionFiles();
    const float screenWidth = static_cast<float>(engine().app.screenWidth);
    const float screenHeight = static_cast<float>(engine().app.screenHeight);
    Status("Loading extension file...Hi, Quib and Zarn.  \n");
    log("DORVIN: Loading extension file...Hi, Quib and Zarn. ");

    if (!store.RunningOnPhone()) {
        ShowNotice(kNotPhoneNotice, {10, 10, screenWidth - 10, 20});
        Status(std::string(kNotPhoneNotice) + " \n");
        log(std::string("DORVIN: ") + kNotPhoneNotice);
        return;
    }
    const std::optional<std::string> folder = store.ExpansionFolder();
    if (!folder) {
        ShowNotice("External storage is not available!", {10, 10, screenWidth - 10, 20});
        Status("External storage is not available! \n");
        log("DORVIN:  External storage is not available!");
        return;
    }
    // Set before the Tail calls below, which measure against it.
    expPath = *folder;
    // A missing path becomes an empty string, which Tail and the test below both take as no file.
    const std::string main = store.MainFilePath(expPath).value_or("");

    alreadyLogged = true;
    log("expPath = " + expPath);
    log("Main = " + main);
    log("Main = " + Tail(main));
    Status("alreadyLogged expPath = " + expPath + "\n");
    TextOf(*text2) = "alreadyLogged Main = " + main;
    TextOf(*text3) = "alreadyLogged Main = " + Tail(main);
    log("DORVIN: alreadyLogged expPath = " + expPath);
    log("DORVIN: alreadyLogged Main = " + main);
    log("DORVIN: alreadyLogged Main = " + Tail(main));
    if (!main.empty()) {
        log("DORVIN: starting loadlevel method");
        log("loadLevel");
        StartRoutine(loadLevel());
        return;
    }
    log("DORVIN: mainPath == null  !!!");

    // Placed from the right and bottom edges: on a 1280 x 720 screen the label starts at 680, 490.
    ShowNotice(kWifiNotice, {screenWidth - 600, screenHeight - 230, 430, 60});
    Status(std::string(kWifiNotice) + "\n");
    log(kWifiNotice);
    // Comes before loadLevel, which only polls; the outcome of the fetch is noticed here only when
    // a path appears.
    store.Fetch();
    log("loadLevel");
    StartRoutine(loadLevel());
}

Routine DownloadObbExample::loadLevel() {
    log("DORVIN: loadLevel called!");
    std::string main;
    // Waits before it looks, so even a file that Start already found costs one poll period. The
    // loop goes on for as long as the path is empty, adding a status line each time.
    do {
        co_await WaitSeconds(kPollSeconds);
        main = engine().expansionFiles().MainFilePath(expPath).value_or("");
        log("waiting mainPath " + main);
        Status("waiting mainPath " + main + "\n");
        log("waiting mainPath " + main);
    } while (main.empty());

    // Nothing suspends between this test and setting the flag, so of several loadLevel routines on
    // this object only one makes the request. The flag stays set after an error, so a later call
    // stops here too.
    if (downloadStarted) {
        log("DORVIN: downloadStarted != false !!!");
        co_return;
    }
    downloadStarted = true;
    const std::string address = "file://" + main;
    log("downloading " + address);
    Status("downloading " + address + "\n");
    std::shared_ptr<DownloadRequest> request = engine().downloads().Request(address, 0);
    co_await WaitUntil(*request);
    // Only the request's error decides what follows; its bundle is not looked at before the scene
    // is loaded by number.
    if (!request->error().empty()) {
        log("wwww error " + request->error());
        Status("wwww error " + request->error() + "\n");
        co_return;
    }
    log("Loading level 1");
    Status("Loading level1\n");
    engine().LoadScene(1);
}

}  // namespace vr
