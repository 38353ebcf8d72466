// The in-headset console: the newest 21 lines, newest first; lines kept across scenes; the
// console that started last shows them.

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "content/VrConsole.h"
#include "platform/render/TextMesh.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

// Drives the console through its static Log and checks the text it draws into the TextMesh beside
// it. A test loads a scene, which runs one frame so that active consoles start, then logs lines
// and compares Shown with Lines. Lines stamps its texts with the present clock reading, so it has
// to be called before another frame runs after the last Log. The kept lines are reached through
// the engine rather than a scene, and a second Load still finds the earlier ones.
class ConsoleTest : public ::testing::Test {
protected:
    ConsoleTest() { t->time.clockFollowsGameTime = true; }

    // A scene with consoles named in `names`; those listed in `inactive` start later.
    void Load(std::vector<std::string> names, std::vector<std::string> inactive = {}, const std::string& sceneName = "Test") {
        std::string objects;
        for (const auto& n : names) {
            const bool off = std::find(inactive.begin(), inactive.end(), n) != inactive.end();
            objects += fmt::format(R"({}{{"name": "{}", "active": {}, "components": [
                {{"type": "TextMesh", "fields": {{"text": "from the content"}}}}, {{"type": "VrConsole"}}]}})",
                                   objects.empty() ? "" : ", ", n, off ? "false" : "true");
        }
        ASSERT_TRUE(t.LoadScene(R"({"objects": [)" + objects + "]}", sceneName));
        t.Run(1);
    }
    void Log(const std::string& line) { VrConsole::Log(t.engine(), line); }
    const std::string& Shown(const char* console) { return t.Get<TextMesh>(console)->text; }
    // The display lines expected, drawn now (the clock follows game time here).
    std::string Lines(std::initializer_list<std::string> texts) {
        const int ms = LocalClockMillisecond(t->time);
        std::string out;
        // One reading serves the whole drawing, because a console stamps lines when it draws them,
        // not when they are logged.
        for (const auto& text : texts) out += fmt::format("[{}] {}\n", ms, text);
        return out;
    }

    TestEngine t;
};

TEST_F(ConsoleTest, ShowsTheNewest21LinesNewestFirst) {
    Load({"Console"});
    t.RunSeconds(0.4);  // a clock reading that is not 0
    for (int i = 1; i <= 25; ++i) Log("line " + std::to_string(i));
    std::string expected;
    for (int i = 25; i >= 5; --i) expected += Lines({"line " + std::to_string(i)});
    EXPECT_EQ(Shown("Console"), expected);
    EXPECT_NE(LocalClockMillisecond(t->time), 0);
    const auto& kept = VrConsole::Lines(t.engine()).textLines;
    ASSERT_EQ(kept.size(), 26u) << "the header and lines 1 to 4 stay in the list";
    // The header is stored with its own newline, so a blank line follows it in a drawing.
    EXPECT_EQ(kept.front(), "Console:\n");
}

TEST_F(ConsoleTest, AConsoleStartedLateShowsItsHeaderAtTheNextLine) {
    Load({"Early", "Late"}, {"Late"});
    for (int i = 1; i <= 3; ++i) Log("line " + std::to_string(i));
    // Built now and kept as a string: the next frame moves the clock, and a later call would give
    // other stamps.
    const std::string earlyDrawing = Lines({"line 3", "line 2", "line 1", "Console:\n"});
    EXPECT_EQ(Shown("Early"), earlyDrawing);
    t.Find("Late")->SetActive(true);
    t.Run(1);
    EXPECT_EQ(Shown("Late"), "from the content") << "a console does not redraw when it starts";
    Log("line 4");
    EXPECT_EQ(Shown("Late"), Lines({"line 4", "Console:\n", "line 3", "line 2", "line 1", "Console:\n"}));
    EXPECT_EQ(Shown("Early"), earlyDrawing) << "the other keeps its last drawing";
}

TEST_F(ConsoleTest, LinesOutliveTheSceneAndTheRunKeepsTheNewest1000) {
    Load({"Console"});
    Log("first scene");
    Load({}, {}, "Empty");
    Log("no console");  // stored, drawn nowhere
    Load({"Console"}, {}, "Next");
    EXPECT_EQ(Shown("Console"), "from the content");
    Log("second scene");
    EXPECT_EQ(Shown("Console"),
              Lines({"second scene", "Console:\n", "no console", "first scene", "Console:\n"}));
    for (int i = 0; i < 1500; ++i) Log("spam " + std::to_string(i));
    const auto& kept = VrConsole::Lines(t.engine()).textLines;
    EXPECT_EQ(kept.size(), VrConsole::kKeptLines);
    // The lines run from 0 to 1499, so with 1000 kept the oldest is 1500 - 1000 = 500, and the
    // five entries from before the loop are gone.
    EXPECT_EQ(kept.front(), "spam 500");
    EXPECT_EQ(Shown("Console").substr(0, Lines({"spam 1499"}).size()), Lines({"spam 1499"}));
}

}  // namespace
