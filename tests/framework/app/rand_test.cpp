#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

#include "framework/app/rand.hpp"
#include "platform/system/threads.hpp"

namespace {

class RandTest : public testing::Test {
protected:
    void SetUp() override { Platform::MarkMainThread(); }
};

std::vector<uint32_t> Draw(int count)
{
    std::vector<uint32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(Rand());
    return values;
}

}  // namespace

TEST_F(RandTest, FollowsTheReferenceGeneratorWithTopBitCleared)
{
    // The standard library's mt19937 uses the same reference seeding and
    // output; 2000 draws cross several twists of the state.
    SeedRand(4357);
    std::mt19937 reference(4357);
    for (int i = 0; i < 2000; ++i)
        ASSERT_EQ(Rand(), reference() & 0x7FFFFFFFu) << "draw " << i;
}

TEST_F(RandTest, TenThousandthOutputOfSeed5489)
{
    // The well-known check value of MT19937 with its default seed.
    MersenneTwister generator(5489);
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i)
        value = generator.Next();
    EXPECT_EQ(value, 4123659995u);
}

TEST_F(RandTest, SeedZeroMeans4357)
{
    SeedRand(0);
    std::vector<uint32_t> zero = Draw(5);
    SeedRand(4357);
    EXPECT_EQ(Draw(5), zero);
    SeedRand(1);
    EXPECT_NE(Draw(5), zero);
    EXPECT_EQ(MersenneTwister().Next(), MersenneTwister(4357).Next());
}

TEST_F(RandTest, RandRangeIsRandModuloTheRange)
{
    struct Case {
        int range;
        uint32_t expected;  // from the reference output after seeding 99
    };
    std::mt19937 reference(99);
    uint32_t first = reference() & 0x7FFFFFFFu;
    const Case cases[] = {
        {0, 0},  // no range: 0, and no number drawn
        {1, 0},
        {10, first % 10},
        {-1, first},  // as unsigned, larger than any value Rand gives
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.range);
        SeedRand(99);
        EXPECT_EQ(RandRange(c.range), c.expected);
    }
    SeedRand(99);
    EXPECT_EQ(RandRange(0), 0u);
    EXPECT_EQ(Rand(), first) << "RandRange(0) must not draw";
}

TEST_F(RandTest, OtherThreadsDoNotDrawFromTheMainGenerator)
{
#ifdef NDEBUG
    SeedRand(7);
    std::mt19937 reference(7);
    uint32_t workerFirst = 0;
    std::thread([&] {
        SeedRand(123);  // seeds the worker's own generator
        workerFirst = Rand();
    }).join();
    EXPECT_EQ(workerFirst, std::mt19937(123)() & 0x7FFFFFFFu);
    EXPECT_EQ(Rand(), reference() & 0x7FFFFFFFu) << "the main sequence went on undisturbed";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(std::thread([] { Rand(); }).join(), "main thread");
#endif
}
