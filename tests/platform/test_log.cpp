// The log file: a header per run, a time stamp per line, rotation at its size limit; and the
// kept lines exactly as written.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "platform/base/Log.h"
#include "tests/support/TestEngine.h"

using namespace vr;

namespace {

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(LogTest, TheFileHasAHeaderPerRunStampsEachLineAndRotates) {
    test::TestEngine scratch;  // for its scratch folder
    const auto file = scratch.dataDir() / "logs" / "game.log";
    for (int run = 0; run < 2; ++run) {
        Log log(false);
        ASSERT_TRUE(log.OpenFile(file, "vrshooter sim --scene Arena", 1 << 20));
        log.Write(" EventShot();  ");
        log.Info("Scene 'Arena' loaded: 3 objects");
        EXPECT_EQ(log.Captured(), std::vector<std::string>{" EventShot();  "}) << "info lines are not kept";
    }
    const std::string text = ReadFile(file);
    const std::regex stamped(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} ==== vrshooter sim --scene Arena ====\n)"
                             R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}  EventShot\(\);  \n)"
                             R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} Scene 'Arena' loaded: 3 objects\n)");
    std::smatch m;
    EXPECT_TRUE(std::regex_search(text, m, stamped)) << text;
    size_t headers = 0;
    for (size_t at = text.find("===="); at != std::string::npos; at = text.find("==== vrshooter", at + 1)) ++headers;
    EXPECT_EQ(headers, 2u) << text;

    // A small limit: the file rotates, older files are kept up to the count, none grows past it.
    const auto small = scratch.dataDir() / "small.log";
    {
        Log log(false);
        ASSERT_TRUE(log.OpenFile(small, "run", 4096));
        for (int i = 0; i < 2000; ++i) log.Write("line " + std::to_string(i) + " of a long evening's play");
    }
    for (const auto& f : {small, scratch.dataDir() / "small.1.log", scratch.dataDir() / "small.3.log"}) {
        ASSERT_TRUE(std::filesystem::exists(f)) << f;
        EXPECT_LE(std::filesystem::file_size(f), 4096u + 128u) << f;
    }
    EXPECT_FALSE(std::filesystem::exists(scratch.dataDir() / "small.4.log"));
    EXPECT_NE(ReadFile(small).find("line 1999 of"), std::string::npos);
}

}  // namespace
