// The rotated blit of the software image against a slow per-channel
// reference that follows the drawing rules pixel by pixel (bounds in float,
// row start in double, span limits from their tables, bilinear weights and
// blends channel by channel), plus the golden values of the rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/pixel_rows.hpp"
#include "framework/graphics/rotated_blit.hpp"
#include "tests/framework/graphics/rotated_reference.hpp"

using namespace Orvo;
using OrvoTest::Ch;
using OrvoTest::Draw;
using OrvoTest::ForEachReferenceSample;
using OrvoTest::Pack4;

namespace {

// The rotated blit, one destination pixel and one channel at a time.
void ReferenceRotated(std::vector<uint32_t>& dest, int dw, const std::vector<uint32_t>& src, int sw,
                      const Draw& a) {
    // Called with a destination pixel, its four source neighbours and their weights. The weights
    // already include the source alpha, so their sum A is the coverage: one opaque pixel gives
    // about 254, a transparent one 0. A return inside the lambda skips just that pixel.
    ForEachReferenceSample(src, sw, a, [&](int x, int y, const uint32_t* tap, const int* Wk) {
        int Wt[4];
        int A = 0, At = 0;
        const int ta = a.color.GetAlpha();
        for (int k = 0; k < 4; ++k) {
            // Each weight is scaled and cut on its own, so At can be lower than A scaled in one
            // go. A weight of 254 at colour alpha 254 becomes 252.
            Wt[k] = (Wk[k] * ta) >> 8;
            A += Wk[k];
            At += Wt[k];
        }
        int S[3] = {0, 0, 0}, St[3] = {0, 0, 0};
        for (int ch = 0; ch < 3; ++ch)
            for (int k = 0; k < 4; ++k) {
                // Channels run blue, green, red, the same order as tint. The sums are
                // premultiplied because the weights carry the alpha.
                S[ch] += Ch(tap[k], ch) * Wk[k];
                St[ch] += Ch(tap[k], ch) * Wt[k];
            }
        uint32_t& d = dest[size_t(y) * dw + size_t(x)];
        // Starts as a copy of the destination. The additive branch never touches out[3], so the
        // destination keeps its alpha there.
        int out[4] = {Ch(d, 0), Ch(d, 1), Ch(d, 2), Ch(d, 3)};
        const bool white = a.color.EqualsWhite();
        const int tint[3] = {a.color.GetBlue(), a.color.GetGreen(), a.color.GetRed()};
        if (a.mode != 0) {
            if (A == 0)
                return;
            for (int ch = 0; ch < 3; ++ch) {
                int add = S[ch] >> 8;
                if (!white) {
                    // The tint is first scaled by the colour's alpha: 200 at alpha 180 gives 141.
                    const int k = tint[ch] * ta / 255;
                    // Red is cut to a byte before the tint, the others after it, and the results
                    // can differ by one. For S = 511 and k = 141, red adds 1 * 141 >> 8 = 0 while
                    // blue adds 511 * 141 >> 16 = 1. Merging the two forms would break the exact
                    // comparison.
                    add = ch == 2 ? ((S[ch] >> 8) * k) >> 8 : (S[ch] * k) >> 16;
                }
                out[ch] = std::min(out[ch] + add, 255);
            }
        } else {
            int cs[3];
            int cover = A;
            for (int ch = 0; ch < 3; ++ch)
                cs[ch] = S[ch] >> 8;
            if (!white) {
                cover = At;
                // tint + 1 makes 255 a factor of exactly 256, which leaves the channel as it was.
                // Here red is the one multiplied before any shift, the reverse of the additive
                // branch.
                for (int ch = 0; ch < 3; ++ch)
                    cs[ch] = ch == 2 ? ((St[ch] * (tint[ch] + 1)) >> 16) & 255
                                     : (((St[ch] >> 8) * (tint[ch] + 1)) >> 8) & 255;
            }
            if (cover == 0)
                return;
            // Coverage above 250 counts as opaque: the colour is stored undivided and the
            // destination is ignored. Full white therefore ends as 255 * 254 >> 8 = 253, not 255.
            if (cover > 250) {
                out[0] = cs[0], out[1] = cs[1], out[2] = cs[2], out[3] = 255;
            } else {
                const int ia = 256 - cover, ad = out[3];
                // aOut runs from 1 to 256. Cover is at least 1 here, so ia is at most 255 and the
                // subtracted part at most 255, which means the division below never meets zero.
                // Cover 127 over alpha 0 gives 256 - 129 = 127.
                const int aOut = 256 - (((256 - ad) * ia) >> 8);
                for (int ch = 0; ch < 3; ++ch)
                    out[ch] = int((uint32_t(cs[ch] * 256 + ((out[ch] * ad) >> 8) * ia) / uint32_t(aOut)) & 255);
                // Stored one lower to fit a byte. Over an opaque destination aOut is 256, so the
                // alpha stays 255.
                out[3] = aOut - 1;
            }
        }
        d = Pack4(out);
    });
}

// GetBits rebuilds the pixels if the image is in another form. The buffer belongs to the image, so
// a copy is returned that outlives it.
std::vector<uint32_t> Pixels(MemoryImage& image) {
    const uint32_t* p = image.GetBits();
    return std::vector<uint32_t>(p, p + size_t(image.width) * size_t(image.height));
}

// These images have no registry, unlike those that need a display or texture state.
std::unique_ptr<MemoryImage> MakeImage(const std::vector<uint32_t>& pixels, int w, int h) {
    auto image = std::make_unique<MemoryImage>();
    image->SetBits(pixels.data(), w, h, true);
    return image;
}

// With mixedAlpha about a quarter of the pixels are forced to alpha 0 and another quarter to 255,
// since plain random alpha would rarely hit either end. The tests seed rng with constants, so
// adding or removing a call here changes all data drawn after it.
std::vector<uint32_t> Random(std::mt19937& rng, int n, bool mixedAlpha) {
    std::vector<uint32_t> p(static_cast<size_t>(n));
    for (auto& v : p) {
        uint32_t a = 255;
        if (mixedAlpha) {
            const uint32_t k = rng() % 4;
            a = k == 0 ? 0 : (k == 1 ? 255 : rng() & 255);
        }
        v = (a << 24) | (rng() & 0xFFFFFF);
    }
    return p;
}

// Draws a through the image code and through the reference from the same
// destination; the results must agree pixel for pixel.
void ExpectMatchesReference(const std::vector<uint32_t>& src, int sw, int sh, const std::vector<uint32_t>& dst,
                            int dw, int dh, const Draw& a, bool palettize) {
    auto source = MakeImage(src, sw, sh);
    if (palettize) {
        // A failed ASSERT leaves this helper only; the calling test goes on with its next case.
        ASSERT_TRUE(source->Palettize());
    }
    auto dest = MakeImage(dst, dw, dh);
    dest->BltRotated(source.get(), a.x, a.y, a.src, a.clip, a.color, a.mode, a.angle, a.cx, a.cy);
    std::vector<uint32_t> expected = dst;
    // The reference reads the flat pixels in both forms, so the palette loops are held to the same
    // result as the direct ones.
    ReferenceRotated(expected, dw, src, sw, a);
    const std::vector<uint32_t> got = Pixels(*dest);
    int bad = 0;
    // Stops after five bad pixels, so that one broken loop does not flood the log.
    for (size_t i = 0; i < got.size() && bad < 5; ++i) {
        if (got[i] != expected[i]) {
            ADD_FAILURE() << "pixel (" << i % dw << ", " << i / dw << ") got " << std::hex << got[i] << " want "
                          << expected[i] << std::dec << " angle " << a.angle << " mode " << a.mode << " colour "
                          << a.color.GetRed() << "," << a.color.GetGreen() << "," << a.color.GetBlue() << ","
                          << a.color.GetAlpha() << " palette " << palettize;
            ++bad;
        }
    }
    // The source is marked as drawn even when no pixel was changed.
    EXPECT_TRUE(source->drawn);
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

TEST(RotatedBlit, MatchesPerChannelReferenceInEveryLoop) {
    std::mt19937 rng(12);
    const double angles[] = {0.0, 0.3, 1.0, kPi / 2, kPi, -0.7, 2.5, -kPi / 2, 4.0};
    // Pure white takes the untinted path, and alpha 254 is enough to leave it. The last colour has
    // alpha 0: its scaled weights and tints are all 0, so the destination must stay as it is in
    // both modes.
    const Color colours[] = {Color::White, Color(255, 255, 255, 254), Color(200, 100, 50, 180),
                             Color(30, 220, 140, 255), Color(255, 0, 128, 0)};
    for (double angle : angles)
        for (const Color& colour : colours)
            for (int mode : {0, 1})
                for (bool palettize : {false, true}) {
                    // At most 16 by 14, or 224 pixels, so Palettize succeeds even if no two
                    // colours match.
                    const int sw = 9 + int(rng() % 8), sh = 7 + int(rng() % 8);
                    // A palette form needs at most 256 colours.
                    std::vector<uint32_t> src = Random(rng, sw * sh, true);
                    const int dw = 40, dh = 36;
                    const std::vector<uint32_t> dst = Random(rng, dw * dh, true);
                    Draw a;
                    // Positions are multiples of 1/8, which float holds exactly, so no rounding
                    // enters before the blit itself.
                    a.x = 8 + float(rng() % 64) / 8.0f;
                    a.y = 6 + float(rng() % 64) / 8.0f;
                    // The corner is 0 or 1 and the size two less than the image, so the rectangle
                    // ends at least one pixel inside it. Samples beyond the rectangle but within
                    // the image would show up as differences.
                    a.src = Rect(int(rng() % 2), int(rng() % 2), sw - 2, sh - 2);
                    a.clip = Rect(int(rng() % 5), int(rng() % 5), dw - 6, dh - 5);
                    a.color = colour;
                    a.mode = mode;
                    a.angle = angle;
                    // The centre goes up to 9.75 and may lie outside the smaller sources, which is
                    // allowed.
                    a.cx = float(rng() % 40) / 4.0f;
                    a.cy = float(rng() % 40) / 4.0f;
                    ExpectMatchesReference(src, sw, sh, dst, dw, dh, a, palettize);
                }
}

TEST(RotatedBlit, OpaqueDestinationAndLargeSourceMatchReference) {
    // Long rows exercise the row stepping; an opaque destination the
    // undivided branch of the blend.
    std::mt19937 rng(7);
    const int sw = 40, sh = 30, dw = 96, dh = 90;
    const std::vector<uint32_t> src = Random(rng, sw * sh, true);
    // With false all alphas are 255. (256 - 255) * ia >> 8 is then 0, aOut is 256, and dividing by
    // it merely undoes the scaling.
    std::vector<uint32_t> dst = Random(rng, dw * dh, false);
    for (double angle : {0.0, 0.52, 0.785398, 2.0, -1.2})
        for (int mode : {0, 1})
            ExpectMatchesReference(src, sw, sh, dst, dw, dh,
                                   {30.25f, 20.75f, Rect(0, 0, sw, sh), Rect(0, 0, dw, dh), Color::White, mode, angle,
                                    20.0f, 15.0f},
                                   false);
}

TEST(RotatedBlit, OpaqueSourceAtSubPixelPositionsMatchesReference) {
    // Wholly opaque neighbourhoods take the shortcut of the unturned rows;
    // odd and even widths end the rows' pixel pairs differently.
    std::mt19937 rng(17);
    for (int sw : {12, 13}) {
        const std::vector<uint32_t> src = Random(rng, sw * 9, false);
        const std::vector<uint32_t> dst = Random(rng, 40 * 30, true);
        for (float x : {5.0f, 5.25f, 6.5f, 7.875f})
            ExpectMatchesReference(src, sw, 9, dst, 40, 30,
                                   {x, 4.125f, Rect(0, 0, sw, 9), Rect(0, 0, 40, 30), Color::White, 0, 0.0, 0, 0}, false);
    }
}

// A sprite with runs of every kind the unturned row kernel tells apart:
// wholly transparent, wholly opaque, and mixed alpha, in runs of 1 to 11
// pixels so that they start and end anywhere within a kernel step.
std::vector<uint32_t> RunSprite(std::mt19937& rng, int w, int h) {
    std::vector<uint32_t> p(static_cast<size_t>(w) * h);
    size_t i = 0;
    while (i < p.size()) {
        const uint32_t kind = rng() % 3;
        // Runs continue across row ends because the buffer is filled in one line. The last run is
        // cut at the end of the buffer, and two runs of one kind may follow each other and form a
        // longer one.
        for (size_t run = 1 + rng() % 11; run > 0 && i < p.size(); --run, ++i) {
            const uint32_t a = kind == 0 ? 0 : (kind == 1 ? 255 : rng() & 255);
            p[i] = (a << 24) | (rng() & 0xFFFFFF);
        }
    }
    return p;
}

TEST(RotatedBlit, UnturnedRowsMatchReferenceInEveryKernelWidth) {
    struct Case {
        int sw, sh;      // source size (the rows use sw - 2 columns or fewer)
        float x, y;      // position, whole or fractional
        Rect clip;       // in the 48 x 40 destination
        bool opaqueDest; // else the destination mixes alpha 255 with others
    };
    const Case cases[] = {
        {30, 12, 5.25f, 4.75f, Rect(0, 0, 48, 40), true},
        {30, 12, 5.25f, 4.75f, Rect(0, 0, 48, 40), false},
        {31, 10, 6.5f, 3.125f, Rect(9, 5, 17, 6), true},   // clip cuts both sides of the rows
        {17, 9, 2.0f, 2.0f, Rect(0, 0, 48, 40), true},     // whole position: odd fractions still filter
        {12, 8, -3.875f, -2.5f, Rect(0, 0, 48, 40), false}, // rows start left of the destination
        {40, 14, 20.75f, 30.0625f, Rect(0, 0, 48, 40), true}, // rows end at the destination's edges
        {3, 3, 10.5f, 10.5f, Rect(0, 0, 48, 40), true},    // rows shorter than any kernel step
        {9, 5, 7.9375f, 1.0625f, Rect(0, 0, 48, 40), false},
    };
    const Color colours[] = {Color::White, Color(200, 100, 50, 180)};
    std::mt19937 rng(31);
    for (const Case& c : cases)
        for (const Color& colour : colours)
            for (bool palettize : {false, true}) {
                std::vector<uint32_t> src = RunSprite(rng, c.sw, c.sh);
                if (palettize) {  // a palette form needs at most 256 colours
                    // The low byte of each random pixel picks one of 256 table colours. Without
                    // this the larger sprites, such as 40 by 14, could exceed the palette limit.
                    const std::vector<uint32_t> table = RunSprite(rng, 16, 16);
                    for (uint32_t& p : src)
                        p = table[p % 256];
                }
                std::vector<uint32_t> dst = Random(rng, 48 * 40, !c.opaqueDest);
                // Every second group of six pixels is made opaque. Since 48 is a multiple of 12,
                // the groups line up in columns: 0 to 5 are opaque in every row, 6 to 11 keep
                // their mixed alpha.
                if (!c.opaqueDest)  // opaque runs next to translucent ones
                    for (size_t i = 0; i < dst.size(); ++i)
                        if ((i / 6) % 2 == 0)
                            dst[i] |= 0xFF000000u;
                const Draw a{c.x, c.y, Rect(0, 0, c.sw, c.sh), c.clip, colour, 0, 0.0, 0, 0};
                // The same pixels go through both kernel widths, and both must equal the
                // reference, hence each other.
                for (bool wide : {true, false}) {
                    SCOPED_TRACE(::testing::Message() << "case " << (&c - cases) << (wide ? " wide" : " 4-pixel"));
                    AllowWideRowKernels(wide);
                    ExpectMatchesReference(src, c.sw, c.sh, dst, 48, 40, a, palettize);
                }
                // The switch outlasts the loop, so it is set back for the tests that follow. This
                // runs even after a failed ASSERT in the helper, which returns only from there.
                AllowWideRowKernels(true);
            }
}

TEST(RotatedBlit, AngleZeroDropsEdgeColumnsAndLastRowAndDarkensWhite) {
    const int w = 6, h = 5;
    auto source = MakeImage(std::vector<uint32_t>(w * h, 0xFFFFFFFFu), w, h);
    auto dest = MakeImage(std::vector<uint32_t>(20 * 20, 0xFF000000u), 20, 20);
    dest->BltRotated(source.get(), 4, 3, Rect(0, 0, w, h), Rect(0, 0, 20, 20), Color::White, 0, 0.0, 0, 0);
    const std::vector<uint32_t> p = Pixels(*dest);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // For the 6 by 5 source at (4, 3) this covers columns 5 to 8 and rows 3 to 6. The
            // first and last columns and the last row are missing, and white turns into 253
            // (0xFD).
            const bool drawn = x >= 4 + 1 && x <= 4 + w - 2 && y >= 3 && y <= 3 + h - 2;
            EXPECT_EQ(p[size_t(y) * 20 + x], drawn ? 0xFFFDFDFDu : 0xFF000000u) << x << "," << y;
        }
    }
}

