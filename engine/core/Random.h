#pragma once
#include <cstdint>
#include <random>

namespace tc {

// The engine's random numbers. One generator per process, reseeded by the engine so
// that headless runs are repeatable.
class Random {
public:
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    static int range(int minInclusive, int maxExclusive);
    // Float in [minInclusive, maxInclusive].
    static float range(float minInclusive, float maxInclusive);
    static float value();  // [0, 1]
    static void seed(uint64_t s);
    static std::mt19937_64& generator();
};

}  // namespace tc
