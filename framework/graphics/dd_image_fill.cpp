// Fills and lines drawn straight into a DDImage's locked surface, 16 or 32
// bits per pixel. Colours are turned into the surface layout once per call;
// opaque colours are written without blending; additive drawing saturates
// through the display's per-channel tables.
#include <algorithm>
#include <cmath>

#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_surface_pixels.hpp"
#include "platform/draw/word_fill.hpp"

namespace Orvo {

namespace {

// Locks the image's surface for the life of a routine.
class SurfaceScope {
public:
    explicit SurfaceScope(DDImage& image) : mImage(image) {
        mLocked = image.GetSurface() != nullptr && image.LockSurface();
    }
    ~SurfaceScope() {
        if (mLocked)
            mImage.UnlockSurface();
    }
    bool Locked() const { return mLocked; }

private:
    DDImage& mImage;
    bool mLocked = false;
};

struct Channel {
    uint32_t mask;
    int value;  // 0-255
};

void ChannelsOf(const Platform::PixelFormat& f, const Color& c, Channel (&out)[3]) {
    out[0] = {f.redMask, c.GetRed()};
    out[1] = {f.greenMask, c.GetGreen()};
    out[2] = {f.blueMask, c.GetBlue()};
}

// The additive step of one channel: its saturation table, shift and mask,
// and the amount added (the colour scaled by its alpha, cut to the
// channel's width).
struct AddChannel {
    const int32_t* table;
    int shift;
    uint32_t mask;
    uint32_t add;
};

struct Additive {
    AddChannel ch[3];
    uint32_t Apply(uint32_t p) const {
        uint32_t out = 0;
        for (const AddChannel& c : ch)
            out |= uint32_t(c.table[((p & c.mask) >> c.shift) + c.add]) << c.shift;
        return out;
    }
};

Additive MakeAdditive(const DDInterface& d, const Platform::PixelFormat& f, const Color& color) {
    const int a = color.GetAlpha();
    const int values[3] = {color.GetRed(), color.GetGreen(), color.GetBlue()};
    const int bits[3] = {d.redBits, d.greenBits, d.blueBits};
    const int shifts[3] = {d.redShift, d.greenShift, d.blueShift};
    const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    const std::vector<int32_t>* tables[3] = {&d.redSaturation, &d.greenSaturation, &d.blueSaturation};
    Additive out{};
    for (int i = 0; i < 3; ++i) {
        int add = ((values[i] * a) / 255) >> (8 - bits[i]);
        // Keeps the table index inside the table for colours beyond 0-255.
        add = std::clamp(add, 0, (1 << bits[i]) - 1);
        out.ch[i] = {tables[i]->data(), shifts[i], masks[i], uint32_t(add)};
    }
    return out;
}

bool InsideLock(const Platform::SurfaceLock& lock, int x, int y) {
    return x >= 0 && y >= 0 && x < lock.width && y < lock.height;
}

// Steps a one-pixel line along its major axis a from (a1, b1) to (a2, b2)
// and calls plot(a, b) for each pixel: Bresenham's decision value with the
// start's fractional offset, the minor coordinate b never leaving the end
// points' box.
template <typename Plot>
void StepMajorAxis(double a1, double b1, double a2, double b2, Plot plot) {
    const double minA = std::min(a1, a2), maxA = std::max(a1, a2);
    const double minB = std::min(b1, b2), maxB = std::max(b1, b2);
    double da = a2 - a1, db = b2 - b1;
    if (da < 0) {
        std::swap(a1, a2);
        std::swap(b1, b2);
        da = -da;
        db = -db;
    }
    int step = 1;
    if (db < 0) {
        step = -1;
        db = -db;
    }
    int b = int(b1);
    plot(int(a1), b);
    int a = int(a1 + 1);
    if (a2 >= a) {
        int e = int((b1 - b) * int(2 * db) + int(2 * db - da));
        while (a2 >= a) {
            if (e < 1) {
                e += int(2 * db);
            } else {
                b += step;
                if (a < minA || b < minB || a > maxA || b > maxB)
                    break;
                e += int(2 * (db - da));
            }
            plot(a, b);
            ++a;
        }
    }
}

// Steps a one-pixel line from (x1, y1) to (x2, y2) along its longer axis
// and calls plot(x, y) for each pixel.
template <typename Plot>
void StepLine(double x1, double y1, double x2, double y2, Plot plot) {
    if (std::fabs(x2 - x1) > std::fabs(y2 - y1))
        StepMajorAxis(x1, y1, x2, y2, plot);
    else
        StepMajorAxis(y1, x1, y2, x2, [&plot](int y, int x) { plot(x, y); });
}

template <typename Pixel>
void ForEachPixelOfRect(const Platform::SurfaceLock& lock, const Rect& r, auto op) {
    const int x0 = std::max(r.mX, 0), y0 = std::max(r.mY, 0);
    const int x1 = std::min(r.mX + r.mWidth, lock.width), y1 = std::min(r.mY + r.mHeight, lock.height);
    for (int y = y0; y < y1; ++y) {
        Pixel* row = SurfaceRow<Pixel>(lock, y);
        for (int x = x0; x < x1; ++x)
            row[x] = Pixel(op(uint32_t(row[x])));
    }
}

// The clipped rectangle of a 32-bit surface set to one pixel value; rows
// that follow each other without a gap go as one run.
void FillWordsOfRect(const Platform::SurfaceLock& lock, const Rect& r, uint32_t value) {
    const int x0 = std::max(r.mX, 0), y0 = std::max(r.mY, 0);
    const int x1 = std::min(r.mX + r.mWidth, lock.width), y1 = std::min(r.mY + r.mHeight, lock.height);
    if (x0 >= x1 || y0 >= y1)
        return;
    const size_t n = size_t(x1 - x0);
    if (int64_t(lock.pitch) == int64_t(n) * 4) {
        Platform::FillWords(SurfaceRow<uint32_t>(lock, y0) + x0, n * size_t(y1 - y0), value);
        return;
    }
    for (int y = y0; y < y1; ++y)
        Platform::FillWords(SurfaceRow<uint32_t>(lock, y) + x0, n, value);
}

template <typename Pixel>
void FillNormal(const Platform::SurfaceLock& lock, const Rect& rect, const Color& color) {
    constexpr bool kSixteen = sizeof(Pixel) == 2;
    Channel ch[3];
    ChannelsOf(lock.format, color, ch);
    const uint32_t a = uint32_t(color.GetAlpha());
    if (a == 255) {
        uint32_t c = 0;
        for (const Channel& k : ch) {
            // The 16-bit form maps 255 to the full field; the 32-bit one has
            // no + 1, so 255 becomes 0xFE.
            const uint32_t v = kSixteen ? uint32_t(k.value + 1) : uint32_t(k.value);
            c |= ((v * k.mask) >> 8) & k.mask;
        }
        if constexpr (kSixteen)
            ForEachPixelOfRect<Pixel>(lock, rect, [c](uint32_t) { return c; });
        else
            FillWordsOfRect(lock, rect, c);
        return;
    }
    uint32_t src = 0;
    for (const Channel& k : ch) {
        const uint32_t scaled = (uint32_t(k.value) * a + (kSixteen ? 128u : 127u)) >> 8;
        src |= (((scaled + 1) * k.mask) >> 8) & k.mask;
    }
    const uint32_t inv = 256 - a;
    const uint32_t m0 = ch[0].mask, m1 = ch[1].mask, m2 = ch[2].mask;
    ForEachPixelOfRect<Pixel>(lock, rect, [=](uint32_t p) {
        const uint32_t r0 = kSixteen ? m0 : 0, r1 = kSixteen ? m1 : 0, r2 = kSixteen ? m2 : 0;
        return src + ((((p & m0) * inv + r0) >> 8) & m0) + ((((p & m1) * inv + r1) >> 8) & m1) +
               ((((p & m2) * inv + r2) >> 8) & m2);
    });
}

// The line colour: (c * M + M / 2) / 256 per channel, blended by alpha.
struct LinePixel {
    LinePixel(const Platform::PixelFormat& f, const Color& color) {
        Channel ch[3];
        ChannelsOf(f, color, ch);
        a = uint32_t(color.GetAlpha());
        for (int i = 0; i < 3; ++i) {
            m[i] = ch[i].mask;
            const uint32_t c = a == 255 ? uint32_t(ch[i].value) : (uint32_t(ch[i].value) * a + 128) >> 8;
            src |= ((c * m[i] + (m[i] >> 1)) >> 8) & m[i];
        }
    }
    uint32_t operator()(uint32_t p) const {
        if (a == 255)
            return src;
        uint32_t out = src;
        for (uint32_t mask : m)
            out += (((p & mask) * (256 - a) + (mask >> 1)) >> 8) & mask;
        return out;
    }
    uint32_t m[3] = {};
    uint32_t a = 255;
    uint32_t src = 0;
};

template <typename Pixel, typename Op>
void DrawSteppedLine(const Platform::SurfaceLock& lock, double x1, double y1, double x2, double y2, const Op& op) {
    StepLine(x1, y1, x2, y2, [&](int x, int y) {
        if (!InsideLock(lock, x, y))
            return;
        Pixel* p = SurfaceRow<Pixel>(lock, y) + x;
        *p = Pixel(op(uint32_t(*p)));
    });
}

// The anti-aliased blend of the colour col over p at weight w (0-255).
struct AABlend {
    AABlend(const Platform::PixelFormat& f, uint32_t colour)
        : col(colour), spread(SpreadMaskFor(f)), sixteen(f.bitCount == 16), m{f.redMask, f.greenMask, f.blueMask} {}
    uint32_t operator()(uint32_t p, uint32_t w) const {
        if (!sixteen)
            return ((((p & 0x00FF00FF) * (256 - w) + (col & 0x00FF00FF) * w) >> 8) & 0x00FF00FF) |
                   ((((p & 0x0000FF00) * (256 - w) + (col & 0x0000FF00) * w) >> 8) & 0x0000FF00);
        if (spread) {
            // Weights cut to five bits; they never sum above 32.
            const uint32_t s = (((w >> 3) * Spread(col, spread)) >> 5) & spread;
            const uint32_t d = ((((256 - w) >> 3) * Spread(p, spread)) >> 5) & spread;
            return (Fold(s) + Fold(d)) & 0xFFFF;
        }
        uint32_t out = 0;
        for (uint32_t mask : m)
            out |= (((p & mask) * (256 - w) + (col & mask) * w) >> 8) & mask;
        return out;
    }
    uint32_t col;
    uint32_t spread;
    bool sixteen;
    uint32_t m[3];
};

template <typename Pixel>
void DrawAALine(const Platform::SurfaceLock& lock, double x1, double y1, double x2, double y2, const Color& color) {
    const Platform::PixelFormat& f = lock.format;
    Channel ch[3];
    ChannelsOf(f, color, ch);
    uint32_t col = 0;
    for (const Channel& k : ch)
        col |= ((uint32_t(k.value) * k.mask) >> 8) & k.mask;
    const AABlend blend(f, col);
    const uint32_t alpha = uint32_t(color.GetAlpha());
    auto put = [&](int x, int y, uint32_t w) {
        if (!InsideLock(lock, x, y))
            return;
        if (alpha != 255)
            w = (w * (alpha + 1)) >> 8;
        Pixel* p = SurfaceRow<Pixel>(lock, y) + x;
        *p = Pixel(blend(uint32_t(*p), w));
    };

    int X1 = int(x1), Y1 = int(y1), X2 = int(x2), Y2 = int(y2);
    if (Y1 > Y2) {
        std::swap(X1, X2);
        std::swap(Y1, Y2);
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    int DX = X2 - X1;
    const int DY = Y2 - Y1;
    int A = 1;
    double dx = x2 - x1;
    const double dy = y2 - y1;
    if (DX < 0) {
        A = -1;
        DX = -DX;
        dx = -dx;
    }
    uint32_t acc = uint32_t(int(std::fabs(y1 - Y1) * std::fabs(x1 - X1) * 65536.0));
    const bool xMajor = DX >= DY;
    const int steps = std::max(0, (xMajor ? DX : DY) - 1);
    uint32_t g = 0;
    if (steps > 0) {
        // The minor coordinate only moves forward, so the gradient is taken
        // as its size: a line whose end lies before its start on the minor
        // axis stays on its row or column.
        g = uint32_t(std::abs(int(xMajor ? dy / dx * 65536.0 : dx / dy * 65536.0)));
    }

    put(X1, Y1, 255 - ((acc >> 8) & 255));
    int x = X1, y = Y1;
    for (int i = 0; i < steps; ++i) {
        acc += g;
        if (acc >= 0x10000) {
            acc &= 0xFFFF;
            if (xMajor)
                ++y;
            else
                x += A;
        }
        if (xMajor)
            x += A;
        else
            ++y;
        const uint32_t w = 255 - (acc >> 8);
        put(x, y, w);
        if (xMajor) {
            if (y < lock.height - 1)
                put(x, y + 1, 255 - w);
        } else if (x + A >= 0 && x + A < lock.width) {
            put(x + A, y, 255 - w);
        }
    }
    put(X2, Y2, 255 - ((acc >> 8) & 255));
}

}  // namespace

bool DDImage::NormalFillRect(const Rect& rect, const Color& color) {
    if (noLock)
        return false;
    SurfaceScope scope(*this);
    if (!scope.Locked())
        return false;
    return WithSurfacePixel(lockDesc, [&](auto pixel) {
        FillNormal<decltype(pixel)>(lockDesc, rect, color);
    });
}

bool DDImage::AdditiveFillRect(const Rect& rect, const Color& color) {
    if (noLock || !display)
        return false;
    SurfaceScope scope(*this);
    if (!scope.Locked())
        return false;
    const Additive add = MakeAdditive(*display, lockDesc.format, color);
    auto op = [&add](uint32_t p) { return add.Apply(p); };
    return WithSurfacePixel(lockDesc, [&](auto pixel) {
        ForEachPixelOfRect<decltype(pixel)>(lockDesc, rect, op);
    });
}

bool DDImage::NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
    if (noLock || !UsableLine(x1, y1, x2, y2))
        return false;
    SurfaceScope scope(*this);
    if (!scope.Locked())
        return false;
    const LinePixel op(lockDesc.format, color);
    return WithSurfacePixel(lockDesc, [&](auto pixel) {
        DrawSteppedLine<decltype(pixel)>(lockDesc, x1, y1, x2, y2, op);
    });
}

bool DDImage::AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color) {
    if (noLock || !display || !UsableLine(x1, y1, x2, y2))
        return false;
    SurfaceScope scope(*this);
    if (!scope.Locked())
        return false;
    const Additive add = MakeAdditive(*display, lockDesc.format, color);
    auto op = [&add](uint32_t p) { return add.Apply(p); };
    return WithSurfacePixel(lockDesc, [&](auto pixel) {
        DrawSteppedLine<decltype(pixel)>(lockDesc, x1, y1, x2, y2, op);
    });
}

// Unlike the other fills and lines, the smoothed line draws on an image with
// the no-lock flag too.
bool DDImage::NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color) {
    if (!UsableLine(x1, y1, x2, y2))
        return false;
    SurfaceScope scope(*this);
    if (!scope.Locked())
        return false;
    return WithSurfacePixel(lockDesc, [&](auto pixel) {
        DrawAALine<decltype(pixel)>(lockDesc, x1, y1, x2, y2, color);
    });
}

bool DDImage::AdditiveDrawLineAA(double, double, double, double, const Color&) { return false; }

}  // namespace Orvo
