// The software drawing of MemoryImage: fills, lines, coverage spans, the
// normal, additive and tinted blits, the nearest-pixel stretch and the
// geometry shared with the surface and rotated blits.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/pixel_blend.hpp"
#include "framework/graphics/pixel_rows.hpp"
#include "platform/draw/word_fill.hpp"

namespace Orvo {

namespace {

// Truncation toward zero that stays defined for any double: values beyond
// the int range saturate and NaN gives 0.
int Trunc(double v) {
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return int(v);
}

int64_t Trunc64(double v) {
    if (!(v == v))
        return 0;
    if (v >= 4.0e18)
        return int64_t(4.0e18);
    if (v <= -4.0e18)
        return -int64_t(4.0e18);
    return int64_t(v);
}

uint32_t Clamp8(int v) {
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

uint32_t ColorRgb(const Color& c) {
    return (Clamp8(c.GetRed()) << 16) | (Clamp8(c.GetGreen()) << 8) | Clamp8(c.GetBlue());
}

// The part of a rectangle inside a width x height area.
Rect ClipToArea(const Rect& r, int w, int h) {
    return r.Intersection(Rect(0, 0, w, h));
}

// Clips a blit of srcRect at (x, y) to the source and the destination;
// returns false when nothing is left. Shifts the destination position with
// the source rectangle.
bool ClipBlit(const MemoryImage* dst, const MemoryImage* src, int& x, int& y, Rect& r) {
    Rect s = ClipToArea(r, src->width, src->height);
    x += s.mX - r.mX;
    y += s.mY - r.mY;
    Rect d = ClipToArea(Rect(x, y, s.mWidth, s.mHeight), dst->width, dst->height);
    s.mX += d.mX - x;
    s.mY += d.mY - y;
    s.mWidth = d.mWidth;
    s.mHeight = d.mHeight;
    x = d.mX;
    y = d.mY;
    r = s;
    return r.mWidth > 0 && r.mHeight > 0;
}

// Gives the source pixels of a blit row by row as 32-bit ARGB: straight
// from the pixels, or looked up through the palette form when the source
// has one.
class SourceRows {
public:
    explicit SourceRows(MemoryImage* src) : mSrc(src) {
        if (src->palette && src->colorIndices) {
            mIndices = src->colorIndices.get();
            mPalette = src->palette.get();
        } else {
            mBits = src->GetBits();
        }
    }
    // Rows of the image's own pixels, a pitch apart (no palette).
    bool Direct() const { return mBits != nullptr; }
    // n pixels of row y from column x.
    const uint32_t* Get(int x, int y, int n) {
        const size_t at = size_t(y) * size_t(mSrc->width) + size_t(x);
        if (mBits)
            return mBits + at;
        mRow.resize(size_t(n));
        for (int i = 0; i < n; ++i)
            mRow[size_t(i)] = mPalette[mIndices[at + size_t(i)]];
        return mRow.data();
    }

private:
    MemoryImage* mSrc;
    const uint32_t* mBits = nullptr;
    const uint8_t* mIndices = nullptr;
    const uint32_t* mPalette = nullptr;
    std::vector<uint32_t> mRow;
};

// The opaque-destination blit walking the source's run-length alpha table:
// long opaque runs are copied, long transparent runs skipped and long
// partial runs blended whole; the pixels in between (short runs) go through
// the pixel-wise form of the same rule, which gives the same result.
constexpr int kLongRun = 32;
constexpr int kShortRow = 4 * kLongRun;

void RunLengthRow(uint32_t* d, const uint32_t* s, const uint8_t* runs, int n) {
    if (n < kShortRow) {
        // Too short for runs to pay: the vector form tests whole groups.
        CopyOrBlendRowOverOpaque(d, s, n);
        return;
    }
    auto alphaClass = [](uint32_t pixel) {
        const uint32_t a = pixel >> 24;
        return a == 0 ? 0 : (a == 255 ? 1 : 2);
    };
    int i = 0;
    int mixed = 0;  // start of the pixels not yet drawn
    while (i < n) {
        int k = runs[i];
        if (k > n - i)
            k = n - i;
        // A run longer than 255 pixels continues in the next entry.
        const int cls = alphaClass(s[i]);
        while (i + k < n && alphaClass(s[i + k]) == cls) {
            const int more = runs[i + k];
            k += more < n - i - k ? more : n - i - k;
        }
        if (k >= kLongRun) {
            // The pixels before the run, rounded up to whole vector groups:
            // the pixel-wise form gives run pixels the same result.
            int len = (i - mixed + 7) & ~7;
            if (len > n - mixed)
                len = n - mixed;
            if (len < 0)
                len = 0;
            CopyOrBlendRowOverOpaque(d + mixed, s + mixed, len);
            const int from = mixed + len;
            if (i + k > from) {
                // A blit within one image may overlap itself.
                if (cls == 1)
                    std::memmove(d + from, s + from, size_t(i + k - from) * sizeof(uint32_t));
                else if (cls == 2)
                    BlendRowOverOpaque(d + from, s + from, i + k - from);
            }
            mixed = from > i + k ? from : i + k;
        }
        i += k;
    }
    if (mixed < n)
        CopyOrBlendRowOverOpaque(d + mixed, s + mixed, n - mixed);
}

// Lines step through every pixel between their end points; end points this
// far out (or not numbers) are not lines a caller can mean, and are not
// drawn.
bool LineIsDrawable(double x1, double y1, double x2, double y2) {
    constexpr double kFar = 1.0e7;
    return std::fabs(x1) < kFar && std::fabs(y1) < kFar && std::fabs(x2) < kFar && std::fabs(y2) < kFar;
}

// Horizontal and vertical lines are fills of the pixels from the lower to
// the higher truncated end, both included. Ends beyond the image are pulled
// in to just outside it first, which leaves the fill the same and keeps the
// arithmetic inside the int range. False when the line is neither.
bool DrawStraightLine(MemoryImage& image, double x1, double y1, double x2, double y2, const Color& color,
                      int drawMode) {
    auto span = [](double a, double b, int64_t limit, int& from, int& count) {
        const int64_t lo = std::max<int64_t>(Trunc64(std::min(a, b)), -1);
        const int64_t hi = std::min<int64_t>(Trunc64(std::max(a, b)), limit);
        from = int(lo);
        count = int(hi - lo + 1);
    };
    int from = 0, count = 0;
    if (y1 == y2) {
        span(x1, x2, image.width, from, count);
        image.FillRect(Rect(from, Trunc(y1), count, Trunc(y2 - y1 + 1)), color, drawMode);
        return true;
    }
    if (x1 == x2) {
        span(y1, y2, image.height, from, count);
        image.FillRect(Rect(Trunc(x1), from, 1, count), color, drawMode);
        return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- fills

void MemoryImage::FillRect(const Rect& rect, const Color& color, int) {
    const Rect r = ClipToArea(rect, width, height);
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    uint32_t* p = GetBits();
    const int alpha = color.GetAlpha();
    if (alpha == 255) {
        const uint32_t v = color.ToInt();
        // Rows that span the image follow each other without a gap: one run.
        if (r.mWidth == width) {
            Platform::FillWords(p + size_t(r.mY) * size_t(width), size_t(width) * size_t(r.mHeight), v);
        } else {
            for (int j = 0; j < r.mHeight; ++j)
                Platform::FillWords(p + size_t(r.mY + j) * size_t(width) + r.mX, size_t(r.mWidth), v);
        }
    } else if (alpha > 0) {
        const uint32_t rgb = ColorRgb(color);
        const uint32_t sa = Clamp8(alpha);
        for (int j = 0; j < r.mHeight; ++j)
            FillRowBlend(p + size_t(r.mY + j) * size_t(width) + r.mX, r.mWidth, rgb, sa);
    }
    BitsChanged();
}

void MemoryImage::ClearRect(const Rect& rect) {
    const Rect r = ClipToArea(rect, width, height);
    if (r.mWidth <= 0 || r.mHeight <= 0)
        return;
    uint32_t* p = GetBits();
    for (int j = 0; j < r.mHeight; ++j)
        std::fill_n(p + size_t(r.mY + j) * size_t(width) + r.mX, r.mWidth, 0u);
    BitsChanged();
}

void MemoryImage::FillScanLinesWithCoverage(const ScanSpan* spans, int count, const Color& color, int,
                                            const uint8_t* coverage, int coverageX, int coverageY,
                                            int coveragePitch, int coverageRows) {
    if (!spans || !coverage || count <= 0 || coveragePitch <= 0 || coverageRows <= 0)
        return;
    uint32_t* p = GetBits();
    const uint32_t rgb = ColorRgb(color);
    const uint32_t ca = Clamp8(color.GetAlpha());
    const BlendTables& t = GetBlendTables();
    for (int n = 0; n < count; ++n) {
        const ScanSpan& span = spans[n];
        // Rows outside the coverage block or the image draw nothing; within
        // a row, only pixels whose coverage byte lies inside the row and
        // whose position lies inside the image are drawn.
        const int64_t row = int64_t(span.y) - coverageY;
        if (row < 0 || row >= coverageRows || span.y < 0 || span.y >= height)
            continue;
        const uint8_t* cov = coverage + size_t(row) * size_t(coveragePitch);
        uint32_t* d = p + size_t(span.y) * size_t(width);
        for (int j = 0; j < span.width; ++j) {
            const int64_t px = int64_t(span.x) + j;
            const int64_t col = px - coverageX;
            if (col < 0 || col >= coveragePitch || px < 0 || px >= width)
                continue;
            const uint32_t a = (ca * (uint32_t(cov[col]) + 1)) >> 8;
            if (a != 0)
                d[px] = BlendNormal(d[px], rgb, a, t);
        }
    }
    BitsChanged();
}

// ---------------------------------------------------------------- lines

void MemoryImage::DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    if (DrawStraightLine(*this, x1, y1, x2, y2, color, drawMode))
        return;
    if (!LineIsDrawable(x1, y1, x2, y2))
        return;
    if (drawMode == DRAWMODE_NORMAL)
        NormalDrawLine(x1, y1, x2, y2, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        AdditiveDrawLine(x1, y1, x2, y2, color);
    BitsChanged();
}

void MemoryImage::DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) {
    if (DrawStraightLine(*this, x1, y1, x2, y2, color, drawMode))
        return;
    if (!LineIsDrawable(x1, y1, x2, y2))
        return;
    if (drawMode == DRAWMODE_NORMAL)
        NormalDrawLineAA(x1, y1, x2, y2, color);
    BitsChanged();
}

namespace {

// Bresenham stepping shared by the normal and additive lines: calls plot for
// every pixel of the line from the first end point on.
template <typename Plot>
void StepLine(double x1, double y1, double x2, double y2, bool fractionalStart, Plot plot) {
    const bool yMajor = std::fabs(y2 - y1) >= std::fabs(x2 - x1);
    if (yMajor ? (y2 < y1) : (x2 < x1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const double majorStart = yMajor ? y1 : x1;
    const double majorEnd = yMajor ? y2 : x2;
    const double minorStart = yMajor ? x1 : y1;
    const double minorEnd = yMajor ? x2 : y2;
    const double dMajor = std::fabs(majorEnd - majorStart);
    const double dMinor = std::fabs(minorEnd - minorStart);
    const int minorDir = minorEnd >= minorStart ? 1 : -1;
    const int64_t twoMinor = Trunc64(2 * dMinor);
    const int64_t stepMinor = Trunc64(2 * (dMinor - dMajor));
    int64_t error;
    if (fractionalStart)
        error = Trunc64((minorStart - Trunc(minorStart)) * double(twoMinor) + double(Trunc64(2 * dMinor - dMajor)));
    else
        error = Trunc64(2 * dMinor - dMajor);

    int minor = Trunc(minorStart);
    const int minorLast = Trunc(minorEnd);
    plot(yMajor ? minor : Trunc(majorStart), yMajor ? Trunc(majorStart) : minor);
    for (int major = Trunc(majorStart + 1); double(major) <= majorEnd; ++major) {
        if (error < 1) {
            error += twoMinor;
        } else {
            minor += minorDir;
            error += stepMinor;
            // Never past the bounding box of the two end points.
            if ((minorDir > 0 && minor > minorLast) || (minorDir < 0 && minor < minorLast))
                return;
        }
        plot(yMajor ? minor : major, yMajor ? major : minor);
    }
}

}  // namespace

void MemoryImage::NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* p = GetBits();
    const int a = color.GetAlpha();
    const int ch[3] = {color.GetRed(), color.GetGreen(), color.GetBlue()};
    uint32_t lc[3];
    for (int i = 0; i < 3; ++i) {
        const int c = a == 255 ? ch[i] : ((a * ch[i] + 128) >> 8);
        // (c * 255 + 127.5) / 256, truncated: opaque white becomes 254.
        lc[i] = Clamp8(int(double(c * 255) + 127.5) / 256);
    }
    const uint32_t line = 0xFF000000u | (lc[0] << 16) | (lc[1] << 8) | lc[2];
    const uint32_t keep = uint32_t(256 - std::clamp(a, 0, 256));
    StepLine(x1, y1, x2, y2, true, [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint32_t& d = p[size_t(y) * size_t(width) + x];
        if (a == 255) {
            d = line;
            return;
        }
        uint32_t out = 0xFF000000u;
        for (int i = 0; i < 3; ++i) {
            const int shift = 16 - 8 * i;
            const uint32_t dc = (d >> shift) & 0xFF;
            // (dc * (256 - a) + 127.5) / 256, truncated.
            const uint32_t v = ((dc * keep * 2 + 255) >> 9) + lc[i];
            out |= std::min(v, 255u) << shift;
        }
        d = out;
    });
}

void MemoryImage::AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* p = GetBits();
    const uint8_t* sat = registry->additiveSaturation;
    const uint32_t a = Clamp8(color.GetAlpha());
    const uint32_t kr = a * Clamp8(color.GetRed()) / 255;
    const uint32_t kg = a * Clamp8(color.GetGreen()) / 255;
    const uint32_t kb = a * Clamp8(color.GetBlue()) / 255;
    StepLine(x1, y1, x2, y2, false, [&](int x, int y) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint32_t& d = p[size_t(y) * size_t(width) + x];
        d = 0xFF000000u | (uint32_t(sat[((d >> 16) & 0xFF) + kr]) << 16) |
            (uint32_t(sat[((d >> 8) & 0xFF) + kg]) << 8) | sat[(d & 0xFF) + kb];
    });
}

void MemoryImage::NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color) {
    uint32_t* p = GetBits();
    const uint32_t rgb = ColorRgb(color);
    const uint32_t a = Clamp8(color.GetAlpha());
    const BlendTables& t = GetBlendTables();
    auto plot = [&](int x, int y, uint32_t g) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        if (a < 255)
            g = ((a + 1) * g) >> 8;
        if (g == 0)
            return;
        uint32_t& d = p[size_t(y) * size_t(width) + x];
        d = BlendNormal(d, rgb, g, t);
    };

