/*
 * Mirrors the game's voices onto OpenAL sources. Each Sync builds a key per voice, finds or makes
 * its source through Ensure, and at the end deletes the sources whose key did not come up.
 * BufferOf uploads a clip's samples once and they stay until the destructor, so StopAll gives up
 * only the sources. Sync does nothing until Open has succeeded.
 */
#include "platform/audio/OpenAlOutput.h"

#include <AL/al.h>
#include <AL/alc.h>

#include "platform/scene/Engine.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"
#include "platform/view/Camera.h"

namespace vr {

// OpenAL's axes are right-handed with -Z ahead; the game's have +Z ahead.
static Vec3 ToAl(const Vec3& v) { return {v.x, v.y, -v.z}; }

OpenAlOutput::OpenAlOutput() = default;

OpenAlOutput::~OpenAlOutput() {
    // OpenAL refuses to delete a buffer that a source still uses, so the sources go first, then
    // the buffers while the context is current, then the context and last its device.
    StopAll();
    if (!buffers_.empty()) alDeleteBuffers(static_cast<ALsizei>(buffers_.size()), buffers_.data());
    // A clip may outlive this output; the zero makes a later one upload it afresh instead of using
    // a dead name.
    for (auto& c : bufferClips_) c->deviceBuffer = 0;
    if (context_) {
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(static_cast<ALCcontext*>(context_));
    }
    if (device_) alcCloseDevice(static_cast<ALCdevice*>(device_));
}

bool OpenAlOutput::Open(std::string& error) {
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        error = "no sound device";
        return false;
    }
    ALCcontext* context = alcCreateContext(device, nullptr);
    if (!context || !alcMakeContextCurrent(context)) {
        error = "the sound device would not start";
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return false;
    }
    device_ = device;
    context_ = context;
    // Gain falls in a straight line from the reference distance to the maximum: with 1 and 50 m, a
    // sound 25.5 m away plays at 1 - 24.5/49, or half.
    alDistanceModel(AL_LINEAR_DISTANCE_CLAMPED);
    return true;
}

unsigned OpenAlOutput::BufferOf(const std::shared_ptr<AudioClip>& clip) {
    if (clip->deviceBuffer) return clip->deviceBuffer;
    ALuint b = 0;
    alGenBuffers(1, &b);
    alBufferData(b, AL_FORMAT_MONO16, clip->samples.data(), static_cast<ALsizei>(clip->samples.size() * 2), clip->frequency);
    clip->deviceBuffer = b;
    buffers_.push_back(b);
    bufferClips_.push_back(clip);
    return b;
}

// `started` is true only for a source made by this call, which the caller must then place and
// start. Marking the entry seen saves it from the sweep at the end of Sync.
OpenAlOutput::Playing& OpenAlOutput::Ensure(const Key& key, const AudioSource::Voice& v, bool& started) {
    auto [it, made] = playing_.try_emplace(key);
    it->second.seen = true;
    started = made;
    if (made) {
        ALuint s = 0;
        alGenSources(1, &s);
        alSourcei(s, AL_BUFFER, static_cast<ALint>(BufferOf(v.clip)));
        it->second.source = s;
    }
    return it->second;
}

void OpenAlOutput::Sync(AudioSystem& system) {
    if (!context_) return;
    Scene& scene = system.scene();
    const double now = scene.engine().time.time;
    if (const Camera* cam = Camera::Current(scene)) {
        const GameObject& o = cam->gameObject();
        const Vec3 p = ToAl(o.position()), f = ToAl(o.forward()), u = ToAl(o.up());
        const float orientation[6] = {f.x, f.y, f.z, u.x, u.y, u.z};
        alListener3f(AL_POSITION, p.x, p.y, p.z);
        alListenerfv(AL_ORIENTATION, orientation);
    }
    for (auto& [key, p] : playing_) p.seen = false;

    auto place = [&](ALuint s, const Vec3& position, float gain, bool loop, bool flat, float maxDistance) {
        alSourcef(s, AL_GAIN, std::max(0.0f, gain));
        alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        alSourcei(s, AL_SOURCE_RELATIVE, flat ? AL_TRUE : AL_FALSE);
        // A flat sound sits at the listener's own origin, so neither distance nor direction
        // changes it.
        const Vec3 at = flat ? Vec3(0) : ToAl(position);
        alSource3f(s, AL_POSITION, at.x, at.y, at.z);
        alSourcef(s, AL_REFERENCE_DISTANCE, 1.0f);
        alSourcef(s, AL_MAX_DISTANCE, std::max(1.0f, maxDistance));
    };
    auto start = [&](ALuint s, double since) {
        // A voice begun at 12.0 and first met at 12.25 starts 0.25 s in, which keeps the device on
        // the game's clock.
        alSourcef(s, AL_SEC_OFFSET, static_cast<float>(std::max(0.0, now - since)));
        alSourcePlay(s);
    };

    for (AudioSource* src : system.sources) {
        const Vec3 position = src->gameObject().position();
        const bool flat = src->spatialBlend < 0.5f;
        if (src->clipPlaying()) {
            const auto& v = src->mainVoice();
            bool started = false;
            // The start time is part of the key, so a Play at a later time yields a new source and
            // the old one is swept.
            Playing& p = Ensure({src, v.clip.get(), v.start, 0}, v, started);
            place(p.source, position, src->volume * v.volume, src->loop, flat, src->maxDistance);
            if (started) start(p.source, v.start);
        }
        // Counting from 1 keeps two one-shots of one clip and moment apart, and clear of the main
        // voice's 0.
        int n = 1;
        for (const auto& v : src->oneShots()) {
            bool started = false;
            Playing& p = Ensure({src, v.clip.get(), v.start, n++}, v, started);
            place(p.source, position, src->volume * v.volume, false, flat, src->maxDistance);
            if (started) start(p.source, v.start);
        }
    }
    for (const auto& ps : system.pointSounds) {
        bool started = false;
        Playing& p = Ensure({nullptr, ps.voice.clip.get(), ps.voice.start, -static_cast<int>(ps.serial)}, ps.voice, started);
        // Nothing here follows a point sound after its start: position and volume are set once.
        if (started) {
            place(p.source, ps.position, ps.voice.volume, false, false, 50);
            start(p.source, ps.voice.start);
        }
    }
    // What the game no longer plays stops.
    for (auto it = playing_.begin(); it != playing_.end();) {
        if (it->second.seen) { ++it; continue; }
        alSourceStop(it->second.source);
        alDeleteSources(1, &it->second.source);
        it = playing_.erase(it);
    }
}

void OpenAlOutput::StopAll() {
    for (auto& [key, p] : playing_) {
        alSourceStop(p.source);
        alDeleteSources(1, &p.source);
    }
    playing_.clear();
}

}  // namespace vr