TEST(RotatedBlit, AngleZeroPicksTheSourcePixelAtTheSamePlace) {
    // Distinct opaque pixels: each drawn pixel is its own source pixel
    // scaled by 254/256.
    std::vector<uint32_t> src(8 * 6);
    for (int i = 0; i < 48; ++i)
        src[size_t(i)] = 0xFF000000u | uint32_t(i * 5) << 16 | uint32_t(255 - i * 5);
    auto source = MakeImage(src, 8, 6);
    auto dest = MakeImage(std::vector<uint32_t>(30 * 30, 0xFF000000u), 30, 30);
    dest->BltRotated(source.get(), 10, 12, Rect(0, 0, 8, 6), Rect(0, 0, 30, 30), Color::White, 0, 0.0, 0, 0);
    const std::vector<uint32_t> p = Pixels(*dest);
    // Leaves out columns 0 and 7 and row 5, which an unturned blit does not draw.
    for (int y = 0; y < 5; ++y)
        for (int x = 1; x < 7; ++x) {
            // Pixel (1, 1) is number 9, with red 45 and blue 210. Scaled by 254 / 256 and cut,
            // they become 44 and 208.
            const uint32_t s = src[size_t(y) * 8 + x];
            const uint32_t want =
                0xFF000000u | ((((s >> 16) & 255) * 254 >> 8) << 16) | (((s & 255) * 254) >> 8);
            EXPECT_EQ(p[size_t(12 + y) * 30 + 10 + x], want);
        }
}

