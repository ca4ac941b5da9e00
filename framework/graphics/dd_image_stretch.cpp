// Stretched blits of the display-surface image: the smooth way resamples
// into a temporary software image and blits that; the fast way lets the
// surface stretch an opaque surface source itself, or picks the nearest
// source pixel for each destination pixel straight into the locked surface
// (also the only way of the mirrored stretch). The nearest way reads the
// source's premultiplied display-format words.
#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_surface_pixels.hpp"
#include "framework/graphics/pixel_rows.hpp"
#include "platform/system/debug_output.hpp"

namespace Orvo {

namespace {

namespace Code = Platform::SurfaceCode;

uint32_t Clamp8(int v) {
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

struct Channel {
    uint32_t mask;
    int shift;
    const int32_t* sat;
};

// The written value for destination d and source word v (colour
// premultiplied at the channel positions, alpha in bits 24-31); keep is
// returned when the pixel is skipped.
struct NormalWhite {
    Channel ch[3];
    bool IsXrgb() const {
        return ch[0].mask == 0xFF0000 && ch[1].mask == 0xFF00 && ch[2].mask == 0xFF;
    }
    bool Skip(uint32_t v) const { return (v >> 24) == 0; }
    uint32_t operator()(uint32_t d, uint32_t v) const {
        const uint32_t ia = 256 - (v >> 24);
        uint32_t out = v;
        for (const Channel& c : ch)
            out += (((d & c.mask) * ia) >> 8) & c.mask;
        return out;
    }
};

struct NormalTinted {
    Channel ch[3];
    uint32_t k[3];  // channel * alpha / 255 of the colour
    uint32_t ca;
    bool Skip(uint32_t v) const { return ((v >> 24) * ca) / 255 == 0; }
    uint32_t operator()(uint32_t d, uint32_t v) const {
        const uint64_t ie = 256 - ((v >> 24) * ca) / 255;
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            const Channel& c = ch[i];
            out += uint32_t((((d & c.mask) * ie) + uint64_t(v & c.mask) * k[i]) >> 8) & c.mask;
        }
        return out;
    }
};

struct AdditiveWhite {
    Channel ch[3];
    bool Skip(uint32_t v) const { return v == 0; }
    uint32_t operator()(uint32_t d, uint32_t v) const {
        uint32_t out = 0;
        for (const Channel& c : ch)
            out |= uint32_t(c.sat[((d & c.mask) + (v & c.mask)) >> c.shift]) << c.shift;
        return out;
    }
};

struct AdditiveTinted {
    Channel ch[3];
    uint32_t k[3];
    bool Skip(uint32_t v) const { return v == 0; }
    uint32_t operator()(uint32_t d, uint32_t v) const {
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            const Channel& c = ch[i];
            out |= uint32_t(c.sat[((d & c.mask) >> c.shift) + ((((v & c.mask) >> c.shift) * k[i]) >> 8)])
                   << c.shift;
        }
        return out;
    }
};

// The native words of a source: one per pixel, or one per palette entry
// read through the colour indices.
struct NativeSource {
    const uint32_t* words;
    const uint8_t* indices;
    int width, height;
};

// Nearest-pixel stretch in 16.16 fixed point: source row fy >> 16, column
// fx >> 16, stepped by (source size * 65536 / destination size). Samples
// are kept inside the source even when the source rectangle reaches past
// it. Mirrored rows are filled from their right end leftward.
template <typename Pixel, typename Form>
void NearestRows(const Platform::SurfaceLock& lock, const NativeSource& src, const Rect& dst, const DoubleRect& q,
                 bool mirror, const Form& form) {
    const int64_t stepX = int64_t(q.mWidth * 65536 / dst.mWidth);
    const int64_t stepY = int64_t(q.mHeight * 65536 / dst.mHeight);
    int64_t fy = int64_t(q.mY * 65536);
    // Every row reads the same columns.
    thread_local std::vector<int> cols;
    cols.resize(size_t(dst.mWidth));
    int64_t fx = int64_t(q.mX * 65536);
    for (int i = 0; i < dst.mWidth; ++i, fx += stepX)
        cols[size_t(i)] = int(std::clamp<int64_t>(fx >> 16, 0, src.width - 1));
    // The untinted form runs through the row kernels (into 32-bit surfaces
    // of the usual layout, into any 16-bit one), which read whole source
    // rows of words: a palette form's row is looked
    // up once into a buffer.
    bool rowKernel = false;
    if constexpr (std::is_same_v<Form, NormalWhite>)
        rowKernel = !mirror && (sizeof(Pixel) == 2 || form.IsXrgb());
    const uint32_t masks[3] = {form.ch[0].mask, form.ch[1].mask, form.ch[2].mask};
    thread_local std::vector<uint32_t> expanded;
    auto drawRow = [&](Pixel* d, const uint32_t* words, const auto& row) {
        int i = 0;
        if (rowKernel) {
            if constexpr (sizeof(Pixel) == 4)
                i = NearestRowPremultiplied(reinterpret_cast<uint32_t*>(d), words, cols.data(), dst.mWidth);
            else
                i = NearestRowPremultiplied16(d, words, cols.data(), dst.mWidth, masks);
        }
        for (; i < dst.mWidth; ++i) {
            const uint32_t v = row(cols[size_t(i)]);
            if (form.Skip(v))
                continue;
            Pixel& out = d[mirror ? dst.mWidth - 1 - i : i];
            out = Pixel(form(out, v));
        }
    };
    for (int j = 0; j < dst.mHeight; ++j, fy += stepY) {
        const size_t sy = size_t(std::clamp<int64_t>(fy >> 16, 0, src.height - 1));
        Pixel* d = SurfaceRow<Pixel>(lock, dst.mY + j) + dst.mX;
        const size_t at = sy * size_t(src.width);
        if (src.indices) {
            const uint8_t* idx = src.indices + at;
            const uint32_t* table = src.words;
            if (rowKernel) {
                expanded.resize(size_t(src.width));
                for (size_t x = 0; x < expanded.size(); ++x)
                    expanded[x] = table[idx[x]];
            }
            drawRow(d, expanded.data(), [idx, table](int x) { return table[idx[x]]; });
        } else {
            const uint32_t* words = src.words + at;
            drawRow(d, words, [words](int x) { return words[x]; });
        }
    }
}

template <typename Pixel>
bool NearestStretch(const Platform::SurfaceLock& lock, const NativeSource& src, const Rect& dst,
                    const DoubleRect& q, bool mirror, const DDInterface& display, const Color& color, int drawMode) {
    const Platform::PixelFormat& f = lock.format;
    const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    const std::vector<int32_t>* tables[3] = {&display.redSaturation, &display.greenSaturation,
                                             &display.blueSaturation};
    Channel ch[3];
    for (int i = 0; i < 3; ++i) {
        // Additive indices reach twice the channel's top value; the display's
        // tables must be that long for this surface.
        const int bits = Platform::PixelFormat::MaskBits(masks[i]);
        if (drawMode == DRAWMODE_ADDITIVE && tables[i]->size() < size_t(2 << bits) - 1)
            return false;
        ch[i] = {masks[i], Platform::PixelFormat::MaskShift(masks[i]), tables[i]->data()};
    }
    const uint32_t ca = Clamp8(color.GetAlpha());
    const uint32_t k[3] = {Clamp8(color.GetRed()) * ca / 255, Clamp8(color.GetGreen()) * ca / 255,
                           Clamp8(color.GetBlue()) * ca / 255};
    const bool white = color.EqualsWhite();
    if (drawMode == DRAWMODE_NORMAL) {
        if (white)
            NearestRows<Pixel>(lock, src, dst, q, mirror, NormalWhite{{ch[0], ch[1], ch[2]}});
        else
            NearestRows<Pixel>(lock, src, dst, q, mirror, NormalTinted{{ch[0], ch[1], ch[2]}, {k[0], k[1], k[2]}, ca});
    } else if (drawMode == DRAWMODE_ADDITIVE) {
        if (white)
            NearestRows<Pixel>(lock, src, dst, q, mirror, AdditiveWhite{{ch[0], ch[1], ch[2]}});
        else
            NearestRows<Pixel>(lock, src, dst, q, mirror, AdditiveTinted{{ch[0], ch[1], ch[2]}, {k[0], k[1], k[2]}});
    } else {
        return false;  // the multiplying modes exist only in 3D
    }
    return true;
}

// Source words this far out cannot be stepped in 16.16.
bool UsableArea(const DoubleRect& q) {
    constexpr double kFar = 1.0e9;
    return std::fabs(q.mX) < kFar && std::fabs(q.mY) < kFar && q.mWidth < kFar && q.mHeight < kFar;
}

}  // namespace

