// Every scene of the game's build list drawn as `vrshooter screenshot` draws it (scripts/screenshots
// writes the same pictures at 1280 x 720): its first frame is not blank, and in stereo each eye
// sees the scene from its own place, so the two halves differ a little and no more.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <unistd.h>

#include "game/ComponentTable.h"
#include "platform/render/OffscreenGl.h"
#include "platform/scene/Engine.h"
#include "platform/view/HeadMountedView.h"

using namespace vr;

namespace {

constexpr int kWidth = 640, kHeight = 360;

// Grey levels of `rgba` averaged over cells of `cell` x `cell` pixels, for x in [x0, x1).
std::vector<float> GreyCells(const std::vector<uint8_t>& rgba, int x0, int x1, int cell, int& columns, int& rows) {
    columns = (x1 - x0) / cell;
    rows = kHeight / cell;
    std::vector<float> out(static_cast<size_t>(columns) * rows, 0);
    for (int y = 0; y < rows * cell; ++y)
        for (int x = 0; x < columns * cell; ++x) {
            const size_t i = (static_cast<size_t>(y) * kWidth + x0 + x) * 4;
            out[static_cast<size_t>(y / cell) * columns + x / cell] += (rgba[i] + rgba[i + 1] + rgba[i + 2]) / 3.0f;
        }
    for (float& v : out) v /= cell * cell;
    return out;
}

class ScenePictures : public ::testing::TestWithParam<std::string> {
protected:
    ScenePictures() {
        RegisterGameComponents(Registry::Global());
        EngineOptions o;
        o.assetsDir = VR_SOURCE_ASSETS;
        o.dataDir = std::filesystem::temp_directory_path() / ("vrshooter-pictures-" + std::to_string(getpid()));
        o.logToStderr = false;
        o.logToFile = false;
        o.settingsInMemory = true;
        data = o.dataDir;
        engine = std::make_unique<Engine>(o);
    }
    ~ScenePictures() override {
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    }
    std::filesystem::path data;
    std::unique_ptr<Engine> engine;
};

TEST_P(ScenePictures, FirstFrameIsNotBlankAndTheEyesDifferALittle) {
    ASSERT_TRUE(engine->LoadSceneNow(GetParam()));
    OffscreenView view;
    std::string error;
    ASSERT_TRUE(view.Start(*engine, kWidth, kHeight, error)) << "no offscreen GL: " << error;
    engine->Frame(1.0f / 60.0f);

    Viewer(*engine).Pin(false);
    const std::vector<uint8_t> mono = view.Draw();
    std::set<uint32_t> colours;
    for (size_t i = 0; i < mono.size(); i += 4) colours.insert(mono[i] << 16 | mono[i + 1] << 8 | mono[i + 2]);
    EXPECT_GE(colours.size(), 32u) << "the mono picture is nearly blank";

    Viewer(*engine).Pin(true);
    const std::vector<uint8_t> stereo = view.Draw();
    // The halves are each eye's picture behind its lens; the lenses stand at the viewer's own
    // places, so one half is compared with the other moved sideways by the best whole shift.
    constexpr int kCell = 4;
    int columns = 0, rows = 0;
    const std::vector<float> left = GreyCells(stereo, 0, kWidth / 2, kCell, columns, rows);
    const std::vector<float> right = GreyCells(stereo, kWidth / 2, kWidth, kCell, columns, rows);
    EXPECT_NE(left, right) << "both eyes show the same picture";
    float best = 1e9f;
    for (int shift = -columns / 3; shift <= columns / 3; ++shift) {
        double sum = 0;
        int count = 0;
        for (int y = 0; y < rows; ++y)
            for (int x = columns / 4; x < columns * 3 / 4; ++x) {
                const int xr = x + shift;
                if (xr < 0 || xr >= columns) continue;
                sum += std::abs(left[static_cast<size_t>(y) * columns + x] - right[static_cast<size_t>(y) * columns + xr]);
                ++count;
            }
        if (count > 0) best = std::min(best, static_cast<float>(sum / count));
    }
    EXPECT_LT(best, 16.0f) << "the eyes do not see the same scene (mean grey difference at the best shift)";
    EXPECT_GT(best, 0.0f) << "the eyes see exactly the same picture";
}

std::vector<std::string> BuildList() {
    RegisterGameComponents(Registry::Global());
    EngineOptions o;
    o.assetsDir = VR_SOURCE_ASSETS;
    o.dataDir = std::filesystem::temp_directory_path() / ("vrshooter-pictures-list-" + std::to_string(getpid()));
    o.logToStderr = false;
    o.logToFile = false;
    o.settingsInMemory = true;
    Engine engine(o);
    std::vector<std::string> scenes = engine.assets().buildList();
    std::error_code ec;
    std::filesystem::remove_all(o.dataDir, ec);
    return scenes;
}

INSTANTIATE_TEST_SUITE_P(EveryScene, ScenePictures, ::testing::ValuesIn(BuildList()),
                         [](const ::testing::TestParamInfo<std::string>& test) { return test.param; });

}  // namespace
