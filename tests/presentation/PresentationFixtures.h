#pragma once
// What the presentation tests share: WAV file bytes of a given length, and a test engine whose
// scene is drawn offscreen and read back pixel by pixel.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/render/OffscreenGl.h"
#include "tests/support/TestEngine.h"

namespace vr::test {

// A 16-bit mono WAV file of `seconds` of a quiet tone at `rate` samples per second.
inline std::string WavBytes(float seconds, int rate = 8000) {
    const uint32_t samples = static_cast<uint32_t>(seconds * rate + 0.5f);
    const uint32_t dataBytes = samples * 2;
    std::string out;
    auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    auto u16 = [&](uint16_t v) { for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF)); };
    out += "RIFF";
    u32(36 + dataBytes);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(dataBytes);
    for (uint32_t i = 0; i < samples; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>((i % 40) < 20 ? 800 : -800)));
    return out;
}

struct Pixel {
    int r, g, b;
    bool Near(Pixel o, int tolerance) const {
        return std::abs(r - o.r) <= tolerance && std::abs(g - o.g) <= tolerance && std::abs(b - o.b) <= tolerance;
    }
};

// A test engine drawn offscreen (EGL, Mesa's software renderer when there is no GPU).
class DrawnSceneTest : public ::testing::Test {
protected:
    // Starts drawing at `w` x `h`; fails the test with the reason when there is no GL.
    bool Start(int w, int h) {
        std::string error;
        if (!view.Start(t.engine(), w, h, error)) {
            ADD_FAILURE() << "no offscreen GL: " << error;
            return false;
        }
        width = w;
        height = h;
        return true;
    }
    void Draw() { pixels = view.Draw(); }
    Pixel At(int x, int y) const {
        const size_t i = (static_cast<size_t>(y) * width + x) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }

    TestEngine t;
    OffscreenView view;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

}  // namespace vr::test
