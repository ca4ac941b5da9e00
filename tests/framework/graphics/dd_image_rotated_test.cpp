// Rotated and stretched blits of the display-surface image in 5-6-5, 5-5-5
// and 32-bit surfaces against slow per-channel references, plus the
// routing: memory form for images with alpha, no-lock, foreign sources and
// which buffers survive.
#include "tests/framework/graphics/dd_test_support.hpp"
#include "tests/framework/graphics/rotated_reference.hpp"

#include <gtest/gtest.h>

#include <random>

#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/pixel_rows.hpp"

using namespace Orvo;
using OrvoTest::Ch;
using OrvoTest::DisplayRig;
using OrvoTest::Draw;
using OrvoTest::ForEachReferenceSample;
using OrvoTest::MakeSurfaceImage;
using OrvoTest::RawPixel;

namespace {

// Draws with DDImage onto a surface, reads the raw words back and compares them with a picture
// worked out in plain arithmetic, one colour field at a time. The expected picture starts as a
// copy of the destination's raw words, and just the pixels the reference visits are recomputed, so
// a stray write outside the drawn area shows up as well as a wrong blend. The layouts give the bit
// positions to both reference formulas. Other tests watch which pixel copies an image holds after
// a call: its bits in memory, its surface, or both. A rig must be initialised before images are
// made from its display, and the global switches for colour order and row kernels are put back
// after the draw they affect.
struct Chan {
    int shift;
    int bits;
};

// One surface format as the references see it. The flag sixteen is set for depth 15 too, because
// both are stored in 16-bit words; depth is what tells the two apart.
struct Layout {
    uint32_t depth;
    bool sixteen;
    Chan ch[3];  // red, green, blue
};

const Layout kLayouts[] = {
    {16, true, {{11, 5}, {5, 6}, {0, 5}}},
    {15, true, {{10, 5}, {5, 5}, {0, 5}}},
    {32, false, {{16, 8}, {8, 8}, {0, 8}}},
};

// Gives a field as a small number from 0 to 2^bits - 1. For green in 5-6-5, 0x07E0 >> 5 & 63 is
// 63.
uint32_t Field(uint32_t p, const Chan& c) {
    return (p >> c.shift) & ((1u << c.bits) - 1);
}

// The surface pixel the rotated blit writes for destination d, taps and
// weights, channel by channel. rgbOrder picks the spread and byte forms of
// the untinted blend.
uint32_t RefSurfacePixel(const Layout& l, bool rgbOrder, uint32_t d, const uint32_t* tap, const int* Wk,
                         const Color& col, int mode) {
    // The taps' alpha is never read here, so the weights in Wk must already carry it. A weight sum
    // A of 0 then means nothing is drawn, and 256 means the destination is fully covered.
    const int ta = col.GetAlpha();
    // The rows of tint, tops, S and l.ch all run red, green, blue, while Ch counts from the low
    // byte, hence the index 2 - i further down.
    const int tint[3] = {col.GetRed(), col.GetGreen(), col.GetBlue()};
    // The bit just above each channel's sum. An 8-bit channel times weights that add up to 256
    // fills 16 bits, and the sum is shifted so that those bits end at 32, 24 or 16.
    const int tops[3] = {32, 24, 16};
    int A = 0, At = 0;
    uint64_t S[3] = {0, 0, 0}, St[3] = {0, 0, 0};  // red, green, blue sums entered at their tops
    for (int k = 0; k < 4; ++k) {
        // The tint's alpha scales each weight and is rounded down per tap, so At can be lower than
        // A * ta >> 8. Scaling the finished sum instead would give different low bits.
        const int wt = (Wk[k] * ta) >> 8;
        A += Wk[k];
        At += wt;
        for (int i = 0; i < 3; ++i) {
            const uint64_t c = uint64_t(Ch(tap[k], 2 - i)) << (tops[i] - 16);
            S[i] += c * uint64_t(Wk[k]);
            St[i] += c * uint64_t(wt);
        }
    }
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const Chan& c = l.ch[i];
        const uint64_t dc = Field(d, c);
        uint64_t f;
        if (mode != 0) {
            // The tint and its alpha are joined into one factor of at most 255. Even plain white
            // therefore loses a little when adding: a full 5-bit red gives 31 * 255 >> 8 = 30.
            const uint64_t k = uint64_t(tint[i] * ta / 255);
            uint64_t light;
            // Red is cut to its field width before the multiplication, green and blue after it,
            // and the order changes the result. For a sample of 255 at full weight and k = 180 in
            // 5 bits, red gives 31 * 180 >> 8 = 21 while blue gives 65280 * 180 >> 19 = 22.
            if (i == 0)
                light = ((S[0] >> (32 - c.bits)) * k) >> 8;
            else if (i == 1)
                light = (S[1] * k) >> (32 - c.bits);
            else
                light = (S[2] * k) >> (24 - c.bits);
            // Added light stops at the field's top value. Without the limit a bright sum would
            // carry into the neighbouring channel.
            f = std::min<uint64_t>(light + dc, (1u << c.bits) - 1);
        } else if (!col.EqualsWhite()) {
            // Multiplying by tint + 1 makes a tint of 255 a factor of exactly 256, so it changes
            // nothing but the rounding. The destination is faded by At, the weights after the
            // tint's alpha, and not by A.
            f = (((St[i] >> 8) * uint64_t(tint[i] + 1)) >> (tops[i] - c.bits)) + ((dc * uint64_t(256 - At)) >> 8);
        } else if (rgbOrder && l.sixteen) {
            // In this form the destination's factor keeps just 5 bits. With A = 100 it is 156 >> 3
            // = 19, used as 19/32, where the last branch would use 156/256. With A = 0 it is 32/32
            // and the pixel keeps its value.
            const uint64_t cs = S[i] >> (tops[i] - 8);  // Cs, 8 bits
            f = ((dc * uint64_t((256 - A) >> 3)) >> 5) + (cs >> (8 - c.bits));
        } else if (rgbOrder) {
            // The sample enters as a whole number of 256ths, so with 8-bit fields this works out
            // to the same value as the last branch. The two colour orders differ in the 16-bit
            // layouts.
            f = ((S[i] >> (tops[i] - 8)) * 256 + dc * uint64_t(256 - A)) >> 8;
        } else {
            // Each part is rounded down by itself before the two are added. One shared shift would
            // let their fractions add up to an extra step.
            f = (S[i] >> (tops[i] - c.bits)) + ((dc * uint64_t(256 - A)) >> 8);
        }
        // Bits outside the three fields stay 0 because out starts at 0. That is why a written
        // 32-bit pixel loses its top byte.
        out |= uint32_t(f) << c.shift;
    }
    return out;
}

