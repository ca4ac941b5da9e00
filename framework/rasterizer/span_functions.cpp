// The span function families and the table that dispatches to them. Every
// function is one instance of DrawTri<format, features>: the scan conversion
// is shared, and each family differs only in its interpolants and in the
// work done per pixel, so no pixel loop tests a mode at run time.
#include <cstdint>
#include <utility>

#include "framework/rasterizer/pixel_formats.hpp"
#include "framework/rasterizer/scan_convert.hpp"
#include "framework/rasterizer/span_types.hpp"

using namespace RasterDetail;

SpanFunction TriangleSpanTable[kSpanTableSize] = {};

int32_t FixedFloor(int32_t v)
{
    return int32_t(uint32_t(v) & 0xFFFF0000u);
}

namespace {

// An interpolated channel in 8.16 units, kept to 0 .. 0xFFFFFF. The set-up's
// rounding can carry a value a few 1/65536 steps below 0 next to a corner of
// 0, which read unsigned would be a bright or opaque speck.
inline uint32_t ClampChannel(uint32_t q)
{
    const int32_t v = int32_t(q);
    return v < 0 ? 0u : (v > 0xFFFFFF ? 0xFFFFFFu : uint32_t(v));
}

// Nearest texel: column and row are the unsigned integer parts of U and V;
// only the whole index is bounded, and an index outside reads as 0.
inline uint32_t FetchNearest(const SpanTexture& texture, uint32_t u, uint32_t v)
{
    const uint32_t index = (v >> 16) * uint32_t(texture.width) + (u >> 16);
    return index < uint32_t(texture.texelCount) ? texture.texels[index] : 0u;
}

// Modulation factors of the textured families, per channel 0..255: the
// tint, the interpolated vertex colour, or their product; as lanes (blue,
// green, red, alpha) to multiply a widened texel.
template <bool kVertexColours, bool kTint>
ORVO_PIXEL_INLINE Lanes FactorsAt(const RowInterpolants& row, const SpanColor& colour, Lanes tintLanes)
{
    auto lanes = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return Lanes::Of(b, g, r, a); };
    if constexpr (kVertexColours && kTint)
        return lanes((ClampChannel(row.q[kQA]) * uint32_t(colour.A)) >> 24,
                     (ClampChannel(row.q[kQR]) * uint32_t(colour.R)) >> 24,
                     (ClampChannel(row.q[kQG]) * uint32_t(colour.G)) >> 24,
                     (ClampChannel(row.q[kQB]) * uint32_t(colour.B)) >> 24);
    else if constexpr (kVertexColours)
        return lanes(ClampChannel(row.q[kQA]) >> 16, ClampChannel(row.q[kQR]) >> 16, ClampChannel(row.q[kQG]) >> 16,
                     ClampChannel(row.q[kQB]) >> 16);
    else
        return tintLanes;
}

// The tint as factor lanes, made once per triangle.
inline Lanes TintLanes(const SpanColor& colour)
{
    return Lanes::Of(uint32_t(colour.B), uint32_t(colour.G), uint32_t(colour.R), uint32_t(colour.A));
}

template <bool kVertexColours = true>
inline void StepColours(RowInterpolants& row)
{
    if constexpr (!kVertexColours)
        return;
    row.q[kQA] += row.dqdx[kQA];
    row.q[kQR] += row.dqdx[kQR];
    row.q[kQG] += row.dqdx[kQG];
    row.q[kQB] += row.dqdx[kQB];
}