    if (Trunc(y2) < Trunc(y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int col = Trunc(x1);
    int row = Trunc(y1);
    const int endCol = Trunc(x2);
    const int endRow = Trunc(y2);
    uint32_t e = uint32_t(Trunc64(std::fabs(y1 - row) * std::fabs(x1 - col) * 65536.0));
    uint32_t v = (e >> 8) & 255;
    plot(col, row, 255 - v);

    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const int dir = dx >= 0 ? 1 : -1;
    if (std::abs(endCol - col) < endRow - row) {
        // y major: one row per step, the column drifts by the slope.
        const uint32_t slope = uint32_t(Trunc64(std::fabs(dx) / dy * 65536.0));
        for (int n = row + 1; n < endRow; ++n) {
            e += slope;
            if (e >= 65536) {
                col += dir;
                e &= 0xFFFF;
            }
            ++row;
            v = (e >> 8) & 255;
            plot(col, row, 255 - v);
            plot(col + dir, row, v);
        }
    } else {
        // x major: one column per step, the row drifts down by the slope.
        const double adx = std::fabs(dx);
        const uint32_t slope = adx > 0 ? uint32_t(Trunc64(dy / adx * 65536.0)) : 0;
        const int steps = std::abs(endCol - col) - 1;
        for (int n = 0; n < steps; ++n) {
            e += slope;
            if (e >= 65536) {
                ++row;
                e &= 0xFFFF;
            }
            col += dir;
            v = (e >> 8) & 255;
            plot(col, row, 255 - v);
            plot(col, row + 1, v);
        }
    }
    plot(endCol, endRow, 255 - v);
}

// ---------------------------------------------------------------- blits

void MemoryImage::Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) {
    if (drawMode == DRAWMODE_NORMAL)
        NormalBlt(source, x, y, srcRect, color);
    else if (drawMode == DRAWMODE_ADDITIVE)
        AdditiveBlt(source, x, y, srcRect, color);
    else
        source->drawn = true;
}

void MemoryImage::NormalBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
    source->drawn = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (!src)
        return;
    Rect r = srcRect;
    if (!ClipBlit(this, src, x, y, r))
        return;
    uint32_t* dst = GetBits();
    const bool white = color.EqualsWhite();
    const uint8_t* rl = (!hasAlpha && !hasTrans && white) ? src->GetRLAlphaData() : nullptr;
    SourceRows rows(src);
    if (rl && r.mWidth < kShortRow && rows.Direct()) {
        // Rows too short for the runs to pay, the whole sprite in one call.
        CopyOrBlendRectOverOpaque(dst + size_t(y) * size_t(width) + x, size_t(width), rows.Get(r.mX, r.mY, r.mWidth),
                                  size_t(src->width), r.mWidth, r.mHeight);
        BitsChanged();
        return;
    }
    const uint32_t ca = Clamp8(color.GetAlpha());
    const uint32_t cr = Clamp8(color.GetRed()), cg = Clamp8(color.GetGreen()), cb = Clamp8(color.GetBlue());
    for (int j = 0; j < r.mHeight; ++j) {
        const uint32_t* s = rows.Get(r.mX, r.mY + j, r.mWidth);
        uint32_t* d = dst + size_t(y + j) * size_t(width) + x;
        if (rl)
            RunLengthRow(d, s, rl + size_t(r.mY + j) * size_t(src->width) + r.mX, r.mWidth);
        else if (white)
            BlendRow(d, s, r.mWidth);
        else
            // A grey tint is the colour tint with three equal factors.
            BlendRowTinted(d, s, r.mWidth, ca, cr, cg, cb);
    }
    BitsChanged();
}

void MemoryImage::AdditiveBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color) {
    source->drawn = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (!src)
        return;
    Rect r = srcRect;
    if (!ClipBlit(this, src, x, y, r))
        return;
    src->CommitBits();
    uint32_t* dst = GetBits();
    const bool white = color.EqualsWhite();
    const bool withAlpha = src->hasAlpha;
    // The colour premultiplied by its alpha.
    const uint32_t ca = Clamp8(color.GetAlpha());
    const uint32_t fr = ca * Clamp8(color.GetRed()) / 255;
    const uint32_t fg = ca * Clamp8(color.GetGreen()) / 255;
    const uint32_t fb = ca * Clamp8(color.GetBlue()) / 255;
    if (white && withAlpha) {
        // The weighted colours are kept with the image, so each draw is a
        // saturating add.
        const uint32_t* k = src->GetAlphaWeightedColors();
        AddRect(dst + size_t(y) * size_t(width) + x, size_t(width), k + size_t(r.mY) * size_t(src->width) + r.mX,
                size_t(src->width), r.mWidth, r.mHeight);
        BitsChanged();
        return;
    }
    SourceRows rows(src);
    for (int j = 0; j < r.mHeight; ++j) {
        const uint32_t* s = rows.Get(r.mX, r.mY + j, r.mWidth);
        uint32_t* d = dst + size_t(y + j) * size_t(width) + x;
        if (white)
            AddRow(d, s, r.mWidth, false);
        else
            AddRowTinted(d, s, r.mWidth, withAlpha, fr, fg, fb);
    }
    BitsChanged();
}

