// The filtered stretched blit of MemoryImage: area averaging when reducing,
// linear interpolation when enlarging, in two separable integer passes, then
// an untinted normal blend over the destination.
#include <algorithm>
#include <cmath>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/pixel_rows.hpp"

namespace Orvo {

namespace {

int Trunc(double v) {
    return int(v);
}

// A source column's share of one or two horizontal accumulators.
struct ColumnWeight {
    int k;        // first accumulator
    int32_t w0;   // weight into k
    int32_t w1;   // weight into k + 1
};

// Source pixel (x, y): from the palette form when the image has one.
struct SourceFetch {
    const uint32_t* bits = nullptr;
    const uint8_t* indices = nullptr;
    const uint32_t* palette = nullptr;
    int pitch = 0;
    uint32_t operator()(int x, int y) const {
        const size_t i = size_t(y) * size_t(pitch) + size_t(x);
        return palette ? palette[indices[i]] : bits[i];
    }
};


// sums[k] += h[k] * w (or = when first) for n channel values (w <= 256,
// products < 2^24).
void AddScaledRow(uint32_t* sums, const uint16_t* h, uint32_t w, size_t n, bool first) {
    size_t k = 0;
#ifdef __SSE2__
    const __m128i w16 = _mm_set1_epi16(short(w));
    const __m128i keep = first ? _mm_setzero_si128() : _mm_set1_epi32(-1);
    for (; k + 8 <= n; k += 8) {
        const __m128i hv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + k));
        const __m128i lo = _mm_mullo_epi16(hv, w16);
        const __m128i hi = _mm_mulhi_epu16(hv, w16);
        __m128i* out = reinterpret_cast<__m128i*>(sums + k);
        const __m128i old0 = _mm_and_si128(keep, _mm_loadu_si128(out));
        const __m128i old1 = _mm_and_si128(keep, _mm_loadu_si128(out + 1));
        _mm_storeu_si128(out, _mm_add_epi32(old0, _mm_unpacklo_epi16(lo, hi)));
        _mm_storeu_si128(out + 1, _mm_add_epi32(old1, _mm_unpackhi_epi16(lo, hi)));
    }
#endif
    for (; k < n; ++k)
        sums[k] = (first ? 0 : sums[k]) + uint32_t(h[k]) * w;
}

// Blends one filtered pixel (channel sums blue, green, red, alpha whose upper
// 16 bits are the filtered values) over d.
uint32_t BlendFiltered(uint32_t d, const uint32_t* acc) {
    const uint32_t a = std::min(acc[3] >> 16, 255u);
    if (a == 0)
        return d;
    const uint32_t b = acc[0] >> 16;
    const uint32_t g = acc[1] >> 16;
    const uint32_t r = acc[2] >> 16;
    const uint32_t ia = 256 - a;
    const uint32_t ad = d >> 24;
    const uint32_t blue = (((d & 0xFF) * ia) >> 8) + ((b * a) >> 8);
    const uint32_t green = ((((d >> 8) & 0xFF) * ia) >> 8) + ((g * a) >> 8);
    const uint32_t red = ((((d >> 16) & 0xFF) * ia) >> 8) + ((r * a) >> 8);
    const uint32_t alpha = ad + ((255 - ad) * a) / 255;
    return (alpha << 24) | (std::min(red, 255u) << 16) | (std::min(green, 255u) << 8) | std::min(blue, 255u);
}

// One destination row fed by at most two accumulator rows (h1 with w1 = 0
// when there is only one): summed and blended in one step.
void BlendTwoRows(uint32_t* d, const uint16_t* h0, uint32_t w0, const uint16_t* h1, uint32_t w1, int n) {
    for (int x = BlendTwoAccumulatorRows(d, h0, w0, h1, w1, n); x < n; ++x) {
        uint32_t acc[4];
        for (int ch = 0; ch < 4; ++ch)
            acc[ch] = uint32_t(h0[size_t(x) * 4 + size_t(ch)]) * w0 + uint32_t(h1[size_t(x) * 4 + size_t(ch)]) * w1;
        d[x] = BlendFiltered(d[x], acc);
    }
}

