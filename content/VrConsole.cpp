/*
 * Stores diagnostic lines in one list shared through the engine and draws the tail of it on a
 * console's text. Log appends first and only then asks the registered console to Render, so a line
 * is kept even with no console to draw it. Start adds its heading through Append directly, which
 * is why starting causes no redraw.
 */
#include "content/VrConsole.h"

#include <string>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/render/TextMesh.h"

namespace vr {

void VrConsole::Describe(TypeBuilder<VrConsole>& t) {
    t.Op("Log", &VrConsole::LogLine);
    t.Op("Render", &VrConsole::Render);
}

VrConsole::Shared& VrConsole::Lines(Engine& engine) { return engine.Keep<Shared>(); }

static void Append(VrConsole::Shared& shared, std::string_view line) {
    shared.textLines.emplace_back(line);
    // One line came in, so dropping one is enough: the 1001st line pushes out the oldest.
    if (shared.textLines.size() > VrConsole::kKeptLines) shared.textLines.pop_front();
}

void VrConsole::Log(Engine& engine, std::string_view textLog) {
    Shared& shared = Lines(engine);
    Append(shared, textLog);
    if (VrConsole* console = shared.lastObject.TryGet()) console->Render();
}

void VrConsole::LogLine(const std::string& textLog) { Log(engine(), textLog); }

void VrConsole::Start() {
    Shared& shared = Lines(engine());
    Append(shared, "Console:\n");
    log = gameObject().GetComponent<TextMesh>();
    shared.lastObject = this;
}

void VrConsole::Render() {
    if (!log.alive()) throw MissingReference("the console '" + gameObject().name + "' has no TextMesh", log.empty());
    const std::deque<std::string>& lines = Lines(engine()).textLines;
    std::string shown;
    for (int k = 1; k <= kShownLines; ++k) {
        // Signed, so running past the oldest line shows as a negative index: with 2 lines, k = 1
        // and 2 read indexes 1 and 0, and k = 3 gives -1 and ends the loop.
        const long i = static_cast<long>(lines.size()) - k;
        if (i < 0) break;
        shown += '[';
        shown += std::to_string(LocalClockMillisecond(engine().time));
        shown += "] ";
        shown += lines[i];
        shown += '\n';
    }
    log->text = std::move(shown);
}

}  // namespace vr