TEST(RotatedBlit, HalfPixelPositionMixesTwoColumnsHalfAndHalf) {
    // Column 0 red, column 1 blue, the rest green, all opaque.
    std::vector<uint32_t> src(4 * 3, 0xFF00FF00u);
    for (int y = 0; y < 3; ++y) {
        src[size_t(y) * 4] = 0xFFFF0000u;
        src[size_t(y) * 4 + 1] = 0xFF0000FFu;
    }
    auto source = MakeImage(src, 4, 3);
    auto dest = MakeImage(std::vector<uint32_t>(20 * 8, 0xFF000000u), 20, 8);
    // Destination column 11 lies at u = 0.5, half-way between the red and the blue column.
    dest->BltRotated(source.get(), 10.5f, 2, Rect(0, 0, 4, 3), Rect(0, 0, 20, 8), Color::White, 0, 0.0, 0, 0);
    const std::vector<uint32_t> p = Pixels(*dest);
    EXPECT_EQ(p[2 * 20 + 10], 0xFF000000u);  // u = -0.5 is skipped
    // Weights 32766 and 32768 give 127 + 127 of alpha 255.
    EXPECT_EQ(p[2 * 20 + 11], 0xFF7E007Eu);
}

TEST(RotatedBlit, OverTransparentDestinationDividesCoverageOut) {
    // An opaque red pixel with transparent right and lower neighbours,
    // sampled half-way along u and on the pixel in v.
    std::vector<uint32_t> src(3 * 2, 0);
    src[0] = 0xFFFF0000u;
    auto source = MakeImage(src, 3, 2);
    auto dest = MakeImage(std::vector<uint32_t>(16 * 4, 0), 16, 4);
    dest->BltRotated(source.get(), 10.5f, 0, Rect(0, 0, 3, 2), Rect(0, 0, 16, 4), Color::White, 0, 0.0, 0, 0);
    const std::vector<uint32_t> p = Pixels(*dest);
    // The resulting alpha of 127 is stored one lower, as 0x7E. Without the division red would be
    // 126, darkened by a destination that contributes nothing.
    EXPECT_EQ(p[11], 0x7EFD0000u);  // A = 127, Cs = 126, red 126 * 256 / 127
    EXPECT_EQ(p[12], 0u);           // A = 0 leaves the pixel
    // The source's second row is its last and is not drawn, so everything below destination row 0
    // stays empty.
    for (size_t i = 16; i < p.size(); ++i)
        EXPECT_EQ(p[i], 0u);
}

