// The framework's random numbers: the MT19937 Mersenne Twister with its
// reference seeding and output. The process-wide generator belongs to the
// main thread, whose sequence a demo recording depends on; any other thread
// that draws numbers gets a generator of its own.
#pragma once

#include <cstdint>

class MersenneTwister {
public:
    static constexpr uint32_t kDefaultSeed = 4357;

    constexpr MersenneTwister() { Seed(kDefaultSeed); }
    constexpr explicit MersenneTwister(uint32_t seed) { Seed(seed); }

    constexpr void Seed(uint32_t seed)
    {
        mState[0] = seed;
        for (int i = 1; i < kSize; ++i)
            mState[i] = 1812433253u * (mState[i - 1] ^ (mState[i - 1] >> 30)) + uint32_t(i);
        mIndex = kSize;
    }

    // The next 32-bit output.
    uint32_t Next();

private:
    static constexpr int kSize = 624;
    void Twist();

    uint32_t mState[kSize] = {};
    int mIndex = kSize;
};

// Seeds the calling thread's generator; 0 stands for 4357.
void SeedRand(uint32_t seed);
// 0 to 2147483647: the next output with its top bit cleared. Debug builds
// assert that the caller is the main thread; any other thread draws from a
// generator of its own (seeded 4357) and leaves the main sequence alone.
uint32_t Rand();
// Rand() modulo range (as unsigned): 0 to range - 1. A range of 0 gives 0.
uint32_t RandRange(int range);
