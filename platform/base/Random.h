#pragma once
// Random numbers for the game. One seed for the whole run (the --seed option), so a simulation
// with the same inputs repeats exactly. Not for anything secret.

#include <cstdint>
#include <random>

namespace vr {

class Random {
public:
    explicit Random(uint64_t seed = 1) : engine_(seed), seed_(seed) {}
    void Seed(uint64_t seed) { engine_.seed(seed); seed_ = seed; }
    uint64_t seed() const { return seed_; }
    // An integer in [min, max); `min` when the range is empty.
    int Range(int min, int max);
    // A float in [min, max] (both ends included); `min` when max < min.
    float Range(float min, float max);
    // A float in [0, 1].
    float Value() { return Range(0.0f, 1.0f); }

private:
    std::mt19937_64 engine_;
    uint64_t seed_;
};

}  // namespace vr
