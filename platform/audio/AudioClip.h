#pragma once
// A sound: 16-bit mono samples at a sample rate, read from a WAV file of the content (asset kind
// "sound": "sounds/shot.wav", any WAV that SDL reads; stereo is mixed down) or made in code.
// Its length in seconds is what AudioSource times playback by.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Assets.h"

namespace vr {

class AudioClip {
public:
    std::string name;
    int frequency = 22050;          // samples per second
    std::vector<int16_t> samples;   // mono
    // Output-owned buffer name (0 until first played on a device). Not for game code.
    mutable unsigned deviceBuffer = 0;

    // Seconds of sound (0 for an empty clip).
    float length() const { return frequency > 0 ? static_cast<float>(samples.size()) / frequency : 0; }

    // Reads a WAV file of at most kMaxFileBytes; null with the reason in `error`.
    static std::shared_ptr<AudioClip> FromWavFile(const std::filesystem::path& file, std::string& error);
    static constexpr size_t kMaxFileBytes = 32u << 20;
    // A clip of `seconds` of silence (timing tests, placeholders).
    static std::shared_ptr<AudioClip> Silence(std::string name, float seconds, int frequency = 22050);
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<int16_t> samples, int frequency);
};

template <>
struct AssetTraits<AudioClip> {
    static constexpr const char* kind = "sound";
    static std::shared_ptr<AudioClip> Load(Assets&, const std::filesystem::path& file, std::string& error) {
        return AudioClip::FromWavFile(file, error);
    }
};

}  // namespace vr