// Fills about a quarter of the pixels with alpha 0, a quarter with 255 and the rest at random, so
// the two ends of the range turn up often even in small images. The number of draws per pixel
// varies, so a change here shifts all later random data of a test, although its seed is fixed.
std::vector<uint32_t> RandomArgb(std::mt19937& rng, int n) {
    std::vector<uint32_t> p(static_cast<size_t>(n));
    for (auto& v : p) {
        const uint32_t k = rng() % 4;
        const uint32_t a = k == 0 ? 0 : (k == 1 ? 255 : rng() & 255);
        v = (a << 24) | (rng() & 0xFFFFFF);
    }
    return p;
}

// Makes raw surface words with no bits outside the fields: bit 15 is cleared for 5-5-5 and the top
// byte for 32 bits. The references write those bits as 0 in blended pixels, so the start picture
// follows the same rule.
std::vector<uint32_t> RandomRaw(std::mt19937& rng, const Layout& l, int n) {
    std::vector<uint32_t> p(static_cast<size_t>(n));
    for (auto& v : p)
        v = l.sixteen ? (rng() & 0xFFFF) & (l.depth == 15 ? 0x7FFF : 0xFFFF) : (rng() & 0xFFFFFF);
    return p;
}

// Reads the surface row by row, so that index y * width + x matches the expected vectors.
std::vector<uint32_t> Surface(DDImage& image) {
    std::vector<uint32_t> p;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            p.push_back(RawPixel(image, x, y));
    return p;
}

std::unique_ptr<MemoryImage> Soft(const std::vector<uint32_t>& pixels, int w, int h) {
    auto image = std::make_unique<MemoryImage>();
    image->SetBits(pixels.data(), w, h, true);
    return image;
}

}  // namespace

