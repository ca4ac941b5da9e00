// The software drawing checked against a slow per-channel transcription of
// its arithmetic, plus the golden values of the drawing rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/pixel_rows.hpp"
#include "framework/rasterizer/span_types.hpp"

using namespace Orvo;

namespace {

struct Px {
    int a, r, g, b;
};

Px Unpack(uint32_t p) {
    return {int(p >> 24), int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
}

uint32_t Pack(const Px& p) {
    return (uint32_t(p.a) << 24) | (uint32_t(p.r) << 16) | (uint32_t(p.g) << 8) | uint32_t(p.b);
}

// The normal blend, channel by channel.
uint32_t RefBlend(uint32_t dst, int sr, int sg, int sb, int sa) {
    if (sa == 0)
        return dst;
    const Px d = Unpack(dst);
    const int A = d.a + (255 - d.a) * sa / 255;
    const int w = sa * 255 / A;
    return Pack({A, (sr * w + d.r * (256 - w)) / 256, (sg * w + d.g * (256 - w)) / 256,
                 (sb * w + d.b * (256 - w)) / 256});
}

// The run-length path's blend over an opaque destination.
uint32_t RefOverOpaque(uint32_t dst, uint32_t src) {
    const Px d = Unpack(dst), s = Unpack(src);
    const int sa = s.a;
    return Pack({255, (s.r * sa + d.r * (256 - sa)) / 256, (s.g * sa + d.g * (256 - sa)) / 256,
                 (s.b * sa) / 256 + (d.b * (256 - sa)) / 256});
}

uint32_t RefNormalBltPixel(uint32_t dst, uint32_t src, const Color& c, bool opaqueDest) {
    const Px s = Unpack(src);
    if (opaqueDest && c.EqualsWhite()) {
        if (s.a == 255)
            return src;
        if (s.a == 0)
            return dst;
        return RefOverOpaque(dst, src);
    }
    if (c.EqualsWhite())
        return RefBlend(dst, s.r, s.g, s.b, s.a);
    const int sa = c.GetAlpha() * s.a / 255;
    if (sa == 0)
        return dst;
    return RefBlend(dst, s.r * c.GetRed() / 256, s.g * c.GetGreen() / 256, s.b * c.GetBlue() / 256, sa);
}

int Sat(int v) {
    return v > 255 ? 255 : v;
}

uint32_t RefAdditivePixel(uint32_t dst, uint32_t src, const Color& c, bool srcHasAlpha) {
    const Px d = Unpack(dst), s = Unpack(src);
    int k[3];
    const int sc[3] = {s.r, s.g, s.b};
    const int cc[3] = {c.GetRed(), c.GetGreen(), c.GetBlue()};
    for (int i = 0; i < 3; ++i) {
        if (c.EqualsWhite())
            k[i] = srcHasAlpha ? sc[i] * s.a / 256 : sc[i];
        else {
            const int kc = c.GetAlpha() * cc[i] / 255;
            k[i] = srcHasAlpha ? sc[i] * kc * s.a / 65536 : sc[i] * kc / 256;
        }
    }
    return Pack({d.a, Sat(d.r + k[0]), Sat(d.g + k[1]), Sat(d.b + k[2])});
}

uint32_t RandomPixel(std::mt19937& rng) {
    const uint32_t rgb = rng() & 0xFFFFFF;
    switch (rng() % 4) {
    case 0:
        return rgb;  // transparent
    case 1:
        return 0xFF000000u | rgb;
    default:
        return ((rng() % 256) << 24) | rgb;
    }
}

class DrawTest : public ::testing::Test {
protected:
    std::unique_ptr<MemoryImage> Make(int w, int h, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<MemoryImage>(&registry);
        image->SetBits(pixels.data(), w, h, true);
        return image;
    }
    std::unique_ptr<MemoryImage> Fill(int w, int h, uint32_t value) {
        return Make(w, h, std::vector<uint32_t>(size_t(w) * size_t(h), value));
    }
    std::unique_ptr<MemoryImage> Random(int w, int h, std::mt19937& rng, bool opaque = false) {
        std::vector<uint32_t> p(static_cast<size_t>(w * h));
        for (uint32_t& v : p)
            v = opaque ? (0xFF000000u | rng()) : RandomPixel(rng);
        return Make(w, h, p);
    }
    static std::vector<uint32_t> Pixels(MemoryImage& image) {
        const uint32_t* p = image.GetBits();
        return std::vector<uint32_t>(p, p + size_t(image.width) * size_t(image.height));
    }

    ImageRegistry registry;
};

// Runs a check with the widest row kernels and again with the 4-pixel ones.
template <typename Fn>
void ForEachKernelWidth(Fn fn) {
    for (bool wide : {true, false}) {
        SCOPED_TRACE(wide ? "wide kernels" : "4-pixel kernels");
        AllowWideRowKernels(wide);
        fn();
    }
    AllowWideRowKernels(true);
}

}  // namespace

TEST_F(DrawTest, FillRectGoldenValues) {
    auto white = Fill(1, 1, 0xFFFFFFFF);
    white->FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0, 128), 0);
    EXPECT_EQ(white->bits[0], 0xFFFF7F7Fu);

    auto clear = Fill(1, 1, 0x00000000);
    clear->FillRect(Rect(0, 0, 1, 1), Color(255, 0, 0, 128), 0);
    EXPECT_EQ(clear->bits[0], 0x80FE0000u);  // weight 255: 255 * 255 / 256 = 254

    auto opaque = Fill(2, 1, 0x00123456);
    opaque->FillRect(Rect(1, 0, 1, 1), Color(1, 2, 3, 255), 1);  // mode ignored
    EXPECT_EQ(opaque->bits[0], 0x00123456u);
    EXPECT_EQ(opaque->bits[1], 0xFF010203u);

    auto none = Fill(1, 1, 0x12345678);
    none->FillRect(Rect(0, 0, 1, 1), Color(9, 9, 9, 0), 0);
    EXPECT_EQ(none->bits[0], 0x12345678u);
}

