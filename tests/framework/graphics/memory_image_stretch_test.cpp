// The filtered stretch against a slow reference that sums, for every
// destination pixel and channel, each source pixel times its horizontal and
// vertical weight (the two passes multiplied out).
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/pixel_rows.hpp"

using namespace Orvo;

namespace {

// Weight of source column i (0-based in the span) in accumulator k.
int64_t HorizontalWeight(int i, int k, int x0, int sw, int dw, double sx, double sW) {
    // Reducing: each source column is laid onto the destination axis, where it covers scale of a
    // pixel. Accumulators count from 1, so the part of the first column left of sx falls into
    // number 0, which ReferenceStretch doesn't ask for.
    if (dw <= sW) {
        const double scale = dw / sW;
        // Since x0 is the floor of sx and scale is at most 1, a stays above 0 and the plain int
        // casts below round down.
        const double a = 1 + (x0 - sx) * scale + i * scale;
        const double b = a + scale;
        const int ka = int(a), kb = int(b);
        if (ka == kb)
            return k == ka ? int64_t(scale * 257) : 0;
        // The column straddles a pixel border and its 257 units are split there. Going from 4 to
        // 3, column 1 runs from 1.75 to 2.5: int(0.25 * 257) = 64 for accumulator 1 and int(0.5 *
        // 257) = 128 for accumulator 2.
        if (k == ka)
            return int64_t((kb - a) * 257);
        if (k == ka + 1)
            return int64_t((b - kb) * 257);
        return 0;
    }
    if (k < 1 || k > dw)
        return 0;
    // Enlarging: the step makes the first and last destination pixels sample the first and last
    // source positions, 0, 1/3, 2/3, 1 for 2 to 4. With dw == 1 the usual formula would divide by
    // zero.
    const double step = dw == 1 ? sW : (sW - 1) / (dw - 1);
    const double s = sx + (k - 1) * step;
    const int c = int(s);
    // Only the left weight is truncated; the right one is the remainder, so the pair adds up to
    // 257. At 1/3 that is 171 and 86, at 2/3 it is 85 and 172.
    const int wl = int((1 - (s - c)) * 257);
    const int last = x0 + sw - 1;
    const int col = x0 + i;
    int64_t w = 0;
    if (col == c)
        w += wl;
    if (c == last) {
        return w;  // right-hand pixel is c itself with weight 0
    }
    if (col == c + 1)
        w += 257 - wl;
    return w;
}

// Weight of source row t (counted from y0) in destination row j (counted from 1). The units are
// 256ths against 257ths for columns, so full coverage is 257 * 256 = 65792, just over 65536, and a
// channel of 255 is still 255 after the shift by 16.
int64_t VerticalWeight(int t, int j, int y0, int sh, int dh, double sy, double sH) {
    if (dh <= sH) {
        const double scale = dh / sH;
        const double a = 1 + (y0 - sy) * scale + t * scale;
        const double b = a + scale;
        const int ka = int(std::floor(a)), kb = int(std::floor(b));
        if (ka == kb)
            return j == ka ? int64_t(scale * 256) : 0;
        int64_t w = 0;
        // Two separate tests suffice because ka and kb differ here; a row at most one pixel high
        // can't reach a third.
        if (j == ka)
            w += int64_t((kb - a) * 256);
        if (j == kb)
            w += int64_t((b - kb) * 256);
        return w;
    }
    if (j < 1 || j > dh)
        return 0;
    const double step = dh == 1 ? sH : (sH - 1) / (dh - 1);
    // Relative to y0, unlike the horizontal position, because t is relative too.
    const double s = (sy - int(sy)) + (j - 1) * step;
    const int r = int(s);
    const int wt = int((1 - (s - r)) * 256);
    // On the last row both weights go to that row and still total 256, whereas the horizontal pass
    // drops the right-hand share at its last column.
    const int lower = r == sh - 1 ? r : r + 1;
    int64_t w = 0;
    if (t == r)
        w += wt;
    if (t == lower)
        w += 256 - wt;
    return w;
}

// Computes the whole expected picture: q is the source area, d the destination rectangle. Clipping
// to the image comes only when a pixel is written, so a rectangle hanging over an edge keeps the
// scale of its full size.
std::vector<uint32_t> ReferenceStretch(const std::vector<uint32_t>& dst, int dstW, const std::vector<uint32_t>& src,
                                       int srcW, int srcH, const Rect& d, const DoubleRect& q) {
    std::vector<uint32_t> out = dst;
    const int x0 = int(std::floor(q.mX)), y0 = int(std::floor(q.mY));
    // Counts every column the area touches, partly covered ones included: from 2.5 with width
    // 14.5, x0 is 2 and ceil(0.5 + 14.5) gives 15. The min keeps the reads inside the source.
    const int sw = std::min(int(std::ceil(q.mX - x0 + q.mWidth)), srcW - x0);
    const int sh = std::min(int(std::ceil(q.mY - y0 + q.mHeight)), srcH - y0);
    for (int y = 0; y < d.mHeight; ++y) {
        for (int x = 0; x < d.mWidth; ++x) {
            int64_t acc[4] = {0, 0, 0, 0};  // blue, green, red, alpha
            for (int t = 0; t < sh; ++t) {
                const int64_t wv = VerticalWeight(t, y + 1, y0, sh, d.mHeight, q.mY, q.mHeight);
                if (!wv)
                    continue;
                for (int i = 0; i < sw; ++i) {
                    const int64_t wh = HorizontalWeight(i, x + 1, x0, sw, d.mWidth, q.mX, q.mWidth);
                    const uint32_t p = src[size_t((y0 + t) * srcW + x0 + i)];
                    // Colours are summed without regard to alpha, so the colour of a transparent
                    // source pixel also counts.
                    for (int ch = 0; ch < 4; ++ch)
                        acc[ch] += int64_t((p >> (8 * ch)) & 255) * wh * wv;
                }
            }
            const int A = int(acc[3] >> 16);
            const int col = d.mX + x, row = d.mY + y;
            // A result of zero alpha leaves the destination pixel whole, its alpha included. The
            // size check cuts rows below the image.
            if (A == 0 || col < 0 || row < 0 || col >= dstW || size_t(row * dstW + col) >= out.size())
                continue;
            uint32_t& px = out[size_t(row * dstW + col)];
            const int ad = int(px >> 24);
            uint32_t result = uint32_t(ad + (255 - ad) * A / 255) << 24;
            for (int ch = 0; ch < 3; ++ch) {
                const int dc = int((px >> (8 * ch)) & 255);
                const int c = int(acc[ch] >> 16);
                // Each product is shifted on its own, which can come out one lower than shifting
                // the sum. The weights A and 256 - A keep the total at 255 or less, so nothing
                // carries into the next channel.
                result |= uint32_t(((dc * (256 - A)) >> 8) + ((c * A) >> 8)) << (8 * ch);
            }
            px = result;
        }
    }
    return out;
}

// Images get the address of the fixture's registry, which outlives the images local to a test
// body.
class StretchTest : public ::testing::Test {
protected:
    std::unique_ptr<MemoryImage> Make(int w, int h, const std::vector<uint32_t>& pixels) {
        auto image = std::make_unique<MemoryImage>(&registry);
        image->SetBits(pixels.data(), w, h, true);
        return image;
    }
    static std::vector<uint32_t> Pixels(MemoryImage& image) {
        const uint32_t* p = image.GetBits();
        return std::vector<uint32_t>(p, p + size_t(image.width) * size_t(image.height));
    }
    ImageRegistry registry;
};

// A quarter of the pixels have alpha 0 but random colour, a quarter are opaque, and the rest take
// any alpha.
std::vector<uint32_t> RandomPixels(std::mt19937& rng, size_t n) {
    std::vector<uint32_t> p(n);
    for (uint32_t& v : p) {
        const uint32_t kind = rng() % 4;
        v = kind == 0 ? (rng() & 0xFFFFFF) : kind == 1 ? (0xFF000000u | rng()) : rng();
    }
    return p;
}

}  // namespace

