// The scene bundle loader against a real HTTP server on 127.0.0.1: the console of a three-scene
// bundle, the console switched off, the cached second start that asks the server nothing,
// DeleteCache and the fresh download, the progress shown half-way, and every kind of failure
// shown on the console with nothing stored and the cache as it was.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "content/AssetBundleScene.h"
#include "platform/ui/Slider.h"
#include "platform/ui/TextAccess.h"
#include "tests/content/BundleArchives.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestEngine.h"

namespace vr {

// Copies the text of `watched` every frame as labels are drawn, after the routines and before a
// requested scene load replaces the scene, so a test can read a loader's last console.
class TextWatch : public Component {
    VR_COMPONENT(TextWatch)
public:
    Ref<GameObject> watched;
    static inline std::map<std::string, std::string> last;
    void OnGUI() override { last[gameObject().name] = TextOf(*watched); }
};

void TextWatch::Describe(TypeBuilder<TextWatch>& t) { t.Field("watched", &TextWatch::watched, "object whose text is copied"); }

}  // namespace vr

using namespace vr;
using namespace vr::test;
namespace fs = std::filesystem;

namespace {

class BundleLoaderTest : public ::testing::Test {
protected:
    BundleLoaderTest() : t(1, false) {
        Registry::Global().Add<TextWatch>();
        TextWatch::last.clear();
    }

    // The loader scene: a console, a percentage label, a slider and the loader of `url`.
    bool LoadLoader(const std::string& url, bool console = true) {
        return t.LoadScene(fmt::format(R"({{"objects": [
            {{"name": "Console", "components": [{{"type": "UiText"}}, {{"type": "TextWatch", "fields": {{"watched": "Console"}}}}]}},
            {{"name": "Percent", "components": [{{"type": "UiText"}}, {{"type": "TextWatch", "fields": {{"watched": "Percent"}}}}]}},
            {{"name": "Bar", "components": [{{"type": "Slider"}}]}},
            {{"name": "Loader", "components": [{{"type": "AssetBundleScene", "fields": {{"url": "{}", "console": {},
              "textInfo": "Console", "progressBar": "Bar", "textInfoProgress": "Percent"}}}}]}}]}})",
                                       url, console ? "true" : "false"),
                           "FirstLoad");
    }
    AssetBundleScene* Loader() { return t.Get<AssetBundleScene>("Loader"); }

    // Runs frames until `done` holds (the transfer runs on its own thread), 20 s at most.
    template <typename F>
    bool RunUntil(F done) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            t.Run(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool RunUntilScene(const std::string& name) { return RunUntil([&] { return t->activeSceneName() == name; }); }

    // The cached bundles (folders of the download cache that are not its own).
    std::vector<std::string> CachedEntries() {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(t.dataDir() / "downloads", ec))
            if (e.path().filename().string().front() != '.') names.push_back(e.path().filename().string());
        return names;
    }

    TestEngine t;
    HttpServer server;
};

TEST_F(BundleLoaderTest, ListsTheScenesOfTheBundleAndOpensTheMenu) {
    server.Serve("/missions.bundle", SceneBundle({"UiMenu", "ActionScene", "ActionScene2"}));
    ASSERT_TRUE(LoadLoader(server.Url("/missions.bundle")));
    ASSERT_TRUE(RunUntilScene("UiMenu")) << "still in " << t->activeSceneName();
    EXPECT_EQ(TextWatch::last["Console"],
              "[0] Net core: UiMenu\n[1] Net core: ActionScene\n[2] Net core: ActionScene2\n"
              "[3] Net core: Scenes is downloaded\n[4] System: LoadScene -UiMenu\n");
    EXPECT_EQ(t->settings().GetInt("ScenesDownloaded"), 1);
    EXPECT_NE(t.Find("UiMenuRoot"), nullptr) << "the menu came from the bundle";
    EXPECT_EQ(t.log().CountExact("scenes/ActionScene2.json"), 1u) << "each full path goes to the log";
    EXPECT_EQ(server.RequestCount("/missions.bundle"), 1);
    // The bundle stays loaded: its other scenes load by name.
    t->LoadScene("ActionScene2");
    t.Run(1);
    EXPECT_NE(t.Find("ActionScene2Root"), nullptr);
}