TEST_F(DrawTest, FillRectMatchesReference) {
    ForEachKernelWidth([&] {
        std::mt19937 rng(1);
        for (int alpha : {1, 77, 128, 254}) {
            // Opaque destinations take the vector path, the others mostly the
            // per-pixel one.
            auto image = Random(16, 8, rng, alpha % 2 == 0);
            std::vector<uint32_t> expect = Pixels(*image);
            const Color c(int(rng() % 256), int(rng() % 256), int(rng() % 256), alpha);
            const Rect r(3, 2, 9, 5);
            for (int y = r.mY; y < r.mY + r.mHeight; ++y)
                for (int x = r.mX; x < r.mX + r.mWidth; ++x)
                    expect[size_t(y * 16 + x)] =
                        RefBlend(expect[size_t(y * 16 + x)], c.GetRed(), c.GetGreen(), c.GetBlue(), alpha);
            image->FillRect(r, c, 0);
            EXPECT_EQ(Pixels(*image), expect) << alpha;
        }
    });
}

// Opaque fills replace the pixels of the clipped rectangle with the colour
// and leave the rest: on an image of a screen's size, rectangles of whole
// rows go as one run (long enough for the processor's string store), the
// others a row at a time.
TEST_F(DrawTest, OpaqueFillRectReplacesTheClippedRectangle) {
    constexpr int kWide = 1024, kTall = 300;  // 1.2 MB of pixels
    const Rect rects[] = {
        Rect(0, 0, kWide, kTall),          // the whole image
        Rect(-9, -4, kWide + 40, kTall + 7),  // cut by every edge
        Rect(0, 7, kWide, 280),            // whole rows, most of them
        Rect(0, 7, kWide, 1),              // one whole row
        Rect(1, 0, kWide - 1, kTall),      // rows one pixel short
        Rect(5, 3, 803, 290),              // an odd width at an odd place
        Rect(kWide - 1, kTall - 1, 9, 9),  // the last pixel
    };
    std::mt19937 rng(5);
    const auto start = Random(kWide, kTall, rng);
    const std::vector<uint32_t> before = Pixels(*start);
    const Color colour(30, 60, 90, 255);
    for (const Rect& r : rects) {
        SCOPED_TRACE(testing::Message() << r.mX << "," << r.mY << " " << r.mWidth << "x" << r.mHeight);
        auto image = Make(kWide, kTall, before);
        image->FillRect(r, colour, 0);
        std::vector<uint32_t> expect = before;
        for (int y = std::max(r.mY, 0); y < std::min(r.mY + r.mHeight, kTall); ++y)
            for (int x = std::max(r.mX, 0); x < std::min(r.mX + r.mWidth, kWide); ++x)
                expect[size_t(y) * kWide + size_t(x)] = 0xFF1E3C5Au;
        EXPECT_TRUE(Pixels(*image) == expect);
        EXPECT_EQ(image->bits[size_t(kWide) * kTall], kMemoryImageGuardWord);
    }
}

