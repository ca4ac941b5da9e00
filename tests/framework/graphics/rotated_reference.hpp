// A slow transcription of the rotated blit's geometry and sampling for the
// tests: bounds in float, row start in double, span limits from their
// tables and the bilinear weights of every sampled destination pixel.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"

namespace OrvoTest {

using Orvo::Color;
using Orvo::Rect;

// The angle is in radians, and cx, cy is the rotation centre measured from the top left of src.
// The sampler below reads neither color nor mode.
struct Draw {
    float x, y;
    Rect src;
    Rect clip;
    Color color;
    int mode;
    double angle;
    float cx, cy;
};

inline int Ch(uint32_t p, int i) {  // 0 blue, 1 green, 2 red, 3 alpha
    return int((p >> (8 * i)) & 0xFF);
}

// Each channel must already be 0 to 255. Nothing is masked, so a blue of 256 would set the lowest
// green bit.
inline uint32_t Pack4(const int c[4]) {
    return (uint32_t(c[3]) << 24) | (uint32_t(c[2]) << 16) | (uint32_t(c[1]) << 8) | uint32_t(c[0]);
}

// Calls fn(x, y, taps, Wk) for every destination pixel the rotated blit
// samples, in the drawing order, with its four source taps and their
// weights W_k = (area weight * alpha) >> 16.
template <typename Fn>
void ForEachReferenceSample(const std::vector<uint32_t>& src, int sw, const Draw& a, Fn fn) {
    // Bounds, in float.
    const float fa = float(a.angle);
    // The bounds use the angle narrowed to float, while the steps below use the full double.
    // Sharing one pair of values could shift an edge pixel.
    const float c = float(std::cos(double(fa))), s = float(std::sin(double(fa)));
    const float W = float(a.src.mWidth), H = float(a.src.mHeight);
    const float px[4] = {0, W, W, 0}, py[4] = {0, 0, H, H};
    float minX = 1e7f, minY = 1e7f, maxX = -1e7f, maxY = -1e7f;
    for (int k = 0; k < 4; ++k) {
        const float dx = px[k] - a.cx, dy = py[k] - a.cy;
        const float X = a.x + a.cx + c * dx + s * dy;
        const float Y = a.y + a.cy + c * dy - s * dx;
        minX = std::min(minX, X);
        maxX = std::max(maxX, X);
        minY = std::min(minY, Y);
        maxY = std::max(maxY, Y);
    }
    // Intersects the rotated bounds with the clip. The extent is subtracted in float before
    // widening, so its rounding is part of the result.
    const double bx = std::max<double>(minX, a.clip.mX);
    const double by = std::max<double>(minY, a.clip.mY);
    const double bw = std::min<double>(minX + double(maxX - minX), a.clip.mX + a.clip.mWidth) - bx;
    const double bh = std::min<double>(minY + double(maxY - minY), a.clip.mY + a.clip.mHeight) - by;
    if (!(bw > 0 && bh > 0))
        return;

    const double cd = std::cos(a.angle), sd = std::sin(a.angle);
    // The 16.16 steps truncate towards zero. A step that becomes 0 takes the else branch below,
    // which avoids dividing by it.
    const int64_t du = int64_t(cd * 65536), dv = int64_t(sd * 65536);
    const int destX = int(bx), destY = int(by), lastCol = int(bw - 1);
    const int64_t Wi = a.src.mWidth, Hi = a.src.mHeight;
    // A fractional size counts differently by axis: with bw and bh both 10.5, lastCol is 9, giving
    // ten columns, but n runs to 10, giving eleven rows.
    for (int n = 0; n < bh; ++n) {
        const int Yrow = destY + n;
        const float dxf = float(double(destX) - a.cx - a.x);
        const float dyf = float(double(Yrow) - a.cy - a.y);
        // This is the inverse of the corner rotation above, giving a source position relative to
        // src. Each row starts afresh, so no error builds up between rows.
        const int64_t u = int64_t(65536.0 * (a.cx + dxf * cd - dyf * sd));
        const int64_t v = int64_t(65536.0 * (a.cy + dxf * sd + dyf * cd));
        int64_t first = 0, last = lastCol;
        bool skip = false;
        if (du <= -1) {
            // The shift rounds down, so u = -1 gives -1 and is rejected, where a division would
            // give 0.
            skip |= (u >> 16) < 0;
            const int64_t q = (Wi * 65536 - u - 0x27FFF) / du;
            if (q >= 0)
                first = q;
            last = std::min(last, (0x7FFF - u) / du);
        } else if (du >= 1) {
            skip |= (u >> 16) >= Wi - 1;
            // With Wi = 4, du = 65536 and u = -32768, first is 98304 / 65536 = 1 and last is
            // 196609 / 65536 = 3. Those columns sample at 0.5 and 2.5, so the right-hand tap stays
            // within column 3.
            const int64_t q = (0x10000 - u) / du;
            if (q > 0)
                first = q;
            last = std::min(last, (Wi * 65536 - u - 0x17FFF) / du);
        } else {
            skip |= u < 0 || u >= Wi * 65536 - 0x10000;
        }
        if (dv <= -1) {
            skip |= (v >> 16) < 0;
            first = std::max(first, (Hi * 65536 - v - 0x27FFF) / dv);
            last = std::min(last, -(v / dv));
        } else if (dv >= 1) {
            skip |= (v >> 16) >= Hi - 1;
            first = std::max(first, (0x10000 - v) / dv);
            last = std::min(last, (Hi * 65536 - v - 0x17FFF) / dv);
        } else {
            skip |= v < 0 || v >= Hi * 65536 - 0x10000;
        }
        if (skip)
            continue;
        for (int64_t col = first; col <= last; ++col) {
            const int64_t uu = u + col * du, vv = v + col * dv;
            const int sx = a.src.mX + int(uu >> 16), sy = a.src.mY + int(vv >> 16);
            const uint32_t tap[4] = {src[size_t(sy) * sw + sx], src[size_t(sy) * sw + sx + 1],
                                     src[size_t(sy + 1) * sw + sx], src[size_t(sy + 1) * sw + sx + 1]};
            // The forced low bit keeps both fractions between 1 and 65535, so neither side's
            // factor is zero.
            const uint64_t fu = (uu & 0xFFFE) + 1, fv = (vv & 0xFFFE) + 1;
            const uint64_t w[4] = {((65536 - fu) * (65536 - fv)) >> 16, (fu * (65536 - fv)) >> 16,
                                   ((65536 - fu) * fv) >> 16, (fu * fv) >> 16};
            // Both shifts truncate. Halfway between four opaque taps, the area weights are 16383,
            // 16383, 16383 and 16385, and each Wk is 63, totalling 252 rather than 255.
            int Wk[4];
            for (int k = 0; k < 4; ++k)
                Wk[k] = int((w[k] * uint64_t(Ch(tap[k], 3))) >> 16);
            fn(destX + int(col), Yrow, tap, Wk);
        }
    }
}

}  // namespace OrvoTest
