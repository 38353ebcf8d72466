#include "platform/audio/AudioClip.h"

#include <SDL.h>

#include <cstring>

#include "platform/base/FileBytes.h"

namespace vr {

namespace {

// A WAV file is a list of chunks, each with its length. SDL takes a length as it stands and
// allocates for it before reading: a file of 50 bytes that claims 4 GB of samples made it ask for
// 4 GB. Lengths that reach past the end of the file are cut to what the file holds (what SDL
// would then read anyway).
void CutChunksToTheFile(std::string& bytes) {
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, bytes.data() + at, 4);
        return SDL_SwapLE32(v);
    };
    auto put = [&](size_t at, uint32_t v) {
        v = SDL_SwapLE32(v);
        std::memcpy(bytes.data() + at, &v, 4);
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0) return;
    if (u32(4) > bytes.size() - 8) put(4, static_cast<uint32_t>(bytes.size() - 8));
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const size_t room = bytes.size() - (at + 8);
        size_t length = u32(at + 4);
        if (length > room) put(at + 4, static_cast<uint32_t>(length = room));
        at += 8 + length + (length & 1);
    }
}

}  // namespace

std::shared_ptr<AudioClip> AudioClip::FromWavFile(const std::filesystem::path& file, std::string& error) {
    std::string fileBytes, why;
    if (!ReadFileBytes(file, kMaxFileBytes, fileBytes, why)) {
        error = "sound " + file.string() + " could not be read: " + why;
        return nullptr;
    }
    CutChunksToTheFile(fileBytes);
    SDL_AudioSpec format{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(fileBytes.data(), static_cast<int>(fileBytes.size())), 1, &format, &buffer, &length)) {
        error = "sound " + file.string() + " could not be read: " + SDL_GetError();
        return nullptr;
    }
    if (format.freq <= 0) {
        SDL_FreeWAV(buffer);
        error = "sound " + file.string() + " has no sample rate";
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
    // An empty sound has no buffer to copy from or to.
    if (!clip->samples.empty()) std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * 2);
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
