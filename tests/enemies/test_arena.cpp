// The first playable scene, run as designers run it (`vrshooter sim --scene Arena --frames
// 7200`): the autoplay test player clears it and lives; a player who does nothing dies.

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/Autoplay.h"
#include "app/Sim.h"
#include "game/ComponentTable.h"
#include "platform/scene/Registry.h"

using namespace vr;

namespace {

namespace fs = std::filesystem;

class ArenaTest : public ::testing::Test {
protected:
    ArenaTest() {
        RegisterGameComponents(Registry::Global());
        RegisterAutoplay();
        dir_ = fs::temp_directory_path() / ("vrshooter-arena-" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~ArenaTest() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Runs the Arena for 7200 frames of 1/60 s and returns the dump.
    Json Run(bool autoplay) {
        SimOptions o;
        o.scene = "Arena";
        o.frames = 7200;
        o.assetsDir = VR_SOURCE_ASSETS;
        o.dataDir = dir_ / "data";
        o.dump = dir_ / "dump.json";
        o.autoplay = autoplay;
        o.quiet = true;
        EXPECT_EQ(RunSim(o), 0);
        std::ifstream in(o.dump);
        return Json::parse(in);
    }

    fs::path dir_;
};

bool IsEnemy(const Json& object) {
    for (const auto& c : object["components"]) {
        const std::string type = c["type"];
        if (type == "Zombie" || type == "Swat" || type == "SmartZombie" || type == "EnemyMob") return true;
    }
    return false;
}

TEST_F(ArenaTest, AutoplayKillsEveryEnemyAndLives) {
    const Json dump = Run(true);
    EXPECT_EQ(dump["scene"], "Arena");
    ASSERT_EQ(dump["scenes"].size(), 1u) << "the player never died";
    bool playerFound = false;
    for (const auto& o : dump["objects"]) {
        if (IsEnemy(o)) {
            EXPECT_EQ(o["tag"], "Untagged") << o["name"];
        }
        EXPECT_NE(o["tag"], "goal") << o["name"];
        if (o["tag"] == "Player") playerFound = true;
    }
    EXPECT_TRUE(playerFound);
    for (const auto& line : dump["log"]) {
        const std::string text = line;
        EXPECT_TRUE(text.rfind("MissingReference", 0) != 0 && text.rfind("Error in", 0) != 0) << text;
    }
}

TEST_F(ArenaTest, PlayerWhoDoesNothingDies) {
    const Json dump = Run(false);
    EXPECT_EQ(dump["scene"], "Death");
    ASSERT_EQ(dump["scenes"].size(), 2u);
    EXPECT_EQ(dump["scenes"][0]["name"], "Arena");
    EXPECT_EQ(dump["scenes"][1]["name"], "Death");
}

}  // namespace