TEST_F(DrawTest, DrawingOutsideTheImageIsClipped) {
    std::mt19937 rng(2);
    auto image = Fill(4, 4, 0xFF000000);
    image->FillRect(Rect(-5, 2, 100, 100), Color::White, 0);
    EXPECT_EQ(image->bits[0], 0xFF000000u);
    EXPECT_EQ(image->bits[15], 0xFFFFFFFFu);
    EXPECT_EQ(image->bits[16], kMemoryImageGuardWord);
    image->ClearRect(Rect(2, -1, 10, 2));
    EXPECT_EQ(image->bits[2], 0u);
    EXPECT_EQ(image->bits[16], kMemoryImageGuardWord);

    // A blit hanging over every edge draws the overlapping part only.
    auto src = Random(6, 6, rng, true);
    auto dst = Fill(4, 4, 0xFF000000);
    dst->Blt(src.get(), -2, 1, Rect(-1, 0, 9, 9), Color::White, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Destination (x, y) shows source (x + 1, y - 1) where that lies
            // in the source rectangle's overlap with the source.
            const int sx = x + 2 - 1, sy = y - 1;
            const uint32_t want = (sx < 6 && sy >= 0 && sy < 6) ? src->bits[size_t(sy * 6 + sx)] : 0xFF000000u;
            EXPECT_EQ(dst->bits[size_t(y * 4 + x)], want) << x << "," << y;
        }
    EXPECT_EQ(dst->bits[16], kMemoryImageGuardWord);
}

TEST_F(DrawTest, NormalBltMatchesReferenceOnEveryPath) {
    ForEachKernelWidth([&] {
        std::mt19937 rng(3);
        const Color colors[] = {Color::White, Color(128, 128, 128, 255), Color(90, 90, 90, 100),
                                Color(255, 0, 0, 255), Color(10, 200, 77, 180), Color(255, 255, 255, 128)};
        for (bool palettised : {false, true}) {
            // Opaque, random, and opaque but for one transparent pixel.
            for (int destKind : {0, 1, 2}) {
                const bool opaqueDest = destKind == 0;
                for (const Color& c : colors) {
                    auto src = Random(40, 9, rng);
                    if (palettised) {
                        // Few colours, so that the palette form exists.
                        std::vector<uint32_t> p = Pixels(*src);
                        for (uint32_t& v : p)
                            v = (v & 0xC0C0C0C0u) | 0x00010101u;
                        src->SetBits(p.data(), 40, 9, true);
                        ASSERT_TRUE(src->Palettize());
                    }
                    auto dst = Random(50, 12, rng, destKind != 1);
                    if (destKind == 2) {
                        std::vector<uint32_t> p = Pixels(*dst);
                        p[0] = 0;
                        dst->SetBits(p.data(), 50, 12, true);
                    }
                    ASSERT_EQ(!dst->hasAlpha && !dst->hasTrans, opaqueDest);
                    std::vector<uint32_t> s = src->palette ? std::vector<uint32_t>() : Pixels(*src);
                    if (src->palette) {
                        for (int i = 0; i < 40 * 9; ++i)
                            s.push_back(src->palette[src->colorIndices[size_t(i)]]);
                    }
                    std::vector<uint32_t> expect = Pixels(*dst);
                    const Rect r(3, 1, 35, 7);
                    const int x = 7, y = 4;
                    for (int j = 0; j < r.mHeight; ++j)
                        for (int i = 0; i < r.mWidth; ++i) {
                            uint32_t& d = expect[size_t((y + j) * 50 + x + i)];
                            d = RefNormalBltPixel(d, s[size_t((r.mY + j) * 40 + r.mX + i)], c, opaqueDest);
                        }
                    dst->Blt(src.get(), x, y, r, c, 0);
                    EXPECT_EQ(Pixels(*dst), expect)
                        << "palette " << palettised << " opaque " << opaqueDest << " colour " << c.GetRed() << ","
                        << c.GetGreen() << "," << c.GetBlue() << "," << c.GetAlpha();
                    EXPECT_TRUE(src->drawn);
                    if (palettised) {
                        EXPECT_NE(src->palette, nullptr);  // the blit read the palette form
                    }
                }
            }
        }
    });
}