bool DDImage::StretchIntoSurface(Image* source, const Rect& dst, const DoubleRect& q, const Color& color,
                                 int drawMode, bool mirror) {
    MemoryImage* src = dynamic_cast<MemoryImage*>(source);
    if (!src || noLock || !display || !UsableArea(q) || src->width <= 0 || src->height <= 0)
        return false;
    src->CommitBits();
    NativeSource words{src->GetNativeAlphaData(display), nullptr, src->width, src->height};
    if (!words.words)
        return false;
    if (src->palette && src->colorIndices)
        words.indices = src->colorIndices.get();
    if (!LockSurface())
        return false;
    bool drew = false;
    if (dst.mX >= 0 && dst.mY >= 0 && dst.mX + dst.mWidth <= lockDesc.width &&
        dst.mY + dst.mHeight <= lockDesc.height) {
        if (lockDesc.format.bitCount == 16)
            drew = NearestStretch<uint16_t>(lockDesc, words, dst, q, mirror, *display, color, drawMode);
        else if (lockDesc.format.bitCount == 32)
            drew = NearestStretch<uint32_t>(lockDesc, words, dst, q, mirror, *display, color, drawMode);
    }
    UnlockSurface();
    return drew;
}

bool DDImage::HardwareStretch(DDImage* src, const Rect& dst, const DoubleRect& q) {
    if (noLock || !UsableArea(q) || !GetSurface())
        return false;
    Platform::Surface* from = src->GetSurface();
    if (!from)
        return false;
    if (lockCount > 0)
        surface->Unlock();
    const Platform::SurfaceRect to{dst.mX, dst.mY, dst.mX + dst.mWidth, dst.mY + dst.mHeight};
    const Platform::SurfaceRect part{int(q.mX), int(q.mY), int(q.mX + q.mWidth), int(q.mY + q.mHeight)};
    uint32_t flags = Platform::BltWait;
    if (src->hasTrans)
        flags |= Platform::BltKeySrc;
    const Platform::SurfaceResult result = surface->Blt(&to, from, &part, flags);
    if (lockCount > 0) {
        lockDesc = Platform::SurfaceLock{};  // the holder's own writes were counted when it locked
        if (surface->LockToRead(lockDesc) != Code::Ok) {
            // The holder's lock is gone: the count says so.
            lockCount = 0;
            Platform::DebugOutput("DDImage::StretchBlt: relocking the destination failed\n");
            return false;
        }
    }
    return result == Code::Ok;
}