void MemoryImage::BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                       int drawMode) {
    BltRotated(source, x, y, srcRect, clip, color, drawMode, 0.0, 0.0f, 0.0f);
}

// ---------------------------------------------------------------- stretching

void MemoryImage::StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                             const Color& color, int, bool fastStretch) {
    Rect clipped;
    DoubleRect q;
    if (!GetStretchBlitRects(destRect, clip, srcRect, clipped, q)) {
        source->drawn = true;
        return;
    }
    if (fastStretch)
        FastStretchBlt(source, clipped, q, color);
    else
        SlowStretchBlt(this, source, clipped, q);
}

void MemoryImage::FastStretchBlt(Image* source, const Rect& destRect, const DoubleRect& q, const Color& color) {
    source->drawn = true;
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (!src || !color.EqualsWhite())
        return;
    if (destRect.mWidth <= 0 || destRect.mHeight <= 0 || src->width <= 0 || src->height <= 0)
        return;
    const uint32_t* s = src->GetBits();
    uint32_t* dst = GetBits();
    const BlendTables& t = GetBlendTables();
    const double stepX = q.mWidth / destRect.mWidth;
    const double stepY = q.mHeight / destRect.mHeight;
    const int maxX = src->width - 1;
    const int maxY = src->height - 1;
    double rowPos = q.mY;
    for (int j = 0; j < destRect.mHeight; ++j, rowPos += stepY) {
        const int dy = destRect.mY + j;
        if (dy < 0 || dy >= height)
            continue;
        // Sample positions are kept inside the source even when the stepping
        // rounds past its last pixel.
        const int sy = std::clamp(Trunc(rowPos), 0, maxY);
        const uint32_t* srow = s + size_t(sy) * size_t(src->width);
        uint32_t* drow = dst + size_t(dy) * size_t(width);
        double colPos = q.mX;
        for (int i = 0; i < destRect.mWidth; ++i, colPos += stepX) {
            const int dx = destRect.mX + i;
            if (dx < 0 || dx >= width)
                continue;
            const uint32_t pixel = srow[std::clamp(Trunc(colPos), 0, maxX)];
            const uint32_t a = pixel >> 24;
            if (a != 0)
                drow[dx] = BlendNormal(drow[dx], pixel, a, t);
        }
    }
    BitsChanged();
}

