/*
 * Keeps a pool of particles whose first alive_ entries are the live ones, and moves them on by the
 * seconds given to Simulate. Play's burst and Simulate's steady emission both go through Emit,
 * which sizes the pool and then fills free slots. emitting_ says new particles are coming;
 * playing_ lasts until the final one has died, unless Stop clears both and lets the live ones run
 * out. Slots are reused in no particular order, so an index does not identify a particle between
 * steps.
 */
#include "platform/render/ParticleSystem.h"

#include <algorithm>
#include <cmath>

#include "platform/render/RenderSystem.h"
#include "platform/scene/GameObject.h"
#include "platform/scene/Scene.h"

namespace vr {

static constexpr int kParticleLimit = 10000;

void ParticleSystem::Describe(TypeBuilder<ParticleSystem>& t) {
    t.Enum<Shape>("Shape", {{"Cone", Shape::Cone}, {"Sphere", Shape::Sphere}, {"Box", Shape::Box}});
    t.Field("playOnAwake", &ParticleSystem::playOnAwake, "plays each time it is switched on");
    t.Field("looping", &ParticleSystem::looping, "emits until stopped; off: for `duration` per play");
    t.Field("duration", &ParticleSystem::duration, "seconds of emission per play (when not looping)");
    t.Field("emissionRate", &ParticleSystem::emissionRate, "particles per second while emitting");
    t.Field("burst", &ParticleSystem::burst, "particles emitted at once when a play starts");
    // The range in this text repeats kParticleLimit, so change both together; the clamp itself is
    // in Reserve.
    t.Field("maxParticles", &ParticleSystem::maxParticles, "at most this many alive, 1..10000");
    t.Field("startLifetime", &ParticleSystem::startLifetime, "seconds each particle lives");
    t.Field("startSpeed", &ParticleSystem::startSpeed, "metres per second at birth");
    t.Field("startSize", &ParticleSystem::startSize, "metres across at birth");
    t.Field("endSize", &ParticleSystem::endSize, "metres across at death; below 0: as at birth");
    t.Field("startColor", &ParticleSystem::startColor, "colour at birth");
    t.Field("endColor", &ParticleSystem::endColor, "colour at death (it fades to it)");
    t.Field("gravity", &ParticleSystem::gravity, "metres per second² pulling the particles down");
    t.Field("shape", &ParticleSystem::shape, "where particles are born: Cone (forward), Sphere or Box");
    t.Field("spreadAngle", &ParticleSystem::spreadAngle, "Cone: degrees off forward");
    t.Field("shapeSize", &ParticleSystem::shapeSize, "Box: edge lengths, metres");
    t.Field("additive", &ParticleSystem::additive, "additive glow (flames, flashes); off: alpha blended (blood, smoke)");
    t.Field("worldSpace", &ParticleSystem::worldSpace, "particles stay where they were born when the object moves");
    t.Field("texture", &ParticleSystem::texture, "the picture of one particle; none: a soft round dot");
    t.Live("playing", [](ParticleSystem& p) { return p.isPlaying(); }, "emitting now (from Play until Stop or the end of its duration)");
    t.Op("Play", &ParticleSystem::Play);
    t.Op("Stop", &ParticleSystem::Stop);
    t.Op("Clear", &ParticleSystem::Clear);
}

float ParticleSystem::Random01() {
    // xorshift32: cheap, and its own, so effects never shift the game's random sequence.
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 17;
    rng_ ^= rng_ << 5;
    // Keeps the top 24 bits, which a float holds exactly: the largest result is 16777215/16777216,
    // so 1 is never returned.
    return (rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleSystem::Reserve() {
    const size_t want = static_cast<size_t>(std::clamp(maxParticles, 1, kParticleLimit));
    // Runs on every Emit, so a changed maxParticles takes hold there. Shrinking drops the live
    // particles beyond the new end, and alive_ must follow or it would index past the pool.
    if (particles_.size() != want) {
        particles_.resize(want);
        alive_ = std::min(alive_, want);
    }
}

void ParticleSystem::Awake() {
    // Seed from the object's handle so that two effects do not fly in lockstep.
    rng_ ^= handle().slot * 2654435761u + 1;
    // Xorshift never leaves zero, so a zero seed would make every random number 0.
    if (rng_ == 0) rng_ = 1;
    // The store comes with the first Play or Emit: a horde's blood effects wait for a hit.
}

void ParticleSystem::OnEnable() {
    JoinSystemList(this, &RenderSystem::particles);
    if (playOnAwake) Play();
}

void ParticleSystem::OnDisable() {
    LeaveSystemList(this, &RenderSystem::particles);
    // Switching off drops the live particles too, so the effect starts empty when it is switched
    // on again.
    playing_ = emitting_ = false;
    alive_ = 0;
}

void ParticleSystem::Play() {
    // Calling Play during emission neither restarts the clock nor repeats the burst. Once emission
    // has ended it starts a new play, and particles still alive carry on.
    if (playing_ && emitting_) return;
    Reserve();
    playing_ = emitting_ = true;
    elapsed_ = 0;
    emitCarry_ = 0;
    if (burst > 0) Emit(burst);
}

void ParticleSystem::Stop() {
    playing_ = false;
    emitting_ = false;
}

void ParticleSystem::Clear() { alive_ = 0; }

void ParticleSystem::Emit(int count) {
    Reserve();
    // A full pool silently drops the rest: with 95 of 100 alive, a count of 20 adds 5.
    for (int i = 0; i < count && alive_ < particles_.size(); ++i) SpawnOne();
}

void ParticleSystem::SpawnOne() {
    GameObject& o = gameObject();
    Vec3 local(0), dir(0, 0, 1);
    switch (shape) {
        case Shape::Cone: {
            const float maxAngle = glm::radians(std::clamp(spreadAngle, 0.0f, 180.0f));
            // Picks the cosine evenly, not the angle, which spreads directions evenly over the
            // cone instead of crowding its axis. For 60 degrees the cosine runs from 1 to 0.5; a
            // random 0.5 gives 0.75, about 41 degrees off forward.
            const float cosA = 1 - Random01() * (1 - std::cos(maxAngle));
            const float sinA = std::sqrt(std::max(0.0f, 1 - cosA * cosA));
            const float phi = Random01() * 6.2831853f;
            dir = {sinA * std::cos(phi), sinA * std::sin(phi), cosA};
            break;
        }
        case Shape::Sphere: {
            // An even height z with an even turn phi covers a sphere evenly, with no bunching at
            // the poles.
            const float z = Random01() * 2 - 1;
            const float r = std::sqrt(std::max(0.0f, 1 - z * z));
            const float phi = Random01() * 6.2831853f;
            dir = {r * std::cos(phi), r * std::sin(phi), z};
            break;
        }
        case Shape::Box:
            // Centred on the object: an edge of 2 gives -1 to 1. The direction stays forward.
            local = (Vec3(Random01(), Random01(), Random01()) - 0.5f) * shapeSize;
            break;
    }
    // Needs a free slot, which Emit checks before each call.
    Particle& p = particles_[alive_++];
    // Varies each speed by a fifth either way: 5 gives 4 to 6. Lifetime below varies alike, with a
    // floor that keeps it above zero.
    const float speed = startSpeed * (0.8f + 0.4f * Random01());
    if (worldSpace) {
        p.position = o.TransformPoint(local);
        p.velocity = o.TransformDirection(dir) * speed;
    } else {
        p.position = local;
        p.velocity = dir * speed;
    }
    p.age = 0;
    p.lifetime = std::max(0.01f, startLifetime * (0.8f + 0.4f * Random01()));
}

void ParticleSystem::Simulate(float dt) {
    if (dt <= 0) return;
    // Age and move; dead particles are replaced by the last live one (order does not matter).
    const Vec3 fall(0, -gravity * dt, 0);
    for (size_t i = 0; i < alive_;) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            p = particles_[--alive_];
            // i stays put so that the particle just moved into this slot is aged in this step too.
            continue;
        }
        p.velocity += fall;
        p.position += p.velocity * dt;
        ++i;
    }
    if (emitting_) {
        elapsed_ += dt;
        if (!looping && elapsed_ >= duration) {
            emitting_ = false;
        } else {
            // Carries the fraction between steps so that low rates still emit: at 25 a second and
            // 1/60 s steps, 0.42 and 0.83 give none, then 1.25 emits one and keeps 0.25. New
            // particles first move in the next step.
            emitCarry_ += emissionRate * dt;
            const int whole = static_cast<int>(emitCarry_);
            emitCarry_ -= whole;
            Emit(whole);
        }
    }
    if (playing_ && !emitting_ && alive_ == 0) playing_ = false;
}

}  // namespace vr
