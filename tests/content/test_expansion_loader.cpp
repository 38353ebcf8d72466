// The expansion-file loader on a simulated phone: the main file already there, the main file
// fetched by the store a while later, a main file that does not open, and the desktop, which is
// not the phone's system.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "content/DownloadObbExample.h"
#include "platform/ui/Gui.h"
#include "platform/ui/TextAccess.h"
#include "tests/content/BundleArchives.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;
namespace fs = std::filesystem;

namespace {

// Runs the expansion loader in a small scene with three text meshes, against a phone whose storage
// and store are folders beside the test content. A phone test first puts a main file in place or
// leaves it out, then calls StartPhone, which restarts the engine with the device options and
// loads this scene. Frames then run while the test reads the texts, the MYLOG lines, the drawn
// labels and the number of store fetches. The desktop test leaves out StartPhone and so keeps the
// engine's first options.
constexpr const char* kLoaderScene = R"({"objects": [
    {"name": "Status", "components": [{"type": "TextMesh"}]},
    {"name": "MainPath", "components": [{"type": "TextMesh"}]},
    {"name": "MainName", "components": [{"type": "TextMesh"}]},
    {"name": "Loader", "components": [{"type": "DownloadObbExample",
      "fields": {"text1": "Status", "text2": "MainPath", "text3": "MainName"}}]}]})";

class ExpansionLoaderTest : public ::testing::Test {
protected:
    // Level1 is listed second in the build, which makes it scene number 1. The store's bundle
    // holds a scene called Extra that is in no other place, so finding it later shows that the
    // bundle was really opened.
    ExpansionLoaderTest() {
        t.WriteAsset("build.json", R"({"scenes": ["Start", "Level1"]})");
        t.WriteAsset("scenes/Level1.json", R"({"objects": [{"name": "InLevel1"}]})");
        storage_ = t.dataDir().parent_path() / "phone";
        folder_ = (storage_ / "Android/obb" / ExpansionFiles::kPackage).string();
        main_ = folder_ + "/" + ExpansionFiles::MainFileName();
        WriteFile(t.dataDir().parent_path() / "store/main.obb", SceneBundle({"Extra"}));
    }

