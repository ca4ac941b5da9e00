// Surface fills and lines in 5-6-5, 5-5-5 and 32-bit surfaces, checked
// pixel by pixel against a slow per-channel reference of each rule, plus the
// golden values and the line shapes.
#include "tests/framework/graphics/dd_test_support.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

using namespace Orvo;
using OrvoTest::DisplayRig;
using OrvoTest::MakeSurfaceImage;
using OrvoTest::RawPixel;

namespace {

// One channel of a surface layout.
struct Chan {
    int shift;
    uint32_t max;  // 2^bits - 1
};

struct Layout {
    uint32_t depth;  // desktop depth of the rig
    bool sixteen;
    Chan ch[3];      // red, green, blue
};

const Layout kLayouts[] = {
    {16, true, {{11, 31}, {5, 63}, {0, 31}}},
    {15, true, {{10, 31}, {5, 31}, {0, 31}}},
    {32, false, {{16, 255}, {8, 255}, {0, 255}}},
};

uint32_t Field(uint32_t p, const Chan& c) { return (p >> c.shift) & c.max; }
int ColourChannel(const Color& c, int i) { return i == 0 ? c.GetRed() : i == 1 ? c.GetGreen() : c.GetBlue(); }

// Alpha-blended fill: for alpha 255 the colour alone, else the colour
// scaled by alpha plus the destination scaled by 256 - alpha.
uint32_t RefFill(const Layout& l, uint32_t p, const Color& col) {
    const uint32_t a = uint32_t(col.GetAlpha());
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t c = uint32_t(ColourChannel(col, i)), max = l.ch[i].max, f = Field(p, l.ch[i]);
        uint32_t v;
        if (a == 255) {
            v = l.sixteen ? (c + 1) * max / 256 : c * max / 256;
        } else {
            const uint32_t scaled = (c * a + (l.sixteen ? 128 : 127)) / 256;
            v = (scaled + 1) * max / 256 + (l.sixteen ? (f * (256 - a) + max) / 256 : f * (256 - a) / 256);
        }
        out += v << l.ch[i].shift;
    }
    return out;
}

uint32_t RefAdditive(const Layout& l, uint32_t p, const Color& col) {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const int bits = l.ch[i].max == 63 ? 6 : l.ch[i].max == 31 ? 5 : 8;
        const uint32_t add = uint32_t((ColourChannel(col, i) * col.GetAlpha()) / 255) >> (8 - bits);
        out |= std::min(Field(p, l.ch[i]) + add, l.ch[i].max) << l.ch[i].shift;
    }
    return out;
}

// The one-pixel line's colour: c * max / 256 rounded half up in the
// channel's width, blended by alpha.
uint32_t RefLine(const Layout& l, uint32_t p, const Color& col) {
    const uint32_t a = uint32_t(col.GetAlpha());
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t max = l.ch[i].max;
        uint32_t c = uint32_t(ColourChannel(col, i));
        uint32_t v;
        if (a == 255) {
            v = (2 * c * max + max) / 512;
        } else {
            c = (c * a + 128) / 256;
            v = (2 * c * max + max) / 512 + (2 * Field(p, l.ch[i]) * (256 - a) + max) / 512;
        }
        out += v << l.ch[i].shift;
    }
    return out;
}

// The anti-aliased blend at weight w; 16-bit weights cut to five bits.
uint32_t RefAA(const Layout& l, uint32_t p, const Color& col, uint32_t w) {
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t cf = uint32_t(ColourChannel(col, i)) * l.ch[i].max / 256, pf = Field(p, l.ch[i]);
        const uint32_t v = l.sixteen ? cf * (w >> 3) / 32 + pf * ((256 - w) >> 3) / 32
                                     : (pf * (256 - w) + cf * w) / 256;
        out += v << l.ch[i].shift;
    }
    return out;
}

std::vector<uint32_t> RandomPixels(std::mt19937& rng, int count, bool sixteen) {
    std::vector<uint32_t> v(static_cast<size_t>(count));
    for (uint32_t& p : v)
        p = sixteen ? rng() & 0xFFFF : rng();
    return v;
}

