#pragma once
// Sound output through OpenAL Soft: the scene's playing sounds placed in 3D around the drawing
// camera. Only `play` makes one; without a device the game runs silent with the same timing.

#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/audio/AudioSystem.h"

namespace vr {

class OpenAlOutput : public AudioOutput {
public:
    OpenAlOutput();
    ~OpenAlOutput() override;
    OpenAlOutput(const OpenAlOutput&) = delete;
    OpenAlOutput& operator=(const OpenAlOutput&) = delete;

    // Opens the default device. False, with the reason, when there is none.
    bool Open(std::string& error);
    void Sync(AudioSystem& system) override;
    void StopAll() override;

private:
    // A sound being heard: who plays it, which clip, and since when.
    using Key = std::tuple<const void*, const AudioClip*, double, int>;
    struct Playing {
        unsigned source = 0;
        bool seen = false;
    };
    unsigned BufferOf(const std::shared_ptr<AudioClip>& clip);
    Playing& Ensure(const Key& key, const AudioSource::Voice& v, bool& started);
    void* device_ = nullptr;
    void* context_ = nullptr;
    std::map<Key, Playing> playing_;
    std::vector<unsigned> buffers_;
    std::vector<std::shared_ptr<AudioClip>> bufferClips_;  // clips whose buffers we made, kept alive with them
};

}  // namespace vr