// Untextured, vertex-coloured (Gouraud) triangles. A tint scales copies of
// the corners' channels once, before the set-up. Per pixel the interpolated
// alpha decides: above 240.0 opaque, above 8.0 blended with a = A >> 16,
// otherwise left alone.
template <PixelFormat F, bool kTint>
void DrawGouraud(const SpanVertex* corners, void* destBits, int32_t pitch, const SpanColor* colour)
{
    using Fmt = Format<F>;
    SpanVertex tinted[3];
    if constexpr (kTint) {
        for (int i = 0; i < 3; ++i) {
            tinted[i] = corners[i];
            tinted[i].A = int32_t((uint32_t(corners[i].A) * uint32_t(colour->A)) >> 8);
            tinted[i].R = int32_t((uint32_t(corners[i].R) * uint32_t(colour->R)) >> 8);
            tinted[i].G = int32_t((uint32_t(corners[i].G) * uint32_t(colour->G)) >> 8);
            tinted[i].B = int32_t((uint32_t(corners[i].B) * uint32_t(colour->B)) >> 8);
        }
        corners = tinted;
    }
    ScanConvert<kColourQs, typename Fmt::Pixel>(
        corners, destBits, pitch, [](typename Fmt::Pixel* rowPixels, int64_t start, int64_t count, RowInterpolants row) {
            typename Fmt::Pixel* p = rowPixels + start;
            for (int64_t i = 0; i < count; ++i, StepColours(row)) {
                const uint32_t a = ClampChannel(row.q[kQA]);
                if (a <= 0x80000)
                    continue;
                const uint32_t r = ClampChannel(row.q[kQR]);
                const uint32_t g = ClampChannel(row.q[kQG]);
                const uint32_t b = ClampChannel(row.q[kQB]);
                if (a > 0xF00000) {
                    p[i] = Fmt::Opaque((r & 0xFF0000) | ((g >> 8) & 0xFF00) | (b >> 16));
                    continue;
                }
                const uint32_t weight = a >> 16;
                uint32_t q;
                if constexpr (F == PixelFormat::k8888) {
                    // The 32-bit ARGB blend counts the channels' fractions:
                    // 16 bits of red, 8 of green, none of blue.
                    q = ((weight * r) >> 24) << 16 | ((weight * (g >> 8)) >> 16) << 8 | ((weight * (b >> 16)) >> 8);
                } else {
                    q = PremultiplyBytes((r & 0xFF0000) | ((g >> 8) & 0xFF00) | (b >> 16), weight);
                }
                p[i] = Fmt::Blend(p[i], weight, q);
            }
        });
}

// Textured triangles with the nearest texel. Alpha members skip texels of
// alpha 8 or less and weight by the texel's alpha; every member writes
// opaque from a source alpha of 240 and blends below it.
template <PixelFormat F, bool kAlpha, bool kVertexColours, bool kTint>
void DrawTextured(const SpanVertex* corners, void* destBits, int32_t pitch, const SpanTexture* texture,
                  const SpanColor* colour)
{
    using Fmt = Format<F>;
    constexpr bool kFactors = kVertexColours || kTint;
    constexpr int kQs = kTextureQs | (kVertexColours ? kColourQs : 0);
    // Local copies: the destination stores cannot change them, so the
    // pixel loop keeps them in registers.
    const SpanTexture tex = *texture;
    const SpanColor tint = kTint ? *colour : SpanColor{};
    const Lanes tintLanes = TintLanes(tint);
    ScanConvert<kQs, typename Fmt::Pixel>(
        corners, destBits, pitch, [&](typename Fmt::Pixel* rowPixels, int64_t start, int64_t count, RowInterpolants row) {
            typename Fmt::Pixel* p = rowPixels + start;
            uint32_t u = row.q[kQU];
            uint32_t v = row.q[kQV];
            const uint32_t du = row.dqdx[kQU];
            const uint32_t dv = row.dqdx[kQV];
            for (int64_t i = 0; i < count; ++i, u += du, v += dv, StepColours<kVertexColours>(row)) {
                const uint32_t texel = FetchNearest(tex, u, v);
                if constexpr (!kFactors && !kAlpha) {
                    p[i] = Fmt::Opaque(texel & 0x00FFFFFFu);
                } else {
                    if constexpr (kAlpha) {
                        if ((texel >> 24) <= 8)
                            continue;
                    }
                    // The source colour s_c = (T_c x f_c) >> 8 and, in the
                    // alpha lane, a = (f_A x Ta) >> 8, Ta read as 255 where
                    // the texture's alpha takes no part.
                    Lanes s;
                    uint32_t a;
                    if constexpr (kFactors) {
                        const uint32_t t = kAlpha ? texel : texel | 0xFF000000u;
                        s = (Widen(t) * FactorsAt<kVertexColours, kTint>(row, tint, tintLanes)) >> 8;
                        a = s.Alpha();
                    } else {
                        s = Widen(texel);
                        a = texel >> 24;
                    }
                    if (a >= 240) {
                        p[i] = Fmt::Opaque(Narrow(s) & 0x00FFFFFFu);
                    } else {
                        const Lanes alpha = s.AlphaLanes();
                        p[i] = Fmt::Blend(p[i], a, alpha, (s * alpha) >> 8);
                    }
                }
            }
        });
}

