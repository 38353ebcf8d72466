// Scene bundles: what `pack` puts in, in which order, and what opening refuses (every broken or
// hostile archive names the entry and the reason and leaves nothing behind, inside the target
// folder or outside it).

#include <gtest/gtest.h>

#include "platform/services/Bundle.h"
#include "tests/content/BundleArchives.h"

using namespace vr;
using namespace vr::test;
namespace fs = std::filesystem;

namespace {

// Packs small content folders into bundles and opens them again, checking that good content comes
// back unchanged and that bad input is refused with its reason. `Types` builds the rule saying
// which component types are known, and packing and opening are both given the same one. Each test
// works in a fresh temporary folder, where archives go at the top and opened bundles go under
// `cache`. Refusals are judged by the error text and by what is left on disk afterwards.
BundleRules Types(std::initializer_list<std::string_view> names) {
    // The names are copied into strings that the lambda then owns. The initializer list's array is
    // gone once the caller's statement ends, while the rule goes on being used throughout a test.
    std::vector<std::string> known(names.begin(), names.end());
    return {[known](std::string_view type) { return std::find(known.begin(), known.end(), type) != known.end(); }};
}

class BundleTest : public ::testing::Test {
protected:
    // The process id keeps test programs that run at the same time apart. Removing the folder
    // first clears what an earlier run with the same id may have left if it ended before its
    // destructor.
    BundleTest() : dir_(fs::temp_directory_path() / ("vrshooter-bundles-" + std::to_string(getpid()))) {
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "cache");
    }
    ~BundleTest() override { fs::remove_all(dir_); }
    fs::path dir_;
    // The component type Shell is left out on purpose: the refusal tests use it as the unknown
    // one.
    BundleRules rules_ = Types({"TextMesh", "Zombie"});
};

TEST_F(BundleTest, PackKeepsTheBuildListOrderAndEveryFileOpensIntact) {
    const fs::path content = dir_ / "content";
    WriteFile(content / "build.json", R"({"scenes": ["UiMenu", "ActionScene"]})");
    WriteFile(content / "scenes/ActionScene.json", R"({"objects": [{"name": "Z", "components": [{"type": "Zombie"}]}]})");
    WriteFile(content / "scenes/UiMenu.json", R"({"objects": []})");
    // This scene is absent from the build list, so it must be packed after the two listed there.
    WriteFile(content / "scenes/ActionScene2.json", R"({"objects": []})");
    WriteFile(content / "templates/Sign.json", R"({"object": {"name": "Sign", "components": [{"type": "TextMesh"}]}})");
    // The length is given because the data holds a zero byte, at which a plain C string would stop
    // after RIFF. The 16 bytes are the 15 written here and the literal's closing zero.
    const std::string sound("RIFF\0\x01\x02\xff binary", 16);
    WriteFile(content / "sounds/beep.wav", sound);

    std::string error;
    auto packed = PackBundle(content, dir_ / "all.bundle", {}, rules_, error);
    ASSERT_TRUE(packed) << error;
    EXPECT_EQ(*packed, (std::vector<std::string>{"scenes/UiMenu.json", "scenes/ActionScene.json", "scenes/ActionScene2.json"}))
        << "the build list's scenes first, then the others by name";

    auto bundle = OpenBundleArchive(dir_ / "all.bundle", dir_ / "cache/all", rules_, error);
    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ(bundle->scenes, *packed);
    // The five are three scenes, one template and one sound; the manifest itself is not counted.
    EXPECT_EQ(bundle->files.size(), 5u) << "every file but build.json";
    EXPECT_FALSE(fs::exists(dir_ / "cache/all/build.json"));
    EXPECT_EQ(ReadFile(dir_ / "cache/all/sounds/beep.wav"), sound);
    EXPECT_EQ(ReadFile(dir_ / "cache/all/scenes/UiMenu.json"), ReadFile(content / "scenes/UiMenu.json"));
    // Reading the opened folder without its archive must give the same scene order, so the order
    // has to survive on disk.
    auto again = ReadBundleFolder(dir_ / "cache/all", error);
    ASSERT_TRUE(again) << error;
    EXPECT_EQ(again->scenes, *packed);

    // Naming the scenes packs those only, in the order given, with every other file.
    packed = PackBundle(content, dir_ / "one.bundle", {"ActionScene"}, rules_, error);
    ASSERT_TRUE(packed) << error;
    bundle = OpenBundleArchive(dir_ / "one.bundle", dir_ / "cache/one", rules_, error);
    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ(bundle->scenes, (std::vector<std::string>{"scenes/ActionScene.json"}));
    EXPECT_FALSE(fs::exists(dir_ / "cache/one/scenes/UiMenu.json"));
    EXPECT_TRUE(fs::exists(dir_ / "cache/one/templates/Sign.json"));

    // The same folder packs into the same bytes.
    ASSERT_TRUE(PackBundle(content, dir_ / "all-again.bundle", {}, rules_, error));
    // Anything that varies between runs, such as the time of packing or the order of a folder
    // listing, would break this equality if it reached the archive.
    EXPECT_EQ(ReadFile(dir_ / "all.bundle"), ReadFile(dir_ / "all-again.bundle"));
}

