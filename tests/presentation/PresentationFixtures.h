#pragma once
// What the presentation tests share: WAV file bytes of a given length.

#include <cstdint>
#include <string>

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

}  // namespace vr::test
