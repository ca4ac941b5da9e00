// The scan conversion every span function shares: sort the corners by
// height, walk the long edge and the two short edges row by row in 16.16
// fixed point, and hand each row's covered columns, with the interpolants at
// its first pixel and their per-pixel steps, to the family's pixel loop.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "framework/rasterizer/span_types.hpp"

// The loops over the six interpolants run once per triangle or row with a
// mask known at compile time: unrolled, they shrink to the family's own.
#define ORVO_EACH_INTERPOLANT _Pragma("GCC unroll 6")

namespace RasterDetail {

// Indices of the interpolants in SpanVertex order after X and Y.
enum Interpolant : int
{
    kQA = 0,
    kQR = 1,
    kQG = 2,
    kQB = 3,
    kQU = 4,
    kQV = 5,
    kQCount = 6,
};
constexpr int kColourQs = (1 << kQA) | (1 << kQR) | (1 << kQG) | (1 << kQB);
constexpr int kTextureQs = (1 << kQU) | (1 << kQV);

inline int32_t QOf(const SpanVertex& v, int q)
{
    switch (q) {
    case kQA: return v.A;
    case kQR: return v.R;
    case kQG: return v.G;
    case kQB: return v.B;
    case kQU: return v.U;
    default: return v.V;
    }
}

// The least integer not below q / 65536.
inline int64_t Ceil16(int64_t q)
{
    return (q + 0xFFFF) >> 16;
}

// The 64-bit product reduced to its low 64 bits, then shifted arithmetically.
// Used for the interpolants, whose 32-bit values may wrap by design.
inline int64_t MulShiftWrap(int64_t a, int64_t b, int shift)
{
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b)) >> shift;
}

// The exact product, shifted arithmetically. Edge positions use it so that
// an edge flatter than a 16.16 slope can hold still walks where it lies.
inline int64_t MulShiftExact(int64_t a, int64_t b, int shift)
{
    return static_cast<int64_t>((static_cast<__int128>(a) * b) >> shift);
}

inline int32_t Low32(int64_t v)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

constexpr int64_t kOne48 = int64_t(1) << 48;

// The interpolants of one row: values at its first pixel and steps per pixel,
// 32-bit and wrapping. Only the entries named by the family's mask are set.
struct RowInterpolants
{
    uint32_t q[kQCount];
    uint32_t dqdx[kQCount];
};

