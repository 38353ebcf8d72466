// Long play: every scene of the build list in turn, with the test player and without it (so the
// enemies keep fighting and win), frame after frame. The memory in use stays flat after the
// first rounds, and the log gets the game's own lines now and then, never a line a frame.
//
// Short here; `scripts/soak FRAMES` runs the same for millions of frames and prints the curve
// (VR_SOAK_FRAMES sets the number of frames, VR_SOAK_CURVE=1 prints a line per round,
// VR_SOAK_LOG=1 the log lines of each round).

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>

#include <fmt/format.h>

#include "app/Autoplay.h"
#include "game/ComponentTable.h"
#include "platform/scene/Engine.h"

#if defined(__SANITIZE_ADDRESS__)
#define VR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VR_ASAN 1
#endif
#endif
#ifdef VR_ASAN
// The address sanitizer's count of live bytes (declared here: g++ ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace vr {
namespace {

// Bytes the program has allocated and not freed.
size_t HeapInUse() {
#ifdef VR_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

long long FromEnv(const char* name, long long fallback) {
    const char* env = std::getenv(name);
    return env ? std::max(1LL, std::atoll(env)) : fallback;
}

TEST(Soak, EveryScenePlayedOverAndOverKeepsMemoryAndTheLogFlat) {
    RegisterGameComponents(Registry::Global());
    Engine engine(QuietEngineOptions(VR_SOURCE_ASSETS));
    const std::vector<std::string> scenes = engine.assets().buildList();
    ASSERT_FALSE(scenes.empty());

    const long long totalFrames = FromEnv("VR_SOAK_FRAMES", 12000);
    const bool curve = std::getenv("VR_SOAK_CURVE") != nullptr;
    // A round is every scene with the test player, then every scene without it.
    constexpr int kFramesPerScene = 600;  // ten seconds of play
    const long long framesPerRound = 2LL * kFramesPerScene * static_cast<long long>(scenes.size());
    const long long rounds = std::max(4LL, totalFrames / framesPerRound);
    constexpr int kWarmUpRounds = 2;

    size_t warmHeap = 0, peakHeap = 0, peakLogPerRound = 0;
    long long frames = 0;
    for (long long round = 0; round < rounds; ++round) {
        for (const bool player : {true, false}) {
            for (const auto& scene : scenes) {
                ASSERT_TRUE(engine.LoadSceneNow(scene)) << scene;
                engine.inputHandlers.clear();
                if (player) engine.inputHandlers.push_back(MakeAutoplay());
                for (int f = 0; f < kFramesPerScene; ++f) engine.Frame(1.0f / 60);
                frames += kFramesPerScene;
            }
        }
        // The lines of the round are counted and let go: the log keeps a bounded tail of its
        // own, which is not what this measures.
        const size_t roundLines = engine.log.Captured().size();
        if (std::getenv("VR_SOAK_LOG"))
            for (const auto& line : engine.log.Captured()) fmt::print("  {}\n", line);
        engine.log.ClearCaptured();
        const size_t heap = HeapInUse();
        if (curve) fmt::print("soak: round {} frames {} heap {} KiB log {} lines\n", round + 1, frames, heap / 1024, roundLines);
        if (round + 1 == kWarmUpRounds) warmHeap = heap;
        if (round + 1 > kWarmUpRounds) peakHeap = std::max(peakHeap, heap);
        peakLogPerRound = std::max(peakLogPerRound, roundLines);
    }
    RecordProperty("frames", std::to_string(frames));
    RecordProperty("heapAfterWarmUpKiB", std::to_string(warmHeap / 1024));
    RecordProperty("heapPeakKiB", std::to_string(peakHeap / 1024));
    // Flat: no more than 4 MiB (or 5 %) above what the game held after warming up.
    EXPECT_LE(peakHeap, warmHeap + std::max<size_t>(4u << 20, warmHeap / 20))
        << "heap after warm-up " << warmHeap / 1024 << " KiB, peak later " << peakHeap / 1024 << " KiB";
    // Bounded: the game's own lines (a shot, a death) come now and then, never one a frame.
    EXPECT_LT(peakLogPerRound, static_cast<size_t>(framesPerRound / 10)) << "log lines in one round of " << framesPerRound << " frames";
}

}  // namespace
}  // namespace vr