TEST(RotatedBlit, NearlyWhiteColourTakesTheTintedPath) {
    auto source = MakeImage(std::vector<uint32_t>(5 * 4, 0xFFFFFFFFu), 5, 4);
    auto dest = MakeImage(std::vector<uint32_t>(12 * 8, 0xFF000000u), 12, 8);
    dest->BltRotated(source.get(), 2, 2, Rect(0, 0, 5, 4), Rect(0, 0, 12, 8), Color(255, 255, 255, 254), 0, 0.0, 0,
                     0);
    // W = 254 becomes 254 * 254 >> 8 = 252; red (255 * 252 * 256) >> 16.
    EXPECT_EQ(Pixels(*dest)[2 * 12 + 3], 0xFFFBFBFBu);
}

TEST(RotatedBlit, QuarterTurnHasNoHorizontalStep) {
    RotatedScan scan;
    // The cosine of this angle is a tiny non-zero double, yet the step must come out as exactly 0.
    // The other step, 65536, is one whole source pixel in 16.16 fixed point.
    ASSERT_TRUE(scan.Init(DoubleRect(0, 0, 10, 10), Rect(0, 0, 8, 8), 0, 0, 4, 4, kPi / 2));
    EXPECT_EQ(scan.du, 0);
    EXPECT_EQ(scan.dv, 65536);
    // A quarter turn about the centre draws the inner part, each pixel
    // from the source pixel the turn brings there.
    std::vector<uint32_t> src(8 * 8);
    for (int i = 0; i < 64; ++i)
        src[size_t(i)] = 0xFF000000u | uint32_t(i * 4);
    ExpectMatchesReference(src, 8, 8, std::vector<uint32_t>(20 * 20, 0xFF000000u), 20, 20,
                           {6, 6, Rect(0, 0, 8, 8), Rect(0, 0, 20, 20), Color::White, 0, kPi / 2, 4, 4}, false);
    // The same turn with a fractional position, a centre off the middle and a tinted additive
    // draw.
    ExpectMatchesReference(src, 8, 8, std::vector<uint32_t>(20 * 20, 0xFF000000u), 20, 20,
                           {6.5f, 5.25f, Rect(0, 0, 8, 8), Rect(0, 0, 20, 20), Color(90, 200, 10, 128), 1, kPi / 2,
                            3, 5},
                           false);
}

