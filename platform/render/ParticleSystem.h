#pragma once
// A particle effect: camera-facing billboards emitted from the object, simulated on the CPU every
// frame (headless runs too, so isPlaying() is right there). Muzzle flashes, blood, fire, blasts
// and lasers are this one component with different field values; the content's templates under
// templates/effects/ hold ready-made ones.
//
// Playing: Play() starts emission (a playing effect goes on undisturbed); a non-looping effect
// emits for `duration` seconds and then lets its particles run out. Stop() ends emission at once;
// particles already flying live out their lifetime. isPlaying() is true from Play() until Stop(),
// or until a non-looping effect has finished emitting and its last particle has died.
//
// Cost: one pass over the live particles per frame; nothing is allocated after the effect first
// plays or emits (the particle store, `maxParticles` long, is made then: an effect that never
// plays holds none).

#include <cstdint>
#include <vector>

#include "platform/render/Material.h"
#include "platform/scene/Component.h"
#include "platform/scene/Registry.h"

namespace vr {

class ParticleSystem : public Component {
    VR_COMPONENT(ParticleSystem)
public:
    // Where particles start and which way they fly. Cone: from the origin, within `spreadAngle`
    // of the object's forward axis (muzzle flash, laser with spread 0). Sphere: in every direction
    // (blast, blood). Box: anywhere in a box of `shapeSize`, flying along forward (fire).
    enum class Shape { Cone, Sphere, Box };

    bool playOnAwake = true;       // plays each time it becomes enabled and active
    bool looping = false;
    float duration = 1;            // seconds of emission per play (non-looping)
    float emissionRate = 20;       // particles per second while emitting
    int burst = 0;                 // particles emitted at once when Play() starts
    int maxParticles = 200;        // at most this many alive (1..10000)
    float startLifetime = 0.6f;    // seconds
    float startSpeed = 2;          // metres per second
    float startSize = 0.2f;        // metres across
    float endSize = -1;            // size at death; below 0: same as startSize
    Color startColor;              // at birth
    Color endColor{1, 1, 1, 0};    // at death (fades to it)
    float gravity = 0;             // metres per second squared, downwards
    Shape shape = Shape::Cone;
    float spreadAngle = 25;        // Cone: degrees off forward
    Vec3 shapeSize{0.2f, 0.2f, 0.2f};  // Box: metres
    bool additive = true;          // additive glow (flames, flashes); false: alpha blended (blood, smoke)
    bool worldSpace = true;        // particles stay where emitted when the object moves
    Asset<Texture> texture;        // empty: a soft round dot

    void Play();
    void Stop();
    // Emits `count` particles now, whether or not the effect is playing.
    void Emit(int count);
    void Clear();
    bool isPlaying() const { return playing_; }
    bool isEmitting() const { return emitting_; }
    int particleCount() const { return static_cast<int>(alive_); }

    struct Particle {
        Vec3 position, velocity;  // world (or local when !worldSpace)
        float age, lifetime;
    };
    const std::vector<Particle>& particles() const { return particles_; }  // first particleCount() are alive

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    // Advances the effect by `dt` seconds (the presentation system calls it after Update).
    void Simulate(float dt);

private:
    void Reserve();
    void SpawnOne();
    float Random01();
    std::vector<Particle> particles_;
    size_t alive_ = 0;
    bool playing_ = false;
    bool emitting_ = false;
    float elapsed_ = 0;       // seconds since Play()
    float emitCarry_ = 0;     // fractional particles owed to the emission rate
    uint32_t rng_ = 0x9E3779B9u;  // the effect's own numbers: the game's random sequence stays untouched
};

}  // namespace vr