TEST(DDImageRotated, SurfaceFormsMatchPerChannelReference) {
    std::mt19937 rng(21);
    // White takes the untinted formulas. The second colour differs from it by one step of alpha,
    // and the third has a different value in each channel, so swapped channels would be noticed.
    const Color colours[] = {Color::White, Color(255, 255, 255, 254), Color(200, 100, 50, 180)};
    for (const Layout& l : kLayouts) {
        DisplayRig rig(l.depth);
        ASSERT_EQ(rig.Init(), 0);
        for (int rgbOrder : {1, 0}) {
            for (double angle : {0.0, 0.4, 1.5707963267948966, 2.7}) {
                for (const Color& colour : colours) {
                    for (int mode : {0, 1}) {
                        for (bool palettize : {false, true}) {
                            // The sizes are not square and the source differs from the destination
                            // in both, so a mix-up of width and height cannot cancel out.
                            const int sw = 11, sh = 9, dw = 32, dh = 28;
                            const std::vector<uint32_t> src = RandomArgb(rng, sw * sh);
                            const std::vector<uint32_t> raw = RandomRaw(rng, l, dw * dh);
                            auto source = Soft(src, sw, sh);
                            if (palettize) {
                                // With 99 pixels the source has at most 99 colours, few enough for
                                // a palette. The expected picture is still computed from src, so
                                // the palette form must draw exactly the same.
                                ASSERT_TRUE(source->Palettize());
                            }
                            auto dest = MakeSurfaceImage(rig.dd.get(), dw, dh, raw);
                            // The fractional position makes the blit filter even at angle 0. The
                            // source rectangle leaves out column 0, and the clip leaves a border
                            // of the surface free, so reading or writing past either would change
                            // the comparison.
                            const Draw a{7.25f, 6.5f, Rect(1, 0, 10, 9), Rect(2, 1, 28, 26), colour, mode,
                                         angle,  5.0f, 4.5f};
                            // The order flag is global and normally set by the display. It is
                            // changed for this one draw and put back at once, so the next image
                            // and rig start from the real value.
                            const uint8_t saved = gDDrawRGBOrder;
                            gDDrawRGBOrder = uint8_t(rgbOrder);
                            dest->BltRotated(source.get(), a.x, a.y, a.src, a.clip, a.color, a.mode, a.angle, a.cx,
                                             a.cy);
                            gDDrawRGBOrder = saved;
                            std::vector<uint32_t> want = raw;
                            // The walk hands over the four taps and weights of each pixel the draw
                            // should touch. Each entry of want still holds the raw word at that
                            // moment, which is the destination value the blend needs.
                            ForEachReferenceSample(src, sw, a, [&](int x, int y, const uint32_t* tap, const int* wk) {
                                uint32_t& d = want[size_t(y) * dw + size_t(x)];
                                d = RefSurfacePixel(l, rgbOrder == 1, d, tap, wk, a.color, a.mode);
                            });
                            const std::vector<uint32_t> got = Surface(*dest);
                            int bad = 0;
                            // Stops after three wrong pixels, since one wrong formula would
                            // otherwise print hundreds of lines for each combination.
                            for (size_t i = 0; i < got.size() && bad < 3; ++i) {
                                if (got[i] != want[i]) {
                                    ++bad;
                                    ADD_FAILURE() << "depth " << l.depth << " order " << rgbOrder << " angle "
                                                  << angle << " mode " << mode << " tint " << !colour.EqualsWhite()
                                                  << " at " << i % dw << "," << i / dw << std::hex << " got "
                                                  << got[i] << " want " << want[i];
                                }
                            }
                            // A draw on the surface makes a copy in memory out of date, so it has
                            // to be gone afterwards.
                            EXPECT_FALSE(dest->bits) << "the surface holds the pixels";
                        }
                    }
                }
            }
        }
    }
}

// Pixel (4, 4) lies under the fully transparent source. Its colour comes out as dc * 256 >> 8 =
// dc, but the word is written again without the 0xAB on top. Pixel (0, 0) is outside the blit and
// keeps its whole word.
TEST(DDImageRotated, EmptySampleRewritesThePixelAndClearsTheTopByte) {
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    auto source = Soft(std::vector<uint32_t>(6 * 6, 0x00FFFFFFu), 6, 6);
    auto dest = MakeSurfaceImage(rig.dd.get(), 12, 12, std::vector<uint32_t>(144, 0xAB123456u));
    dest->BltRotated(source.get(), 2, 2, Rect(0, 0, 6, 6), Rect(0, 0, 12, 12), Color::White, 0, 0.0, 0, 0);
    EXPECT_EQ(RawPixel(*dest, 4, 4), 0x00123456u);
    EXPECT_EQ(RawPixel(*dest, 0, 0), 0xAB123456u);
}