// The same for n pixels in a row, from 32-bit channel sums.
void BlendFilteredRow(uint32_t* d, const uint32_t* sums, int n) {
    for (int x = BlendFilteredSums(d, sums, n); x < n; ++x)
        d[x] = BlendFiltered(d[x], sums + size_t(x) * 4);
}

}  // namespace

void MemoryImage::SlowStretchBlt(MemoryImage* dest, Image* src, const Rect& destRect, const DoubleRect& srcRect) {
    src->drawn = true;
    dest->GetBits();
    MemoryImage* source = dynamic_cast<MemoryImage*>(src);
    if (!source)
        return;

    const int dw = destRect.mWidth;
    const int dh = destRect.mHeight;
    const double sx = srcRect.mX, sy = srcRect.mY, sW = srcRect.mWidth, sH = srcRect.mHeight;
    // Areas far outside any image (or not numbers) draw nothing.
    constexpr double kFar = 1.0e9;
    if (dw <= 0 || dh <= 0 || !(sW > 0 && sW < kFar) || !(sH > 0 && sH < kFar) || !(std::fabs(sx) < kFar) ||
        !(std::fabs(sy) < kFar))
        return;

    // The whole source pixels the area touches, kept inside the image.
    int x0 = int(std::floor(sx));
    int y0 = int(std::floor(sy));
    int sw = int(std::ceil(sx - x0 + sW));
    int sh = int(std::ceil(sy - y0 + sH));
    if (x0 < 0)
        x0 = 0;
    if (y0 < 0)
        y0 = 0;
    if (int64_t(x0) + sw > source->width)
        sw = source->width - x0;
    if (int64_t(y0) + sh > source->height)
        sh = source->height - y0;
    if (sw <= 0 || sh <= 0)
        return;

    SourceFetch fetch;
    fetch.pitch = source->width;
    if (source->palette && source->colorIndices) {
        fetch.palette = source->palette.get();
        fetch.indices = source->colorIndices.get();
    } else {
        fetch.bits = source->GetBits();
    }

    const int rowLen = dw + 4;
    const int lastCol = x0 + sw - 1;

    // Horizontal pass: source rows into rows of dw + 4 accumulators of four
    // channels (blue, green, red, alpha); accumulator k belongs to
    // destination column k - 1. The weights reaching one accumulator sum to
    // at most 257, so every channel fits 16 bits. Contributions that would
    // land outside the row are dropped.
    // Kept per thread between calls: a stretch every frame then costs no
    // allocation. The enlarge pass writes every accumulator it reads back;
    // the reduce pass adds into zeroed rows.
    thread_local std::vector<uint16_t> scratch;
    const size_t horizSize = size_t(rowLen) * size_t(sh) * 4;
    if (scratch.size() < horizSize)
        scratch.resize(horizSize);
    uint16_t* const horizData = scratch.data();
    auto horizRow = [&](int t) { return horizData + size_t(t) * size_t(rowLen) * 4; };
    auto addWeighted = [](uint16_t* acc, uint32_t pixel, uint32_t w) {
        acc[0] = uint16_t(acc[0] + (pixel & 0xFF) * w);
        acc[1] = uint16_t(acc[1] + ((pixel >> 8) & 0xFF) * w);
        acc[2] = uint16_t(acc[2] + ((pixel >> 16) & 0xFF) * w);
        acc[3] = uint16_t(acc[3] + (pixel >> 24) * w);
    };
    if (dw <= sW) {
        const double scale = dw / sW;
        const double offset = 1 + (x0 - sx) * scale;
        std::vector<ColumnWeight> cols(static_cast<size_t>(sw));
        for (int i = 0; i < sw; ++i) {
            const double a = offset + i * scale;
            const double b = a + scale;
            const int ka = Trunc(a), kb = Trunc(b);
            ColumnWeight cw = ka == kb ? ColumnWeight{ka, Trunc(scale * 257), 0}
                                       : ColumnWeight{ka, Trunc((kb - a) * 257), Trunc((b - kb) * 257)};
            if (cw.k < 0 || cw.k >= rowLen)
                cw.w0 = 0;
            if (cw.k + 1 < 0 || cw.k + 1 >= rowLen)
                cw.w1 = 0;
            cols[size_t(i)] = cw;
        }
        std::fill(horizData, horizData + horizSize, uint16_t(0));
        for (int t = 0; t < sh; ++t) {
            uint16_t* row = horizRow(t);
            for (int i = 0; i < sw; ++i) {
                const ColumnWeight& cw = cols[size_t(i)];
                const uint32_t pixel = fetch(x0 + i, y0 + t);
                if (cw.w0)
                    addWeighted(row + size_t(cw.k) * 4, pixel, uint32_t(cw.w0));
                if (cw.w1)
                    addWeighted(row + size_t(cw.k + 1) * 4, pixel, uint32_t(cw.w1));
            }
        }
    } else {
        const double step = dw == 1 ? sW : (sW - 1) / (dw - 1);
        struct Sample {
            int left, right;  // columns within the span
            uint32_t wl, wr;
        };
        std::vector<Sample> samples(static_cast<size_t>(dw));
        for (int j = 1; j <= dw; ++j) {
            const double s = sx + (j - 1) * step;
            int c = Trunc(s);
            int wl = Trunc((1 - (s - c)) * 257);
            int wr = 257 - wl;
            // Positions are sampled only inside the span: before it the first
            // pixel counts whole, at or past its last column the last does.
            if (s < x0) {
                c = x0;
                wl = 257;
                wr = 0;
            } else if (c >= lastCol) {
                if (c > lastCol)
                    wl = 257;
                c = lastCol;
                wr = 0;
            }
            samples[size_t(j - 1)] = {c - x0, (wr ? c + 1 : c) - x0, uint32_t(wl), uint32_t(wr)};
        }
        std::vector<uint32_t> expanded(static_cast<size_t>(sw));
#ifdef __SSE2__
        // Each sample's two weights in all four channel lanes, the same for
        // every row.
        std::vector<uint64_t> leftWeights(static_cast<size_t>(dw)), rightWeights(static_cast<size_t>(dw));
        for (size_t j = 0; j < samples.size(); ++j) {
            leftWeights[j] = samples[j].wl * 0x0001000100010001ull;
            rightWeights[j] = samples[j].wr * 0x0001000100010001ull;
        }
#endif
        for (int t = 0; t < sh; ++t) {
            // The span's pixels of this row.
            const uint32_t* src;
            if (fetch.palette) {
                for (int i = 0; i < sw; ++i)
                    expanded[size_t(i)] = fetch(x0 + i, y0 + t);
                src = expanded.data();
            } else {
                src = fetch.bits + size_t(y0 + t) * size_t(fetch.pitch) + size_t(x0);
            }
            uint16_t* row = horizRow(t);
            int j = 1;
#ifdef __SSE2__
            // Two accumulators at a time; l * wl + r * wr <= 255 * 257 fits
            // the 16-bit lanes.
            const __m128i zero = _mm_setzero_si128();
            for (; j + 1 <= dw; j += 2) {
                const Sample& s0 = samples[size_t(j - 1)];
                const Sample& s1 = samples[size_t(j)];
                const __m128i l = _mm_unpacklo_epi8(
                    _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(src[s0.left])), _mm_cvtsi32_si128(int(src[s1.left]))), zero);
                const __m128i r = _mm_unpacklo_epi8(
                    _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(src[s0.right])), _mm_cvtsi32_si128(int(src[s1.right]))),
                    zero);
                const __m128i wl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&leftWeights[size_t(j - 1)]));
                const __m128i wr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(&rightWeights[size_t(j - 1)]));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + size_t(j) * 4),
                                 _mm_add_epi16(_mm_mullo_epi16(l, wl), _mm_mullo_epi16(r, wr)));
            }