TEST(RotatedBlit, BoxHeightRoundsUpToRowsAndWidthDownToColumns) {
    RotatedScan scan;
    // The same 6.3 gives 7 rows but 6 columns. Using one rounding for both would add a column or
    // lose a row.
    ASSERT_TRUE(scan.Init(DoubleRect(0, 0, 6.3, 6.3), Rect(0, 0, 20, 20), 0, 0, 0, 0, 0.0));
    EXPECT_EQ(scan.RowCount(), 7);
    EXPECT_EQ(scan.ColumnCount(), 6);
}

TEST(RotatedBlit, SourceRectangleStartsSamplingAtItsCornerInBothForms) {
    // Few colours, so the palette form exists.
    std::vector<uint32_t> src(64 * 64);
    // 13 reds times 11 blues make 143 colours, within the palette limit. The largest values, 12 *
    // 0x13 = 228 and 10 * 0x17 = 230, stay inside their bytes.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            src[size_t(y) * 64 + x] = 0xFF000000u | uint32_t(x % 13) * 0x130000u | uint32_t(y % 11) * 0x17u;
    std::vector<uint32_t> results[2];
    for (int form = 0; form < 2; ++form) {
        auto source = MakeImage(src, 64, 64);
        if (form == 1) {
            ASSERT_TRUE(source->Palettize());
        }
        auto dest = MakeImage(std::vector<uint32_t>(32 * 32, 0xFF000000u), 32, 32);
        // The rectangle's corner (8, 16) lands on destination (4, 4). Column 4 is the dropped
        // edge, so the first drawn pixel is column 5.
        dest->BltRotated(source.get(), 4, 4, Rect(8, 16, 8, 16), Rect(0, 0, 32, 32), Color::White, 0, 0.0, 0, 0);
        results[form] = Pixels(*dest);
        // Column 5 shows source column 9 of row 16.
        const uint32_t s = src[16 * 64 + 9];
        EXPECT_EQ(results[form][4 * 32 + 5],
                  0xFF000000u | ((((s >> 16) & 255) * 254 >> 8) << 16) | (((s & 255) * 254) >> 8));
    }
    EXPECT_EQ(results[0], results[1]);
}

