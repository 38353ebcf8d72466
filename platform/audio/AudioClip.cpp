#include "platform/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>

namespace vr {

std::shared_ptr<AudioClip> AudioClip::FromWavFile(const std::filesystem::path& file, std::string& error) {
    SDL_AudioSpec format{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &format, &buffer, &length)) {
        error = "sound " + file.string() + " could not be read: " + SDL_GetError();
        return nullptr;
    }
    // Convert whatever the file holds to 16-bit mono at its own rate.
    SDL_AudioCVT cvt;
    const int built = SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS, 1, format.freq);
    if (built < 0) {
        error = "sound " + file.string() + " has a sample format that cannot be converted: " + SDL_GetError();
        SDL_FreeWAV(buffer);
        return nullptr;
    }
    std::vector<Uint8> work(static_cast<size_t>(length) * (cvt.len_mult > 0 ? cvt.len_mult : 1));
    std::copy(buffer, buffer + length, work.begin());
    SDL_FreeWAV(buffer);
    cvt.len = static_cast<int>(length);
    cvt.buf = work.data();
    if (built > 0 && SDL_ConvertAudio(&cvt) < 0) {
        error = "sound " + file.string() + " could not be converted: " + SDL_GetError();
        return nullptr;
    }
    const size_t bytes = built > 0 ? static_cast<size_t>(cvt.len_cvt) : length;
    auto clip = std::make_shared<AudioClip>();
    clip->name = file.filename().string();
    clip->frequency = format.freq;
    clip->samples.resize(bytes / 2);
    std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * 2);
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::Silence(std::string name, float seconds, int frequency) {
    const size_t count = seconds > 0 ? static_cast<size_t>(seconds * frequency + 0.5f) : 0;
    return FromSamples(std::move(name), std::vector<int16_t>(count, 0), frequency);
}

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<int16_t> samples, int frequency) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::move(name);
    clip->frequency = frequency > 0 ? frequency : 22050;
    clip->samples = std::move(samples);
    return clip;
}

}  // namespace vr