// Equal sizes use the reducing formula with scale 1, so the stretch itself keeps c; the loss comes
// from blending with alpha 255, where (c * 255) >> 8 is c - 1 for every c but 0. Green runs
// backwards to tell the channels apart.
TEST_F(StretchTest, SameSizeGivesC255Over256WithFullAlpha) {
    std::vector<uint32_t> src;
    for (uint32_t c = 0; c < 256; ++c)
        src.push_back(0xFF000000u | (c << 16) | ((255 - c) << 8) | c);
    auto s = Make(256, 1, src);
    auto d = Make(256, 1, std::vector<uint32_t>(256, 0x00ABCDEF));
    MemoryImage::SlowStretchBlt(d.get(), s.get(), Rect(0, 0, 256, 1), DoubleRect(0, 0, 256, 1));
    for (uint32_t c = 0; c < 256; ++c) {
        const uint32_t v = (c * 255) >> 8, w = ((255 - c) * 255) >> 8;
        EXPECT_EQ(d->bits[c], 0xFF000000u | (v << 16) | (w << 8) | v) << c;
    }
    EXPECT_EQ(d->bits[255] & 0xFF, 254u);
    EXPECT_TRUE(s->drawn);
}

TEST_F(StretchTest, EnlargeTwoToFourUsesThirdWeights) {
    auto s = Make(2, 1, {0xFF000000, 0xFF0000FF});
    auto d = Make(4, 1, std::vector<uint32_t>(4, 0xFF000000));
    MemoryImage::SlowStretchBlt(d.get(), s.get(), Rect(0, 0, 4, 1), DoubleRect(0, 0, 2, 1));
    const int wr[4] = {0, 86, 172, 0};
    for (int j = 0; j < 4; ++j) {
        // The last pixel lies on source column 1 with the full 257 units, hence 255 outright. For
        // j = 1, 255 * 86 / 256 gives 85, which the blend makes 84.
        const uint32_t blue = j == 3 ? 255 : uint32_t((255 * wr[j] * 256) >> 16);
        EXPECT_EQ(d->bits[size_t(j)] & 0xFF, (blue * 255) >> 8) << j;
        EXPECT_EQ(d->bits[size_t(j)] >> 24, 255u);
    }
}

