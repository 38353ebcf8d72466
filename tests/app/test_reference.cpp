// The component reference: every registered field and live value says what it does, and
// `vrshooter components` prints a type and suggests a name for a slip.

#include <gtest/gtest.h>

#include <sstream>

#include "app/Components.h"
#include "tests/support/TestEngine.h"

using namespace vr;
using namespace vr::test;

namespace {

TEST(ComponentReference, EveryFieldAndLiveValueIsDescribed) {
    TestEngine t;  // registers the engine's and the game's types
    std::string missing;
    for (const auto& type : Registry::Global().Types()) {
        for (const auto& f : type->fields)
            if (f.description.empty()) missing += "  " + type->name + "." + f.name + "\n";
        for (const auto& l : type->live)
            if (l.description.empty()) missing += "  " + type->name + " live " + l.name + "\n";
    }
    EXPECT_TRUE(missing.empty()) << "give each of these a one-line description in its registration (the third argument "
                                    "of TypeBuilder::Field: what it does, in what unit), then run scripts/gen-docs:\n"
                                 << missing;
}

TEST(ComponentReference, OneTypeAndANameNearlyRight) {
    std::ostringstream out;
    ASSERT_EQ(PrintComponents(out, "Zombie", false), 0);
    const std::string text = out.str();
    EXPECT_NE(text.find("Zombie  (game)"), std::string::npos) << text;
    EXPECT_NE(text.find("psBlood"), std::string::npos) << text;
    EXPECT_NE(text.find("live health (float)"), std::string::npos) << text;
    EXPECT_NE(text.find("operations: Damage(float)"), std::string::npos) << text;

    std::ostringstream none;
    testing::internal::CaptureStderr();
    EXPECT_EQ(PrintComponents(none, "Zombi", false), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("did you mean 'Zombie'?"), std::string::npos);
}

}  // namespace