// Runs the same call on a DDImage and on a MemoryImage and expects equal pixels. The display is 16
// bits deep, so a detour through a surface would cost low colour bits and show up here.
TEST(DDImageRotated, ImageWithAlphaIsDrawnInItsOwnPixels) {
    DisplayRig rig(16);
    ASSERT_EQ(rig.Init(), 0);
    std::mt19937 rng(4);
    const std::vector<uint32_t> src = RandomArgb(rng, 10 * 10);
    const std::vector<uint32_t> dst = RandomArgb(rng, 20 * 20);
    auto source = Soft(src, 10, 10);
    DDImage dest(rig.dd.get());
    dest.SetBits(dst.data(), 20, 20, true);
    // Guards the set-up: without alpha in the destination the draw would take the surface route
    // and the test would check something else.
    ASSERT_TRUE(dest.hasAlpha);
    dest.BltRotated(source.get(), 4.5f, 3, Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), Color(90, 80, 70, 200), 0, 0.8, 5,
                    5);
    auto expected = Soft(dst, 20, 20);
    expected->BltRotated(source.get(), 4.5f, 3, Rect(0, 0, 10, 10), Rect(0, 0, 20, 20), Color(90, 80, 70, 200), 0,
                         0.8, 5, 5);
    ASSERT_TRUE(dest.GetBits());
    EXPECT_EQ(std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 400),
              std::vector<uint32_t>(expected->GetBits(), expected->GetBits() + 400));
    EXPECT_FALSE(dest.surface);
}

TEST(DDImageRotated, NoLockAndForeignSourcesDrawNothingAndKeepTheBuffers) {
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    auto source = Soft(std::vector<uint32_t>(8 * 8, 0xFFFFFFFFu), 8, 8);
    const std::vector<uint32_t> raw(16 * 16, 0x00102030u);
    auto dest = MakeSurfaceImage(rig.dd.get(), 16, 16, raw);
    dest->GetBits();  // a second copy of the pixels, which must survive
    // The blit must leave the surface alone while this is set, yet the source still counts as
    // drawn.
    dest->noLock = true;
    dest->BltRotated(source.get(), 2, 2, Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), Color::White, 0, 0.3, 4, 4);
    EXPECT_TRUE(source->drawn);
    // Cleared again so that the next call can be turned down for one reason alone: its source is a
    // bare Image and no MemoryImage.
    dest->noLock = false;
    Image plain;
    plain.width = 8;
    plain.height = 8;
    dest->BltRotated(&plain, 2, 2, Rect(0, 0, 8, 8), Rect(0, 0, 16, 16), Color::White, 0, 0.3, 4, 4);
    EXPECT_TRUE(plain.drawn);
    EXPECT_TRUE(dest->bits);
    EXPECT_EQ(Surface(*dest), raw);
}

// ---------------------------------------------------------------- stretch

namespace {

// The nearest-stretch pixel for destination d and native word v.
uint32_t RefStretchPixel(const Layout& l, uint32_t d, uint32_t v, const Color& col, int mode) {
    // The native word holds its alpha in the top byte and the colour below it in the surface's own
    // layout, in 16-bit formats as well.
    const uint32_t sa = v >> 24;
    const uint32_t ca = uint32_t(col.GetAlpha());
    const uint32_t tint[3] = {uint32_t(col.GetRed()), uint32_t(col.GetGreen()), uint32_t(col.GetBlue())};
    const bool white = col.EqualsWhite();
    // A sample without effect returns d untouched, top byte included, unlike the rotated blit. The
    // tinted test rounds down first: sa = 1 with ca = 140 gives 140 / 255 = 0 and is skipped.
    if (mode == 0 && (white ? sa == 0 : sa * ca / 255 == 0))
        return d;
    if (mode == 1 && v == 0)
        return d;
    // An untinted blend into 32 bits carries the sample's alpha byte into the surface. The tinted
    // and adding forms leave the top byte 0.
    uint32_t out = mode == 0 && white ? (l.sixteen ? 0 : v & 0xFF000000u) : 0;
    for (int i = 0; i < 3; ++i) {
        const Chan& c = l.ch[i];
        const uint32_t dc = Field(d, c), vc = Field(v, c), k = tint[i] * ca / 255, top = (1u << c.bits) - 1;
        // In the untinted blend vc is added unscaled, so the native word must already hold colour
        // multiplied by alpha. In the tinted blend both products share one division: for sa = 255,
        // ca = 140 and a tint of 255, two full 5-bit fields give (31 * 116 + 31 * 140) / 256 = 31,
        // with no loss.
        uint32_t f;
        if (mode == 0 && white)
            f = vc + dc * (256 - sa) / 256;
        else if (mode == 0)
            f = (dc * (256 - sa * ca / 255) + vc * k) / 256;
        else if (white)
            f = std::min(dc + vc, top);
        else
            f = std::min(dc + vc * k / 256, top);
        out |= f << c.shift;
    }
    return out;
}

}  // namespace