#endif
            for (; j <= dw; ++j) {
                const Sample& sm = samples[size_t(j - 1)];
                uint16_t* acc = row + size_t(j) * 4;
                const uint32_t l = src[sm.left], r = src[sm.right];
                for (int ch = 0; ch < 4; ++ch)
                    acc[ch] = uint16_t(((l >> (8 * ch)) & 0xFF) * sm.wl + ((r >> (8 * ch)) & 0xFF) * sm.wr);
            }
        }
    }

    // Vertical pass: the horizontal rows that feed each destination row j
    // (vertical accumulator row j + 1), with their weights.
    struct RowWeight {
        int row;
        int32_t w;
    };
    std::vector<std::vector<RowWeight>> feeds(static_cast<size_t>(dh));
    auto feed = [&](int j, int row, int32_t w) {
        // Vertical rows 0 and dh + 1 .. dh + 3 are spares never read back.
        if (j >= 1 && j <= dh && w != 0)
            feeds[size_t(j - 1)].push_back({row, w});
    };
    if (dh <= sH) {
        const double scale = dh / sH;
        const double offset = 1 + (y0 - sy) * scale;
        for (int i = 0; i < sh; ++i) {
            const double a = offset + i * scale;
            const double b = a + scale;
            const int ka = int(std::floor(a)), kb = int(std::floor(b));
            if (ka == kb) {
                feed(ka, i, Trunc(scale * 256));
            } else {
                feed(ka, i, Trunc((kb - a) * 256));
                feed(kb, i, Trunc((b - kb) * 256));
            }
        }
    } else {
        const double step = dh == 1 ? sH : (sH - 1) / (dh - 1);
        const double fy = sy - Trunc(sy);
        for (int j = 1; j <= dh; ++j) {
            const double s = fy + (j - 1) * step;
            int r = Trunc(s);
            int32_t wt = Trunc((1 - (s - r)) * 256);
            if (s < 0) {
                r = 0;
                wt = 256;
            } else if (r > sh - 1) {
                r = sh - 1;
                wt = 256;
            }
            const int lower = r >= sh - 1 ? r : r + 1;
            feed(j, r, wt);
            feed(j, lower, 256 - wt);
        }
    }

    // Each destination row: sum its feeding rows, then blend the filtered
    // pixels (the upper 16 bits of each sum) over the destination.
    std::vector<uint32_t> sums(size_t(dw) * 4);
    uint32_t* bits = dest->bits.get();
    for (int y = 0; y < dh; ++y) {
        const int py = destRect.mY + y;
        if (py < 0 || py >= dest->height)
            continue;
        const std::vector<RowWeight>& rows = feeds[size_t(y)];
        const int first = std::max(0, -destRect.mX);
        const int last = std::min(dw, dest->width - destRect.mX);
        if (last <= first)
            continue;
        uint32_t* drow = bits + size_t(py) * size_t(dest->width) + size_t(destRect.mX + first);
        if (!rows.empty() && rows.size() <= 2) {
            const RowWeight& r0 = rows[0];
            const RowWeight& r1 = rows.size() == 2 ? rows[1] : rows[0];
            BlendTwoRows(drow, horizRow(r0.row) + size_t(1 + first) * 4, uint32_t(r0.w),
                         horizRow(r1.row) + size_t(1 + first) * 4, rows.size() == 2 ? uint32_t(r1.w) : 0u,
                         last - first);
            continue;
        }
        if (rows.empty())
            std::fill(sums.begin(), sums.end(), 0u);
        for (size_t n = 0; n < rows.size(); ++n)
            AddScaledRow(sums.data(), horizRow(rows[n].row) + 4, uint32_t(rows[n].w),
                         sums.size(), n == 0);
        BlendFilteredRow(drow, sums.data() + size_t(first) * 4, last - first);
    }
    dest->BitsChanged();
}

}  // namespace Orvo
