#pragma once

#include <cstdint>

namespace QL50 {

// MT19937: 32-bit outputs from a 624-word state. A default-constructed
// generator is seeded with a fixed key, so every one repeats the same
// sequence until it is seeded otherwise.
class MersenneTwister
{
public:
    MersenneTwister();

    void Seed(uint32_t seed);
    // An empty key (null or a length of 0) seeds as the one-word key 0.
    void SeedByArray(const uint32_t* key, int length);

    uint32_t Next();
    // A double in [0, 1) with 53 random bits, from two successive outputs.
    double NextDouble53();
    // lo + the integer part of NextDouble53() * (hi - lo + 1): every value of
    // lo..hi equally likely. The formula holds for hi < lo too: hi == lo - 1
    // gives lo, and a lower hi a value of hi + 2..lo.
    int RandRange(int lo, int hi);

private:
    static constexpr int kStateSize = 624;

    void Twist();

    uint32_t m_state[kStateSize];
    int m_index = kStateSize + 1;
};

// The next output times 1 / (2^32 + 128): a double in [0, 1) that stays below
// 1 even when narrowed to float.
double RandomUnitFloat(MersenneTwister& generator);

} // namespace QL50