TEST(DDImageStretch, NearestStretchMatchesPerChannelReference) {
    std::mt19937 rng(31);
    const Color colours[] = {Color::White, Color(180, 90, 255, 140)};
    for (const Layout& l : kLayouts) {
        DisplayRig rig(l.depth);
        ASSERT_EQ(rig.Init(), 0);
        for (bool mirror : {false, true}) {
            for (const Color& colour : colours) {
                for (int mode : {0, 1}) {
                    const int sw = 7, sh = 5, dw = 30, dh = 24;
                    std::vector<uint32_t> src = RandomArgb(rng, sw * sh);
                    src[3] = 0xFF000000u;  // black, skipped when adding
                    // Runs of wholly transparent and wholly opaque samples.
                    for (int x = 0; x < sw; ++x) {
                        // Row 1 becomes wholly transparent and row 2 wholly opaque, so that code
                        // handling several pixels at once meets groups of a single kind as well as
                        // mixed ones.
                        src[size_t(sw + x)] &= 0x00FFFFFFu;
                        src[size_t(2 * sw + x)] |= 0xFF000000u;
                    }
                    auto source = Soft(src, sw, sh);
                    const std::vector<uint32_t> raw = RandomRaw(rng, l, dw * dh);
                    auto dest = MakeSurfaceImage(rig.dd.get(), dw, dh, raw);
                    const Rect to(3, 2, 17, 13);
                    // The last argument chooses nearest sampling for the plain stretch, which
                    // filters when it is false. The mirrored call passes false and is still held
                    // to the nearest result.
                    if (mirror)
                        dest->StretchBltMirror(source.get(), to, Rect(0, 0, sw, sh), Rect(0, 0, dw, dh), colour, mode,
                                               false);
                    else
                        dest->StretchBlt(source.get(), to, Rect(0, 0, sw, sh), Rect(0, 0, dw, dh), colour, mode, true);
                    // The reference starts from the source's own converted words, so this test
                    // checks the stretching and blending and not the conversion to the surface
                    // format.
                    const uint32_t* native = source->GetNativeAlphaData(rig.dd.get());
                    std::vector<uint32_t> want = raw;
                    // Steps are 16.16 fixed point, rounded down, so the last sample stays inside
                    // the source. Here stepX is 7 * 65536 / 17 = 26985, and column 16 reads 431760
                    // >> 16 = 6, the last source column.
                    const int stepX = int(sw * 65536.0 / to.mWidth), stepY = int(sh * 65536.0 / to.mHeight);
                    for (int j = 0; j < to.mHeight; ++j) {
                        for (int i = 0; i < to.mWidth; ++i) {
                            const uint32_t v = native[size_t((j * stepY) >> 16) * sw + size_t((i * stepX) >> 16)];
                            // Mirroring turns the destination column round, not the sampling: i =
                            // 0 lands in column 3 + 16 = 19. As 7 columns do not divide 17 evenly,
                            // sampling from the other end could place the block edges elsewhere.
                            const int x = to.mX + (mirror ? to.mWidth - 1 - i : i);
                            uint32_t& d = want[size_t(to.mY + j) * dw + size_t(x)];
                            d = RefStretchPixel(l, d, v, colour, mode);
                        }
                    }
                    EXPECT_EQ(Surface(*dest), want) << l.depth << " mirror " << mirror << " mode " << mode;
                    EXPECT_FALSE(dest->bits);

                    // Both row kernel widths and a palette form of the
                    // source give the same picture.
                    for (bool wide : {true, false})
                        for (bool palette : {false, true}) {
                            auto again = Soft(src, sw, sh);
                            if (palette) {
                                ASSERT_TRUE(again->Palettize());
                            }
                            // Starts from the same raw words again, because blending onto an
                            // already drawn surface would give another picture.
                            auto other = MakeSurfaceImage(rig.dd.get(), dw, dh, raw);
                            AllowWideRowKernels(wide);
                            if (mirror)
                                other->StretchBltMirror(again.get(), to, Rect(0, 0, sw, sh), Rect(0, 0, dw, dh),
                                                        colour, mode, false);
                            else
                                other->StretchBlt(again.get(), to, Rect(0, 0, sw, sh), Rect(0, 0, dw, dh), colour,
                                                  mode, true);
                            // The kernel switch is global, so the wide form is allowed again
                            // before the next image is drawn.
                            AllowWideRowKernels(true);
                            EXPECT_EQ(Surface(*other), want)
                                << l.depth << (wide ? " wide" : " 4-pixel") << ", palette " << palette;
                        }
                }
            }
        }
    }
}

