/*
 * Pins down the arithmetic of colours and rectangles with small tables of cases. Colours are built
 * from components or from a packed integer and packed again by ToInt, while rectangles are
 * intersected in int, float and double. The cases sit on the edges: zero alpha, oversized
 * components, touching sides and sums beyond int.
 */
#include <gtest/gtest.h>

#include <climits>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"

using namespace Orvo;

namespace {

void ExpectColor(const Color& c, int r, int g, int b, int a)
{
    EXPECT_EQ(c.GetRed(), r);
    EXPECT_EQ(c.GetGreen(), g);
    EXPECT_EQ(c.GetBlue(), b);
    EXPECT_EQ(c.GetAlpha(), a);
}

}  // namespace

TEST(Color, ConstructorsAndGlobals)
{
    ExpectColor(Color(), 0, 0, 0, 255);
    ExpectColor(Color(1, 2, 3), 1, 2, 3, 255);
    ExpectColor(Color(1, 2, 3, 4), 1, 2, 3, 4);
    // Takes red, green and blue from the given colour and replaces its alpha of 40.
    ExpectColor(Color(Color(10, 20, 30, 40), 255), 10, 20, 30, 255);
    ExpectColor(Color::Black, 0, 0, 0, 255);
    ExpectColor(Color::White, 255, 255, 255, 255);
    Color copy(0, 0, 0, 0);
    copy = Color(5, 6, 7, 8);
    ExpectColor(copy, 5, 6, 7, 8);
}

TEST(Color, PackedArgbWithZeroAlphaIsOpaque)
{
    struct Case {
        uint32_t argb;
        int r, g, b, a;
    };
    // An alpha byte of zero is read as 255, so 0x00000000 and 0xFF000000 give the same black,
    // while an alpha of 1 is kept.
    const Case cases[] = {
        {0x00000000u, 0, 0, 0, 255},      // transparent black cannot be made
        {0x00FF0000u, 255, 0, 0, 255},    // opaque red
        {0x80FF0000u, 255, 0, 0, 128},    // red, alpha 128
        {0xFF000000u, 0, 0, 0, 255},      // black, alpha 255
        {0x01123456u, 0x12, 0x34, 0x56, 1},
        {0x00FFFFFFu, 255, 255, 255, 255},
    };
    for (const Case& c : cases) {
        // A failure inside ExpectColor is reported at its own lines; the trace tells which packed
        // value it was.
        SCOPED_TRACE(c.argb);
        ExpectColor(Color(int(c.argb)), c.r, c.g, c.b, c.a);
    }
}

TEST(Color, ToIntPacksUnsignedWithoutMasking)
{
    EXPECT_EQ(Color(0x12, 0x34, 0x56, 0x78).ToInt(), 0x78123456u);
    EXPECT_EQ(Color::White.ToInt(), 0xFFFFFFFFu);  // alpha >= 128 shifts into the top bit
    EXPECT_EQ(Color(255, 0, 0, 200).ToInt(), 0xC8FF0000u);
    // The round trip holds because the alpha byte is not zero; 0x00FF0000 would come back as
    // 0xFFFF0000.
    EXPECT_EQ(Color(int(0x80FF0000u)).ToInt(), 0x80FF0000u);
    // Out-of-range components are not masked: they spill into the next field.
    EXPECT_EQ(Color(0, 0, 0x1FF, 0).ToInt(), 0x000001FFu);
}

TEST(Color, WhiteAndInequalityCompareAllFourComponents)
{
    EXPECT_TRUE(Color(255, 255, 255).EqualsWhite());
    EXPECT_FALSE(Color(255, 255, 255, 254).EqualsWhite());
    EXPECT_FALSE(Color(255, 254, 255).EqualsWhite());
    EXPECT_FALSE(Color(1, 2, 3, 4) != Color(1, 2, 3, 4));
    EXPECT_TRUE(Color(1, 2, 3, 4) != Color(1, 2, 3, 5));
    EXPECT_TRUE(Color(1, 2, 3, 4) != Color(0, 2, 3, 4));
}

TEST(Rect, IntersectionTable)
{
    struct Case {
        Rect a, b, expected;
    };
    // Fields are x, y, width, height. In the first case the left edge is max(0, 5) = 5 and the
    // right edge min(10, 15) = 10, so the width is 5. In the last, the right edge INT_MAX + 5 does
    // not fit an int, yet the width must be (INT_MAX + 5) - (INT_MAX - 2) = 7.
    const Case cases[] = {
        {{0, 0, 10, 10}, {5, 5, 10, 10}, {5, 5, 5, 5}},
        {{0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}},       // contained
        {{0, 0, 10, 10}, {10, 0, 5, 5}, {10, 0, 0, 5}},     // touching edge: zero width kept
        {{0, 0, 10, 10}, {0, 10, 5, 5}, {0, 10, 5, 0}},     // touching bottom
        {{0, 0, 10, 10}, {11, 0, 5, 5}, {0, 0, 0, 0}},      // apart
        {{0, 0, 10, 10}, {3, 20, 5, 5}, {0, 0, 0, 0}},      // apart vertically only
        {{-5, -5, 10, 10}, {0, 0, 10, 10}, {0, 0, 5, 5}},
        {{0, 0, 0, 0}, {0, 0, 10, 10}, {0, 0, 0, 0}},
        {{INT_MAX - 5, 0, 10, 10}, {INT_MAX - 2, 0, 100, 10}, {INT_MAX - 2, 0, 7, 10}},  // no overflow
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a.mX << "," << c.a.mY << " / " << c.b.mX << "," << c.b.mY);
        EXPECT_EQ(c.a.Intersection(c.b), c.expected);
        EXPECT_EQ(c.b.Intersection(c.a), c.expected);
    }
}

TEST(Rect, FloatAndDoubleIntersectInTheirOwnArithmetic)
{
    EXPECT_EQ(FloatRect(0.5f, 0, 10, 10).Intersection(FloatRect(10.5f, 1.25f, 2, 2)),
              FloatRect(10.5f, 1.25f, 0, 2));
    // Cut to whole numbers, 1.5 would become 1 and the two would touch; as floats they are apart,
    // which gives the all-zero rectangle.
    EXPECT_EQ(FloatRect(0, 0, 1, 1).Intersection(FloatRect(1.5f, 0, 1, 1)), FloatRect(0, 0, 0, 0));
    // The width is right edge minus left edge, with the rounding of doubles:
    // (0.1 + 0.3) - 0.1 is not 0.3.
    DoubleRect r = DoubleRect(0.1, 0.2, 0.3, 0.4).Intersection(DoubleRect(0, 0, 1, 1));
    // The expected sizes repeat the edge arithmetic so that they round the same way.
    EXPECT_EQ(r, DoubleRect(0.1, 0.2, (0.1 + 0.3) - 0.1, (0.2 + 0.4) - 0.2));
    EXPECT_NE(r.mWidth, 0.3);
}
