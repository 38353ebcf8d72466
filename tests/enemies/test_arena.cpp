// The first playable scene, run as designers run it (`vrshooter sim --scene Arena --frames
// 7200`): the autoplay test player clears it and lives; a player who does nothing dies.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/ContentRun.h"

using namespace vr;
using namespace vr::test;

namespace {

bool IsEnemy(const Json& object) {
    for (const auto& c : object["components"]) {
        const std::string type = c["type"];
        if (type == "Zombie" || type == "Swat" || type == "SmartZombie" || type == "EnemyMob") return true;
    }
    return false;
}

TEST(ArenaTest, AutoplayKillsEveryEnemyAndLives) {
    ContentRun run;
    const Json dump = run.Run("Arena", 7200, true);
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
    EXPECT_EQ(HookErrors(dump), "");
}

TEST(ArenaTest, PlayerWhoDoesNothingDies) {
    ContentRun run;
    const Json dump = run.Run("Arena", 7200, false);
    EXPECT_EQ(dump["scene"], "Death");
    ASSERT_EQ(dump["scenes"].size(), 2u);
    EXPECT_EQ(dump["scenes"][0]["name"], "Arena");
    EXPECT_EQ(dump["scenes"][1]["name"], "Death");
}

}  // namespace
