#pragma once
// The in-headset console: a 3D text in the scene that shows the newest diagnostic lines, since
// with the phone inside the viewer there is no screen to read a log on.
//
// Any code hands it a line with VrConsole::Log(engine, text); no console object is needed. The
// lines live for the whole run, across scene loads (kept by the engine), and the console that
// started last shows them: the 21 newest, newest at the top, each drawn as
// "[<millisecond of the local clock at drawing>] <text>\n". A console does not redraw when it
// starts, only at the next line logged.
//
// The run keeps the newest 1000 lines (the gaze interaction logs a few lines a frame, so an
// unbounded list would grow by hundreds of megabytes over an evening's play); what a console
// shows is the same either way. A Log costs one redraw of up to 21 lines.

#include <deque>
#include <string>
#include <string_view>

#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Engine;
class TextMesh;

class VrConsole : public Component {
    VR_COMPONENT(VrConsole)
public:
    static constexpr int kShownLines = 21;
    static constexpr size_t kKeptLines = 1000;

    // What all consoles share, kept for the whole run.
    struct Shared {
        std::deque<std::string> textLines;  // oldest first, with one "Console:\n" per console start
        Ref<VrConsole> lastObject;          // the console that started last
    };
    static Shared& Lines(Engine& engine);

    // Appends one line; then redraws the console that started last, if it still exists.
    static void Log(Engine& engine, std::string_view textLog);
    // The same, for designer-bound events ("Log" with one string).
    void LogLine(const std::string& textLog);
    // Redraws this console from the shared lines.
    void Render();

    void Start() override;

private:
    Ref<TextMesh> log;  // the 3D text on this console's own object, taken at start
};

}  // namespace vr