// Bilinear filtered textured triangles. The filtered sample is already
// weighted by the texels' alpha, so it is skipped at an alpha of 8 or less,
// scaled by the factors' alpha together with its colour, and blended with
// that weighted colour as its source term.
template <PixelFormat F, bool kVertexColours, bool kTint>
void DrawBilinear(const SpanVertex* corners, void* destBits, int32_t pitch, const SpanTexture* texture,
                  const SpanColor* colour)
{
    using Fmt = Format<F>;
    constexpr bool kFactors = kVertexColours || kTint;
    constexpr int kQs = kTextureQs | (kVertexColours ? kColourQs : 0);
    // Local copies: the destination stores cannot change them, so the
    // pixel loop keeps them in registers.
    const SpanTexture tex = *texture;
    const SpanColor tint = kTint ? *colour : SpanColor{};
    const Lanes tintLanes = TintLanes(tint);
    ScanConvert<kQs, typename Fmt::Pixel>(
        corners, destBits, pitch, [&](typename Fmt::Pixel* rowPixels, int64_t start, int64_t count, RowInterpolants row) {
            typename Fmt::Pixel* p = rowPixels + start;
            // The filter works on coordinates offset to texel centres.
            uint32_t u = row.q[kQU] - 0x8000;
            uint32_t v = row.q[kQV] - 0x8000;
            const uint32_t du = row.dqdx[kQU];
            const uint32_t dv = row.dqdx[kQV];
            for (int64_t i = 0; i < count; ++i, u += du, v += dv, StepColours<kVertexColours>(row)) {
                const uint32_t sample = SampleBilinear(tex, int32_t(u), int32_t(v));
                const uint32_t sampleAlpha = sample >> 24;
                if (sampleAlpha <= 8)
                    continue;
                uint32_t a;
                Lanes s;
                Lanes alpha;
                if constexpr (kFactors) {
                    // m_c = (S_c x f_c) >> 8 with a = (f_A x Sa) >> 8 in the
                    // alpha lane; then s_c = (m_c x f_A) >> 8.
                    const Lanes f = FactorsAt<kVertexColours, kTint>(row, tint, tintLanes);
                    const Lanes m = (Widen(sample) * f) >> 8;
                    a = m.Alpha();
                    alpha = m.AlphaLanes();
                    s = (m * f.AlphaLanes()) >> 8;
                } else {
                    a = sampleAlpha;
                    s = Widen(sample);
                    alpha = s.AlphaLanes();
                }
                p[i] = a >= 240 ? Fmt::Opaque(Narrow(s) & 0x00FFFFFFu) : Fmt::Blend(p[i], a, alpha, s);
            }
        });
}

// One table entry: the format and the feature bits that matter to it.
template <PixelFormat F, int kFeatures>
void DrawTri(const SpanVertex* corners, void* destBits, int32_t pitch, const SpanTexture* texture,
             const SpanColor* colour)
{
    constexpr bool kTextured = kFeatures & kSpanTextured;
    constexpr bool kAlpha = kFeatures & kSpanAlphaBlend;
    constexpr bool kVertexColours = kFeatures & kSpanVertexColours;
    constexpr bool kTint = kFeatures & kSpanTint;
    constexpr bool kBilinear = kFeatures & kSpanBilinear;
    if constexpr (!kTextured)
        DrawGouraud<F, kTint>(corners, destBits, pitch, colour);
    else if constexpr (kBilinear)
        DrawBilinear<F, kVertexColours, kTint>(corners, destBits, pitch, texture, colour);
    else
        DrawTextured<F, kAlpha, kVertexColours, kTint>(corners, destBits, pitch, texture, colour);
}

constexpr PixelFormat FormatOfBlock(int block)
{
    return block == kSpanBlock888 ? PixelFormat::k888
         : block == kSpanBlock565 ? PixelFormat::k565
         : block == kSpanBlock555 ? PixelFormat::k555
                                  : PixelFormat::k8888;
}

// The function serving one table index. Untextured entries ignore the
// alpha-blend and bilinear bits and draw nothing without vertex colours;
// the unreachable textured entries with the bilinear bit but no blend bit
// (offsets 17, 19, 21, 23) serve as their nearest-texel neighbours; the
// 0x888 plain copy is the 32-bit ARGB one, which writes alpha 255 as well.
template <int kIndex>
constexpr SpanFunction EntryFor()
{
    constexpr int kBlock = kIndex & ~31;
    constexpr int kOffset = kIndex & 31;
    constexpr PixelFormat kFormat = FormatOfBlock(kBlock);
    if constexpr (!(kOffset & kSpanTextured)) {
        if constexpr (!(kOffset & kSpanVertexColours))
            return &DrawTriNone;
        else
            return &DrawTri<kFormat, kOffset & (kSpanVertexColours | kSpanTint)>;
    } else if constexpr (!(kOffset & kSpanAlphaBlend)) {
        if constexpr (kBlock == kSpanBlock888 && (kOffset & ~kSpanBilinear) == kSpanTextured)
            return &DrawTri<PixelFormat::k8888, kSpanTextured>;
        else
            return &DrawTri<kFormat, kOffset & ~kSpanBilinear>;
    } else {
        return &DrawTri<kFormat, kOffset>;
    }
}