const Color kColours[] = {
    Color(255, 255, 255, 255), Color(0, 0, 0, 255), Color(200, 100, 7, 255), Color(255, 255, 255, 128),
    Color(37, 190, 251, 128), Color(10, 20, 30, 1),  Color(255, 0, 255, 0),   Color(128, 64, 255, 254),
};

TEST(DDImageFillTest, NormalAndAdditiveFillsMatchTheReferenceInEveryLayout)
{
    std::mt19937 rng(7);
    for (const Layout& l : kLayouts) {
        DisplayRig rig(l.depth);
        ASSERT_EQ(rig.Init(), 0);
        for (const Color& col : kColours) {
            SCOPED_TRACE(testing::Message() << "depth " << l.depth << " colour " << col.GetRed() << ","
                                            << col.GetGreen() << "," << col.GetBlue() << "," << col.GetAlpha());
            const std::vector<uint32_t> before = RandomPixels(rng, 8 * 6, l.sixteen);
            auto normal = MakeSurfaceImage(rig.dd.get(), 8, 6, before);
            auto additive = MakeSurfaceImage(rig.dd.get(), 8, 6, before);
            const Rect r(2, 1, 5, 4);
            ASSERT_TRUE(normal->NormalFillRect(r, col));
            ASSERT_TRUE(additive->AdditiveFillRect(r, col));
            for (int y = 0; y < 6; ++y) {
                for (int x = 0; x < 8; ++x) {
                    const uint32_t p = before[size_t(y * 8 + x)];
                    const bool inside = x >= 2 && x < 7 && y >= 1 && y < 5;
                    EXPECT_EQ(RawPixel(*normal, x, y), inside ? RefFill(l, p, col) : p) << x << "," << y;
                    EXPECT_EQ(RawPixel(*additive, x, y), inside ? RefAdditive(l, p, col) : p) << x << "," << y;
                }
            }
        }
    }
}