TEST_F(DrawTest, NormalBltGoldenValues) {
    // A half-transparent sprite over an opaque image stays opaque.
    auto sprite = Fill(3, 1, 0x80FF8040);
    auto dst = Fill(3, 1, 0xFF102030);
    dst->Blt(sprite.get(), 0, 0, Rect(0, 0, 3, 1), Color::White, 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(dst->bits[size_t(i)] >> 24, 0xFFu);

    // Grey 128 halves the source; pure red keeps only the red channel.
    auto src = Fill(1, 1, 0xFFC8C8C8);
    auto half = Fill(1, 1, 0xFF000000);
    half->Blt(src.get(), 0, 0, Rect(0, 0, 1, 1), Color(128, 128, 128, 255), 0);
    EXPECT_EQ(half->bits[0], 0xFF636363u);  // (200 * 128 / 256 = 100) * 255 / 256
    auto red = Fill(1, 1, 0xFF000000);
    red->Blt(src.get(), 0, 0, Rect(0, 0, 1, 1), Color(255, 0, 0, 255), 0);
    EXPECT_EQ(red->bits[0], 0xFFC60000u);

    // Modes other than normal and additive draw nothing.
    auto other = Fill(1, 1, 0xFF000000);
    other->Blt(src.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 2);
    EXPECT_EQ(other->bits[0], 0xFF000000u);
}

TEST_F(DrawTest, AdditiveBltMatchesReference) {
    ForEachKernelWidth([&] {
        std::mt19937 rng(4);
        const Color colors[] = {Color::White, Color(200, 100, 50, 255), Color(255, 255, 255, 90)};
        for (bool srcAlpha : {true, false}) {
            for (const Color& c : colors) {
                auto src = Random(20, 6, rng, !srcAlpha);
                if (!srcAlpha) {
                    // Opaque and transparent pixels only: no partial alpha.
                    std::vector<uint32_t> p = Pixels(*src);
                    p[3] &= 0x00FFFFFF;
                    src->SetBits(p.data(), 20, 6, true);
                }
                ASSERT_EQ(src->hasAlpha, srcAlpha);
                auto dst = Random(20, 6, rng);
                std::vector<uint32_t> expect = Pixels(*dst);
                const std::vector<uint32_t> s = Pixels(*src);
                for (size_t i = 0; i < expect.size(); ++i)
                    expect[i] = RefAdditivePixel(expect[i], s[i], c, srcAlpha);
                dst->Blt(src.get(), 0, 0, Rect(0, 0, 20, 6), c, 1);
                EXPECT_EQ(Pixels(*dst), expect) << srcAlpha << " " << c.GetRed();
            }
        }

        auto white = Fill(1, 1, 0x40FFFFFF);
        auto add = Fill(1, 1, 0xFFFFFFFF);
        white->Blt(add.get(), 0, 0, Rect(0, 0, 1, 1), Color::White, 1);
        EXPECT_EQ(white->bits[0], 0x40FFFFFFu);
    });
}

TEST_F(DrawTest, LineGoldenValues) {
    auto image = Fill(4, 2, 0);
    image->DrawLine(0, 0, 3, 1, Color(10, 20, 30, 255), 0);
    const uint32_t line = 0xFF0A141Eu;  // (c * 255 + 127.5) / 256 keeps 10, 20, 30
    EXPECT_EQ(Pixels(*image), (std::vector<uint32_t>{line, line, 0, 0, 0, 0, line, line}));

    // Reversed end points give the same pixels.
    auto back = Fill(4, 2, 0);
    back->DrawLine(3, 1, 0, 0, Color(10, 20, 30, 255), 0);
    EXPECT_EQ(Pixels(*back), Pixels(*image));

    auto white = Fill(3, 3, 0);
    white->DrawLine(0, 0, 2, 2, Color::White, 0);
    EXPECT_EQ(white->bits[0], 0xFFFEFEFEu);
    EXPECT_EQ(white->bits[4], 0xFFFEFEFEu);
    EXPECT_EQ(white->bits[8], 0xFFFEFEFEu);
    EXPECT_EQ(white->bits[1], 0u);

    // Steep lines step along y.
    auto steep = Fill(2, 4, 0);
    steep->DrawLine(0, 0, 1, 3, Color::White, 0);
    EXPECT_EQ(Pixels(*steep), (std::vector<uint32_t>{0xFFFEFEFE, 0, 0xFFFEFEFE, 0, 0, 0xFFFEFEFE, 0, 0xFFFEFEFE}));
}

TEST_F(DrawTest, TranslucentAndAdditiveLines) {
    auto image = Fill(3, 3, 0x80C86432);
    const Color c(255, 128, 0, 100);
    image->DrawLine(0, 0, 2, 2, c, 0);
    // c' = (((100 * ch + 128) >> 8) * 255 + 127.5) / 256, the pixel keeps
    // (d * 156 + 127.5) / 256 of itself.
    const int cr = ((((100 * 255 + 128) >> 8) * 255) * 2 + 255) / 512;
    const int cg = ((((100 * 128 + 128) >> 8) * 255) * 2 + 255) / 512;
    const int r = ((200 * 156) * 2 + 255) / 512 + cr;
    const int g = ((100 * 156) * 2 + 255) / 512 + cg;
    const int b = ((50 * 156) * 2 + 255) / 512;
    EXPECT_EQ(image->bits[4], Pack({255, r, g, b}));
    EXPECT_EQ(image->bits[1], 0x80C86432u);

    auto add = Fill(3, 3, 0x10F00A00);
    add->DrawLine(0, 0, 2, 2, Color(255, 100, 10, 128), 1);
    // k = a * c / 255, saturating; alpha 255.
    EXPECT_EQ(add->bits[8], Pack({255, 255, 10 + 128 * 100 / 255, 128 * 10 / 255}));

    // Horizontal and vertical lines are fills including both ends.
    auto flat = Fill(5, 2, 0);
    flat->DrawLine(3.7, 1.2, 1.1, 1.2, Color(1, 2, 3, 255), 1);
    EXPECT_EQ(Pixels(*flat), (std::vector<uint32_t>{0, 0, 0, 0, 0, 0, 0xFF010203, 0xFF010203, 0xFF010203, 0}));
}

TEST_F(DrawTest, AntiAliasedLines) {
    // Both end points in one pixel: that pixel is blended twice, nothing
    // else is touched.
    auto image = Fill(3, 3, 0xFF000000);
    image->DrawLineAA(1.2, 1.3, 1.7, 1.9, Color(255, 255, 255, 255), 0);
    // e = 0.3 * 0.2 * 65536 = 3932, v = 15, coverage 240.
    uint32_t want = RefBlend(0xFF000000, 255, 255, 255, 240);
    want = RefBlend(want, 255, 255, 255, 240);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(image->bits[size_t(i)], i == 4 ? want : 0xFF000000u) << i;

    // An x-major line from integer points: ends full, two pixels per step.
    auto line = Fill(5, 3, 0xFF000000);
    line->DrawLineAA(0, 0, 4, 2, Color(255, 255, 255, 255), 0);
    // slope = 2 / 4 * 65536 = 32768: e = 32768 (v 128), 65536 -> row 1, e 0,
    // 32768.
    std::vector<uint32_t> expect(15, 0xFF000000u);
    auto blend = [&expect](int x, int y, int g) {
        if (g)
            expect[size_t(y * 5 + x)] = RefBlend(expect[size_t(y * 5 + x)], 255, 255, 255, g);
    };
    blend(0, 0, 255);
    blend(1, 0, 127);
    blend(1, 1, 128);
    blend(2, 1, 255);
    blend(2, 2, 0);
    blend(3, 1, 127);
    blend(3, 2, 128);
    blend(4, 2, 127);
    EXPECT_EQ(Pixels(*line), expect);

    // Translucent colours scale the coverage by (a + 1) / 256; the additive
    // mode draws nothing.
    auto soft = Fill(2, 2, 0xFF000000);
    soft->DrawLineAA(0, 0, 1, 1, Color(255, 0, 0, 127), 0);
    EXPECT_EQ(soft->bits[0], RefBlend(0xFF000000, 255, 0, 0, (128 * 255) >> 8));
    auto none = Fill(2, 2, 0xFF000000);
    none->DrawLineAA(0, 0, 1, 1, Color::White, 1);
    EXPECT_EQ(Pixels(*none), std::vector<uint32_t>(4, 0xFF000000u));
}

TEST_F(DrawTest, CoverageSpans) {
    auto image = Fill(6, 3, 0xFF000000);
    // Coverage block of 4 x 2 bytes at (1, 1).
    const uint8_t coverage[8] = {0, 255, 127, 9, 255, 255, 255, 255};
    const ScanSpan spans[] = {{1, 1, 4}, {0, 0, 6}, {2, -3, 20}};
    image->FillScanLinesWithCoverage(spans, 3, Color(255, 255, 255, 200), 0, coverage, 1, 1, 4, 2);
    std::vector<uint32_t> expect(18, 0xFF000000u);
    const int bytes[4] = {0, 255, 127, 9};
    for (int j = 0; j < 4; ++j) {
        const int a = (200 * (bytes[j] + 1)) >> 8;
        if (a)
            expect[size_t(6 + 1 + j)] = RefBlend(0xFF000000u, 255, 255, 255, a);
    }
    // Row 0 lies above the coverage block; row 2 reads only the 4 bytes of
    // its coverage row.
    for (int x = 1; x < 5; ++x)
        expect[size_t(12 + x)] = RefBlend(0xFF000000u, 255, 255, 255, (200 * 256) >> 8);
    EXPECT_EQ(Pixels(*image), expect);
    EXPECT_EQ(image->bits[18], kMemoryImageGuardWord);
    EXPECT_EQ(spans[2].x, -3);  // the caller's spans are untouched
}

TEST_F(DrawTest, StretchBlits) {
    std::mt19937 rng(5);
    auto src = Random(7, 5, rng);

    // The nearest-pixel stretch draws only untinted.
    auto tinted = Fill(10, 10, 0xFF000000);
    tinted->StretchBlt(src.get(), Rect(0, 0, 10, 10), Rect(0, 0, 7, 5), Rect(0, 0, 10, 10), Color(255, 0, 0, 255),
                       0, true);
    EXPECT_EQ(Pixels(*tinted), std::vector<uint32_t>(100, 0xFF000000u));

    // Reference: positions step by source / destination size and sample
    // the truncated position.
    auto fast = Fill(10, 10, 0xFF000000);
    const Rect clip(1, 2, 8, 7);
    fast->StretchBlt(src.get(), Rect(0, 0, 10, 10), Rect(0, 0, 7, 5), clip, Color::White, 0, true);
    std::vector<uint32_t> expect(100, 0xFF000000u);
    const double fx = 7.0 / 10, fy = 5.0 / 10;
    double rowPos = fy * 2;
    for (int y = 2; y < 9; ++y, rowPos += fy) {
        double colPos = fx * 1;
        for (int x = 1; x < 9; ++x, colPos += fx) {
            const Px s = Unpack(src->bits[size_t(int(rowPos) * 7 + int(colPos))]);
            expect[size_t(y * 10 + x)] = RefBlend(expect[size_t(y * 10 + x)], s.r, s.g, s.b, s.a);
        }
    }
    EXPECT_EQ(Pixels(*fast), expect);

    // The filtered stretch ignores the colour.
    auto a = Fill(14, 10, 0xFF000000);
    auto b = Fill(14, 10, 0xFF000000);
    a->StretchBlt(src.get(), Rect(0, 0, 14, 10), Rect(0, 0, 7, 5), Rect(0, 0, 14, 10), Color(255, 0, 0, 100), 1,
                  false);
    b->StretchBlt(src.get(), Rect(0, 0, 14, 10), Rect(0, 0, 7, 5), Rect(0, 0, 14, 10), Color::White, 0, false);
    EXPECT_EQ(Pixels(*a), Pixels(*b));
    EXPECT_NE(Pixels(*a), std::vector<uint32_t>(140, 0xFF000000u));

    // Mirrored blits of the software image draw nothing.
    auto mirror = Fill(7, 5, 0xFF000000);
    mirror->BltMirror(src.get(), 0, 0, Rect(0, 0, 7, 5), Color::White, 0);
    mirror->StretchBltMirror(src.get(), Rect(0, 0, 7, 5), Rect(0, 0, 7, 5), Rect(0, 0, 7, 5), Color::White, 0,
                             true);
    EXPECT_EQ(Pixels(*mirror), std::vector<uint32_t>(35, 0xFF000000u));
}

TEST(StretchGeometry, ClippedRectsAndRotatedBounds) {
    Rect c;
    DoubleRect q;
    ASSERT_TRUE(GetStretchBlitRects(Rect(10, 10, 20, 10), Rect(15, 0, 100, 100), Rect(0, 0, 10, 5), c, q));
    EXPECT_EQ(c, Rect(15, 10, 15, 10));
    EXPECT_DOUBLE_EQ(q.mX, 2.5);
    EXPECT_DOUBLE_EQ(q.mY, 0);
    EXPECT_DOUBLE_EQ(q.mWidth, 7.5);
    EXPECT_DOUBLE_EQ(q.mHeight, 5);
    ASSERT_TRUE(GetStretchBlitRectsMirror(Rect(10, 10, 20, 10), Rect(15, 0, 100, 100), Rect(0, 0, 10, 5), c, q));
    EXPECT_DOUBLE_EQ(q.mX, 0);  // read from the source's right end
    EXPECT_FALSE(GetStretchBlitRects(Rect(10, 10, 20, 10), Rect(50, 50, 5, 5), Rect(0, 0, 10, 5), c, q));
    EXPECT_FALSE(GetStretchBlitRects(Rect(10, 10, 0, 10), Rect(0, 0, 50, 50), Rect(0, 0, 10, 5), c, q));

    DoubleRect b;
    ASSERT_TRUE(GetRotatedBlitBounds(Rect(0, 0, 100, 100), Rect(0, 0, 10, 4), 20, 30, 5, 2, 0.0, b));
    EXPECT_DOUBLE_EQ(b.mX, 20);
    EXPECT_DOUBLE_EQ(b.mY, 30);
    EXPECT_DOUBLE_EQ(b.mWidth, 10);
    EXPECT_DOUBLE_EQ(b.mHeight, 4);
    ASSERT_TRUE(GetRotatedBlitBounds(Rect(0, 0, 100, 100), Rect(0, 0, 10, 4), 20, 30, 5, 2, M_PI / 2, b));
    EXPECT_NEAR(b.mX, 23, 1e-9);
    EXPECT_NEAR(b.mY, 27, 1e-9);
    EXPECT_NEAR(b.mWidth, 4, 1e-9);
    EXPECT_NEAR(b.mHeight, 10, 1e-9);
    EXPECT_FALSE(GetRotatedBlitBounds(Rect(0, 0, 10, 10), Rect(0, 0, 10, 4), 50, 50, 0, 0, 0.3, b));
}

TEST_F(DrawTest, MatrixBlitGoesThroughTheRasteriser) {
    FillSpanTable();
    auto src = Fill(4, 4, 0xFF00FF00);
    auto dst = Fill(16, 16, 0xFF000000);
    dst->BltMatrix(src.get(), 8, 8, Matrix3(), Rect(0, 0, 16, 16), Color::White, 0, Rect(0, 0, 4, 4), false);
    EXPECT_TRUE(src->drawn);
    int green = 0;
    for (uint32_t p : Pixels(*dst)) {
        if (p == 0xFF00FF00u)
            ++green;
        else
            EXPECT_EQ(p, 0xFF000000u);
    }
    EXPECT_EQ(green, 16);

    // A triangle list with vertex colours and no software source.
    auto tri = Fill(8, 8, 0xFF000000);
    const TexturedVertex t[1][3] = {{{0, 0, 0, 0, 0xFFFF0000}, {8, 0, 0, 0, 0xFFFF0000}, {0, 8, 0, 0, 0xFFFF0000}}};
    tri->BltTrianglesTex(&EmptyImage, t, 1, Rect(0, 0, 8, 8), Color::White, 0, 0, 0, false);
    EXPECT_EQ(tri->bits[0], 0xFFFF0000u);
    EXPECT_EQ(tri->bits[63], 0xFF000000u);
}

TEST_F(DrawTest, RunLengthPathOnWideRows) {
    // Rows long enough for whole runs to be copied and skipped, with runs of
    // every class and length, some longer than 255.
    std::mt19937 rng(6);
    std::vector<uint32_t> p;
    const int w = 700, h = 3;
    while (p.size() < size_t(w * h)) {
        const int len = int(rng() % 300) + 1;
        const uint32_t kind = rng() % 3;
        for (int i = 0; i < len; ++i) {
            const uint32_t rgb = rng() & 0xFFFFFF;
            p.push_back(kind == 0 ? rgb : kind == 1 ? (0xFF000000u | rgb) : (((rng() % 254) + 1) << 24) | rgb);
        }
    }
    p.resize(size_t(w * h));
    auto src = Make(w, h, p);
    auto dst = Random(w + 10, h, rng, true);
    std::vector<uint32_t> expect = Pixels(*dst);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w - 5; ++x) {
            uint32_t& d = expect[size_t(y * (w + 10) + x + 3)];
            d = RefNormalBltPixel(d, p[size_t(y * w + x + 5)], Color::White, true);
        }
    dst->Blt(src.get(), 3, 0, Rect(5, 0, w - 5, h), Color::White, 0);
    EXPECT_EQ(Pixels(*dst), expect);
}

