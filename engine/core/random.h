#pragma once
#include <cstdint>
#include <random>

namespace nw {

// The game's one random source, seeded once per run. Each draw covers exactly its range.
class Random {
public:
    explicit Random(std::uint64_t seed = 1) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }
    // A whole number from min to max - 1, each equally likely (min when max <= min).
    int range(int min, int maxExclusive);
    // A number from min to max, both included.
    float range(float min, float max);

private:
    std::mt19937_64 gen_;
};

}  // namespace nw
