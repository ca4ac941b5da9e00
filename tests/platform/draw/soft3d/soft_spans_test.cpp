// The software device's 8-pixel span kernels against a slow reference of
// the device's per-pixel arithmetic, written here on its own: texel runs
// over rectangles, filtered runs, rows from texture rows mixed once and
// bilinear spans, for every blend and a table of tints, over texels whose
// 8-pixel steps are all clear, all opaque, opaque but for one texel, a
// hard rim or mixed, so that each shortcut a step can take meets the
// pixels it must give.
#include "platform/draw/soft3d/soft_spans.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

using namespace Platform;

namespace {

#if ORVO_SOFT_SPANS_AVX2

// x y / 255 rounded to nearest.
uint32_t Mul255(uint32_t x, uint32_t y) { return (2 * x * y + 255) / 510; }

uint32_t Channel(uint32_t v, int shift) { return (v >> shift) & 255; }

struct Tint {
    const char* name;
    uint32_t a, r, g, b;
};

// One texel modulated by the tint and blended over the target pixel, as
// the device's general pipeline gives it.
uint32_t ReferencePixel(uint32_t dst, uint32_t texel, const Tint& t, SpanBlend mode) {
    const uint32_t a = Mul255(texel >> 24, t.a);
    if (a == 0)
        return dst;
    const uint32_t tint[3] = {t.b, t.g, t.r};
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) {
        const uint32_t s = Mul255(Channel(texel, 8 * c), tint[c]), d = Channel(dst, 8 * c);
        const uint32_t v = mode == SpanBlend::Normal ? (s * a + d * (255 - a) + 127) / 255
                                                     : std::min(255u, (s * a + d * 255 + 127) / 255);
        out |= v << (8 * c);
    }
    return out;
}

// The lerp of two texels by w (0-255) in each channel, alpha too.
uint32_t Lerp(uint32_t p, uint32_t q, uint32_t w) {
    uint32_t out = 0;
    for (int c = 0; c < 4; ++c)
        out |= ((Channel(p, 8 * c) * (256 - w) + Channel(q, 8 * c) * w + 128) >> 8) << (8 * c);
    return out;
}

uint32_t Bilinear(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1, uint32_t wx, uint32_t wy) {
    return Lerp(Lerp(a0, a1, wx), Lerp(b0, b1, wx), wy);
}

// A fixed sequence of numbers.
struct Numbers {
    uint32_t state;
    uint32_t Next() {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    }
};

// Texels in runs of 8 of one kind each: all clear, all opaque, opaque but
// one at 254, opaque and clear (a hard rim), mixed alphas, opaque of one
// colour; colours from the numbers.
std::vector<uint32_t> TexelRuns(size_t count, uint32_t seed) {
    Numbers n{seed};
    std::vector<uint32_t> t(count);
    for (size_t i = 0; i < count; i += 8) {
        const uint32_t kind = n.Next() % 6, one = n.Next() & 0xFFFFFF;
        for (size_t k = i; k < std::min(count, i + 8); ++k) {
            const uint32_t colour = n.Next() & 0xFFFFFF;
            uint32_t alpha = 255;
            switch (kind) {
            case 0: alpha = 0; break;
            case 2: alpha = k == i + 3 ? 254 : 255; break;
            case 3: alpha = n.Next() % 2 == 0 ? 0 : 255; break;
            case 4: alpha = n.Next() % 256; break;
            default: break;
            }
            t[k] = alpha << 24 | (kind == 5 ? one : colour);
        }
    }
    return t;
}

// The tints tried: the untinted kernels take white at 255; the others
// every kind of tint the tinted kernels meet.
const Tint kTints[] = {
    {"white", 255, 255, 255, 255},          {"white at 254", 254, 255, 255, 255},
    {"warm at 254", 254, 255, 238, 220},    {"coloured at 255", 255, 128, 200, 40},
    {"coloured at 192", 192, 128, 255, 64}, {"white at 1", 1, 255, 255, 255},
    {"coloured at 0", 0, 90, 80, 70},       {"black at 254", 254, 0, 0, 0},
};

bool IsWhite(const Tint& t) { return t.a == 255 && t.r == 255 && t.g == 255 && t.b == 255; }

// The kernel's pixels against the reference's, each differing one named.
void ExpectPixels(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want, int width) {
    int differing = 0;
    for (size_t i = 0; i < want.size(); ++i)
        if (got[i] != want[i] && ++differing <= 4)
            ADD_FAILURE() << "pixel " << i % size_t(width) << "," << i / size_t(width) << " got " << std::hex
                          << got[i] << " want " << want[i];
    EXPECT_EQ(differing, 0);
}