template <int... kIndices>
void FillEntries(std::integer_sequence<int, kIndices...>)
{
    ((TriangleSpanTable[kIndices] = EntryFor<kIndices>()), ...);
}

}  // namespace

uint32_t SampleBilinear(const SpanTexture& texture, int32_t uCentred, int32_t vCentred)
{
    // Texel column and row (negative left of and above the texture) and the
    // weights of the second column and row: odd, 1 .. 0xFFFF, never 0.
    const int32_t fu = FixedFloor(uCentred);
    const int32_t fv = FixedFloor(vCentred);
    const uint32_t fx = ((uint32_t(uCentred) - uint32_t(fu)) & 0xFFFE) + 1;
    const uint32_t fy = ((uint32_t(vCentred) - uint32_t(fv)) & 0xFFFE) + 1;
    const uint32_t index = uint32_t(texture.width) * uint32_t(fv >> 16) + uint32_t(fu >> 16);
    const uint32_t count = uint32_t(texture.texelCount);
    const uint32_t width = uint32_t(texture.width);
    auto texel = [&](uint32_t i) { return i < count ? texture.texels[i] : 0u; };
    const uint32_t t00 = texel(index);
    const uint32_t t10 = texel(index + 1);
    const uint32_t t01 = texel(index + width);
    const uint32_t t11 = texel(index + width + 1);

    // Position weight times the texel's own alpha, each 0 .. 254.
    const uint32_t w00 = ((((0x10000 - fx) * (0x10000 - fy)) >> 16) * (t00 >> 24)) >> 16;
    const uint32_t w10 = (((fx * (0x10000 - fy)) >> 16) * (t10 >> 24)) >> 16;
    const uint32_t w01 = ((((0x10000 - fx) * fy) >> 16) * (t01 >> 24)) >> 16;
    const uint32_t w11 = (((fx * fy) >> 16) * (t11 >> 24)) >> 16;
    const uint32_t alpha = w00 + w10 + w01 + w11;

    // Colour sums on the texels' fields in place: red and blue share one
    // product (their sums stay below 2^16 apart), green has its own. Each
    // sum is divided by 256, never by the alpha: the colour is premultiplied.
    const uint32_t redBlue = (t00 & 0x00FF00FFu) * w00 + (t10 & 0x00FF00FFu) * w10 + (t01 & 0x00FF00FFu) * w01 +
                             (t11 & 0x00FF00FFu) * w11;
    const uint32_t green =
        (t00 & 0x0000FF00u) * w00 + (t10 & 0x0000FF00u) * w10 + (t01 & 0x0000FF00u) * w01 + (t11 & 0x0000FF00u) * w11;
    return alpha << 24 | ((redBlue >> 8) & 0x00FF00FFu) | ((green >> 8) & 0x0000FF00u);
}

int SpanFormatBlock(int formatCode)
{
    switch (formatCode) {
    case kFormat888: return kSpanBlock888;
    case kFormat565: return kSpanBlock565;
    case kFormat555: return kSpanBlock555;
    default: return kSpanBlock8888;
    }
}

void DrawTriNone(const SpanVertex*, void*, int32_t, const SpanTexture*, const SpanColor*)
{
}

void FillSpanTable()
{
    FillEntries(std::make_integer_sequence<int, kSpanTableSize>());
}

void SelectSpanFunction(bool textured, bool alphaBlend, bool vertexColours, bool tint, bool bilinear,
                        int formatCode, const SpanVertex* corners, void* destBits, int32_t pitch,
                        const SpanTexture* texture, const SpanColor* colour)
{
    const int index = SpanFormatBlock(formatCode) + (textured ? kSpanTextured : 0) +
                      (alphaBlend ? kSpanAlphaBlend : 0) + (vertexColours ? kSpanVertexColours : 0) +
                      (tint ? kSpanTint : 0) + (bilinear ? kSpanBilinear : 0);
    if (const SpanFunction draw = TriangleSpanTable[index])
        draw(corners, destBits, pitch, texture, colour);
}
