// Runs every file of fuzz/corpus/<entry>/ through its reader: inputs that once crashed the game,
// each named after the fault it showed, and starting inputs taken from the game's own scenes.
// A fault surfaces as a crash or a sanitizer report; the test itself only checks that every
// entry has its files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/FuzzEntries.h"

namespace {

namespace fs = std::filesystem;

class Corpus : public ::testing::TestWithParam<vr::fuzz::Entry> {};

TEST_P(Corpus, EveryFileIsReadWithoutAFault) {
    const fs::path folder = fs::path(VR_FUZZ_CORPUS) / GetParam().name;
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << "no corpus for " << GetParam().name;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::ifstream in(file, std::ios::binary);
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        EXPECT_EQ(GetParam().run(bytes.data(), bytes.size()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Readers, Corpus, ::testing::ValuesIn(vr::fuzz::Entries().begin(), vr::fuzz::Entries().end()),
                         [](const auto& entry) { return std::string(entry.param.name); });

}  // namespace