constexpr SpanBlend kBlends[] = {SpanBlend::Normal, SpanBlend::Additive};

template <SpanBlend Mode, bool Tinted>
void RunRect(std::vector<uint32_t>& target, int pitch, const uint32_t* texels, int texelPitch, int count, int h,
             const Tint& t, const uint32_t* under) {
    RunRectAvx2<Mode, Tinted>(reinterpret_cast<uint8_t*>(target.data()), pitch * 4, texels, texelPitch, count, h, t.a,
                              t.r, t.g, t.b, under);
}

// Whether the 8-pixel kernels can run here: natively on a processor with
// AVX2; in the browser (this test compiled for node) always.
bool HasAvx2() {
#if defined(__wasm_simd128__)
    return true;
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#endif
}

TEST(SoftSpansTest, RunRectanglesGiveTheReferencePixels) {
    if (!HasAvx2())
        GTEST_SKIP() << "no AVX2";
    constexpr int kWidth = 61, kRows = 9, kPitch = 64, kTexelPitch = 80;
    const std::vector<uint32_t> texels = TexelRuns(size_t(kTexelPitch) * kRows, 7);
    const std::vector<uint32_t> background = TexelRuns(size_t(kPitch) * kRows, 99);
    const uint32_t owed[kRows] = {0, 0x00FFFFFF, 0x00102030, 0x00808080, 0x00FF0000, 0, 0x0000FF00, 0x00010203, 0};
    // Texel pitch 0: every row reads the same texels (a texture row mixed
    // along once and drawn down the rows).
    for (const int texelPitch : {kTexelPitch, 0}) {
        for (const Tint& t : kTints) {
            for (const SpanBlend mode : kBlends) {
                for (const bool over : {false, true}) {
                    SCOPED_TRACE(testing::Message() << t.name << (mode == SpanBlend::Normal ? " normal" : " additive")
                                                    << (over ? " over owed values" : " over the target")
                                                    << " texel pitch " << texelPitch);
                    std::vector<uint32_t> target(background.size());
                    for (size_t i = 0; i < target.size(); ++i)
                        target[i] = background[i] & 0xFFFFFF;
                    std::vector<uint32_t> want = target;
                    // Whole steps of each row drawn; the rest of it stays.
                    for (int y = 0; y < kRows; ++y)
                        for (int x = 0; x < (kWidth & ~7); ++x) {
                            uint32_t& d = want[size_t(y * kPitch + x)];
                            d = ReferencePixel(over ? owed[y] : d, texels[size_t(y * texelPitch + x)], t, mode);
                        }
                    const uint32_t* under = over ? owed : nullptr;
                    const bool tinted = !IsWhite(t);
                    if (mode == SpanBlend::Normal)
                        (tinted ? RunRect<SpanBlend::Normal, true> : RunRect<SpanBlend::Normal, false>)(
                            target, kPitch, texels.data(), texelPitch, kWidth, kRows, t, under);
                    else
                        (tinted ? RunRect<SpanBlend::Additive, true> : RunRect<SpanBlend::Additive, false>)(
                            target, kPitch, texels.data(), texelPitch, kWidth, kRows, t, under);
                    ExpectPixels(target, want, kPitch);
                }
            }
        }
    }
}

template <SpanBlend Mode, bool Tinted>
void FilteredRun(uint32_t* dst, const uint32_t* rowA, const uint32_t* rowB, int count, int step, uint32_t wx,
                 uint32_t wy, const Tint& t) {
    FilteredRunSpanAvx2<Mode, Tinted>(dst, rowA, rowB, count, step, wx, wy, t.a, t.r, t.g, t.b);
}