// Walks the triangle and calls drawRow(rowPixels, start, count, interpolants)
// for each row with at least one covered column. kQMask names the family's
// interpolants; Pixel is the destination word type (4 or 2 bytes).
template <int kQMask, typename Pixel, typename RowFn>
inline void ScanConvert(const SpanVertex* corners, void* destBits, int32_t pitch, RowFn&& drawRow)
{
    // 1. Sort by Y with three compare-and-swaps; ties keep the call order.
    const SpanVertex* top = &corners[0];
    const SpanVertex* mid = &corners[1];
    const SpanVertex* bot = &corners[2];
    if (top->Y > mid->Y)
        std::swap(top, mid);
    if (mid->Y > bot->Y)
        std::swap(mid, bot);
    if (top->Y > mid->Y)
        std::swap(top, mid);

    // 2. Rows yTop .. yBot - 1; none when no row centre lies inside.
    const int64_t yTop = Ceil16(top->Y);
    const int64_t yBot = Ceil16(bot->Y);
    if (yTop == yBot)
        return;
    const int64_t yMid = Ceil16(mid->Y);

    // 3. The long edge, top to bottom corner.
    const int64_t invL = kOne48 / (int64_t(bot->Y) - top->Y);
    const int64_t slopeL = MulShiftExact(int64_t(bot->X) - top->X, invL, 32);
    int32_t dqdy[kQCount] = {};
    ORVO_EACH_INTERPOLANT
    for (int q = 0; q < kQCount; ++q)
        if (kQMask & (1 << q))
            dqdy[q] = Low32(MulShiftWrap(int64_t(QOf(*bot, q)) - QOf(*top, q), invL, 32));

    // 4. The long edge's x at the middle corner's height; no width, no draw.
    const int64_t dYmt = int64_t(mid->Y) - top->Y;
    const int64_t xLongMid = top->X + MulShiftExact(slopeL, dYmt, 16);
    if (xLongMid == mid->X)
        return;

    // 5. Row prestep of the long-edge walker.
    const int64_t preY = (yTop << 16) - top->Y;
    int64_t xLong = top->X + MulShiftExact(slopeL, preY, 16);
    uint32_t qLong[kQCount] = {};
    ORVO_EACH_INTERPOLANT
    for (int q = 0; q < kQCount; ++q)
        if (kQMask & (1 << q))
            qLong[q] = uint32_t(QOf(*top, q)) + uint32_t(Low32(MulShiftWrap(dqdy[q], preY, 16)));

    // 6. Horizontal gradients, constant over the triangle (affine, no
    // perspective).
    const int64_t invW = kOne48 / (int64_t(mid->X) - xLongMid);
    RowInterpolants row = {};
    ORVO_EACH_INTERPOLANT
    for (int q = 0; q < kQCount; ++q)
        if (kQMask & (1 << q)) {
            const int64_t across =
                int64_t(QOf(*mid, q)) - MulShiftWrap(dqdy[q], dYmt, 16) - QOf(*top, q);
            row.dqdx[q] = uint32_t(Low32(MulShiftWrap(across, invW, 32)));
        }

    // 7. Which side the long edge lies on, for both halves.
    const bool longLeft = xLongMid < mid->X;

    // Columns never leave the corners' horizontal extent: a walked edge
    // whose rounding drifts past a corner cannot reach outside the area the
    // clipper kept.
    const int64_t colMin = Ceil16(std::min({corners[0].X, corners[1].X, corners[2].X}));
    const int64_t colMax = Ceil16(std::max({corners[0].X, corners[1].X, corners[2].X}));

    // 8. Destination rows: the pitch in whole pixels, taken as unsigned.
    const std::ptrdiff_t pitchPixels = std::ptrdiff_t(uint32_t(pitch) / sizeof(Pixel));
    Pixel* rowPixels = static_cast<Pixel*>(destBits) + yTop * pitchPixels;

    auto walkRows = [&](int64_t rows, int64_t xShort, int64_t slopeS) {
        for (; rows > 0; --rows) {
            // 13. Columns start .. end - 1.
            int64_t start = longLeft ? Ceil16(xLong) : Ceil16(xShort);
            int64_t end = longLeft ? Ceil16(xShort) : Ceil16(xLong);
            start = std::max(start, colMin);
            end = std::min(end, colMax);
            if (end > start) {
                // 14. Span prestep, measured from the long edge.
                const int64_t preX = (start << 16) - xLong;
                ORVO_EACH_INTERPOLANT
    for (int q = 0; q < kQCount; ++q)
                    if (kQMask & (1 << q))
                        row.q[q] = qLong[q] + uint32_t(Low32(MulShiftWrap(int32_t(row.dqdx[q]), preX, 16)));
                // 15. The family's pixel loop.
                drawRow(rowPixels, start, end - start, row);
            }
            xLong += slopeL;
            xShort += slopeS;
            ORVO_EACH_INTERPOLANT
    for (int q = 0; q < kQCount; ++q)
                if (kQMask & (1 << q))
                    qLong[q] += uint32_t(dqdy[q]);
            rowPixels += pitchPixels;
        }
    };

    // 9, 10. Upper half.
    if (yMid != yTop) {
        const int64_t invS = kOne48 / dYmt;
        const int64_t slopeS = MulShiftExact(int64_t(mid->X) - top->X, invS, 32);
        walkRows(yMid - yTop, top->X + MulShiftExact(slopeS, preY, 16), slopeS);
    }
    // 11, 12. Lower half; the long-edge walker continues where it stands.
    if (yBot != yMid) {
        const int64_t invS2 = kOne48 / (int64_t(bot->Y) - mid->Y);
        const int64_t slopeS2 = MulShiftExact(int64_t(bot->X) - mid->X, invS2, 32);
        const int64_t preY2 = (yMid << 16) - mid->Y;
        walkRows(yBot - yMid, mid->X + MulShiftExact(slopeS2, preY2, 16), slopeS2);
    }
}

}  // namespace RasterDetail