TEST_F(BundleLoaderTest, WithTheConsoleOffNothingIsShownButTheMenuStillOpens) {
    server.Serve("/missions.bundle", SceneBundle({"UiMenu"}));
    ASSERT_TRUE(LoadLoader(server.Url("/missions.bundle"), false));
    ASSERT_TRUE(RunUntilScene("UiMenu"));
    EXPECT_EQ(TextWatch::last["Console"], "");
    EXPECT_EQ(t->settings().GetInt("ScenesDownloaded"), 1);
}

TEST_F(BundleLoaderTest, TheCachedBundleAnswersUntilTheCacheIsDeleted) {
    const std::string url = server.Url("/missions.bundle");
    server.Serve("/missions.bundle", SceneBundle({"UiMenu", "ActionScene"}));
    ASSERT_TRUE(LoadLoader(url));
    ASSERT_TRUE(RunUntilScene("UiMenu"));
    ASSERT_EQ(server.RequestCount("/missions.bundle"), 1);

    // The next start of the game: a newer bundle waits on the server, the cached one answers
    // at once, in the loader's first frame, and the server hears nothing.
    server.Serve("/missions.bundle", SceneBundle({"UiMenu", "ActionScene", "ActionScene2"}));
    t.Restart(false);
    ASSERT_TRUE(LoadLoader(url));
    t.Run(1);
    EXPECT_EQ(t->activeSceneName(), "UiMenu");
    EXPECT_EQ(TextWatch::last["Console"],
              "[0] Net core: UiMenu\n[1] Net core: ActionScene\n[2] Net core: Scenes is downloaded\n[3] System: LoadScene -UiMenu\n");
    EXPECT_EQ(server.RequestCount("/missions.bundle"), 1);

    // DeleteCache: the stored "ScenesDownloaded" stays, and the next start downloads anew.
    t.Restart(false);
    ASSERT_TRUE(LoadLoader(url));
    Loader()->DeleteCache();
    EXPECT_TRUE(CachedEntries().empty());
    EXPECT_TRUE(t->settings().HasKey("ScenesDownloaded"));
    ASSERT_TRUE(RunUntilScene("UiMenu"));
    EXPECT_EQ(server.RequestCount("/missions.bundle"), 2);
    EXPECT_NE(TextWatch::last["Console"].find("[2] Net core: ActionScene2\n"), std::string::npos) << TextWatch::last["Console"];
    EXPECT_TRUE(t->SceneFile("ActionScene2")) << "the new bundle's own scene is loadable";

    // Clearing the cache while its bundle is loaded: the bundle's scenes still load in this run.
    t->downloads().Clear();
    t->LoadScene("ActionScene2");
    t.Run(1);
    EXPECT_NE(t.Find("ActionScene2Root"), nullptr);
}

TEST_F(BundleLoaderTest, ShowsTheProgressWithOneDecimal) {
    std::string bytes = SceneBundle({"UiMenu"});
    bytes.resize(bytes.size() + bytes.size() % 2, '\0');  // gzip ignores what follows its end
    server.Serve("/slow.bundle", bytes, HttpServer::Mode::HoldHalf);
    ASSERT_TRUE(LoadLoader(server.Url("/slow.bundle")));
    EXPECT_TRUE(RunUntil([&] { return TextWatch::last["Percent"] == "  50.0%"; })) << TextWatch::last["Percent"];
    EXPECT_FLOAT_EQ(Loader()->progressBarValue, 0.5f);
    EXPECT_FLOAT_EQ(t.Get<Slider>("Bar")->value, 0.5f);
    EXPECT_TRUE(t.log().Contains("Downloaded 50.0%"));
    server.ReleaseHeld();
    EXPECT_TRUE(RunUntilScene("UiMenu"));
}