TEST(SoftSpansTest, FilteredRunsGiveTheReferencePixels) {
    if (!HasAvx2())
        GTEST_SKIP() << "no AVX2";
    // Every kind of weight pair: none, halves, one weight, both.
    const uint32_t weights[][2] = {{0, 0},   {128, 0}, {0, 128},  {128, 128}, {77, 0},
                                   {0, 150}, {77, 150}, {255, 1}, {128, 77},  {1, 255}};
    constexpr int kCount = 45, kGuard = 4;
    for (const int step : {1, 2}) {
        // Rows of the texture: the upper and the lower, each read for
        // step (count - 1) + 2 texels; more after them, which must not
        // count.
        const size_t texelCount = size_t(step) * (kCount - 1) + 2;
        const std::vector<uint32_t> upper = TexelRuns(texelCount + 16, 3u + uint32_t(step));
        std::vector<uint32_t> lower = TexelRuns(texelCount + 16, 31u + uint32_t(step));
        // Some steps alike in both rows, so that opaque steps of one colour
        // meet both weights.
        std::copy(upper.begin(), upper.begin() + 16, lower.begin());
        std::vector<uint32_t> background = TexelRuns(kCount + kGuard, 5);
        for (uint32_t& v : background)
            v &= 0xFFFFFF;
        for (const auto& w : weights) {
            for (const Tint& t : kTints) {
                for (const SpanBlend mode : kBlends) {
                    SCOPED_TRACE(testing::Message() << "step " << step << " weights " << w[0] << "," << w[1] << " "
                                                    << t.name << (mode == SpanBlend::Normal ? " normal" : " additive"));
                    std::vector<uint32_t> target = background, want = background;
                    for (int i = 0; i < kCount; ++i) {
                        const size_t c = size_t(step * i);
                        want[size_t(i)] = ReferencePixel(
                            want[size_t(i)], Bilinear(upper[c], upper[c + 1], lower[c], lower[c + 1], w[0], w[1]), t,
                            mode);
                    }
                    const bool tinted = !IsWhite(t);
                    if (mode == SpanBlend::Normal)
                        (tinted ? FilteredRun<SpanBlend::Normal, true> : FilteredRun<SpanBlend::Normal, false>)(
                            target.data(), upper.data(), lower.data(), kCount, step, w[0], w[1], t);
                    else
                        (tinted ? FilteredRun<SpanBlend::Additive, true> : FilteredRun<SpanBlend::Additive, false>)(
                            target.data(), upper.data(), lower.data(), kCount, step, w[0], w[1], t);
                    ExpectPixels(target, want, kCount + kGuard);
                }
            }
        }
    }
}

template <SpanBlend Mode, bool Tinted>
void MixedRowsRun(uint32_t* dst, const MixedRow& upper, const MixedRow& lower, bool mixLower, int count, uint32_t wx,
                  uint32_t wy, const Tint& t) {
    MixedRowsRunAvx2<Mode, Tinted>(dst, upper, lower, mixLower, count, wx, wy, t.a, t.r, t.g, t.b);
}

// Three texture rows drawn as a filtered rectangle's rows are: the first
// mixed along alone, then each row of pixels lerping down between two
// mixed rows and mixing its lower one in the same pass, then a row of
// pixels over two rows mixed already. Every pixel as the reference's
// bilinear sample of its two texture rows gives it.
TEST(SoftSpansTest, RowsFromTextureRowsMixedOnceGiveTheReferencePixels) {
    if (!HasAvx2())
        GTEST_SKIP() << "no AVX2";
    const uint32_t weights[][2] = {{77, 150}, {255, 1}, {1, 255}, {128, 77}, {128, 128}, {34, 109}};
    constexpr int kCount = 45, kGuard = 4;
    constexpr size_t kWhole = (size_t(kCount) + 7) & ~size_t(7);
    std::vector<std::vector<uint32_t>> rows;
    for (uint32_t seed : {41u, 43u, 47u})
        rows.push_back(TexelRuns(size_t(kCount) + 1 + 16, seed));
    // Steps whose texels meet each other's kinds, so that every flag the
    // rows carry meets the others: all clear in the middle row (texels 8 to
    // 16), alike in the outer rows (16 to 24), see-through over two opaque
    // rows (24 to 33), opaque over opaque over see-through (32 to 41).
    const auto set = [&](int row, size_t from, size_t to, uint32_t alpha) {
        for (size_t i = from; i < to; ++i)
            rows[size_t(row)][i] = alpha << 24 | (rows[size_t(row)][i] & 0xFFFFFF);
    };
    set(1, 8, 16, 0);
    std::copy(rows[0].begin() + 16, rows[0].begin() + 24, rows[2].begin() + 16);
    set(0, 24, 33, 128);
    set(1, 24, 41, 255);
    set(2, 24, 33, 255);
    set(0, 33, 41, 255);
    set(2, 33, 41, 90);
    std::vector<uint32_t> background = TexelRuns(kCount + kGuard, 53);
    for (uint32_t& v : background)
        v &= 0xFFFFFF;
    // The passes: the upper and lower texture rows and whether the lower is
    // mixed by the pass.
    const struct {
        int upper, lower;
        bool mixLower;
    } passes[] = {{0, 1, true}, {1, 2, true}, {0, 1, false}};
    for (const auto& w : weights) {
        for (const Tint& t : kTints) {
            for (const SpanBlend mode : kBlends) {
                SCOPED_TRACE(testing::Message() << "weights " << w[0] << "," << w[1] << " " << t.name
                                                << (mode == SpanBlend::Normal ? " normal" : " additive"));
                std::vector<std::vector<uint32_t>> values(3, std::vector<uint32_t>(2 * kWhole));
                std::vector<std::vector<uint8_t>> flags(3, std::vector<uint8_t>(kWhole));
                MixedRow mixed[3];
                for (int r = 0; r < 3; ++r)
                    mixed[r] = {rows[size_t(r)].data(), values[size_t(r)].data(), flags[size_t(r)].data()};
                MixRowAvx2(mixed[0], kCount, w[0]);
                const bool tinted = !IsWhite(t);
                for (const auto& pass : passes) {
                    SCOPED_TRACE(testing::Message() << "rows " << pass.upper << "," << pass.lower
                                                    << (pass.mixLower ? " mixing the lower" : " both mixed"));
                    const std::vector<uint32_t>& upper = rows[size_t(pass.upper)];
                    const std::vector<uint32_t>& lower = rows[size_t(pass.lower)];
                    std::vector<uint32_t> target = background, want = background;
                    for (size_t i = 0; i < size_t(kCount); ++i)
                        want[i] = ReferencePixel(
                            want[i], Bilinear(upper[i], upper[i + 1], lower[i], lower[i + 1], w[0], w[1]), t, mode);
                    const auto run = mode == SpanBlend::Normal
                                         ? (tinted ? MixedRowsRun<SpanBlend::Normal, true>
                                                   : MixedRowsRun<SpanBlend::Normal, false>)
                                         : (tinted ? MixedRowsRun<SpanBlend::Additive, true>
                                                   : MixedRowsRun<SpanBlend::Additive, false>);
                    run(target.data(), mixed[pass.upper], mixed[pass.lower], pass.mixLower, kCount, w[0], w[1], t);
                    ExpectPixels(target, want, kCount + kGuard);
                }
            }
        }
    }
}