// Each source pixel becomes a 2 x 2 block. For x = 3, y = 2 the formula gives 0x10 * (1 + 1 + 2) =
// 0x40, the last source pixel. The probes at (0, 0) and (5, 5) lie just outside the 4 x 4 target.
TEST(DDImageStretch, TwoByTwoBecomesBlocksAndMirrorReversesColumns) {
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    auto source = Soft({0xFF100000u, 0xFF200000u, 0xFF300000u, 0xFF400000u}, 2, 2);
    auto dest = MakeSurfaceImage(rig.dd.get(), 8, 8, std::vector<uint32_t>(64, 0));
    dest->StretchBlt(source.get(), Rect(1, 1, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 8, 8), Color::White, 0, true);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(RawPixel(*dest, 1 + x, 1 + y), 0xFF000000u | uint32_t(0x10 * (1 + x / 2 + 2 * (y / 2))) << 16);
    EXPECT_EQ(RawPixel(*dest, 0, 0), 0u);
    EXPECT_EQ(RawPixel(*dest, 5, 5), 0u);

    auto row = Soft({0xFF0000AAu, 0xFF0000BBu, 0xFF0000CCu}, 3, 1);
    dest->StretchBltMirror(row.get(), Rect(2, 7, 3, 1), Rect(0, 0, 3, 1), Rect(0, 0, 8, 8), Color::White, 0, true);
    EXPECT_EQ(RawPixel(*dest, 2, 7), 0xFF0000CCu);
    EXPECT_EQ(RawPixel(*dest, 3, 7), 0xFF0000BBu);
    EXPECT_EQ(RawPixel(*dest, 4, 7), 0xFF0000AAu);
}

TEST(DDImageStretch, NothingDrawnKeepsTheBuffers) {
    DisplayRig rig(16);
    ASSERT_EQ(rig.Init(), 0);
    auto source = Soft(std::vector<uint32_t>(4, 0xFFFFFFFFu), 2, 2);
    const std::vector<uint32_t> raw(64, 0x1234);
    auto dest = MakeSurfaceImage(rig.dd.get(), 8, 8, raw);
    // Creates the copy in memory that the checks below look for; without it they could not tell a
    // kept buffer from one that never existed.
    dest->GetBits();
    // Outside the clip; a tint of alpha 0; a foreign source; a multiplying mode.
    dest->StretchBlt(source.get(), Rect(20, 20, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 8, 8), Color::White, 0, true);
    EXPECT_TRUE(dest->bits);
    Image plain;
    plain.width = 2;
    plain.height = 2;
    dest->StretchBlt(&plain, Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 8, 8), Color::White, 0, true);
    dest->StretchBlt(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 8, 8), Color::White, 2, true);
    EXPECT_TRUE(dest->bits);
    EXPECT_EQ(Surface(*dest), raw);
    // The tint with alpha 0 comes last, and for it just the surface pixels are checked, not
    // whether the copy in memory survives.
    dest->StretchBlt(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 8, 8), Color(255, 0, 0, 0), 0, true);
    EXPECT_EQ(Surface(*dest), raw);
}