TEST(RotatedBlit, MultiplyingModesDrawAdditively) {
    std::mt19937 rng(3);
    const std::vector<uint32_t> src = Random(rng, 10 * 10, true);
    const std::vector<uint32_t> dst = Random(rng, 24 * 24, true);
    std::vector<uint32_t> results[4];
    // Source and destination are made anew for each mode, so no result builds on an earlier draw.
    for (int mode = 0; mode < 4; ++mode) {
        auto source = MakeImage(src, 10, 10);
        auto dest = MakeImage(dst, 24, 24);
        dest->BltRotated(source.get(), 6.5f, 7, Rect(0, 0, 10, 10), Rect(0, 0, 24, 24), Color(200, 150, 100, 220),
                         mode, 0.6, 5, 5);
        results[mode] = Pixels(*dest);
    }
    // Shows that the mode matters for this data; otherwise the two equalities below would prove
    // nothing.
    EXPECT_NE(results[0], results[1]);
    EXPECT_EQ(results[2], results[1]);
    EXPECT_EQ(results[3], results[1]);
}

TEST(RotatedBlit, SourceThatIsNotASoftwareImageDrawsNothing) {
    // The plain image has a size but no software pixels to read. It is still marked as drawn.
    Image plain;
    plain.width = 8;
    plain.height = 8;
    const std::vector<uint32_t> dst(16 * 16, 0xFF112233u);
    auto dest = MakeImage(dst, 16, 16);
    // An unchanged count shows that the destination was not reported as modified when nothing was
    // drawn.
    const int changes = dest->changeCount;
    dest->BltRotated(&plain, 2, 2, Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), Color::White, 0, 0.4, 4, 4);
    EXPECT_TRUE(plain.drawn);
    EXPECT_EQ(Pixels(*dest), dst);
    EXPECT_EQ(dest->changeCount, changes);
}

