#include <gtest/gtest.h>

#include <climits>

#include "framework/app/key_names.hpp"
#include "framework/base/ratio.hpp"

TEST(Ratio, SetReducesToLowestTerms)
{
    struct Case {
        int n, d, expectedN, expectedD;
    };
    const Case cases[] = {
        {8, 6, 4, 3},
        {640, 480, 4, 3},
        {1920, 1080, 16, 9},
        {5, 0, 1, 0},     // the divisor of n and 0 is n
        {0, 5, 0, 1},
        {0, 0, 1, 1},     // no divisor at all: the default ratio
        {7, 7, 1, 1},
        {INT_MIN, -1, INT_MIN, 1},  // must not trap (the quotient wraps)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << "/" << c.d);
        Ratio r(c.n, c.d);
        EXPECT_EQ(r.mNumerator, c.expectedN);
        EXPECT_EQ(r.mDenominator, c.expectedD);
    }
    Ratio fresh;
    EXPECT_EQ(fresh, Ratio(1, 1));
    EXPECT_NE(Ratio(4, 3), Ratio(16, 9));
}

TEST(Ratio, AspectComparison)
{
    EXPECT_TRUE(Ratio(4, 3) < Ratio(16, 9));
    EXPECT_FALSE(Ratio(16, 9) < Ratio(4, 3));
    EXPECT_FALSE(Ratio(4, 3) < Ratio(8, 6));
    EXPECT_TRUE(Ratio(5, 4) < Ratio(4, 3));
    EXPECT_TRUE(Ratio(16, 10) < Ratio(16, 9));
    // A zero denominator (5/0 is stored as 1/0) does not divide: only the
    // other side of the test can hold.
    EXPECT_FALSE(Ratio(5, 0) < Ratio(0, 0));
    EXPECT_TRUE(Ratio(4, 3) < Ratio(5, 0));
}

TEST(KeyNames, CharactersTableAndUnknown)
{
    struct Case {
        int code;
        const char* name;
    };
    const Case cases[] = {
        {65, "A"},      {90, "Z"},        {49, "1"},       {48, "0"},       {58, ":"},    {64, "@"},
        {186, ":"},     {179, "3"},       {224, "`"},      {13, "RETURN"},  {21, "KANA"}, {25, "HANJA"},
        {0, "UNKNOWN"}, {255, "UNKNOWN"}, {-1, "UNKNOWN"}, {112, "F1"},     {135, "F24"}, {145, "SCROLL"},
        {91, "LWIN"},   {96, "NUMPAD0"},  {111, "DIVIDE"}, {32, "SPACE"},   {22, "UNKNOWN"}, {178, "UNKNOWN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetKeyNameFromCode(c.code), c.name) << "code " << c.code;
}
