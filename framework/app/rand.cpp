/*
 * Produces MT19937 output from a block of 624 state words that is renewed in one pass when used
 * up. Seeding and drawing pick the calling thread's generator, so a seed set on one thread does
 * not affect another.
 */
#include "framework/app/rand.hpp"

#include <cassert>

#include "platform/system/threads.hpp"

void MersenneTwister::Twist()
{
    constexpr int kShift = 397;
    constexpr uint32_t kMatrixA = 0x9908B0DFu;
    for (int i = 0; i < kSize; ++i) {
        uint32_t y = (mState[i] & 0x80000000u) | (mState[(i + 1) % kSize] & 0x7FFFFFFFu);
        // The renewal is in place and must run upwards: from i = 227 on, (i + 397) % 624 wraps to
        // words already renewed in this pass.
        mState[i] = mState[(i + kShift) % kSize] ^ (y >> 1) ^ ((y & 1) ? kMatrixA : 0);
    }
    mIndex = 0;
}

uint32_t MersenneTwister::Next()
{
    if (mIndex >= kSize)
        Twist();
    uint32_t y = mState[mIndex++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

namespace {

// Seeded at compile time, so it is ready before any static constructor.
constinit MersenneTwister gRandGenerator;

MersenneTwister& ThisThreadsGenerator()
{
    if (Platform::IsMainThread())
        return gRandGenerator;
    thread_local MersenneTwister own;
    return own;
}

}  // namespace

void SeedRand(uint32_t seed) { ThisThreadsGenerator().Seed(seed == 0 ? MersenneTwister::kDefaultSeed : seed); }

uint32_t Rand()
{
    assert(Platform::IsMainThread() && "the global random generator belongs to the main thread");
    return ThisThreadsGenerator().Next() & 0x7FFFFFFFu;
}

uint32_t RandRange(int range)
{
    // Returns before drawing, which avoids a modulo by zero and leaves the sequence where it was.
    if (range == 0)
        return 0;
    return Rand() % uint32_t(range);
}
