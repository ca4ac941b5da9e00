// Surface blits in 5-6-5, 5-5-5 and 32-bit surfaces against a slow
// per-channel reference: the alpha path untinted and tinted, additive,
// mirrored, the volatile way and the surface-to-surface copy.
#include "tests/framework/graphics/dd_test_support.hpp"

#include "framework/graphics/pixel_rows.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

using namespace Orvo;
using OrvoTest::DisplayRig;
using OrvoTest::MakeSurfaceImage;
using OrvoTest::RawPixel;

namespace {

// One colour channel in a raw pixel word. max does two jobs: after the shift it is the mask that
// isolates the field, and it is the ceiling at which the additive reference saturates, so it must
// stay of the form 2^n - 1.
struct Chan {
    int shift;
    uint32_t max;
};

// The channels are listed red, green, blue, and that order is relied on: the references pair ch[i]
// with the tint weight k[i], and the volatile test finds the matching source byte with a shift of
// 16 - 8 * c. The flag sixteen means two-byte pixels, so it is true for depth 15 as well.
struct Layout {
    uint32_t depth;
    bool sixteen;
    Chan ch[3];
};

// The 5-6-5 entry has to stay first, because the long-run test takes kLayouts[0] as the match for
// its depth 16 display.
const Layout kLayouts[] = {
    {16, true, {{11, 31}, {5, 63}, {0, 31}}},
    {15, true, {{10, 31}, {5, 31}, {0, 31}}},
    {32, false, {{16, 255}, {8, 255}, {0, 255}}},
};

uint32_t Field(uint32_t p, const Chan& c) { return (p >> c.shift) & c.max; }

// The blend of the alpha path for destination d and the source's
// premultiplied display word v, channel by channel. 16-bit weights are cut
// to five bits.
uint32_t RefAlpha(const Layout& l, uint32_t d, uint32_t v, const Color& col) {
    // The display word keeps the source alpha in its top byte in the 16-bit layouts too, above the
    // colour bits.
    const uint32_t sa = v >> 24;
    // Returning d whole matters on 32-bit surfaces: the blend below rebuilds the top byte from v
    // or from 0 and would lose the destination's.
    if (sa == 0)
        return d;
    const bool white = col.EqualsWhite();
    if (white && sa == 255)
        return l.sixteen ? (v & 0xFFFF) : v;
    // The tint's alpha is folded into its colour weights. Color(200, 200, 200, 100) gives 200 *
    // 100 / 255 = 78 in each channel.
    const uint32_t ca = uint32_t(col.GetAlpha());
    const uint32_t k[3] = {uint32_t(col.GetRed()) * ca / 255, uint32_t(col.GetGreen()) * ca / 255,
                           uint32_t(col.GetBlue()) * ca / 255};
    // The destination's weight out of 256. Untinted half alpha gives 256 - 128 = 128; the same
    // pixel under a tint of alpha 100 gives 256 - 128 * 100 / 255 = 206, which a five-bit blend
    // cuts to 206 >> 3 = 25 out of 32.
    const uint32_t inv = white ? 256 - sa : 256 - sa * ca / 255;
    // Grey tints on 16-bit surfaces weigh at five bits, like the untinted
    // blend; coloured tints keep eight.
    const bool fiveBit = l.sixteen && (white || (k[0] == k[1] && k[1] == k[2]));
    // Only the untinted 32-bit blend carries the source alpha into the result's top byte; a tinted
    // one leaves it 0.
    uint32_t out = white && !l.sixteen ? (v & 0xFF000000u) : 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t vf = Field(v, l.ch[i]), df = Field(d, l.ch[i]);
        // The source is premultiplied, so the untinted case adds it unweighted. With source and
        // tint both opaque the destination is left out altogether: at eight bits inv would still
        // be 1, and a source field of 255 under weight 255 over a destination of 255 would give
        // 255 instead of 254. The last case divides the sum once, so the two products are not
        // rounded separately.
        uint32_t f;
        if (white)
            f = vf + (fiveBit ? df * (inv >> 3) / 32 : df * inv / 256);
        else if (sa == 255 && ca == 255)
            f = fiveBit ? vf * (k[i] >> 3) / 32 : vf * k[i] / 256;
        else
            f = fiveBit ? (vf * (k[i] >> 3) + df * (inv >> 3)) / 32 : (df * inv + vf * k[i]) / 256;
        out += f << l.ch[i].shift;
    }
    return out;
}