TEST_F(BundleTest, PackRefusesWhatOpeningWouldRefuse) {
    const fs::path content = dir_ / "content";
    WriteFile(content / "scenes/A.json", R"({"objects": [{"name": "X", "components": [{"type": "Shell"}]}]})");
    std::string error;
    EXPECT_FALSE(PackBundle(content, dir_ / "a.bundle", {}, rules_, error));
    EXPECT_EQ(error, "scenes/A.json: /objects/0/components/0/type: component type 'Shell' is not one of the game's");
    // The faulty A.json is still in the folder, yet the error must be about the scene that was
    // asked for and has no file.
    EXPECT_FALSE(PackBundle(content, dir_ / "a.bundle", {"Missing"}, rules_, error));
    EXPECT_EQ(error, "pack: scene 'Missing' has no file scenes/Missing.json");
    // A.json goes away first, so that its unknown component cannot be the reason for the next
    // refusal.
    fs::remove(content / "scenes/A.json");
    // In UTF-8 the byte E9 opens a three-byte sequence, and the full stop after it cannot continue
    // one.
    WriteFile(content / "templates/Caf\xe9.json", "{}");  // Latin-1, not UTF-8: the manifest could not name it
    EXPECT_FALSE(PackBundle(content, dir_ / "a.bundle", {}, rules_, error));
    EXPECT_EQ(error, "templates/Caf\xe9.json: the path is not UTF-8 text");
    // Neither the finished bundle nor the partial file beside it may remain after the three
    // refusals.
    EXPECT_FALSE(fs::exists(dir_ / "a.bundle"));
    EXPECT_FALSE(fs::exists(dir_ / "a.bundle.part"));
}

TEST_F(BundleTest, BrokenAndHostileArchivesAreRefusedAndLeaveNothing) {
    const std::string scene = R"({"objects": [{"name": "A"}]})";
    const std::string manifest = Manifest({"scenes/A.json"}, {{"scenes/A.json", scene}});
    const std::string good = SceneBundle({"A"});
    // The brackets balance, so the text is well formed by JSON's grammar and only its depth of
    // 5000 can be the reason for refusing it.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    struct Case {
        const char* name;
        std::string bytes;
        std::string reason;
    };
    // Each archive should fail for its own reason only. The wrong checksum case swaps A for B,
    // which keeps the length, so the size agrees and only the checksum differs. The unknown
    // component and deep nesting cases list true sizes and checksums, so they get as far as the
    // check of the content itself.
    const std::vector<Case> cases = {
        {"parent folder", TarGz({{kBundleManifest, manifest}, {"../escaped.json", scene}}),
         "entry '../escaped.json': \"..\" in the path would leave the bundle"},
        {"parent inside", TarGz({{kBundleManifest, manifest}, {"scenes/../../escaped.json", scene}}),
         "entry 'scenes/../../escaped.json': \"..\" in the path would leave the bundle"},
        {"absolute path", TarGz({{kBundleManifest, manifest}, {"/tmp/escaped.json", scene}}), "entry '/tmp/escaped.json': absolute path"},
        {"link", TarGz({{kBundleManifest, manifest}, {"scenes/A.json", "/etc/passwd", AE_IFLNK}}),
         "entry 'scenes/A.json': bundles hold only files and folders"},
        {"manifest not first", TarGz({{"scenes/A.json", scene}, {kBundleManifest, manifest}}),
         "the first entry must be bundle-manifest.json, not 'scenes/A.json'"},
        {"unlisted file", TarGz({{kBundleManifest, manifest}, {"scenes/A.json", scene}, {"extra.txt", "x"}}),
         "entry 'extra.txt' is not listed in the manifest"},
        {"wrong checksum", TarGz({{kBundleManifest, manifest}, {"scenes/A.json", R"({"objects": [{"name": "B"}]})"}}),
         "scenes/A.json: its checksum does not match the manifest"},
        {"longer than listed", TarGz({{kBundleManifest, manifest}, {"scenes/A.json", scene + "      "}}),
         "scenes/A.json: longer than the manifest says"},
        {"missing file", TarGz({{kBundleManifest, manifest}}), "'scenes/A.json' is listed in the manifest but missing"},
        {"scene not among the files", TarGz({{kBundleManifest, Manifest({"scenes/B.json"}, {})}}),
         "bundle-manifest.json: /scenes/0: scene 'scenes/B.json' is not among the files"},
        {"unknown component",
         TarGz({{kBundleManifest, Manifest({"scenes/A.json"}, {{"scenes/A.json", R"({"objects": [{"name": "A", "components": [{"type": "Shell"}]}]})"}})},
                {"scenes/A.json", R"({"objects": [{"name": "A", "components": [{"type": "Shell"}]}]})"}}),
         "scenes/A.json: /objects/0/components/0/type: component type 'Shell' is not one of the game's"},
        {"deep nesting", TarGz({{kBundleManifest, Manifest({}, {{"deep.json", deep}})}, {"deep.json", deep}}),
         "deep.json: not valid JSON"},
        {"not an archive", "just some text, not a bundle", "not a readable bundle"},
        {"cut short", good.substr(0, good.size() / 2), "not a readable bundle"},
        {"no manifest", TarGz({}), "no bundle-manifest.json: not a bundle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = dir_ / "cache/opened";
        std::string error;
        // The span only points into the case's own string, which outlives the call. It selects the
        // form of `OpenBundleArchive` that takes bytes in memory instead of a file.
        const auto bytes = std::span(reinterpret_cast<const unsigned char*>(c.bytes.data()), c.bytes.size());
        EXPECT_FALSE(OpenBundleArchive(bytes, folder, rules_, error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_FALSE(fs::exists(folder));
        // The whole cache folder must be empty, so a working folder left beside the target fails
        // the case too. All cases share the folder, so leftovers would also upset the ones that
        // follow.
        EXPECT_TRUE(fs::is_empty(dir_ / "cache"));
        // Seen from cache/opened, ../escaped.json would land in cache, which the check above
        // covers. These two look one level higher and at the absolute path.
        EXPECT_FALSE(fs::exists(dir_ / "escaped.json"));
        EXPECT_FALSE(fs::exists("/tmp/escaped.json"));
    }
}

}  // namespace