TEST_F(StretchTest, ReduceFourToThreeStraddles) {
    // Only column 1 is covered: it falls 64/257 into destination column 0
    // and 128/257 into column 1.
    auto s = Make(4, 1, {0, 0xFFFFFFFF, 0, 0});
    auto d = Make(3, 1, std::vector<uint32_t>(3, 0xFF000000));
    MemoryImage::SlowStretchBlt(d.get(), s.get(), Rect(0, 0, 3, 1), DoubleRect(0, 0, 4, 1));
    // a0 is 63 and a1 is 127. The neighbours are zero in every channel, so colour and alpha shrink
    // alike and the blend over black multiplies the value by itself: 15 and 63.
    const uint32_t a0 = (255 * 64 * 256) >> 16, a1 = (255 * 128 * 256) >> 16;
    EXPECT_EQ(d->bits[0], 0xFF000000u | ((a0 * a0) >> 8) * 0x010101u);
    EXPECT_EQ(d->bits[1], 0xFF000000u | ((a1 * a1) >> 8) * 0x010101u);
    EXPECT_EQ(d->bits[2], 0xFF000000u);  // transparent input leaves it
}

TEST_F(StretchTest, MatchesReference) {
    std::mt19937 rng(11);
    struct Case {
        int sw, sh;     // source image
        Rect d;         // destination rectangle in a 40 x 30 image
        DoubleRect q;   // source area
    };
    // Between them the cases reduce, enlarge, do one on each axis, start at fractions of a pixel
    // and read areas narrower than one pixel.
    const Case cases[] = {
        {8, 8, Rect(2, 3, 8, 8), DoubleRect(0, 0, 8, 8)},
        {20, 16, Rect(1, 1, 7, 5), DoubleRect(0, 0, 20, 16)},
        {20, 16, Rect(0, 0, 9, 13), DoubleRect(2.5, 1.25, 14.5, 13.5)},
        {5, 4, Rect(3, 2, 31, 23), DoubleRect(0, 0, 5, 4)},
        {6, 6, Rect(0, 0, 1, 1), DoubleRect(1, 1, 0.5, 0.5)},
        {6, 6, Rect(5, 5, 1, 20), DoubleRect(2, 0, 0.5, 6)},
        {9, 7, Rect(0, 4, 25, 3), DoubleRect(0.75, 2.5, 8.25, 4.5)},
        {12, 12, Rect(0, 0, 40, 30), DoubleRect(3, 3, 6, 6)},
        // Destinations reaching past the image's edges are cut there.
        {8, 8, Rect(-3, -2, 20, 16), DoubleRect(0, 0, 8, 8)},
        {30, 20, Rect(-5, 20, 50, 15), DoubleRect(1, 1, 28, 18)},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> src = RandomPixels(rng, size_t(c.sw * c.sh));
        const std::vector<uint32_t> dst = RandomPixels(rng, 40 * 30);
        auto s = Make(c.sw, c.sh, src);
        // The widest row kernels and the 4-pixel ones.
        for (bool wide : {true, false}) {
            AllowWideRowKernels(wide);
            auto d = Make(40, 30, dst);
            MemoryImage::SlowStretchBlt(d.get(), s.get(), c.d, c.q);
            EXPECT_EQ(Pixels(*d), ReferenceStretch(dst, 40, src, c.sw, c.sh, c.d, c.q))
                << c.d.mWidth << "x" << c.d.mHeight << " from " << c.q.mX << "," << c.q.mY << " " << c.q.mWidth
                << "x" << c.q.mHeight << (wide ? " wide" : " 4-pixel");
        }
        // The switch outlives the loop, so it is set back before the palette comparison and later
        // tests.
        AllowWideRowKernels(true);

        // A palettised source gives the same picture.
        std::vector<uint32_t> few = src;
        // Two bits in each of four channels leave 4 * 4 * 4 * 4 = 256 values.
        for (uint32_t& v : few)
            v &= 0xC0C0C0C0u;  // at most 256 colours
        auto ps = Make(c.sw, c.sh, few);
        auto pd = Make(40, 30, dst);
        auto plain = Make(40, 30, dst);
        // Drawn before Palettize, since both pictures come from the same image and this one must
        // read its plain pixels.
        MemoryImage::SlowStretchBlt(plain.get(), ps.get(), c.d, c.q);
        ASSERT_TRUE(ps->Palettize());
        MemoryImage::SlowStretchBlt(pd.get(), ps.get(), c.d, c.q);
        EXPECT_EQ(Pixels(*pd), Pixels(*plain));
    }
}