uint32_t RefAdd(const Layout& l, uint32_t d, uint32_t v, const Color& col) {
    // A black source leaves the destination word untouched, top byte included; the path below
    // starts from 0 and would clear that byte on a 32-bit surface.
    if ((v & 0xFFFFFF) == 0)
        return d;
    const uint32_t ca = uint32_t(col.GetAlpha());
    const uint32_t k[3] = {uint32_t(col.GetRed()) * ca / 255, uint32_t(col.GetGreen()) * ca / 255,
                           uint32_t(col.GetBlue()) * ca / 255};
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t vf = Field(v, l.ch[i]), df = Field(d, l.ch[i]);
        // Tint weights keep eight bits here even on 16-bit surfaces, unlike the alpha blend. A
        // field of 31 under weight 128 adds 31 * 128 / 256 = 15.
        const uint32_t add = col.EqualsWhite() ? vf : vf * k[i] / 256;
        // Each channel is clamped before it is packed, so an overflowing blue cannot carry into
        // green.
        out |= std::min(df + add, l.ch[i].max) << l.ch[i].shift;
    }
    return out;
}

// A source with every alpha class in runs of 1 to 12 pixels (long runs take
// the four-pixel loops).
std::vector<uint32_t> SourcePixels(std::mt19937& rng, int count) {
    // Class 0 is transparent, 1 opaque, 2 partial, and 3 partial with black at every fifth index.
    // Transparent pixels keep a random colour, so a blit that ignored their alpha would show.
    std::vector<uint32_t> v(static_cast<size_t>(count));
    int cls = 0, left = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const uint32_t rgb = rng() & 0xFFFFFF;
        // The pixel that starts a run is not counted in left, so a draw of 0 to 11 makes a run of
        // 1 to 12. Neighbouring runs may draw the same class and join into a longer one.
        if (left-- <= 0) {
            cls = int(rng() % 4);
            left = int(rng() % 12);
        }
        const uint32_t a = cls == 0 ? 0 : cls == 1 ? 255 : 1 + rng() % 254;
        v[i] = (a << 24) | (cls == 3 && i % 5 == 0 ? 0 : rgb);
    }
    return v;
}

// Destination noise fills the bits that hold no colour too: bit 15 in 5-5-5 and the top byte at 32
// bits. Skipped pixels must keep those bits, which the references expect by returning d.
std::vector<uint32_t> RandomRaw(std::mt19937& rng, int count, bool sixteen) {
    std::vector<uint32_t> v(static_cast<size_t>(count));
    for (uint32_t& p : v)
        p = sixteen ? rng() & 0xFFFF : rng();
    return v;
}

// The tints are picked to reach the branches of RefAlpha: untinted, opaque grey, translucent grey
// (weights of 78), a pure red with two zero weights, a translucent colour, and full white at alpha
// 77, which counts as a grey tint.
const Color kTints[] = {
    Color::White, Color(128, 128, 128, 255), Color(200, 200, 200, 100), Color(255, 0, 0, 255),
    Color(30, 160, 250, 200), Color(255, 255, 255, 77),
};

constexpr int kW = 40, kH = 5;