template <SpanBlend Mode, bool Tinted>
int BilinearSpan(uint32_t* dst, const std::vector<uint32_t>& texels, int width, int height, int32_t tx, int32_t dtx,
                 int32_t ty, int32_t dty, int count, const Tint& t) {
    return BilinearSpanAvx2<Mode, Tinted>(dst, texels.data(), width, height, tx, dtx, ty, dty, count, count, 0, 0,
                                          t.a, t.r, t.g, t.b, false);
}

TEST(SoftSpansTest, BilinearSpansInsideTheTextureGiveTheReferencePixels) {
    if (!HasAvx2())
        GTEST_SKIP() << "no AVX2";
    constexpr int kTexW = 96, kTexH = 12, kCount = 37;
    const std::vector<uint32_t> texels = TexelRuns(size_t(kTexW) * kTexH, 11);
    std::vector<uint32_t> background = TexelRuns(kCount, 17);
    for (uint32_t& v : background)
        v &= 0xFFFFFF;
    // Steps along a row (loads of contiguous texels, near and wide), one
    // down the rows as well (gathers), from a fraction of a texel in.
    const int32_t steps[][2] = {{52429, 0}, {68759, 0}, {116914, 0}, {60000, 9000}};
    for (const auto& s : steps) {
        for (const Tint& t : kTints) {
            for (const SpanBlend mode : kBlends) {
                SCOPED_TRACE(testing::Message() << "step " << s[0] << "," << s[1] << " " << t.name
                                                << (mode == SpanBlend::Normal ? " normal" : " additive"));
                const int32_t tx = (2 << 16) + 20000, ty = (3 << 16) + 40000;
                std::vector<uint32_t> target = background, want = background;
                for (int i = 0; i < kCount; ++i) {
                    const int32_t fx = tx + i * s[0] - 32768, fy = ty + i * s[1] - 32768;
                    const size_t at = size_t((fy >> 16) * kTexW + (fx >> 16));
                    const uint32_t sample = Bilinear(texels[at], texels[at + 1], texels[at + kTexW],
                                                     texels[at + kTexW + 1], uint32_t(fx >> 8) & 255,
                                                     uint32_t(fy >> 8) & 255);
                    want[size_t(i)] = ReferencePixel(want[size_t(i)], sample, t, mode);
                }
                const bool tinted = !IsWhite(t);
                int done = 0;
                if (mode == SpanBlend::Normal)
                    done = (tinted ? BilinearSpan<SpanBlend::Normal, true> : BilinearSpan<SpanBlend::Normal, false>)(
                        target.data(), texels, kTexW, kTexH, tx, s[0], ty, s[1], kCount, t);
                else
                    done = (tinted ? BilinearSpan<SpanBlend::Additive, true>
                                   : BilinearSpan<SpanBlend::Additive, false>)(target.data(), texels, kTexW, kTexH, tx,
                                                                               s[0], ty, s[1], kCount, t);
                EXPECT_EQ(done, kCount);
                ExpectPixels(target, want, kCount);
            }
        }
    }
}

#endif

}  // namespace