    void StartPhone(bool withStorage, bool storeDelivers) {
        // The phone's storage path is set in either case; whether the folder exists is what makes
        // external storage available or not.
        if (withStorage) fs::create_directories(storage_);
        // An empty path leaves the store with nothing to deliver.
        const fs::path from = storeDelivers ? t.dataDir().parent_path() / "store/main.obb" : fs::path();
        t.Restart(true, [this, from](EngineOptions& o) {
            o.device.storage = storage_;
            o.device.fetchFrom = from;
            // Two seconds is several polls of 0.5 s, so a test can watch the loader wait before
            // the file arrives.
            o.device.fetchDelay = 2.0;
        });
        ASSERT_TRUE(t.LoadScene(kLoaderScene, "Start"));
    }
    // Frames until scene number 1 is in, 20 s at most (the opening runs on the cache's thread).
    bool RunUntilLevel1(double maxGameSeconds) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Two limits end the loop: game time catches a loader that never moves on, and real time
        // catches an opening that hangs.
        const double until = t->time.time + maxGameSeconds;
        while (t->activeSceneName() != "Level1") {
            if (std::chrono::steady_clock::now() > end || t->time.time > until) return false;
            t.Run(1);
            // Frames can run much faster than real time, so the pause gives the cache's thread a
            // chance to finish within the game-time limit.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    std::string Text(const char* name) { return TextOf(*t.Find(name)); }
    // Keeps the captured order, so a test can compare the whole sequence and notice an extra or
    // missing line.
    std::vector<std::string> Mylog() {
        std::vector<std::string> lines;
        for (const auto& l : t->log.Captured())
            if (l.rfind("MYLOG ", 0) == 0) lines.push_back(l);
        return lines;
    }

    TestEngine t;
    fs::path storage_;
    std::string folder_, main_;
};

TEST_F(ExpansionLoaderTest, MainFilePresent) {
    // The copy has to be there before StartPhone, because the loader looks for it in its first
    // frame.
    WriteFile(main_, ReadFile(t.dataDir().parent_path() / "store/main.obb"));
    StartPhone(true, false);
    t.Run(1);
    // The name shown is the full path with the folder cut off the front, so its leading slash
    // stays.
    const std::string tail = "/" + ExpansionFiles::MainFileName();
    EXPECT_EQ(Text("MainPath"), "alreadyLogged Main = " + main_);
    EXPECT_EQ(Text("MainName"), "alreadyLogged Main = " + tail);
    EXPECT_EQ(Mylog(), (std::vector<std::string>{
                           "MYLOG DORVIN: Loading extension file...Hi, Quib and Zarn. ", "MYLOG expPath = " + folder_,
                           "MYLOG Main = " + main_, "MYLOG Main = " + tail, "MYLOG DORVIN: alreadyLogged expPath = " + folder_,
                           "MYLOG DORVIN: alreadyLogged Main = " + main_, "MYLOG DORVIN: alreadyLogged Main = " + tail,
                           "MYLOG DORVIN: starting loadlevel method", "MYLOG loadLevel", "MYLOG DORVIN: loadLevel called!"}));
    ASSERT_TRUE(RunUntilLevel1(5));
    // Even with the file there from the start, the level does not come in before half a second of
    // game time.
    EXPECT_GE(t->time.time, 0.5);
    EXPECT_NE(t.Find("InLevel1"), nullptr);
    EXPECT_EQ(t->expansionFiles().fetchCount(), 0);
    EXPECT_EQ(t->log.CountExact("MYLOG downloading file://" + main_), 1u);
    EXPECT_EQ(t->log.CountExact("MYLOG Loading level 1"), 1u);
    // The main file was opened as a bundle: its scenes are loadable now.
    EXPECT_TRUE(t->SceneFile("Extra").has_value());
}

TEST_F(ExpansionLoaderTest, MainFileFetchedByTheStore) {
    StartPhone(true, true);
    t.Run(1);
    EXPECT_EQ(Text("MainPath"), "alreadyLogged Main = ");
    EXPECT_EQ(Text("MainName"), "alreadyLogged Main =  NOT AVAILABLE");
    EXPECT_EQ(t->log.CountExact("MYLOG DORVIN: mainPath == null  !!!"), 1u);
    EXPECT_EQ(t->expansionFiles().fetchCount(), 1);
    const std::string notice = "The game needs to download 200MB of game content. It's recommanded to use WIFI connexion.";
    ASSERT_EQ(Gui::LastFrameLabels(t.engine()).size(), 1u);
    EXPECT_EQ(Gui::LastFrameLabels(t.engine())[0].text, notice);
    EXPECT_EQ(Gui::LastFrameLabels(t.engine())[0].rect.x, t->app.screenWidth - 600.0f);

    // Polling every 0.5 s: three lines each time while the file is missing.
    t.RunSeconds(1.2);
    // By now two polls have run, near 0.5 s and 1.0 s, and each logs this line twice: 2 x 2 = 4.
    EXPECT_EQ(t->log.CountExact("MYLOG waiting mainPath "), 4u);
    EXPECT_NE(Text("Status").find("waiting mainPath \nwaiting mainPath \n"), std::string::npos);
    ASSERT_TRUE(RunUntilLevel1(5));
    EXPECT_EQ(t->expansionFiles().fetchCount(), 1) << "asked once";
    // The poll that finds the file logs the same pair with the path filled in. A count of 2 shows
    // that polling ended there.
    EXPECT_EQ(t->log.CountExact("MYLOG waiting mainPath " + main_), 2u);
}

TEST_F(ExpansionLoaderTest, AMainFileThatDoesNotOpenIsReportedAndTheLoaderStays) {
    // The file exists, so the loader takes the same way as with a good one and fails only when it
    // opens the bundle.
    WriteFile(main_, "not a bundle");
    StartPhone(true, false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The opening ends on another thread, so this waits on real time and has no game-time limit.
    while (Text("Status").find("wwww error") == std::string::npos && std::chrono::steady_clock::now() < end) {
        t.Run(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_NE(Text("Status").find("wwww error Download of file://" + main_ + " failed: not a usable bundle"), std::string::npos)
        << Text("Status");
    // Two seconds is room for about four more polls, enough for a repeated opening to show up in
    // the log.
    t.RunSeconds(2);
    EXPECT_EQ(t->activeSceneName(), "Start");
    EXPECT_EQ(t->log.CountExact("MYLOG downloading file://" + main_), 1u) << "opened once, never again";
}

TEST_F(ExpansionLoaderTest, NoExternalStorage) {
    // The store could deliver here, so a fetch count of 0 below shows that missing storage stops
    // the loader before it asks.
    StartPhone(false, true);
    t.Run(3);
    EXPECT_EQ(Text("Status"), "Loading extension file...Hi, Quib and Zarn.  \nExternal storage is not available! \n");
    EXPECT_EQ(t->log.CountExact("MYLOG DORVIN:  External storage is not available!"), 1u);
    EXPECT_EQ(Gui::LastFrameLabels(t.engine())[0].text, "External storage is not available!");
    EXPECT_EQ(t->expansionFiles().fetchCount(), 0);
}

TEST_F(ExpansionLoaderTest, TheDesktopIsNotThePhonesSystem) {
    ASSERT_TRUE(t.LoadScene(kLoaderScene, "Start"));
    t.RunSeconds(2);
    const std::string notice = DownloadObbExample::kNotPhoneNotice;
    EXPECT_EQ(Text("Status"), "Loading extension file...Hi, Quib and Zarn.  \n" + notice + " \n");
    // The loader stops at the notice and never gets as far as writing the path texts.
    EXPECT_EQ(Text("MainPath"), "");
    // Comparing the whole list also shows that no polling or download line was logged during the
    // two seconds.
    EXPECT_EQ(Mylog(), (std::vector<std::string>{"MYLOG DORVIN: Loading extension file...Hi, Quib and Zarn. ", "MYLOG DORVIN: " + notice}));
    const auto& labels = Gui::LastFrameLabels(t.engine());
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0].text, notice);
    EXPECT_EQ(labels[0].rect.width, t->app.screenWidth - 10.0f);
    EXPECT_EQ(t->activeSceneName(), "Start");
    EXPECT_EQ(t->expansionFiles().fetchCount(), 0);
}

}  // namespace