// ---------------------------------------------------------------- geometry

bool GetStretchBlitRects(const Rect& d, const Rect& clip, const Rect& s, Rect& c, DoubleRect& q) {
    c = clip.Intersection(d);
    if (d.mWidth == 0 || d.mHeight == 0)
        return false;
    const double fx = double(s.mWidth) / d.mWidth;
    const double fy = double(s.mHeight) / d.mHeight;
    q.mX = fx * (c.mX - d.mX) + s.mX;
    q.mY = fy * (c.mY - d.mY) + s.mY;
    q.mWidth = s.mWidth + fx * (c.mWidth - d.mWidth);
    q.mHeight = s.mHeight + fy * (c.mHeight - d.mHeight);
    return q.mWidth > 0 && q.mHeight > 0;
}

bool GetStretchBlitRectsMirror(const Rect& d, const Rect& clip, const Rect& s, Rect& c, DoubleRect& q) {
    c = clip.Intersection(d);
    if (d.mWidth == 0 || d.mHeight == 0)
        return false;
    const double fx = double(s.mWidth) / d.mWidth;
    const double fy = double(s.mHeight) / d.mHeight;
    q.mX = fx * (d.mX + d.mWidth - c.mX - c.mWidth) + s.mX;
    q.mY = fy * (c.mY - d.mY) + s.mY;
    q.mWidth = s.mWidth + fx * (c.mWidth - d.mWidth);
    q.mHeight = s.mHeight + fy * (c.mHeight - d.mHeight);
    return q.mWidth > 0 && q.mHeight > 0;
}