TEST(RowKernels, OverOpaqueBlendIsExactForEveryAlphaSourceAndDestination) {
    // Every (source channel, alpha) pair over every destination channel value,
    // in all three channels at once (each shifted so that the channels of a
    // pixel differ), through both row kernels of the run-length blit and in
    // both vector widths. The destination's alpha varies too: the blend
    // takes it as opaque, and a transparent source keeps it.
    constexpr int kRow = 256;
    std::vector<uint32_t> src(kRow), row(kRow), expect(kRow);
    auto dstPixel = [](int x) {
        return (uint32_t(x * 7 & 255) << 24) | (uint32_t((x + 85) & 255) << 16) | (uint32_t((x + 170) & 255) << 8) |
               uint32_t(x);
    };
    ForEachKernelWidth([&] {
        int failures = 0;
        for (int a = 0; a < 256 && failures == 0; ++a) {
            for (int c = 0; c < 256 && failures == 0; ++c) {
                const uint32_t rgb = (uint32_t((c + 11) & 255) << 16) | (uint32_t((c + 200) & 255) << 8) | uint32_t(c);
                // Neighbouring pixels of another alpha class keep the
                // groups of the copying kernel mixed.
                for (int x = 0; x < kRow; ++x)
                    src[size_t(x)] = (x % 16 == 5 ? (x % 32 == 5 ? 0u : 255u) : uint32_t(a)) << 24 | rgb;
                for (bool copying : {false, true}) {
                    for (int x = 0; x < kRow; ++x) {
                        row[size_t(x)] = dstPixel(x);
                        const uint32_t s = src[size_t(x)];
                        expect[size_t(x)] = copying ? RefNormalBltPixel(row[size_t(x)], s, Color::White, true)
                                                    : RefOverOpaque(row[size_t(x)], s);
                    }
                    if (copying)
                        CopyOrBlendRowOverOpaque(row.data(), src.data(), kRow);
                    else
                        BlendRowOverOpaque(row.data(), src.data(), kRow);
                    if (row != expect) {
                        ADD_FAILURE() << "alpha " << a << ", source " << c << (copying ? ", copying kernel" : "");
                        ++failures;
                    }
                }
            }
        }
    });
}

