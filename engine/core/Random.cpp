/*
 * Draws every value from one generator with a fixed initial seed, so equal seeds and equal call
 * sequences give equal results.
 */
#include "engine/core/Random.h"

namespace tc {

std::mt19937_64& Random::generator() {
    static std::mt19937_64 g(12345);
    return g;
}

void Random::seed(uint64_t s) { generator().seed(s); }

int Random::range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    // The distribution includes its upper bound, hence the minus one: range(0, 3) draws 0, 1 or 2.
    std::uniform_int_distribution<int64_t> d(minInclusive, int64_t(maxExclusive) - 1);
    return int(d(generator()));
}

float Random::range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    std::uniform_real_distribution<double> d(minInclusive, maxInclusive);
    return float(d(generator()));
}

float Random::value() { return range(0.0f, 1.0f); }

}  // namespace tc
