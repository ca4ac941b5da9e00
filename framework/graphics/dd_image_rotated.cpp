// The rotated blit of the display-surface image: routed to the software
// image when the image keeps its pixels in memory, otherwise sampled
// bilinearly like the software form and written straight into the locked
// 16- or 32-bit surface. Surfaces carry no alpha, so every pixel of a span
// is rewritten (there is no skip for an empty sample and no opaque
// shortcut), and the bits outside the three channel masks become 0.
#include <algorithm>

#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_surface_pixels.hpp"
#include "framework/graphics/rotated_blit.hpp"

namespace Orvo {

namespace {

uint32_t Clamp8(int v) {
    return uint32_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One colour channel of the surface. The source sums enter at the top of a
// word: red as sum (c & 0xFF0000) * W (top bit 32), green as
// sum (c & 0xFF00) * W (top 24), blue as sum c * W (top 16).
struct Channel {
    uint32_t mask;
    int bits;
    int shift;
    int top;
};

struct Channels {
    Channel c[3];  // red, green, blue
    static uint32_t Entered(const TapSums& s, int i) {
        return i == 0 ? s.r << 16 : (i == 1 ? s.g << 8 : s.b);
    }
};

// Normal, untinted, any layout: the premultiplied sum cut to the channel's
// width plus the destination weighted by what the sample leaves.
struct GenericUntinted {
    static constexpr bool kTintAlpha = false;
    Channels ch;
    uint32_t operator()(uint32_t d, const TapSums& s) const {
        const uint32_t ia = 256 - s.a;
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            const Channel& c = ch.c[i];
            out |= ((Channels::Entered(s, i) >> (c.top - c.bits)) << c.shift) + ((((d & c.mask) * ia) >> 8) & c.mask);
        }
        return out;
    }
};

// 16-bit layouts with green in 0x07E0 (spread 0x07E0F81F) or 0x03E0
// (spread 0x03E07C1F), blue lowest: the destination spread into one word
// and weighted with one multiplication at five bits.
template <bool Is565>
struct SpreadUntinted {
    static constexpr bool kTintAlpha = false;
    uint32_t operator()(uint32_t d, const TapSums& s) const {
        constexpr uint32_t spread = Is565 ? kSpread565 : kSpread555;
        const uint32_t ia5 = (256 - s.a) >> 3;
        const uint32_t c = ((s.r >> 8) << 16) | ((s.g >> 8) << 8) | (s.b >> 8);
        uint32_t t = ((ia5 * Spread(d, spread)) >> 5) & spread;
        if constexpr (Is565)
            t += ((c & 0xFC00) << 11) + ((c >> 3) & 0x1F) + ((c >> 8) & 0xF800);
        else
            t += ((c >> 3) & 0x1F) + ((c >> 9) & 0x7C00) + ((c & 0xF800) << 10);
        return Fold(t) & 0xFFFF;
    }
};

// 32 bits with red above green above blue: per channel
// (Cs * 256 + Cd * ia) >> 8, the top byte 0.
struct RgbOrdered32Untinted {
    static constexpr bool kTintAlpha = false;
    uint32_t operator()(uint32_t d, const TapSums& s) const {
        const uint32_t ia = 256 - s.a;
        auto channel = [&](uint32_t sum, int shift) {
            return ((((sum >> 8) * 256 + ((d >> shift) & 0xFF) * ia) >> 8) & 0xFF) << shift;
        };
        return channel(s.r, 16) | channel(s.g, 8) | channel(s.b, 0);
    }
};

// Normal, tinted, any layout: the sums arrive weighted by the tint's alpha
// and each is scaled by its tint channel + 1.
struct GenericTinted {
    static constexpr bool kTintAlpha = true;
    Channels ch;
    uint32_t t1[3];  // tint red, green, blue + 1
    uint32_t operator()(uint32_t d, const TapSums& s) const {
        const uint32_t ia = 256 - s.a;
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            const Channel& c = ch.c[i];
            const uint64_t scaled = (uint64_t(Channels::Entered(s, i) >> 8) * t1[i]) >> (c.top - c.bits);
            out |= (uint32_t(scaled) << c.shift) + ((((d & c.mask) * ia) >> 8) & c.mask);
        }
        return out;
    }
};

// Additive, tinted or not: the light scaled by k = tint * alpha / 255 (255
// for white) and added through the display's saturation tables.
struct Additive {
    static constexpr bool kTintAlpha = false;
    Channels ch;
    uint32_t k[3];
    const int32_t* sat[3];
    uint32_t operator()(uint32_t d, const TapSums& s) const {
        const uint32_t light[3] = {
            uint32_t(((uint64_t(s.r << 16) >> (32 - ch.c[0].bits)) * k[0]) >> 8),
            uint32_t((uint64_t(s.g << 8) * k[1]) >> (32 - ch.c[1].bits)),
            uint32_t((uint64_t(s.b) * k[2]) >> (24 - ch.c[2].bits)),
        };
        uint32_t out = 0;
        for (int i = 0; i < 3; ++i) {
            const Channel& c = ch.c[i];
            out |= uint32_t(sat[i][light[i] + ((d & c.mask) >> c.shift)]) << c.shift;
        }
        return out;
    }
};

template <typename Pixel, typename Taps, typename Form>
void DrawSurfaceRows(const RotatedScan& scan, const Taps& taps, const Form& form, uint32_t tintAlpha,
                     const Platform::SurfaceLock& lock) {
    const uint32_t du = uint32_t(scan.du);
    const uint32_t dv = uint32_t(scan.dv);
    ForEachRotatedSpan(scan, [&](const RotatedSpan& span) {
        Pixel* d = SurfaceRow<Pixel>(lock, span.y) + span.x;
        uint32_t u = span.u;
        uint32_t v = span.v;
        for (int i = 0; i < span.count; ++i, u += du, v += dv) {
            d[i] = Pixel(form(d[i], SumTaps<Form::kTintAlpha>(taps, u, v, tintAlpha)));
        }
    });
}

template <typename Pixel, typename Taps>
bool DrawSurfaceForm(const RotatedScan& scan, const Taps& taps, const Platform::SurfaceLock& lock,
                     const DDInterface& display, const Color& color, int drawMode) {
    const Platform::PixelFormat& f = lock.format;
    const int tops[3] = {32, 24, 16};
    const uint32_t masks[3] = {f.redMask, f.greenMask, f.blueMask};
    Channels ch;
    for (int i = 0; i < 3; ++i)
        ch.c[i] = {masks[i], Platform::PixelFormat::MaskBits(masks[i]), Platform::PixelFormat::MaskShift(masks[i]),
                   tops[i]};
    const uint32_t ta = Clamp8(color.GetAlpha());
    const uint32_t tint[3] = {Clamp8(color.GetRed()), Clamp8(color.GetGreen()), Clamp8(color.GetBlue())};
    if (drawMode != DRAWMODE_NORMAL) {
        const std::vector<int32_t>* tables[3] = {&display.redSaturation, &display.greenSaturation,
                                                 &display.blueSaturation};
        Additive form{ch, {tint[0] * ta / 255, tint[1] * ta / 255, tint[2] * ta / 255}, {}};
        for (int i = 0; i < 3; ++i) {
            // The display's tables belong to its own format: a surface of
            // wider channels would index past them.
            if (tables[i]->size() < size_t(2 << ch.c[i].bits) - 1)
                return false;
            form.sat[i] = tables[i]->data();
        }
        DrawSurfaceRows<Pixel>(scan, taps, form, 0, lock);
    } else if (!color.EqualsWhite()) {
        DrawSurfaceRows<Pixel>(scan, taps, GenericTinted{ch, {tint[0] + 1, tint[1] + 1, tint[2] + 1}}, ta, lock);
    } else if (gDDrawRGBOrder == 1 && sizeof(Pixel) == 2 && f.greenMask == 0x07E0) {
        DrawSurfaceRows<Pixel>(scan, taps, SpreadUntinted<true>{}, 0, lock);
    } else if (gDDrawRGBOrder == 1 && sizeof(Pixel) == 2 && f.greenMask == 0x03E0) {
        DrawSurfaceRows<Pixel>(scan, taps, SpreadUntinted<false>{}, 0, lock);
    } else if (gDDrawRGBOrder == 1 && sizeof(Pixel) == 4) {
        DrawSurfaceRows<Pixel>(scan, taps, RgbOrdered32Untinted{}, 0, lock);
    } else {
        DrawSurfaceRows<Pixel>(scan, taps, GenericUntinted{ch}, 0, lock);
    }
    return true;
}

}  // namespace