TEST_F(DrawTest, AbsurdLinesDrawNothing) {
    auto image = Fill(4, 4, 0xFF000000);
    const double nan = std::nan("");
    image->DrawLine(0, 0, 1e12, 1, Color::White, 0);
    image->DrawLine(nan, 0, 3, 2, Color::White, 1);
    image->DrawLineAA(-1e9, 0, 3, 2e9, Color::White, 0);
    image->DrawLineAA(0, nan, 3, 2, Color::White, 0);
    EXPECT_EQ(Pixels(*image), std::vector<uint32_t>(16, 0xFF000000u));
    // Horizontal ones are clipped fills.
    image->DrawLine(-1e12, 1, 1e12, 1, Color(1, 2, 3, 255), 0);
    EXPECT_EQ(image->bits[4], 0xFF010203u);
    EXPECT_EQ(image->bits[16], kMemoryImageGuardWord);
}

TEST_F(DrawTest, AdditiveWeightsFollowTheSourcePixels) {
    auto src = Fill(2, 1, 0x80404040);
    auto dst = Fill(2, 1, 0xFF000000);
    dst->Blt(src.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 1);
    EXPECT_EQ(dst->bits[0], 0xFF202020u);  // 64 * 128 / 256

    // New pixels drop the kept weights; a palette form gives the same ones.
    const uint32_t brighter[2] = {0x80808080, 0x40FF0000};
    src->SetBits(brighter, 2, 1, true);
    ASSERT_TRUE(src->Palettize());
    auto again = Fill(2, 1, 0xFF000000);
    again->Blt(src.get(), 0, 0, Rect(0, 0, 2, 1), Color::White, 1);
    EXPECT_EQ(again->bits[0], 0xFF404040u);
    EXPECT_EQ(again->bits[1], 0xFF3F0000u);  // 255 * 64 / 256
}
