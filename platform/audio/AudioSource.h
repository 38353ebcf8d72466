#pragma once
// A sound source on an object: one clip that Play() starts (from the beginning, also when it was
// already playing), optionally looping, and any number of one-shot sounds laid over it.
//
// Timing is kept on the engine's clock (game time), so isPlaying() and the moment a clip ends
// are exact in headless runs: a 0.5 s clip played at time t plays while game time < t + 0.5.
// When the game has an audio device (the `play` verb), OpenAL Soft plays the same sounds at the
// object's position as heard from the head camera.
//
// Switching the component off (or its object) stops everything it plays; switching it on plays
// `clip` again when `playOnAwake` is set (a rocket's blast sound starts that way).
//
//     audio->loop = false;
//     audio->PlayOneShot(audioDeath, 1);    // over whatever plays
//     AudioSource::PlayClipAtPoint(scene(), myMUSIK_1, gameObject().position());

#include "platform/audio/AudioClip.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class Scene;

class AudioSource : public Component {
    VR_COMPONENT(AudioSource)
public:
    Asset<AudioClip> clip;
    bool loop = false;
    float volume = 1;             // 0..1
    bool playOnAwake = true;      // plays `clip` each time the source becomes enabled and active
    float spatialBlend = 1;       // 0: heard flat, as in headphones; 1: placed at the object
    float maxDistance = 50;       // metres at which a placed sound has faded out

    // Starts `clip` from its beginning. Nothing happens without a clip or while the source is
    // switched off.
    void Play();
    // Plays `sound` once at `volume` x this source's volume, over the clip and other one-shots.
    void PlayOneShot(const Asset<AudioClip>& sound, float volumeScale = 1);
    void PlayOneShot(const std::shared_ptr<AudioClip>& sound, float volumeScale = 1);
    // Stops the clip and every one-shot.
    void Stop();
    // True while the clip (looping, or before its end) or any one-shot is sounding.
    bool isPlaying() const;
    // Seconds into the clip (wrapped when looping), 0 when the clip is not playing.
    float time() const;
    bool clipPlaying() const;

    // Plays `sound` once at a world `position`, as a sound of its own: it goes on to its end
    // whatever happens to the object that asked for it (until the scene ends).
    static void PlayClipAtPoint(Scene& scene, const Asset<AudioClip>& sound, const Vec3& position, float volume = 1);
    static void PlayClipAtPoint(Scene& scene, const std::shared_ptr<AudioClip>& sound, const Vec3& position, float volume = 1);

    // Sounds playing now, for the audio output. Not for game code.
    struct Voice {
        std::shared_ptr<AudioClip> clip;
        double start = 0;     // game time it began
        float volume = 1;
        bool loop = false;
        unsigned deviceSource = 0;  // the output's handle while it plays there
    };
    const Voice& mainVoice() const { return main_; }
    bool mainActive() const { return mainActive_; }
    std::vector<Voice>& oneShots() { return oneShots_; }
    // Drops one-shots that have ended (the presentation system calls it each frame).
    void Expire(double now);
    // Asks the processor to fetch what Expire reads (a hint for the system's walk).
    void PrefetchExpire() const {
        __builtin_prefetch(&loop);
        __builtin_prefetch(&main_);
        __builtin_prefetch(&oneShots_);
    }

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    double Now() const;
    // Follows a change of `loop` while the clip plays: switching it off lets the current round
    // finish; switching it on keeps a still-sounding clip going.
    void SyncLoop(double now) const;
    mutable Voice main_;
    mutable bool mainActive_ = false;
    std::vector<Voice> oneShots_;
};

}  // namespace vr