TEST(DDImageStretch, SmoothStretchFiltersThroughATemporaryImage) {
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    std::mt19937 rng(8);
    std::vector<uint32_t> src(6 * 5);
    for (auto& p : src)
        p = 0xFF000000u | (rng() & 0xFFFFFF);
    auto source = Soft(src, 6, 5);
    const std::vector<uint32_t> raw(20 * 20, 0x00404040u);
    auto dest = MakeSurfaceImage(rig.dd.get(), 20, 20, raw);
    dest->StretchBlt(source.get(), Rect(2, 3, 13, 9), Rect(0, 0, 6, 5), Rect(0, 0, 15, 10), Color::White, 0, false);
    // The same filtered pixels blitted from a software image of the
    // clipped size.
    Rect clipped;
    DoubleRect q;
    // The target covers rows 3 to 11 and the clip ends after row 9, so 7 of 9 rows remain, while
    // columns 2 to 14 just fit. The source part for the clipped area goes to q in fractions, which
    // keeps the filter in step with the unclipped stretch.
    ASSERT_TRUE(GetStretchBlitRects(Rect(2, 3, 13, 9), Rect(0, 0, 15, 10), Rect(0, 0, 6, 5), clipped, q));
    ASSERT_EQ(clipped, Rect(2, 3, 13, 7));
    MemoryImage temp;
    temp.Create(13, 7);
    MemoryImage::SlowStretchBlt(&temp, source.get(), Rect(0, 0, 13, 7), q);
    auto expected = MakeSurfaceImage(rig.dd.get(), 20, 20, raw);
    expected->Blt(&temp, 2, 3, Rect(0, 0, 13, 7), Color::White, 0);
    EXPECT_EQ(Surface(*dest), Surface(*expected));
    // Two blits that both drew nothing would also be equal, so the result must differ from the
    // start picture.
    EXPECT_NE(Surface(*dest), raw);
}

// The counterpart of the test above for a destination with alpha: the result must equal the
// software image's own smooth stretch in all 256 pixels.
TEST(DDImageStretch, SmoothStretchIntoImageWithAlphaUsesItsOwnPixels) {
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    std::mt19937 rng(2);
    const std::vector<uint32_t> src = RandomArgb(rng, 5 * 5);
    const std::vector<uint32_t> dst = RandomArgb(rng, 16 * 16);
    auto source = Soft(src, 5, 5);
    DDImage dest(rig.dd.get());
    dest.SetBits(dst.data(), 16, 16, true);
    dest.StretchBlt(source.get(), Rect(1, 2, 12, 9), Rect(0, 0, 5, 5), Rect(0, 0, 16, 16), Color::White, 0, false);
    auto expected = Soft(dst, 16, 16);
    expected->StretchBlt(source.get(), Rect(1, 2, 12, 9), Rect(0, 0, 5, 5), Rect(0, 0, 16, 16), Color::White, 0,
                         false);
    EXPECT_EQ(std::vector<uint32_t>(dest.GetBits(), dest.GetBits() + 256),
              std::vector<uint32_t>(expected->GetBits(), expected->GetBits() + 256));
}

// Both images are surfaces, and the 5-6-5 words must arrive unchanged. Each probe sits in a
// different 2 x 2 block, and (4, 4) is the first pixel past the target.
TEST(DDImageStretch, OpaqueSurfaceSourceIsStretchedByTheSurface) {
    DisplayRig rig(16);
    ASSERT_EQ(rig.Init(), 0);
    auto source = MakeSurfaceImage(rig.dd.get(), 2, 2, {0xF800, 0x07E0, 0x001F, 0xFFFF});
    auto dest = MakeSurfaceImage(rig.dd.get(), 8, 8, std::vector<uint32_t>(64, 0));
    dest->StretchBlt(source.get(), Rect(0, 0, 4, 4), Rect(0, 0, 2, 2), Rect(0, 0, 8, 8), Color::White, 0, true);
    EXPECT_EQ(RawPixel(*dest, 1, 1), 0xF800u);
    EXPECT_EQ(RawPixel(*dest, 2, 1), 0x07E0u);
    EXPECT_EQ(RawPixel(*dest, 1, 3), 0x001Fu);
    EXPECT_EQ(RawPixel(*dest, 3, 3), 0xFFFFu);
    EXPECT_EQ(RawPixel(*dest, 4, 4), 0u);
}