TEST_F(BundleLoaderTest, EveryFailureIsShownAndNothingIsKept) {
    const std::string scene = R"({"objects": []})";
    const std::string good = SceneBundle({"UiMenu"});
    server.Serve("/cut.bundle", good, HttpServer::Mode::Cut);
    server.Serve("/corrupt.bundle", "PK\x03\x04 this is no bundle at all");
    server.Serve("/escaping.bundle", TarGz({{kBundleManifest, Manifest({"scenes/UiMenu.json"}, {{"scenes/UiMenu.json", scene}})},
                                             {"../../UiMenu.json", scene}}));
    struct Case {
        std::string url;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {server.Url("/absent.bundle"), "the server answered HTTP 404"},
        {HttpServer::RefusingUrl("/missions.bundle"), "Couldn't connect to server"},
        {server.Url("/cut.bundle"), "transfer closed with"},
        {server.Url("/corrupt.bundle"), "not a usable bundle: not a readable bundle"},
        {server.Url("/escaping.bundle"), "entry '../../UiMenu.json': \"..\" in the path would leave the bundle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ASSERT_TRUE(LoadLoader(c.url));
        const auto failed = [&] { return TextOf(*t.Find("Console")).rfind("Download of", 0) == 0; };
        ASSERT_TRUE(RunUntil(failed)) << TextOf(*t.Find("Console"));
        const std::string shown = TextOf(*t.Find("Console"));
        EXPECT_EQ(shown.rfind("Download of " + c.url + " failed: ", 0), 0u) << shown;
        EXPECT_NE(shown.find(c.reason), std::string::npos) << shown;
        t.Run(30);
        EXPECT_EQ(t->activeSceneName(), "FirstLoad");
        EXPECT_EQ(TextOf(*t.Find("Console")), shown) << "nothing written after the error";
        EXPECT_FALSE(t->settings().HasKey("ScenesDownloaded"));
        EXPECT_TRUE(CachedEntries().empty());
        EXPECT_TRUE(fs::is_empty(t.dataDir() / "downloads/.tmp"));
        EXPECT_FALSE(fs::exists(t.dataDir() / "UiMenu.json"));
        EXPECT_FALSE(fs::exists(t.dataDir() / "downloads/UiMenu.json"));
    }
    // Without a download, a menu button's LoadScene says so and stays.
    Loader()->LoadScene();
    t.Run(1);
    EXPECT_EQ(t->activeSceneName(), "FirstLoad");
    EXPECT_NE(TextOf(*t.Find("Console")).find("System: Scenes downloaded -false\n"), std::string::npos);
}

TEST_F(BundleLoaderTest, WaitsForTheCacheAndPutsTheLastProgressBack) {
    // The cache's folder cannot be made while a file stands in its way.
    WriteFile(t.dataDir() / "downloads", "in the way");
    server.Serve("/missions.bundle", SceneBundle({"UiMenu"}));
    ASSERT_TRUE(LoadLoader(server.Url("/missions.bundle")));
    Loader()->progressBarValue = 0.25f;
    t.Run(3);
    // One line a frame while the cache is not ready.
    const size_t waited = t.log().CountExact("------- Caching -!ready");
    EXPECT_GE(waited, 3u);
    std::string lines;
    for (size_t i = 0; i < waited; ++i) lines += fmt::format("[{}] Net core: Caching -!ready\n", i);
    EXPECT_EQ(TextWatch::last["Console"], lines);
    EXPECT_FLOAT_EQ(t.Get<Slider>("Bar")->value, 0.25f);
    fs::remove(t.dataDir() / "downloads");
    ASSERT_TRUE(RunUntilScene("UiMenu"));
    EXPECT_EQ(TextWatch::last["Console"], lines + fmt::format("[{}] Net core: UiMenu\n[{}] Net core: Scenes is downloaded\n[{}] System: LoadScene -UiMenu\n",
                                                              waited, waited + 1, waited + 2));
}

TEST_F(BundleLoaderTest, AFullConsoleStartsAFreshScreen) {
    std::vector<std::string> names{"UiMenu"};
    for (int i = 1; i <= 12; ++i) names.push_back("Scene" + std::to_string(i));
    server.Serve("/big.bundle", SceneBundle(names));
    ASSERT_TRUE(LoadLoader(server.Url("/big.bundle")));
    ASSERT_TRUE(RunUntilScene("UiMenu"));
    // 13 names fill the screen; the 14th line empties it and goes on counting.
    EXPECT_EQ(TextWatch::last["Console"], "[13] Net core: Scenes is downloaded\n[14] System: LoadScene -UiMenu\n");
}

}  // namespace
