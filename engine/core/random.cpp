#include "engine/core/random.h"

namespace nw {

int Random::range(int min, int maxExclusive) {
    if (maxExclusive <= min) return min;
    // In 64 bits: the span of a wide range does not fit in an int.
    const std::uint64_t span =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do r = gen_();
    while (r >= limit);
    return static_cast<int>(min + static_cast<std::int64_t>(r % span));
}

float Random::range(float min, float max) {
    // 24 random bits over [0, 1] inclusive of both ends.
    const double u = static_cast<double>(gen_() >> 40) / static_cast<double>((1u << 24) - 1);
    return static_cast<float>(min + (max - min) * u);
}

}  // namespace nw