TEST(RotatedBlit, EmptyBoxDrawsNothing) {
    std::mt19937 rng(5);
    auto source = MakeImage(Random(rng, 8 * 8, false), 8, 8);
    const std::vector<uint32_t> dst(16 * 16, 0xFF112233u);
    auto dest = MakeImage(dst, 16, 16);
    // Four ways to get nothing: a box beyond the destination, a source of zero width, a NaN
    // position and an infinite angle, whose sine and cosine are NaN. Comparisons with NaN are
    // false, so bounds checks must be written to reject it before any conversion to int.
    dest->BltRotated(source.get(), 40, 40, Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), Color::White, 0, 0.4, 4, 4);
    dest->BltRotated(source.get(), 4, 4, Rect(0, 0, 0, 8), Rect(0, 0, 16, 16), Color::White, 0, 0.4, 4, 4);
    dest->BltRotated(source.get(), NAN, 4, Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), Color::White, 0, 0.4, 4, 4);
    dest->BltRotated(source.get(), 4, 4, Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), Color::White, 0, INFINITY, 4, 4);
    EXPECT_EQ(Pixels(*dest), dst);
    EXPECT_TRUE(source->drawn);
}

TEST(RotatedBlit, SourceRectangleIsCutToTheImageAndKeepsItsPlace) {
    // A rectangle reaching 4 pixels past every edge draws what the image
    // part of it draws in the same place, and reads nothing outside.
    std::mt19937 rng(9);
    const std::vector<uint32_t> src = Random(rng, 8 * 8, true);
    const std::vector<uint32_t> dst = Random(rng, 32 * 32, false);
    for (double angle : {0.0, 0.9}) {
        auto source = MakeImage(src, 8, 8);
        auto wide = MakeImage(dst, 32, 32);
        // Cutting 4 pixels off the left and top must move the position by 4 and the centre by -4.
        // Position 10 with centre 8 and position 14 with centre 4 both turn about x = 18, and
        // likewise about y = 19.
        wide->BltRotated(source.get(), 10, 11, Rect(-4, -4, 16, 16), Rect(0, 0, 32, 32), Color::White, 0, angle, 8,
                         8);
        auto exact = MakeImage(dst, 32, 32);
        exact->BltRotated(source.get(), 14, 15, Rect(0, 0, 8, 8), Rect(0, 0, 32, 32), Color::White, 0, angle, 4,
                          4);
        EXPECT_EQ(Pixels(*wide), Pixels(*exact)) << angle;
    }
}