TEST(DDImageBlitTest, AlphaAndAdditiveBlitsMatchTheReferenceInEveryLayout)
{
    // The fixed seed makes failures repeatable. All layouts share the one generator, so an added
    // or removed draw changes the data of the cases after it.
    std::mt19937 rng(3);
    for (const Layout& l : kLayouts) {
        DisplayRig rig(l.depth);
        ASSERT_EQ(rig.Init(), 0);
        MemoryImage src;
        const std::vector<uint32_t> argb = SourcePixels(rng, kW * kH);
        src.SetBits(argb.data(), kW, kH, true);
        for (const Color& tint : kTints) {
            for (bool mirror : {false, true}) {
                SCOPED_TRACE(testing::Message() << "depth " << l.depth << " tint " << tint.GetRed() << ","
                                                << tint.GetGreen() << "," << tint.GetBlue() << "," << tint.GetAlpha()
                                                << (mirror ? " mirrored" : ""));
                // Both destinations start from the same noise, so one copy of the old pixels
                // serves both references.
                const std::vector<uint32_t> before = RandomRaw(rng, 48 * 8, l.sixteen);
                auto normal = MakeSurfaceImage(rig.dd.get(), 48, 8, before);
                auto additive = MakeSurfaceImage(rig.dd.get(), 48, 8, before);
                // The part starts inside the source and lands on columns 3 to 39 and rows 2 to 4
                // of a 48 x 8 destination, leaving a border on every side where a stray write is
                // caught. Its width of 37 is not a multiple of four.
                const Rect sr(1, 1, 37, 3);
                const int x = 3, y = 2;
                if (mirror) {
                    ASSERT_TRUE(normal->NormalBltMirror(&src, x, y, sr, tint));
                    ASSERT_TRUE(additive->AdditiveBltMirror(&src, x, y, sr, tint));
                } else {
                    ASSERT_TRUE(normal->NormalBlt(&src, x, y, sr, tint));
                    ASSERT_TRUE(additive->AdditiveBlt(&src, x, y, sr, tint));
                }
                for (int py = 0; py < 8; ++py) {
                    for (int px = 0; px < 48; ++px) {
                        const uint32_t d = before[size_t(py * 48 + px)];
                        uint32_t wantNormal = d, wantAdd = d;
                        if (px >= x && px < x + sr.mWidth && py >= y && py < y + sr.mHeight) {
                            // Mirrored, the leftmost destination column 3 takes source column 1 +
                            // 36 = 37 and the rightmost, 39, takes column 1.
                            const int col = mirror ? sr.mX + (x + sr.mWidth - 1 - px) : sr.mX + (px - x);
                            // The source word comes from ArgbToNative and not from a reference, so
                            // this test checks the blend and not the conversion.
                            const uint32_t v = ArgbToNative(argb[size_t((sr.mY + py - y) * kW + col)], *rig.dd);
                            wantNormal = RefAlpha(l, d, v, tint);
                            wantAdd = RefAdd(l, d, v, tint);
                        }
                        ASSERT_EQ(RawPixel(*normal, px, py), wantNormal) << px << "," << py;
                        ASSERT_EQ(RawPixel(*additive, px, py), wantAdd) << px << "," << py;
                    }
                }
            }
        }
    }
}

