#pragma once
// The expansion-file loader: sits in the phone's first scene. When it starts it checks the
// platform and the storage, shows the expansion paths on three 3D texts, asks the app store's
// downloader to fetch the main expansion file when it is missing, waits (polling every 0.5 s,
// without end) until the file is in place, opens it once through the download cache as
// "file://" + its path (version 0; only the success counts), and loads scene number 1 of the
// build list. Every step is traced on `text1` and in the log (lines "MYLOG ...", many of them
// "MYLOG DORVIN: ...").
//
// Off the phone's system (the desktop), or with no external storage, it shows the notice on
// screen, traces it, and stays. An error opening the file is traced; nothing is tried again.

#include <string>
#include <string_view>

#include "platform/render/Overlay.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"
#include "platform/scene/Routine.h"

namespace vr {

class DownloadObbExample : public Component {
    VR_COMPONENT(DownloadObbExample)
public:
    static constexpr const char* kNotPhoneNotice =
        "The expansion-file downloader of the app store runs only on an Android phone.";

    Ref<GameObject> text1;        // 3D text: the running status, lines appended
    Ref<GameObject> text2;        // 3D text: the main file's path
    Ref<GameObject> text3;        // 3D text: the main file's name within the expansion folder
    std::string expPath;          // the expansion folder, as the downloader reports it
    std::string logtxt;           // every line of `log`, each followed by "\n" (memory only)
    bool alreadyLogged = false;   // the path details have been written
    bool downloadStarted = false; // the main file's opening was requested (only once)

    void Start() override;
    void OnGUI() override;

private:
    void log(std::string_view t);
    void Status(std::string_view line);
    void ShowNotice(std::string text, const Rect& rect);
    std::string Tail(const std::string& path) const;
    Routine loadLevel();

    // The on-screen notice, shown for as long as the loader lives.
    std::string notice_;
    Rect noticeRect_{};
};

}  // namespace vr