TEST(RotatedBlit, ClipReachingPastTheDestinationIsCutToIt) {
    std::mt19937 rng(11);
    const std::vector<uint32_t> src = Random(rng, 12 * 12, false);
    const std::vector<uint32_t> dst = Random(rng, 10 * 10, false);
    auto source = MakeImage(src, 12, 12);
    auto wide = MakeImage(dst, 10, 10);
    // The clip starts at -20 and reaches 80, far past the 10 by 10 destination on all sides. The
    // source also hangs over the top left corner.
    wide->BltRotated(source.get(), -3, -2, Rect(0, 0, 12, 12), Rect(-20, -20, 100, 100), Color::White, 0, 0.3, 6, 6);
    auto exact = MakeImage(dst, 10, 10);
    exact->BltRotated(source.get(), -3, -2, Rect(0, 0, 12, 12), Rect(0, 0, 10, 10), Color::White, 0, 0.3, 6, 6);
    EXPECT_EQ(Pixels(*wide), Pixels(*exact));
    // Rules out that both draws agree merely because neither drew anything.
    EXPECT_NE(Pixels(*wide), dst);
}

TEST(RotatedBlit, SubPixelBlitIsTheUnturnedRotatedBlit) {
    std::mt19937 rng(13);
    const std::vector<uint32_t> src = Random(rng, 9 * 7, true);
    const std::vector<uint32_t> dst = Random(rng, 20 * 20, true);
    auto source = MakeImage(src, 9, 7);
    auto f = MakeImage(dst, 20, 20);
    // BltF takes no angle or centre. It must equal the rotated call with angle 0, including the
    // dropped edges, the tint and the clip.
    f->BltF(source.get(), 3.25f, 4.75f, Rect(0, 0, 9, 7), Rect(1, 1, 18, 18), Color(100, 200, 255, 200), 0);
    auto r = MakeImage(dst, 20, 20);
    r->BltRotated(source.get(), 3.25f, 4.75f, Rect(0, 0, 9, 7), Rect(1, 1, 18, 18), Color(100, 200, 255, 200), 0, 0.0,
                  0, 0);
    EXPECT_EQ(Pixels(*f), Pixels(*r));
    EXPECT_NE(Pixels(*f), dst);
}