TEST(DDImageBlitTest, LongRunsOfExtremeValuesMatchTheReference)
{
    std::mt19937 rng(17);
    // Very small alphas probe the rounding. Color(200, 200, 200, 3) has weights of 2, which five
    // bits cut to 0; over an opaque source the destination weighs 253 >> 3 = 31, so a full field
    // of 31 becomes 31 * 31 / 32 = 30.
    const Color tints[] = {Color::White, Color(255, 255, 255, 254), Color(255, 0, 128, 255), Color(255, 255, 0, 1),
                           Color(1, 255, 255, 200), Color(77, 77, 77, 255), Color(200, 200, 200, 3)};
    for (const Layout& l : kLayouts) {
        DisplayRig rig(l.depth);
        ASSERT_EQ(rig.Init(), 0);
        // Rows of one alpha class each: opaque, partial from 1 to 254, half.
        std::vector<uint32_t> argb(64 * 3);
        for (int x = 0; x < 64; ++x) {
            // Each channel is either 0 or 255, the values at which a carry between packed channels
            // would show.
            const uint32_t extreme = (rng() % 2 ? 0xFF0000u : 0) | (rng() % 2 ? 0xFF00u : 0) | (rng() % 2 ? 0xFFu : 0);
            argb[size_t(x)] = 0xFF000000u | (x % 3 ? extreme : rng() & 0xFFFFFF);
            // The alpha climbs from 1 at x = 0 to 1 + 63 * 253 / 63 = 254 at x = 63, so the row
            // reaches neither the transparent nor the opaque case.
            argb[size_t(64 + x)] = (uint32_t(1 + x * 253 / 63) << 24) | (x % 2 ? 0xFFFFFFu : rng() & 0xFFFFFF);
            argb[size_t(128 + x)] = 0x80000000u | extreme;
        }
        MemoryImage src;
        src.SetBits(argb.data(), 64, 3, true);
        // The widest row kernels and the 4-pixel ones.
        for (bool wide : {true, false})
            for (const Color& tint : tints) {
                AllowWideRowKernels(wide);
                std::vector<uint32_t> before = RandomRaw(rng, 64 * 3, l.sixteen);
                // Every fifth destination pixel has all bits set, so the sums are tried at the top
                // of their range.
                for (int x = 0; x < 64; x += 5)
                    before[size_t(x)] = l.sixteen ? 0xFFFF : 0xFFFFFFFF;
                auto dest = MakeSurfaceImage(rig.dd.get(), 64, 3, before);
                ASSERT_TRUE(dest->NormalBlt(&src, 0, 0, Rect(0, 0, 64, 3), tint));
                // Switched back before the comparisons, because a failing ASSERT_EQ leaves the
                // test at once and would otherwise skip this.
                AllowWideRowKernels(true);
                for (int i = 0; i < 64 * 3; ++i) {
                    const uint32_t v = ArgbToNative(argb[size_t(i)], *rig.dd);
                    ASSERT_EQ(RawPixel(*dest, i % 64, i / 64), RefAlpha(l, before[size_t(i)], v, tint))
                        << "depth " << l.depth << " pixel " << i << " tint alpha " << tint.GetAlpha()
                        << (wide ? " wide" : " 4-pixel");
                }
            }
    }
}

TEST(DDImageBlitTest, RunsLongerThan255AndBlitsStartingInsideARun)
{
    DisplayRig rig(16);
    ASSERT_EQ(rig.Init(), 0);
    const Layout& l = kLayouts[0];
    std::vector<uint32_t> argb(400);
    // Three runs: 300 half-transparent pixels, 50 transparent and 50 opaque.
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = i < 300 ? 0x80FF8040u : (i < 350 ? 0x00000000u : 0xFF00FF00u);
    MemoryImage src;
    src.SetBits(argb.data(), 400, 1, true);
    const std::vector<uint32_t> before(420, 0x1234);
    auto dest = MakeSurfaceImage(rig.dd.get(), 420, 1, before);
    // Starting at source column 20 leaves 280 pixels of the first run, still more than 255. The
    // transparent run then covers destination columns 290 to 339 and the opaque one 340 to 389;
    // the columns outside 10 to 389 must keep 0x1234.
    ASSERT_TRUE(dest->NormalBlt(&src, 10, 0, Rect(20, 0, 380, 1), Color::White));
    for (int px = 0; px < 420; ++px) {
        uint32_t want = 0x1234;
        if (px >= 10 && px < 390)
            want = RefAlpha(l, 0x1234, ArgbToNative(argb[size_t(px - 10 + 20)], *rig.dd), Color::White);
        ASSERT_EQ(RawPixel(*dest, px, 0), want) << px;
    }
}

