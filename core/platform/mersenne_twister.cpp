/*
 * Produces the MT19937 sequence and derives doubles and bounded integers from it. Seeding fills
 * the state array and marks it as used up, so the next draw first regenerates the whole block.
 * Next then hands out one tempered word at a time until the block runs out. The derived draws all
 * go through Next, so they share and advance the same sequence.
 */
#include "core/platform/mersenne_twister.h"

namespace QL50 {
namespace {

constexpr int kShift = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;

// Joins the top bit of one word to the low 31 bits of the next, shifts the result right and folds
// in the matrix constant only when the bit shifted out was 1.
uint32_t Mix(uint32_t upper, uint32_t lower, uint32_t far)
{
    static const uint32_t kMag01[2] = {0u, kMatrixA};
    uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (y >> 1) ^ kMag01[y & 1u];
}

} // namespace

MersenneTwister::MersenneTwister()
{
    static const uint32_t kDefaultKey[4] = {0xd4c4cf4bu, 0x3e2019a7u, 0xe6489797u, 0x5746fcb5u};
    SeedByArray(kDefaultKey, 4);
}

void MersenneTwister::Seed(uint32_t seed)
{
    m_state[0] = seed;
    for (int i = 1; i < kStateSize; ++i) {
        uint32_t prev = m_state[i - 1];
        m_state[i] = 1812433253u * (prev ^ (prev >> 30)) + uint32_t(i);
    }
    // Marks the block as exhausted, so the first Next twists before giving any output. SeedByArray
    // relies on this too, as it does not set the index itself.
    m_index = kStateSize;
}

void MersenneTwister::SeedByArray(const uint32_t* key, int length)
{
    // The mixing loop reads at least one word of key; an empty key is taken
    // for the one-word key 0 rather than read through.
    static const uint32_t kEmptyKey[1] = {0};
    if (key == nullptr || length <= 0) {
        key = kEmptyKey;
        length = 1;
    }
    Seed(19650218u);
    int i = 1;
    int j = 0;
    // Runs long enough to touch the whole state and to use every key word, whichever is longer; a
    // short key is repeated.
    for (int k = length > kStateSize ? length : kStateSize; k > 0; --k) {
        uint32_t prev = m_state[i - 1];
        m_state[i] = (m_state[i] ^ ((prev ^ (prev >> 30)) * 1664525u)) + key[j] + uint32_t(j);
        ++i;
        ++j;
        if (i >= kStateSize) {
            // Word 0 takes the last word's value before the index returns to 1, so that m_state[i
            // - 1] continues the chain.
            m_state[0] = m_state[kStateSize - 1];
            i = 1;
        }
        if (j >= length) {
            j = 0;
        }
    }
    for (int k = kStateSize - 1; k > 0; --k) {
        uint32_t prev = m_state[i - 1];
        m_state[i] = (m_state[i] ^ ((prev ^ (prev >> 30)) * 1566083941u)) - uint32_t(i);
        ++i;
        if (i >= kStateSize) {
            m_state[0] = m_state[kStateSize - 1];
            i = 1;
        }
    }
    // Guarantees a non-zero state whatever the key.
    m_state[0] = kUpperMask;
}

void MersenneTwister::Twist()
{
    int k = 0;
    for (; k < kStateSize - kShift; ++k) {
        m_state[k] = Mix(m_state[k], m_state[k + 1], m_state[k + kShift]);
    }
    // The far word now wraps round to the start and is one already regenerated in this pass, so
    // the ascending order matters.
    for (; k < kStateSize - 1; ++k) {
        m_state[k] = Mix(m_state[k], m_state[k + 1], m_state[k + kShift - kStateSize]);
    }
    m_state[kStateSize - 1] = Mix(m_state[kStateSize - 1], m_state[0], m_state[kShift - 1]);
    m_index = 0;
}

uint32_t MersenneTwister::Next()
{
    if (m_index >= kStateSize) {
        Twist();
    }
    uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

double MersenneTwister::NextDouble53()
{
    uint32_t a = Next() >> 5;
    uint32_t b = Next() >> 6;
    // The two draws give 27 and 26 bits: a is moved up by 2^26, b fills the low part, and the sum
    // is divided by 2^53.
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

int MersenneTwister::RandRange(int lo, int hi)
{
    // In 64 bits, so that the widest ranges neither overflow nor lose values.
    double span = double(int64_t(hi) - int64_t(lo) + 1);
    // The product is truncated before lo is added, so a negative lo does not change the rounding.
    return int(int64_t(lo) + int64_t(NextDouble53() * span));
}

double RandomUnitFloat(MersenneTwister& generator)
{
    return generator.Next() * 2.3283063671497593e-10;
}

} // namespace QL50