void DDImage::StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                         const Color& color, int drawMode, bool fastStretch) {
    source->drawn = true;
    CommitBits();
    // The 3D frame is stretched onto by the 3D renderer, never by software.
    if (Check3D()) {
        if (MemoryImage* src = dynamic_cast<MemoryImage*>(source))
            Renderer()->StretchBlt(src, destRect, srcRect, &clip, color, drawMode, false);
        return;
    }
    Rect dst;
    DoubleRect q;
    if (!GetStretchBlitRects(destRect, clip.Intersection(Rect(0, 0, width, height)), srcRect, dst, q))
        return;
    bool drew = false;
    if (!fastStretch) {
        if (keepBits || hasAlpha || hasTrans || DisplayIn3D()) {
            MemoryImage::StretchBlt(source, destRect, srcRect, clip, color, drawMode, false);
            return;
        }
        // Resampled into a temporary image of the clipped size, then blitted
        // with the colour and mode; the blit drops the other buffers when it
        // draws into the surface.
        MemoryImage temp(GetRegistry());
        temp.Create(dst.mWidth, dst.mHeight);
        SlowStretchBlt(&temp, source, Rect(0, 0, dst.mWidth, dst.mHeight), q);
        Blt(&temp, dst.mX, dst.mY, Rect(0, 0, dst.mWidth, dst.mHeight), color, drawMode);
        return;
    }
    DDImage* ddSource = dynamic_cast<DDImage*>(source);
    if (ddSource && color.EqualsWhite() && drawMode == DRAWMODE_NORMAL && !ddSource->hasAlpha &&
        ddSource->GetSurface())
        drew = HardwareStretch(ddSource, dst, q);
    else
        drew = StretchIntoSurface(source, dst, q, color, drawMode, false);
    // The surface holds the only valid pixels only when it was drawn into.
    if (drew)
        DeleteAllNonSurfaceData();
}

void DDImage::StretchBltMirror(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                               const Color& color, int drawMode, bool) {
    source->drawn = true;
    CommitBits();
    if (Check3D()) {
        if (MemoryImage* src = dynamic_cast<MemoryImage*>(source))
            Renderer()->StretchBlt(src, destRect, srcRect, &clip, color, drawMode, true);
        return;
    }
    Rect dst;
    DoubleRect q;
    if (!GetStretchBlitRectsMirror(destRect, clip.Intersection(Rect(0, 0, width, height)), srcRect, dst, q))
        return;
    if (StretchIntoSurface(source, dst, q, color, drawMode, true))
        DeleteAllNonSurfaceData();
}

}  // namespace Orvo