TEST(DDImageBlitTest, MirroredBlitWritesSourceColumnsRightToLeft)
{
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    const std::vector<uint32_t> argb = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
    MemoryImage src;
    src.SetBits(argb.data(), 3, 1, true);
    auto dest = MakeSurfaceImage(rig.dd.get(), 6, 1, std::vector<uint32_t>(6, 0));
    ASSERT_TRUE(dest->NormalBltMirror(&src, 2, 0, Rect(0, 0, 3, 1), Color::White));
    // Source column 0 lands on the last column of the target, 2 + 3 - 1 = 4.
    EXPECT_EQ(RawPixel(*dest, 4, 0), 0xFF0000FFu);
    EXPECT_EQ(RawPixel(*dest, 3, 0), 0xFF00FF00u);
    EXPECT_EQ(RawPixel(*dest, 2, 0), 0xFFFF0000u);
    EXPECT_EQ(RawPixel(*dest, 1, 0), 0u);
    EXPECT_EQ(RawPixel(*dest, 5, 0), 0u);
}

TEST(DDImageBlitTest, TopByteOfThirtyTwoBitSurfaces)
{
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    const uint32_t half = 0x80FFFFFFu;
    MemoryImage src;
    src.SetBits(&half, 1, 1, true);
    auto untinted = MakeSurfaceImage(rig.dd.get(), 1, 1, {0});
    auto tinted = MakeSurfaceImage(rig.dd.get(), 1, 1, {0});
    untinted->NormalBlt(&src, 0, 0, Rect(0, 0, 1, 1), Color::White);
    // A tint alpha of 254 is just enough to leave the untinted path, so nearly the same colour
    // ends with a different top byte.
    tinted->NormalBlt(&src, 0, 0, Rect(0, 0, 1, 1), Color(255, 255, 255, 254));
    EXPECT_EQ(RawPixel(*untinted, 0, 0) >> 24, 0x80u);
    EXPECT_EQ(RawPixel(*tinted, 0, 0) >> 24, 0u);
}

TEST(DDImageBlitTest, AdditiveSaturatesAndSkipsBlackRuns)
{
    DisplayRig rig(16);
    ASSERT_EQ(rig.Init(), 0);
    const std::vector<uint32_t> argb = {0xFF000000u, 0xFF0800FFu, 0xFF080808u};
    MemoryImage src;
    src.SetBits(argb.data(), 3, 1, true);
    auto dest = MakeSurfaceImage(rig.dd.get(), 3, 1, {0xFFFF, 0x07FF, 0x0000});
    ASSERT_TRUE(dest->AdditiveBlt(&src, 0, 0, Rect(0, 0, 3, 1), Color::White));
    EXPECT_EQ(RawPixel(*dest, 0, 0), 0xFFFFu);             // black: skipped
    // The source adds red 1 and blue 31 to green 63 and blue 31. Blue stays at 31 and does not
    // carry into green, giving 0x0FFF.
    EXPECT_EQ(RawPixel(*dest, 1, 0), 0x0FFFu);             // blue stays at its maximum
    // 8 in each channel becomes 8 >> 3 = 1 in red and blue but 8 >> 2 = 2 in the six-bit green.
    EXPECT_EQ(RawPixel(*dest, 2, 0), (1u << 11) | (2u << 5) | 1u);
}