TEST_F(StretchTest, SourceAreasOutsideTheImageNeverReadOutOfBounds) {
    std::mt19937 rng(12);
    auto s = Make(6, 5, RandomPixels(rng, 30));
    // Areas partly or wholly outside the 6 x 5 source, a sliver of its last pixel, and NaN and
    // 1e300, which no int can hold.
    const DoubleRect areas[] = {
        DoubleRect(-3, -2, 6, 5),   DoubleRect(4, 3, 10, 10),  DoubleRect(-20, 0, 2, 2),
        DoubleRect(100, 100, 5, 5), DoubleRect(-1.5, 0, 3, 1), DoubleRect(5.5, 4.5, 0.25, 0.25),
        DoubleRect(-2, -2, 1, 1),           DoubleRect(std::nan(""), 0, 2, 2), DoubleRect(0, 0, 1e300, 2),
        DoubleRect(-1e300, 0, 2, 2),
    };
    const Rect dests[] = {Rect(0, 0, 20, 20), Rect(2, 2, 3, 2), Rect(0, 0, 1, 1)};
    for (const DoubleRect& q : areas) {
        for (const Rect& d : dests) {
            auto dst = Make(20, 20, std::vector<uint32_t>(400, 0xFF000000));
            MemoryImage::SlowStretchBlt(dst.get(), s.get(), d, q);
            EXPECT_EQ(dst->bits[400], kMemoryImageGuardWord);
            // Only pixels outside the destination rectangle are compared; what such areas draw
            // inside it is left open.
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 20; ++x)
                    if (x < d.mX || y < d.mY || x >= d.mX + d.mWidth || y >= d.mY + d.mHeight) {
                        EXPECT_EQ(dst->bits[size_t(y * 20 + x)], 0xFF000000u);
                    }
        }
    }
    // A destination rectangle reaching past the image is cut at its edges.
    auto small = Make(4, 4, std::vector<uint32_t>(16, 0xFF000000));
    MemoryImage::SlowStretchBlt(small.get(), s.get(), Rect(2, 2, 10, 10), DoubleRect(0, 0, 6, 5));
    EXPECT_EQ(small->bits[16], kMemoryImageGuardWord);

    // A source that is not a software image draws nothing.
    auto d = Make(2, 2, std::vector<uint32_t>(4, 0xFF000000));
    // An unchanged count shows that the call didn't even mark the destination as modified.
    const int before = d->changeCount;
    MemoryImage::SlowStretchBlt(d.get(), &EmptyImage, Rect(0, 0, 2, 2), DoubleRect(0, 0, 1, 1));
    EXPECT_EQ(d->changeCount, before);
}
