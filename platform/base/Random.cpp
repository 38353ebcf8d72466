#include "platform/base/Random.h"

namespace vr {

int Random::Range(int min, int max) {
    if (max <= min) return min;
    std::uniform_int_distribution<int> d(min, max - 1);
    return d(engine_);
}

float Random::Range(float min, float max) {
    if (max <= min) return min;
    // 24 random bits over [0, 2^24] give both ends with equal weight to the inner values.
    std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
    const float t = static_cast<float>(d(engine_)) / static_cast<float>(1u << 24);
    return min + (max - min) * t;
}

}  // namespace vr