// Opaque fills of a 32-bit surface of a screen's size: rectangles of whole
// rows go as one run (long enough for the processor's string store), the
// others a row at a time; either way exactly the clipped rectangle changes.
TEST(DDImageFillTest, OpaqueFillsOfALargeSurfaceCoverTheClippedRectangleOnly)
{
    constexpr int kWide = 1024, kTall = 300;  // 1.2 MB of pixels
    const Layout& l = kLayouts[2];
    const Rect rects[] = {
        Rect(0, 0, kWide, kTall),             // the whole surface
        Rect(-9, -4, kWide + 40, kTall + 7),  // cut by every edge
        Rect(0, 7, kWide, 280),               // whole rows, most of them
        Rect(1, 0, kWide - 1, kTall),         // rows one pixel short
        Rect(5, 3, 803, 290),                 // an odd width at an odd place
        Rect(kWide - 1, kTall - 1, 9, 9),     // the last pixel
    };
    DisplayRig rig(l.depth);
    ASSERT_EQ(rig.Init(), 0);
    std::mt19937 rng(11);
    const std::vector<uint32_t> before = RandomPixels(rng, kWide * kTall, l.sixteen);
    const Color colour(200, 100, 7, 255);
    for (const Rect& r : rects) {
        SCOPED_TRACE(testing::Message() << r.mX << "," << r.mY << " " << r.mWidth << "x" << r.mHeight);
        auto image = MakeSurfaceImage(rig.dd.get(), kWide, kTall, before);
        ASSERT_TRUE(image->NormalFillRect(r, colour));
        int wrong = 0;
        for (int y = 0; y < kTall; ++y)
            for (int x = 0; x < kWide; ++x) {
                const uint32_t p = before[size_t(y) * kWide + size_t(x)];
                const bool inside = x >= r.mX && x < r.mX + r.mWidth && y >= r.mY && y < r.mY + r.mHeight;
                const uint32_t expected = inside ? RefFill(l, p, colour) : p;
                if (RawPixel(*image, x, y) != expected && ++wrong <= 4)
                    ADD_FAILURE() << x << "," << y << ": " << std::hex << RawPixel(*image, x, y) << ", not "
                                  << expected;
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DDImageFillTest, GoldenFillValues)
{
    DisplayRig rig565(16), rig32(32);
    ASSERT_EQ(rig565.Init(), 0);
    ASSERT_EQ(rig32.Init(), 0);
    auto a = MakeSurfaceImage(rig565.dd.get(), 2, 1, {0x0000, 0xFFFF});
    auto b = MakeSurfaceImage(rig32.dd.get(), 1, 1, {0xAB123456});
    const Color white(255, 255, 255);

    b->NormalFillRect(Rect(0, 0, 1, 1), white);
    EXPECT_EQ(RawPixel(*b, 0, 0), 0x00FEFEFEu);

    a->AdditiveFillRect(Rect(0, 0, 2, 1), white);
    EXPECT_EQ(RawPixel(*a, 0, 0), 0xFFFFu);
    EXPECT_EQ(RawPixel(*a, 1, 0), 0xFFFFu);
    a->NormalFillRect(Rect(0, 0, 1, 1), white);
    EXPECT_EQ(RawPixel(*a, 0, 0), 0xFFFFu);

    // Alpha 0 adds nothing; the bits outside the masks become 0.
    auto c = MakeSurfaceImage(rig32.dd.get(), 1, 1, {0xAB123456});
    c->AdditiveFillRect(Rect(0, 0, 1, 1), Color(255, 255, 255, 0));
    EXPECT_EQ(RawPixel(*c, 0, 0), 0x00123456u);
}

// The pixels a white line sets on a black 16 x 8 surface.
std::set<std::pair<int, int>> LinePixels(DisplayRig& rig, double x1, double y1, double x2, double y2) {
    auto image = MakeSurfaceImage(rig.dd.get(), 16, 8, std::vector<uint32_t>(16 * 8, 0));
    EXPECT_TRUE(image->NormalDrawLine(x1, y1, x2, y2, Color(255, 255, 255)));
    std::set<std::pair<int, int>> set;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            if (RawPixel(*image, x, y) != 0)
                set.insert({x, y});
    return set;
}

TEST(DDImageFillTest, LineShapes)
{
    DisplayRig rig(16);
    ASSERT_EQ(rig.Init(), 0);
    using S = std::set<std::pair<int, int>>;
    EXPECT_EQ(LinePixels(rig, 0, 0, 3, 1), (S{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    EXPECT_EQ(LinePixels(rig, 3, 1, 0, 0), (S{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    // |dx| = |dy| steps in y.
    EXPECT_EQ(LinePixels(rig, 0, 0, 3, 3), (S{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(LinePixels(rig, 3, 0, 0, 3), (S{{3, 0}, {2, 1}, {1, 2}, {0, 3}}));
    // The step to row 0 would leave the end points' box.
    EXPECT_EQ(LinePixels(rig, 0, 1, 2, 0.1), (S{{0, 1}, {1, 1}}));
    // A steep line.
    EXPECT_EQ(LinePixels(rig, 1, 0, 2, 4), (S{{1, 0}, {1, 1}, {1, 2}, {2, 3}, {2, 4}}));
    // Ends outside the surface are not drawn.
    EXPECT_EQ(LinePixels(rig, 14, 6, 17, 9).count({14, 6}), 1u);

    // Coordinates that are not numbers, or far out, draw nothing.
    auto image = MakeSurfaceImage(rig.dd.get(), 4, 4, std::vector<uint32_t>(16, 0));
    const double nan = std::nan("");
    EXPECT_FALSE(image->NormalDrawLine(nan, 0, 3, 3, Color(255, 255, 255)));
    EXPECT_FALSE(image->NormalDrawLineAA(0, 0, 3, 1e300, Color(255, 255, 255)));
    image->DrawLine(0, nan, 3, nan, Color(255, 255, 255), 0);
    image->DrawLineAA(nan, 1, nan, 2, Color(255, 255, 255), 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(RawPixel(*image, i % 4, i / 4), 0u);
}

TEST(DDImageFillTest, LineColoursMatchTheReferenceInEveryLayout)
{
    std::mt19937 rng(11);
    for (const Layout& l : kLayouts) {
        DisplayRig rig(l.depth);
        ASSERT_EQ(rig.Init(), 0);
        for (const Color& col : kColours) {
            const std::vector<uint32_t> before = RandomPixels(rng, 8 * 8, l.sixteen);
            auto normal = MakeSurfaceImage(rig.dd.get(), 8, 8, before);
            auto additive = MakeSurfaceImage(rig.dd.get(), 8, 8, before);
            ASSERT_TRUE(normal->NormalDrawLine(0, 0, 7, 7, col));
            ASSERT_TRUE(additive->AdditiveDrawLine(0, 0, 7, 7, col));
            for (int i = 0; i < 8; ++i) {
                const uint32_t p = before[size_t(i * 8 + i)];
                EXPECT_EQ(RawPixel(*normal, i, i), RefLine(l, p, col)) << l.depth << " " << col.GetAlpha();
                EXPECT_EQ(RawPixel(*additive, i, i), RefAdditive(l, p, col)) << l.depth;
                EXPECT_EQ(RawPixel(*normal, (i + 1) % 8, i), before[size_t(i * 8 + (i + 1) % 8)]);
            }
        }
    }
    // 255 stays one step below full: 30 of 31, 62 of 63, 254.
    DisplayRig rig565(16), rig32(32);
    ASSERT_EQ(rig565.Init(), 0);
    ASSERT_EQ(rig32.Init(), 0);
    auto a = MakeSurfaceImage(rig565.dd.get(), 2, 2, std::vector<uint32_t>(4, 0));
    auto b = MakeSurfaceImage(rig32.dd.get(), 2, 2, std::vector<uint32_t>(4, 0));
    a->NormalDrawLine(0, 0, 1, 1, Color(255, 255, 255));
    b->NormalDrawLine(0, 0, 1, 1, Color(255, 255, 255));
    EXPECT_EQ(RawPixel(*a, 1, 1), (30u << 11) | (62u << 5) | 30u);
    EXPECT_EQ(RawPixel(*b, 1, 1), 0x00FEFEFEu);
}

TEST(DDImageFillTest, AntiAliasedLineWeightsMatchTheReference)
{
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.depth);
        DisplayRig rig(l.depth);
        ASSERT_EQ(rig.Init(), 0);
        const uint32_t grey = l.sixteen ? 0x4210 : 0x00404040;
        for (const Color& col : {Color(255, 200, 100), Color(255, 200, 100, 128)}) {
            const auto scale = [&](uint32_t w) { return col.GetAlpha() == 255 ? w : (w * 129) >> 8; };
            // Two points in one pixel: start and end both drawn there.
            auto same = MakeSurfaceImage(rig.dd.get(), 4, 4, std::vector<uint32_t>(16, grey));
            ASSERT_TRUE(same->NormalDrawLineAA(2.3, 2.3, 2.7, 2.6, col));
            const uint32_t w = scale(255 - ((uint32_t(0.3 * 0.3 * 65536) >> 8) & 255));
            EXPECT_EQ(RawPixel(*same, 2, 2), RefAA(l, RefAA(l, grey, col, w), col, w));
            EXPECT_EQ(RawPixel(*same, 3, 2), grey);

            // Whole start coordinates: the start pixel at full weight; a
            // gentle x-major line: every step splits 256 between two rows.
            auto line = MakeSurfaceImage(rig.dd.get(), 8, 4, std::vector<uint32_t>(32, grey));
            ASSERT_TRUE(line->NormalDrawLineAA(1, 1, 5, 2, col));
            EXPECT_EQ(RawPixel(*line, 1, 1), RefAA(l, grey, col, scale(255)));
            // Gradient 0.25: after the first step the accumulator is 0x4000.
            EXPECT_EQ(RawPixel(*line, 2, 1), RefAA(l, grey, col, scale(255 - 0x40)));
            EXPECT_EQ(RawPixel(*line, 2, 2), RefAA(l, grey, col, scale(0x40)));
            EXPECT_EQ(RawPixel(*line, 0, 1), grey);
        }
    }
}

TEST(DDImageFillTest, AntiAliasedLinesStayInsideTheSurface)
{
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    const uint32_t grey = 0x00404040;
    // x-major on the last row: no neighbour below (there is no row).
    auto last = MakeSurfaceImage(rig.dd.get(), 8, 4, std::vector<uint32_t>(32, grey));
    ASSERT_TRUE(last->NormalDrawLineAA(0.5, 3.2, 6.5, 3.9, Color(255, 255, 255)));
    EXPECT_NE(RawPixel(*last, 3, 3), grey);

    // y-major in the last column stepping right: the neighbour would be the
    // next row's first pixel.
    auto right = MakeSurfaceImage(rig.dd.get(), 8, 8, std::vector<uint32_t>(64, grey));
    ASSERT_TRUE(right->NormalDrawLineAA(6.5, 0.5, 7.9, 7.5, Color(255, 255, 255)));
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(RawPixel(*right, 0, y), grey) << y;

    // y-major in column 0 stepping left.
    auto left = MakeSurfaceImage(rig.dd.get(), 8, 8, std::vector<uint32_t>(64, grey));
    ASSERT_TRUE(left->NormalDrawLineAA(1.5, 0.5, 0.1, 7.5, Color(255, 255, 255)));
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(RawPixel(*left, 7, y), grey) << y;

    // The end lies above the start in the same row: the line stays on its
    // rows and inside the surface, and both ends are drawn.
    auto back = MakeSurfaceImage(rig.dd.get(), 8, 4, std::vector<uint32_t>(32, grey));
    ASSERT_TRUE(back->NormalDrawLineAA(0.9, 3.8, 6.5, 3.1, Color(255, 255, 255)));
    EXPECT_NE(RawPixel(*back, 0, 3), grey);
    EXPECT_NE(RawPixel(*back, 6, 3), grey);
}

TEST(DDImageFillTest, NoLockStopsEveryRoutineButTheAntiAliasedLineAndAdditiveAntiAliasingDrawsNothing)
{
    DisplayRig rig(16);
    ASSERT_EQ(rig.Init(), 0);
    auto image = MakeSurfaceImage(rig.dd.get(), 4, 4, std::vector<uint32_t>(16, 0));
    image->noLock = true;
    const Color white(255, 255, 255);
    EXPECT_FALSE(image->NormalFillRect(Rect(0, 0, 4, 4), white));
    EXPECT_FALSE(image->AdditiveFillRect(Rect(0, 0, 4, 4), white));
    EXPECT_FALSE(image->NormalDrawLine(0, 0, 3, 2, white));
    EXPECT_FALSE(image->AdditiveDrawLine(0, 0, 3, 2, white));
    image->noLock = false;
    EXPECT_FALSE(image->AdditiveDrawLineAA(0, 0, 3, 2, white));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(RawPixel(*image, x, y), 0u);

    // The smoothed line draws whatever the flag says.
    image->noLock = true;
    EXPECT_TRUE(image->NormalDrawLineAA(0, 0, 3, 2, white));
    EXPECT_NE(RawPixel(*image, 0, 0), 0u);
    EXPECT_NE(RawPixel(*image, 3, 2), 0u);
}

}  // namespace

TEST(DDImageFillTest, CoverageSpansDrawOnlyWhereTheirCoverageRowReaches)
{
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    const std::vector<uint32_t> before(8 * 3, 0x000000);
    auto image = MakeSurfaceImage(rig.dd.get(), 8, 3, before);
    // One coverage row of 4 bytes for columns 2-5 of row 1, with full
    // coverage on both sides of it in memory: reading outside the row would
    // draw there.
    const std::vector<uint8_t> memory = {255, 255, 255, 255, 128, 128, 128, 128, 255, 255, 255, 255};
    // Spans as {y, x, width}: wider than the row on both sides, left of it,
    // reaching past it, and rows above and below the block.
    const ScanSpan spans[] = {{1, 0, 8}, {1, -5, 3}, {1, 6, 100}, {0, 0, 8}, {2, 0, 8}};
    image->FillScanLinesWithCoverage(spans, 5, Color(255, 255, 255), DRAWMODE_NORMAL, memory.data() + 4, 2, 1, 4, 1);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 8; ++x) {
            const bool covered = y == 1 && x >= 2 && x < 6;
            // Half coverage of white (254 on a surface) over black.
            EXPECT_EQ(RawPixel(*image, x, y), covered ? 0x7F7F7Fu : 0u) << x << "," << y;
        }
    }
}
