#include "tests/support/ContentRun.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>

#include "app/Autoplay.h"
#include "app/Sim.h"
#include "game/ComponentTable.h"

namespace vr::test {

namespace fs = std::filesystem;

ContentRun::ContentRun() {
    RegisterGameComponents(Registry::Global());
    RegisterAutoplay();
    static std::atomic<int> counter{0};
    dir_ = fs::temp_directory_path() / ("vrshooter-run-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
}

ContentRun::~ContentRun() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

Json ContentRun::Run(const std::string& scene, long long frames, bool autoplay, const std::string& untilScene,
                     const std::string& script) {
    SimOptions o;
    o.scene = scene;
    o.frames = frames;
    o.assetsDir = VR_SOURCE_ASSETS;
    o.dataDir = dir_ / "data";
    o.dump = dir_ / "dump.json";
    o.autoplay = autoplay;
    o.untilScene = untilScene;
    o.quiet = true;
    if (!script.empty()) {
        o.script = dir_ / "script.txt";
        std::ofstream(o.script) << script;
    }
    EXPECT_EQ(RunSim(o), 0);
    std::ifstream in(o.dump);
    return Json::parse(in);
}

std::string HookErrors(const Json& dump) {
    std::string errors;
    for (const auto& line : dump["log"]) {
        const std::string text = line;
        if (text.rfind("MissingReference", 0) == 0 || text.rfind("Error in", 0) == 0) errors += text + "\n";
    }
    return errors;
}

}  // namespace vr::test