TEST(DDImageBlitTest, VolatileSourcesBlendEveryPixelByItsAlpha)
{
    std::mt19937 rng(5);
    for (const Layout& l : kLayouts) {
        // gDDrawRGBOrder selects the blend under test: 0 is held to an exact formula, 1 to a
        // tolerance.
        for (uint8_t order : {1, 0}) {
            DisplayRig rig(l.depth);
            ASSERT_EQ(rig.Init(), 0);
            std::vector<uint32_t> argb(32);
            for (uint32_t& p : argb)
                p = rng();
            argb[0] = 0x00FFFFFFu;  // alpha 0 still goes through the blend
            argb[1] = 0xFF123456u;
            MemoryImage src;
            src.SetBits(argb.data(), 32, 1, true);
            src.SetVolatile(true);
            const std::vector<uint32_t> before = RandomRaw(rng, 32, l.sixteen);
            auto dest = MakeSurfaceImage(rig.dd.get(), 32, 1, before);
            gDDrawRGBOrder = order;
            ASSERT_TRUE(dest->NormalBlt(&src, 0, 0, Rect(0, 0, 32, 1), Color::White));
            // The order is a global, so it is put back before any check can end the test.
            gDDrawRGBOrder = 1;
            // No derived forms are built for a volatile source.
            EXPECT_EQ(src.nativeAlphaData, nullptr);
            for (int i = 0; i < 32; ++i) {
                const uint32_t s = argb[size_t(i)], d = before[size_t(i)], got = RawPixel(*dest, i, 0);
                const uint32_t a = s >> 24;
                if (!l.sixteen) {
                    // Volatile blits clear the top byte, where the untinted blend of an ordinary
                    // source stores its alpha.
                    EXPECT_EQ(got >> 24, 0u);
                }
                for (int c = 0; c < 3; ++c) {
                    const uint64_t cv = (s >> (16 - 8 * c)) & 0xFF, max = l.ch[c].max;
                    const uint64_t df = Field(d, l.ch[c]);
                    const int sh = l.ch[c].shift;
                    const uint64_t gotField = Field(got, l.ch[c]);
                    if (!order) {
                        // The per-channel form, exactly: destination by
                        // 256 - a plus the colour by a, rounded at the
                        // channel's half step.
                        const uint64_t colour = l.sixteen ? (cv * a * (max << sh)) >> 8 : ((cv * a) >> 8) * (max << sh);
                        // Adding half of the channel's top value before the shift does the
                        // rounding. For 5-6-5 blue with colour 255, alpha 128 and a destination of
                        // 0, colour is 3952 and (3952 + 15) >> 8 = 15.
                        const uint64_t want = ((df << sh) * (256 - a) + colour + ((max << sh) >> 1)) >> (8 + sh);
                        EXPECT_EQ(gotField, want & max) << "depth " << l.depth << " pixel " << i << " channel " << c;
                        continue;
                    }
                    // The combined-channel forms stay within two steps of
                    // the ideal blend (the 16-bit one weighs by 5-bit alpha).
                    const double w = l.sixteen ? double(a >> 3) / 32.0 : double(a) / 256.0;
                    // In 16-bit layouts alpha 255 weighs 31/32, so even an opaque volatile pixel
                    // keeps a trace of the destination. The tolerance below is in steps of the
                    // channel, so two steps are 2 of 31 there and 2 of 255 at 32 bits.
                    const double ideal = double(df) + (double(cv) * double(max) / 255.0 - double(df)) * w;
                    EXPECT_LE(std::abs(double(gotField) - ideal), 2.0)
                        << "depth " << l.depth << " pixel " << i << " channel " << c;
                }
                if (i == 0) {
                    // Alpha 0: the colour bits keep their value, the rest is 0.
                    const uint32_t colourBits = l.depth == 16 ? 0xFFFFu : l.depth == 15 ? 0x7FFFu : 0xFFFFFFu;
                    // At depth 15 this means bit 15 is cleared even where the colour is unchanged:
                    // 0x8001 becomes 0x0001.
                    EXPECT_EQ(got, d & colourBits) << "depth " << l.depth << " order " << int(order);
                }
            }
        }
    }
}