bool GetRotatedBlitBounds(const Rect& clip, const Rect& r, float x, float y, float cx, float cy, double angle,
                          DoubleRect& bounds) {
    // The corners are placed in float arithmetic, with the angle and its
    // cosine and sine rounded to float: the drawn box depends on it.
    const float a = float(angle);
    const float ca = float(std::cos(double(a)));
    const float sa = float(std::sin(double(a)));
    const float w = float(r.mWidth);
    const float h = float(r.mHeight);
    const float corners[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    float left = 1.0e7f, top = 1.0e7f, right = -1.0e7f, bottom = -1.0e7f;
    for (const auto& corner : corners) {
        const float dx = corner[0] - cx;
        const float dy = corner[1] - cy;
        const float px = x + cx + ca * dx + sa * dy;
        const float py = y + cy + ca * dy - sa * dx;
        // A corner that is not a number leaves the limits as they are.
        left = px < left ? px : left;
        right = px > right ? px : right;
        top = py < top ? py : top;
        bottom = py > bottom ? py : bottom;
    }
    const DoubleRect box(left, top, right - left, bottom - top);
    const DoubleRect c(clip.mX, clip.mY, clip.mWidth, clip.mHeight);
    bounds = box.Intersection(c);
    return bounds.mWidth > 0 && bounds.mHeight > 0;
}

}  // namespace Orvo