void DDImage::BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                         const Color& color, int drawMode, double angle, float centerX, float centerY) {
    source->drawn = true;
    if (noLock)
        return;
    CommitBits();
    // The 3D frame is drawn by the 3D renderer, never by software.
    if (Check3D()) {
        if (MemoryImage* src = dynamic_cast<MemoryImage*>(source))
            Renderer()->BltRotated(src, x, y, &clip, color, drawMode, centerX, centerY, srcRect,
                                                   angle);
        return;
    }
    if (!IsOpaqueSurfaceImage()) {
        MemoryImage::BltRotated(source, x, y, srcRect, clip, color, drawMode, angle, centerX, centerY);
        return;
    }
    RotatedBlitSetup setup;
    if (!SetUpRotatedBlit(source, width, height, x, y, srcRect, clip, centerX, centerY, angle, setup))
        return;
    const RotatedScan& scan = setup.scan;
    MemoryImage* src = setup.source;
    src->CommitBits();
    if (!LockSurface())
        return;
    const Platform::SurfaceLock& lock = lockDesc;
    bool drew = false;
    // The box lies inside the image; the surface is as large.
    if (lock.width >= width && lock.height >= height) {
        WithRotatedTaps(src, setup.srcRect, [&](const auto& taps) {
            if (lock.format.bitCount == 16)
                drew = DrawSurfaceForm<uint16_t>(scan, taps, lock, *display, color, drawMode);
            else if (lock.format.bitCount == 32)
                drew = DrawSurfaceForm<uint32_t>(scan, taps, lock, *display, color, drawMode);
        });
    }
    UnlockSurface();
    // The surface holds the only valid pixels only when it was drawn into.
    if (drew)
        DeleteAllNonSurfaceData();
}

}  // namespace Orvo