TEST(DDImageBlitTest, OpaqueSurfaceSourcesAreCopiedSurfaceToSurface)
{
    DisplayRig rig(16);
    ASSERT_EQ(rig.Init(), 0);
    // Transparent first pixel: copied with the source colour key.
    const std::vector<uint32_t> argb = {0x00000000u, 0xFFFF0000u, 0xFF00FF00u};
    DDImage src(rig.dd.get());
    src.SetBits(argb.data(), 3, 1, true);
    ASSERT_NE(src.GetSurface(), nullptr);
    auto dest = MakeSurfaceImage(rig.dd.get(), 4, 1, {0x1111, 0x1111, 0x1111, 0x1111});
    ASSERT_TRUE(dest->LockSurface());  // a held lock survives the copy
    ASSERT_TRUE(dest->NormalBlt(&src, 1, 0, Rect(0, 0, 3, 1), Color::White));
    // The blit must hand back the caller's lock as it found it: one lock on the image, one on the
    // surface, and a pixel pointer in the description.
    EXPECT_EQ(dest->lockCount, 1);
    EXPECT_EQ(dest->surface->LockCount(), 1);
    EXPECT_NE(dest->lockDesc.pixels, nullptr);
    dest->UnlockSurface();
    EXPECT_EQ(RawPixel(*dest, 1, 0), 0x1111u);
    EXPECT_EQ(RawPixel(*dest, 2, 0), 0xF800u);
    EXPECT_EQ(RawPixel(*dest, 3, 0), 0x07E0u);
    // The software path builds nativeAlphaData, so a null here shows that the pixels went from
    // surface to surface.
    EXPECT_EQ(src.nativeAlphaData, nullptr);

    // A video-memory source into a system-memory destination goes through
    // the software copy.
    src.SetVideoMemory(true);
    ASSERT_NE(src.GetSurface(), nullptr);
    auto sysDest = MakeSurfaceImage(rig.dd.get(), 4, 1, {0x1111, 0x1111, 0x1111, 0x1111});
    ASSERT_TRUE(sysDest->NormalBlt(&src, 1, 0, Rect(0, 0, 3, 1), Color::White));
    // The opposite sign from the first half: the derived pixels now exist, so the software path
    // ran.
    EXPECT_NE(src.nativeAlphaData, nullptr);
    EXPECT_EQ(RawPixel(*sysDest, 1, 0), 0x1111u);
    EXPECT_EQ(RawPixel(*sysDest, 2, 0), 0xF800u);

    // No-lock destinations take no copy either.
    auto locked = MakeSurfaceImage(rig.dd.get(), 4, 1, {0, 0, 0, 0});
    locked->noLock = true;
    // The source is still in video memory, as in the blit before. With noLock set the call reports
    // failure and column 1 stays 0, although the source pixel there is opaque red.
    EXPECT_FALSE(locked->NormalBlt(&src, 0, 0, Rect(0, 0, 3, 1), Color::White));
    EXPECT_EQ(RawPixel(*locked, 1, 0), 0u);
}

TEST(DDImageBlitTest, BltDispatchDropsTheOtherBuffersOnlyAfterDrawing)
{
    DisplayRig rig(32);
    ASSERT_EQ(rig.Init(), 0);
    const uint32_t red = 0xFFFF0000u;
    MemoryImage src;
    src.SetBits(&red, 1, 1, true);
    DDImage dest(rig.dd.get());
    const uint32_t black[2] = {0xFF000000u, 0xFF000000u};
    dest.SetBits(black, 2, 1, true);

    dest.Blt(&src, 1, 0, Rect(0, 0, 1, 1), Color::White, DRAWMODE_NORMAL);
    EXPECT_TRUE(src.drawn);
    // The surface now holds the newest pixels, so a copy left in bits would be out of date.
    EXPECT_EQ(dest.bits, nullptr);
    EXPECT_EQ(RawPixel(dest, 1, 0), 0xFFFF0000u);

    // Multiply mode draws nothing on a surface and keeps the read-back pixels.
    dest.GetBits();
    dest.Blt(&src, 0, 0, Rect(0, 0, 1, 1), Color::White, DRAWMODE_MULTIPLY);
    ASSERT_NE(dest.bits, nullptr);
    EXPECT_EQ(dest.bits[0], 0xFF000000u);

    // Sources that are not software images draw nothing.
    Image other;
    EXPECT_FALSE(dest.NormalBlt(&other, 0, 0, Rect(0, 0, 1, 1), Color::White));
    // The source is marked as drawn even though the blit returned false.
    EXPECT_TRUE(other.drawn);
}

}  // namespace
