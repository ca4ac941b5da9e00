#include "platform/draw/soft3d/soft_device3d.hpp"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/draw/soft3d/soft_spans_simd.hpp"
#include "platform/draw/vector_ops.hpp"
#include "platform/draw/word_fill.hpp"

namespace Platform {

namespace {

struct Color4 {
    int a, r, g, b;
};

// Whether a diffuse colour leaves the texels it modulates as they are.
inline bool IsWhite(const Color4& c) { return c.a == 255 && c.r == 255 && c.g == 255 && c.b == 255; }

// x * y / 255, rounded to nearest, for 0..255 operands.
inline int Mul255(int x, int y) {
    const int t = x * y + 128;
    return (t + (t >> 8)) >> 8;
}

inline Color4 Unpack(uint32_t c) {
    return {int(c >> 24), int((c >> 16) & 255), int((c >> 8) & 255), int(c & 255)};
}

inline int Widen5(int v) { return (v << 3) | (v >> 2); }
inline int Widen6(int v) { return (v << 2) | (v >> 4); }

// Per-vertex values interpolated across a primitive.
enum Attr { DiffA, DiffR, DiffG, DiffB, SpecR, SpecG, SpecB, U0, V0, U1, V1, kAttrCount };

struct RVertex {
    float x, y;
    float attr[kAttrCount];
};

RVertex ReadVertex(uint32_t format, const void* vertices, int index) {
    RVertex out{};
    uint32_t diffuse = 0, specular = 0;
    float uv[4] = {0, 0, 0, 0};
    if (format == kFormatTLVertex) {
        TLVertex v;
        std::memcpy(&v, static_cast<const uint8_t*>(vertices) + size_t(index) * sizeof v, sizeof v);
        out.x = v.x;
        out.y = v.y;
        diffuse = v.diffuse;
        specular = v.specular;
        uv[0] = v.u;
        uv[1] = v.v;
    } else if (format == kFormatTLVertex2) {
        TLVertex2 v;
        std::memcpy(&v, static_cast<const uint8_t*>(vertices) + size_t(index) * sizeof v, sizeof v);
        out.x = v.x;
        out.y = v.y;
        diffuse = v.diffuse;
        specular = v.specular;
        uv[0] = v.u1;
        uv[1] = v.v1;
        uv[2] = v.u2;
        uv[3] = v.v2;
    } else {
        DualTexVertex v;
        std::memcpy(&v, static_cast<const uint8_t*>(vertices) + size_t(index) * sizeof v, sizeof v);
        out.x = v.x;
        out.y = v.y;
        diffuse = v.diffuse;
        uv[0] = v.u1;
        uv[1] = v.v1;
        uv[2] = v.u2;
        uv[3] = v.v2;
    }
    const Color4 d = Unpack(diffuse), s = Unpack(specular);
    out.attr[DiffA] = float(d.a);
    out.attr[DiffR] = float(d.r);
    out.attr[DiffG] = float(d.g);
    out.attr[DiffB] = float(d.b);
    out.attr[SpecR] = float(s.r);
    out.attr[SpecG] = float(s.g);
    out.attr[SpecB] = float(s.b);
    out.attr[U0] = uv[0];
    out.attr[V0] = uv[1];
    out.attr[U1] = uv[2];
    out.attr[V1] = uv[3];
    return out;
}

// One texture stage as a draw sees it.
struct StageSetup {
    bool active = false;
    uint32_t colorOp = OpDisable, colorArg1 = ArgTexture, colorArg2 = ArgCurrent;
    uint32_t alphaOp = OpDisable, alphaArg1 = ArgTexture, alphaArg2 = ArgCurrent;
    const uint32_t* texels = nullptr;
    int width = 1, height = 1;
    bool wrapU = false, wrapV = false;
    bool linearMag = false, linearMin = false;
    int uAttr = U0, vAttr = V0;
    bool linear = false;  // chosen per primitive from its texel footprint
    // Addressing clamps on both axes and the texture's outermost texels are
    // clear: a sample whose texels reach past the texture is clear.
    bool clearOutside = false;
    // Every texel row is one value: samples along a row are all the same.
    bool uniformRows = false;
    const Texture3D* texture = nullptr;
};

struct Pipeline {
    StageSetup stage[kTextureStages];
    bool specular = false;
    bool blend = false;
    uint32_t srcBlend = BlendOne, destBlend = BlendZero;
    bool rgb565 = true;
    bool fastSpans = true;  // off: every pixel goes through ShadePixel
    bool halfTexelMeans = true;  // off: sprites on texel corners go as filtered runs
    bool blendPlanes = true;     // off: texel runs blend without the texture's blend planes
    // A fill the target is owed (see Surface::DeferFill), handed to a draw
    // of one rectangle that may cover it; null for other draws, which find
    // it written.
    std::optional<PendingFill>* owed = nullptr;
    // A second fill the target is owed beside the first (see
    // Surface::DeferFillBeside), handed to the same draws: one that covers
    // the rest of the first with the same rows of one value joins the two;
    // anything else writes it first.
    std::optional<PendingFill>* beside = nullptr;
    // The columns a draw writes, [writeLeft, writeRight): the clip's, or
    // fewer where the device's columns are limited. Every span is found
    // and its values started within the clip; only its pixels outside these
    // columns are left out.
    int writeLeft = INT_MIN, writeRight = INT_MAX;
    // Whether those columns leave out some of the clip's.
    bool windowed = false;
    // The scene the draw belongs to, counted by the device.
    uint64_t scene = 0;
};

Pipeline BuildPipeline(const Device3DState& state, uint32_t vertexFormat, const PixelFormat& target) {
    Pipeline p;
    const bool twoSets = vertexFormat != kFormatTLVertex;
    for (int i = 0; i < kTextureStages; ++i) {
        StageSetup& s = p.stage[i];
        s.colorOp = state.Stage(i, StageState::ColorOp);
        const Texture3D* texture = state.texture[size_t(i)];
        // A disabled stage ends the chain; a stage without a texture passes
        // its input on unchanged, so untextured draws show the diffuse colour.
        if (s.colorOp == OpDisable || !texture || (i > 0 && !p.stage[i - 1].active))
            break;
        s.active = true;
        s.colorArg1 = state.Stage(i, StageState::ColorArg1);
        s.colorArg2 = state.Stage(i, StageState::ColorArg2);
        s.alphaOp = state.Stage(i, StageState::AlphaOp);
        s.alphaArg1 = state.Stage(i, StageState::AlphaArg1);
        s.alphaArg2 = state.Stage(i, StageState::AlphaArg2);
        s.texels = texture->ArgbPixels();
        s.width = texture->Width();
        s.height = texture->Height();
        s.wrapU = state.Stage(i, StageState::AddressU) != AddressClamp;
        s.wrapV = state.Stage(i, StageState::AddressV) != AddressClamp;
        s.linearMag = state.Stage(i, StageState::MagFilter) == FilterLinear;
        s.linearMin = state.Stage(i, StageState::MinFilter) == FilterLinear;
        s.clearOutside = !s.wrapU && !s.wrapV && texture->ClearRim();
        s.uniformRows = texture->UniformRows();
        s.texture = texture;
        const bool second = twoSets && (state.Stage(i, StageState::TexCoordIndex) & 1);
        s.uAttr = second ? U1 : U0;
        s.vAttr = second ? V1 : V0;
    }
    p.specular = state.Render(RenderState::SpecularEnable) != 0;
    p.blend = state.Render(RenderState::AlphaBlendEnable) != 0;
    p.srcBlend = state.Render(RenderState::SrcBlend);
    p.destBlend = state.Render(RenderState::DestBlend);
    p.rgb565 = target.greenMask == 0x07E0;
    return p;
}

// ---- sampling ------------------------------------------------------------------

inline int Address(int i, int size, bool wrap) {
    if (wrap) {
        if ((size & (size - 1)) == 0)
            return i & (size - 1);
        const int m = i % size;
        return m < 0 ? m + size : m;
    }
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

inline uint32_t Texel(const StageSetup& s, int x, int y) {
    return s.texels[size_t(Address(y, s.height, s.wrapV)) * size_t(s.width) + size_t(Address(x, s.width, s.wrapU))];
}

// One lerp of the channels of two texels, (p * (256 - w) + q * w + 128) >>
// 8 each, two channels at a time in the 16-bit lanes of a 32-bit word.
inline uint32_t LerpTexels(uint32_t p, uint32_t q, uint32_t w) {
    const uint32_t lo = ((p & 0x00FF00FF) * (256 - w) + (q & 0x00FF00FF) * w + 0x00800080) >> 8;
    const uint32_t hi = (((p >> 8) & 0x00FF00FF) * (256 - w) + ((q >> 8) & 0x00FF00FF) * w + 0x00800080) >> 8;
    return (lo & 0x00FF00FF) | ((hi & 0x00FF00FF) << 8);
}

// The bilinear mix of four texels (a row pair a0 a1 over b0 b1) with 8-bit
// weights: per channel a lerp along each row, then one between the rows,
// each (p * (256 - w) + q * w + 128) >> 8. Weights of 8 bits summing to
// 256 keep every sum below 65536, so 16-bit lanes hold it exactly.
#if defined(__SSE2__)
inline uint32_t Bilinear(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1, uint32_t wx, uint32_t wy) {
    const __m128i zero = _mm_setzero_si128();
    // One lerp of the channels of p (lanes 0-3) and q (lanes 4-7) into lanes 0-3.
    const auto lerp = [&](__m128i pq, uint32_t w) {
        const short keep = short(256 - w), take = short(w);
        const __m128i products = _mm_mullo_epi16(pq, _mm_set_epi16(take, take, take, take, keep, keep, keep, keep));
        const __m128i sum = _mm_add_epi16(products, _mm_srli_si128(products, 8));
        return _mm_srli_epi16(_mm_add_epi16(sum, _mm_set1_epi16(128)), 8);
    };
    const __m128i rowA = lerp(_mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(a1), int(a0)), zero), wx);
    const __m128i rowB = lerp(_mm_unpacklo_epi8(_mm_set_epi32(0, 0, int(b1), int(b0)), zero), wx);
    const __m128i mixed = lerp(_mm_unpacklo_epi64(rowA, rowB), wy);
    return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(mixed, mixed)));
}
#else
inline uint32_t Bilinear(uint32_t a0, uint32_t a1, uint32_t b0, uint32_t b1, uint32_t wx, uint32_t wy) {
    return LerpTexels(LerpTexels(a0, a1, wx), LerpTexels(b0, b1, wx), wy);
}
#endif

// tx, ty: texel coordinates in 16.16 fixed point (u * width). Point
// sampling takes the texel the point lies in; bilinear sampling weighs the
// four texels whose centres (at +0.5) surround it.
inline uint32_t Sample(const StageSetup& s, int64_t tx, int64_t ty, bool linear) {
    if (!linear)
        return Texel(s, int(tx >> 16), int(ty >> 16));
    tx -= 32768;
    ty -= 32768;
    const int x0 = int(tx >> 16), y0 = int(ty >> 16);
    const uint32_t wx = uint32_t(tx >> 8) & 255, wy = uint32_t(ty >> 8) & 255;
    const size_t xa = size_t(Address(x0, s.width, s.wrapU)), xb = size_t(Address(x0 + 1, s.width, s.wrapU));
    const uint32_t* rowA = s.texels + size_t(Address(y0, s.height, s.wrapV)) * size_t(s.width);
    const uint32_t* rowB = s.texels + size_t(Address(y0 + 1, s.height, s.wrapV)) * size_t(s.width);
    return Bilinear(rowA[xa], rowA[xb], rowB[xa], rowB[xb], wx, wy);
}

// Sample of a texture whose rows each hold one value, at any column: a
// lerp of two equal texels gives the texel back, so only the rows mix.
inline uint32_t SampleOneValueRows(const StageSetup& s, int64_t ty, bool linear) {
    const size_t w = size_t(s.width);
    if (!linear)
        return s.texels[size_t(Address(int(ty >> 16), s.height, s.wrapV)) * w];
    ty -= 32768;
    const int y0 = int(ty >> 16);
    const uint32_t wy = uint32_t(ty >> 8) & 255;
    const uint32_t a = s.texels[size_t(Address(y0, s.height, s.wrapV)) * w];
    if (wy == 0)
        return a;
    return LerpTexels(a, s.texels[size_t(Address(y0 + 1, s.height, s.wrapV)) * w], wy);
}

// Sample for the sprite fast path, where texels away from the texture's
// edges are read without addressing (inside, wrap and clamp both leave an
// index as it is) and a sample of alpha 0 may come back with another colour.
// With ClearSkips off, every sample is exact, colour and all.
template <bool Linear, bool ClearSkips = true>
inline uint32_t SampleToBlend(const StageSetup& s, int64_t tx, int64_t ty) {
    const size_t w = size_t(s.width);
    if constexpr (Linear) {
        const int64_t x0 = (tx - 32768) >> 16, y0 = (ty - 32768) >> 16;
        if (uint64_t(x0) < uint64_t(s.width - 1) && uint64_t(y0) < uint64_t(s.height - 1)) {
            const uint32_t* a = s.texels + size_t(y0) * w + size_t(x0);
            // Four clear texels mix to alpha 0, which blending skips
            // whatever the colour.
            if (ClearSkips && ((a[0] | a[1] | a[w] | a[w + 1]) >> 24) == 0)
                return 0;
            return Bilinear(a[0], a[1], a[w], a[w + 1], uint32_t((tx - 32768) >> 8) & 255,
                            uint32_t((ty - 32768) >> 8) & 255);
        }
    } else {
        const int64_t x = tx >> 16, y = ty >> 16;
        if (uint64_t(x) < uint64_t(s.width) && uint64_t(y) < uint64_t(s.height))
            return s.texels[size_t(y) * w + size_t(x)];
    }
    return Sample(s, tx, ty, Linear);
}

// ---- stage operations --------------------------------------------------------

inline int Op(uint32_t op, int a1, int a2) {
    switch (op) {
    case OpSelectArg2: return a2;
    case OpModulate: return Mul255(a1, a2);
    case OpAdd: return std::min(255, a1 + a2);
    default: return a1;  // select-arg1 and anything not known
    }
}

inline const Color4& Arg(uint32_t arg, const Color4& diffuse, const Color4& current, const Color4& texture) {
    switch (arg & 0xF) {
    case ArgDiffuse: return diffuse;
    case ArgTexture: return texture;
    default: return current;
    }
}

inline Color4 RunStage(const StageSetup& s, const Color4& diffuse, const Color4& current, const Color4& texture) {
    const Color4& c1 = Arg(s.colorArg1, diffuse, current, texture);
    const Color4& c2 = Arg(s.colorArg2, diffuse, current, texture);
    Color4 out;
    out.r = Op(s.colorOp, c1.r, c2.r);
    out.g = Op(s.colorOp, c1.g, c2.g);
    out.b = Op(s.colorOp, c1.b, c2.b);
    if (s.alphaOp == OpDisable)
        out.a = current.a;
    else
        out.a = Op(s.alphaOp, Arg(s.alphaArg1, diffuse, current, texture).a,
                   Arg(s.alphaArg2, diffuse, current, texture).a);
    return out;
}

// ---- blending and the target ---------------------------------------------------

inline int Factor(uint32_t blend, int channelSrc, int srcAlpha, int channelDst, int dstAlpha) {
    switch (blend) {
    case BlendZero: return 0;
    case BlendOne: return 255;
    case BlendSrcColor: return channelSrc;
    case BlendInvSrcColor: return 255 - channelSrc;
    case BlendSrcAlpha: return srcAlpha;
    case BlendInvSrcAlpha: return 255 - srcAlpha;
    case BlendDestAlpha: return dstAlpha;
    case BlendInvDestAlpha: return 255 - dstAlpha;
    case BlendDestColor: return channelDst;
    case BlendInvDestColor: return 255 - channelDst;
    default: return 255;
    }
}

inline int BlendChannel(const Pipeline& p, int s, int sa, int d, int da) {
    const int v = s * Factor(p.srcBlend, s, sa, d, da) + d * Factor(p.destBlend, s, sa, d, da);
    return std::min(255, (v + 127) / 255);
}

struct Target {
    uint8_t* pixels;
    int32_t pitch;
    int bytes;
};

inline Color4 ReadTarget(const Target& t, const Pipeline& p, int x, int y) {
    const uint8_t* at = t.pixels + size_t(y) * size_t(t.pitch) + size_t(x) * size_t(t.bytes);
    if (t.bytes == 4) {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return {255, int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
    }
    uint16_t v;
    std::memcpy(&v, at, 2);
    if (p.rgb565)
        return {255, Widen5((v >> 11) & 31), Widen6((v >> 5) & 63), Widen5(v & 31)};
    return {255, Widen5((v >> 10) & 31), Widen5((v >> 5) & 31), Widen5(v & 31)};
}

inline void WriteTarget(const Target& t, const Pipeline& p, int x, int y, const Color4& c) {
    uint8_t* at = t.pixels + size_t(y) * size_t(t.pitch) + size_t(x) * size_t(t.bytes);
    if (t.bytes == 4) {
        const uint32_t v = uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | uint32_t(c.b);
        std::memcpy(at, &v, 4);
        return;
    }
    const uint16_t v = p.rgb565 ? uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | (c.b >> 3))
                                : uint16_t((c.r >> 3) << 10 | (c.g >> 3) << 5 | (c.b >> 3));
    std::memcpy(at, &v, 2);
}

// Colour and texture values of one pixel.
struct PixelInput {
    Color4 diffuse;
    int specR, specG, specB;
    int64_t tx[kTextureStages], ty[kTextureStages];
};

inline void ShadePixel(const Target& t, const Pipeline& p, int x, int y, const PixelInput& in) {
    Color4 current = in.diffuse;
    for (int i = 0; i < kTextureStages; ++i) {
        const StageSetup& s = p.stage[i];
        if (!s.active)
            break;
        const Color4 texture = Unpack(Sample(s, in.tx[i], in.ty[i], s.linear));
        current = RunStage(s, in.diffuse, current, texture);
    }
    if (p.specular) {
        current.r = std::min(255, current.r + in.specR);
        current.g = std::min(255, current.g + in.specG);
        current.b = std::min(255, current.b + in.specB);
    }
    if (p.blend) {
        const Color4 d = ReadTarget(t, p, x, y);
        current.r = BlendChannel(p, current.r, current.a, d.r, d.a);
        current.g = BlendChannel(p, current.g, current.a, d.g, d.a);
        current.b = BlendChannel(p, current.b, current.a, d.b, d.a);
    }
    WriteTarget(t, p, x, y, current);
}

inline int FixedToChannel(int64_t v) {
    const int64_t c = (v + 32768) >> 16;
    return c < 0 ? 0 : (c > 255 ? 255 : int(c));
}

// floor and ceil for values well inside the integer range, without a call
// into the maths library: the conversion truncates toward zero, and one
// step corrects values on the other side of zero.
inline int64_t FloorToInt64(double v) {
    const int64_t i = int64_t(v);
    return i - (double(i) > v ? 1 : 0);
}

inline int CeilToInt(double v) {
    const int i = int(v);
    return i + (double(i) < v ? 1 : 0);
}

[[gnu::always_inline]] inline int64_t ToFixed(double v) {
    // Far outside any texture or colour range; keeps the fixed point sane.
    v = std::clamp(v, -1.0e9, 1.0e9);
    return FloorToInt64(v * 65536.0 + 0.5);
}

// ---- the sprite fast path ----------------------------------------------------------

// The draw every sprite makes: one texture modulated by the diffuse colour
// in colour and alpha, no second stage, no specular, alpha blended (normal
// or additive) into a 32-bit target. Same arithmetic as the general path.
// Double multiply (source times target colour plus target times source
// colour, as the water's light patterns are drawn) ignores alpha
// altogether: its loops sample as the general path does, clear texels
// too, and blend a pixel at a time.
enum class FastBlend { None, Normal, Additive, DoubleMultiply };

FastBlend FastPathBlend(const Pipeline& p, int targetBytes) {
    const StageSetup& s = p.stage[0];
    if (targetBytes != 4 || !s.active || p.stage[1].active || !p.blend)
        return FastBlend::None;
    const bool texDiffuse = (s.colorArg1 & 0xF) == ArgTexture && (s.colorArg2 & 0xF) == ArgDiffuse &&
                            (s.alphaArg1 & 0xF) == ArgTexture && (s.alphaArg2 & 0xF) == ArgDiffuse;
    if (!texDiffuse || s.colorOp != OpModulate || s.alphaOp != OpModulate)
        return FastBlend::None;
    if (p.srcBlend == BlendDestColor && p.destBlend == BlendSrcColor)
        return FastBlend::DoubleMultiply;
    if (p.srcBlend != BlendSrcAlpha)
        return FastBlend::None;
    if (p.destBlend == BlendInvSrcAlpha)
        return FastBlend::Normal;
    if (p.destBlend == BlendOne)
        return FastBlend::Additive;
    return FastBlend::None;
}

// Per channel min(255, a + b) of two XRGB pixels, the top byte cleared:
// red and blue in 16-bit lanes and green on its own, where a carry into the
// ninth bit of a lane sets the lane to 255.
inline uint32_t AddSaturated(uint32_t a, uint32_t b) {
    uint32_t rb = (a & 0x00FF00FF) + (b & 0x00FF00FF);
    uint32_t g = (a & 0x0000FF00) + (b & 0x0000FF00);
    const uint32_t rbCarry = rb & 0x01000100, gCarry = g & 0x00010000;
    rb = (rb | (rbCarry - (rbCarry >> 8))) & 0x00FF00FF;
    g = (g | (gCarry - (gCarry >> 8))) & 0x0000FF00;
    return rb | g;
}

// One pixel of the sprite fast path with diffuse colour d. Untinted (white
// diffuse) skips the modulation, as Mul255(v, 255) == v; an opaque texel
// replaces the target under normal blending and adds to it under additive
// blending, which is what the blend formulas give at alpha 255.
template <FastBlend Mode, bool Tinted>
inline void FastPixel(uint32_t& dst, uint32_t texel, const Color4& d) {
    if constexpr (Mode == FastBlend::DoubleMultiply) {
        // Per channel min(255, (2 s t + 127) / 255), s the modulated texel
        // and t the target; the top byte is cleared, as the general path
        // writes it.
        int r = int((texel >> 16) & 255), g = int((texel >> 8) & 255), b = int(texel & 255);
        if constexpr (Tinted) {
            r = Mul255(r, d.r);
            g = Mul255(g, d.g);
            b = Mul255(b, d.b);
        }
        const auto twice = [](int s, uint32_t t) { return uint32_t(std::min(255, (2 * s * int(t) + 127) / 255)); };
        dst = twice(r, (dst >> 16) & 255) << 16 | twice(g, (dst >> 8) & 255) << 8 | twice(b, dst & 255);
        return;
    }
    int a = int(texel >> 24);
    if constexpr (Tinted)
        a = Mul255(a, d.a);
    if (a == 0)
        return;
    int r = int((texel >> 16) & 255), g = int((texel >> 8) & 255), b = int(texel & 255);
    if constexpr (Tinted) {
        r = Mul255(r, d.r);
        g = Mul255(g, d.g);
        b = Mul255(b, d.b);
    }
    const uint32_t src = uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    if (a == 255) {
        dst = Mode == FastBlend::Normal ? src : AddSaturated(src, dst);
        return;
    }
    const int dr = int((dst >> 16) & 255), dg = int((dst >> 8) & 255), db = int(dst & 255);
    int orr, og, ob;
    if constexpr (Mode == FastBlend::Normal) {
        orr = (r * a + dr * (255 - a) + 127) / 255;
        og = (g * a + dg * (255 - a) + 127) / 255;
        ob = (b * a + db * (255 - a) + 127) / 255;
    } else {
        orr = std::min(255, (r * a + dr * 255 + 127) / 255);
        og = std::min(255, (g * a + dg * 255 + 127) / 255);
        ob = std::min(255, (b * a + db * 255 + 127) / 255);
    }
    dst = uint32_t(orr) << 16 | uint32_t(og) << 8 | uint32_t(ob);
}

constexpr SpanBlend SpanBlendOf(FastBlend mode) {
    return mode == FastBlend::Normal ? SpanBlend::Normal : SpanBlend::Additive;
}

std::atomic<bool> gWideSpansAllowed{true};

#if ORVO_SOFT_SPANS_AVX2
// Whether the processor has the 8-pixel kernels, asked once at start (a
// draw before that, from another start-up step, takes the 4-pixel ones,
// which give the same pixels), so that the span loops a draw picks need
// only a flag each.
const bool gWideSpansSupported = [] {
#ifdef __wasm_simd128__
    return true;  // the browser's 8-pixel kernels (soft_spans_wasm.cpp)
#else
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#endif
}();
#endif

// The 8-pixel kernels where the processor has them and they are allowed.
inline bool WideSpans() {
#if ORVO_SOFT_SPANS_AVX2
    return gWideSpansSupported && gWideSpansAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

#if defined(__SSE2__)
inline TintT<OpsSse2> TintLanes(const Color4& d) {
    return TintLanesT<OpsSse2>(uint32_t(d.a), uint32_t(d.r), uint32_t(d.g), uint32_t(d.b));
}

template <FastBlend Mode, bool Tinted>
inline void BlendStore4(uint32_t* dst, __m128i src, const TintT<OpsSse2>& tint) {
    BlendStoreT<OpsSse2, SpanBlendOf(Mode), Tinted>(dst, src, tint);
}
#endif

// The diffuse colour of a fast-path triangle: white (the texture as it
// is), one flat colour, or shaded across the triangle.
enum class Diffuse { White, Flat, Shaded };

#if defined(__SSE2__)
// Bilinear's arithmetic for four pixels in 16-bit lanes, two pixels a
// register: a0 a1 over b0 b1 the texel pairs of each pixel (one per 32-bit
// lane), wx and wy its weights (one per 32-bit lane).
[[gnu::always_inline]] inline __m128i Bilinear4Mix(__m128i a0, __m128i a1, __m128i b0, __m128i b1, __m128i wx, __m128i wy) {
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi16(256), half = _mm_set1_epi16(128);
    // (p * (256 - w) + q * w + 128) >> 8 per lane.
    const auto lerp = [&](__m128i p, __m128i q, __m128i w) {
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(p, _mm_sub_epi16(full, w)), _mm_mullo_epi16(q, w));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
    };
    // Each pixel's weight in its four lanes: pixels 0 and 1, then 2 and 3.
    const auto spread = [](__m128i w32) {
        const __m128i w16 = _mm_packs_epi32(w32, w32);
        const __m128i pairs = _mm_unpacklo_epi16(w16, w16);
        return std::pair{_mm_unpacklo_epi32(pairs, pairs), _mm_unpackhi_epi32(pairs, pairs)};
    };
    const auto [wxLo, wxHi] = spread(wx);
    const auto [wyLo, wyHi] = spread(wy);
    const auto mix = [&](auto unpack, __m128i wxs, __m128i wys) {
        return lerp(lerp(unpack(a0, zero), unpack(a1, zero), wxs), lerp(unpack(b0, zero), unpack(b1, zero), wxs),
                    wys);
    };
    const auto lo = [](__m128i v, __m128i z) { return _mm_unpacklo_epi8(v, z); };
    const auto hi = [](__m128i v, __m128i z) { return _mm_unpackhi_epi8(v, z); };
    return _mm_packus_epi16(mix(lo, wxLo, wyLo), mix(hi, wxHi, wyHi));
}

inline bool AllClear(__m128i a0, __m128i a1, __m128i b0, __m128i b1) {
    const __m128i any = _mm_or_si128(_mm_or_si128(a0, a1), _mm_or_si128(b0, b1));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(any, 24), _mm_setzero_si128())) == 0xFFFF;
}

// Bilinear samples of four pixels stepping from (tx, ty), which it moves on
// by four steps. A pixel whose four texels are not all inside the texture
// is sampled with addressing and passed on as four equal texels of weight
// 0, which the lerps give back as they are. False when all sixteen texels
// are clear: the samples then all have alpha 0, which blending skips.
inline bool Bilinear4(const StageSetup& s, int64_t& tx, int64_t& ty, int64_t dtx, int64_t dty, __m128i& out) {
    uint32_t a0[4], a1[4], b0[4], b1[4];
    int wx[4], wy[4];
    const size_t w = size_t(s.width);
    for (int k = 0; k < 4; ++k, tx += dtx, ty += dty) {
        const int64_t fx = tx - 32768, fy = ty - 32768;
        const int64_t x0 = fx >> 16, y0 = fy >> 16;
        if (uint64_t(x0) < uint64_t(s.width - 1) && uint64_t(y0) < uint64_t(s.height - 1)) {
            const uint32_t* p = s.texels + size_t(y0) * w + size_t(x0);
            a0[k] = p[0];
            a1[k] = p[1];
            b0[k] = p[w];
            b1[k] = p[w + 1];
            wx[k] = int(fx >> 8) & 255;
            wy[k] = int(fy >> 8) & 255;
        } else {
            a0[k] = a1[k] = b0[k] = b1[k] = Sample(s, tx, ty, true);
            wx[k] = wy[k] = 0;
        }
    }
    // Built in registers: four narrow stores read back as one wide load
    // would stall.
    const auto load = [](const auto* v) { return _mm_set_epi32(int(v[3]), int(v[2]), int(v[1]), int(v[0])); };
    const __m128i A0 = load(a0), A1 = load(a1), B0 = load(b0), B1 = load(b1);
    if (AllClear(A0, A1, B0, B1))
        return false;
    out = Bilinear4Mix(A0, A1, B0, B1, load(wx), load(wy));
    return true;
}

// The same for a span whose texel coordinates stay well inside 32 bits:
// positions, weights and the inside test four at a time in 32-bit lanes,
// and each pixel's two texel pairs by one 8-byte load a row. Steps where a
// pixel's texels leave the texture are addressed in the lanes when it is
// clamped, and go through Bilinear4 when it wraps. tx and ty: the
// coordinates of the four pixels, moved on by four steps.
[[gnu::always_inline]] inline bool Bilinear4Inside(const StageSetup& s, __m128i& tx, __m128i& ty, __m128i step4x, __m128i step4y,
                            int64_t dtx, int64_t dty, __m128i& out) {
    const __m128i centre = _mm_set1_epi32(32768);
    const __m128i fx = _mm_sub_epi32(tx, centre), fy = _mm_sub_epi32(ty, centre);
    const __m128i x0 = _mm_srai_epi32(fx, 16), y0 = _mm_srai_epi32(fy, 16);
    // 0 <= x0 < width - 1 and 0 <= y0 < height - 1 for all four.
    const __m128i minus1 = _mm_set1_epi32(-1);
    const __m128i inside =
        _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(x0, minus1), _mm_cmpgt_epi32(_mm_set1_epi32(s.width - 1), x0)),
                      _mm_and_si128(_mm_cmpgt_epi32(y0, minus1), _mm_cmpgt_epi32(_mm_set1_epi32(s.height - 1), y0)));
    if (_mm_movemask_epi8(inside) != 0xFFFF && (s.wrapU || s.wrapV)) {
        alignas(16) int32_t first[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(first), tx);
        int64_t x = first[0];
        _mm_store_si128(reinterpret_cast<__m128i*>(first), ty);
        int64_t y = first[0];
        tx = _mm_add_epi32(tx, step4x);
        ty = _mm_add_epi32(ty, step4y);
        return Bilinear4(s, x, y, dtx, dty, out);
    }
    const __m128i rowWeight = _mm_set1_epi32(int(uint32_t(s.width) << 16 | 1u));
    __m128i A0, A1, B0, B1;
    if (_mm_movemask_epi8(inside) != 0xFFFF) {
        // Clamped addressing in the lanes: each of the four texels of a
        // pixel by its own index, the columns and rows cut to the texture.
        const auto clamp = [&](__m128i v, int size) {
            const __m128i top = _mm_set1_epi32(size - 1);
            v = _mm_and_si128(v, _mm_cmpgt_epi32(v, minus1));
            const __m128i over = _mm_cmpgt_epi32(v, top);
            return _mm_or_si128(_mm_and_si128(over, top), _mm_andnot_si128(over, v));
        };
        const __m128i one = _mm_set1_epi32(1);
        const __m128i xa = clamp(x0, s.width), xb = clamp(_mm_add_epi32(x0, one), s.width);
        const __m128i ya = clamp(y0, s.height), yb = clamp(_mm_add_epi32(y0, one), s.height);
        const auto texels = [&](__m128i column, __m128i row) {
            alignas(16) int32_t at[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(at),
                            _mm_madd_epi16(_mm_or_si128(_mm_slli_epi32(row, 16), column), rowWeight));
            return _mm_set_epi32(int(s.texels[at[3]]), int(s.texels[at[2]]), int(s.texels[at[1]]),
                                 int(s.texels[at[0]]));
        };
        A0 = texels(xa, ya);
        A1 = texels(xb, ya);
        B0 = texels(xa, yb);
        B1 = texels(xb, yb);
    } else {
        // y0 * width + x0 in 16-bit halves: both fit, the texture being
        // small enough for this path.
        alignas(16) int32_t at[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(at),
                        _mm_madd_epi16(_mm_or_si128(_mm_slli_epi32(y0, 16), x0), rowWeight));
        const uint32_t* base = s.texels;
        const size_t w = size_t(s.width);
        const auto pair = [](const uint32_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); };
        // Texel pairs of pixels 0 and 1, 2 and 3, then split into first and
        // second texels.
        const __m128i top01 = _mm_unpacklo_epi64(pair(base + at[0]), pair(base + at[1]));
        const __m128i top23 = _mm_unpacklo_epi64(pair(base + at[2]), pair(base + at[3]));
        const __m128i bot01 = _mm_unpacklo_epi64(pair(base + at[0] + w), pair(base + at[1] + w));
        const __m128i bot23 = _mm_unpacklo_epi64(pair(base + at[2] + w), pair(base + at[3] + w));
        const auto evens = [](__m128i p, __m128i q) {
            return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(p), _mm_castsi128_ps(q), _MM_SHUFFLE(2, 0, 2, 0)));
        };
        const auto odds = [](__m128i p, __m128i q) {
            return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(p), _mm_castsi128_ps(q), _MM_SHUFFLE(3, 1, 3, 1)));
        };
        A0 = evens(top01, top23);
        A1 = odds(top01, top23);
        B0 = evens(bot01, bot23);
        B1 = odds(bot01, bot23);
    }
    tx = _mm_add_epi32(tx, step4x);
    ty = _mm_add_epi32(ty, step4y);
    if (AllClear(A0, A1, B0, B1))
        return false;
    const __m128i byte = _mm_set1_epi32(255);
    out = Bilinear4Mix(A0, A1, B0, B1, _mm_and_si128(_mm_srai_epi32(fx, 8), byte),
                       _mm_and_si128(_mm_srai_epi32(fy, 8), byte));
    return true;
}
#endif

template <bool Linear, FastBlend Mode, Diffuse D>
void FastSpan(const Target& t, const StageSetup& s, int y, int x0, int x1, int64_t tx, int64_t ty, int64_t dtx,
              int64_t dty, int64_t* c, const int64_t* dc) {
    uint32_t* row = reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * size_t(t.pitch));
    Color4 d = {FixedToChannel(c[0]), FixedToChannel(c[1]), FixedToChannel(c[2]), FixedToChannel(c[3])};
    int x = x0;
#if defined(__SSE2__)
    if constexpr (D != Diffuse::Shaded && Mode != FastBlend::DoubleMultiply) {
        const TintT<OpsSse2> tint = TintLanes(d);
        if constexpr (Linear) {
            // Coordinates in 32-bit lanes where every one of the span fits
            // with room to spare, texel indices in 16-bit halves where the
            // texture is small enough.
            const int64_t steps = x1 - x + 4, limit = int64_t(1) << 30;
            const auto fits = [&](int64_t v, int64_t dv) {
                return std::abs(v) < limit && std::abs(dv) < limit && std::abs(v + steps * dv) < limit;
            };
            if (x + 4 <= x1 && fits(tx, dtx) && fits(ty, dty) && s.width < 32768 && s.height < 32768) {
                const auto lanes = [](int64_t v, int64_t dv) {
                    return _mm_set_epi32(int(v + 3 * dv), int(v + 2 * dv), int(v + dv), int(v));
                };
                __m128i vx = lanes(tx, dtx), vy = lanes(ty, dty);
                const __m128i stepX = _mm_set1_epi32(int(4 * dtx)), stepY = _mm_set1_epi32(int(4 * dty));
                const int start = x;
                // Where the processor allows, 8 pixels a step while all
                // their texels lie inside the texture; a step at the edge
                // goes 4 pixels at a time, and after two such the rest too.
#if ORVO_SOFT_SPANS_AVX2
                int wideTries = WideSpans() ? 2 : 0;
#endif
                while (x < x1) {
#if ORVO_SOFT_SPANS_AVX2
                    if (wideTries > 0) {
                        const int done = BilinearSpanAvx2<SpanBlendOf(Mode), D != Diffuse::White>(
                            row + x, s.texels, s.width, s.height, _mm_cvtsi128_si32(vx), int32_t(dtx),
                            _mm_cvtsi128_si32(vy), int32_t(dty), x1 - x, x1 - x, 0, 0, uint32_t(d.a), uint32_t(d.r),
                            uint32_t(d.g), uint32_t(d.b), s.clearOutside);
                        if (done > 0) {
                            x += done;
                            vx = _mm_add_epi32(vx, _mm_set1_epi32(int32_t(done * dtx)));
                            vy = _mm_add_epi32(vy, _mm_set1_epi32(int32_t(done * dty)));
                            continue;
                        }
                        --wideTries;
                    }
#endif
                    if (x + 4 > x1)
                        break;
                    __m128i samples;
                    if (Bilinear4Inside(s, vx, vy, stepX, stepY, dtx, dty, samples))
                        BlendStore4<Mode, D != Diffuse::White>(row + x, samples, tint);
                    x += 4;
                }
                // The last one to three pixels as a step of four where the
                // row's memory has room: the pixels past the span are written
                // back as they were, their samples dropped.
                if (x < x1 && x + 4 <= t.pitch / 4) {
                    __m128i samples;
                    if (Bilinear4Inside(s, vx, vy, stepX, stepY, dtx, dty, samples)) {
                        __m128i* at = reinterpret_cast<__m128i*>(row + x);
                        const __m128i before = _mm_loadu_si128(at);
                        const __m128i after = BlendPixelsT<OpsSse2, SpanBlendOf(Mode)>(
                            before, TintPixelsT<OpsSse2, D != Diffuse::White>(samples, tint));
                        const __m128i inSpan = _mm_cmpgt_epi32(_mm_set1_epi32(x1 - x), _mm_set_epi32(3, 2, 1, 0));
                        _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(inSpan, after), _mm_andnot_si128(inSpan, before)));
                    }
                    return;
                }
                tx += (x - start) * dtx;
                ty += (x - start) * dty;
            }
        }
        for (; x + 4 <= x1; x += 4) {
            __m128i samples;
            if constexpr (Linear) {
                if (!Bilinear4(s, tx, ty, dtx, dty, samples))
                    continue;  // all clear: the target stays
            } else {
                uint32_t v[4];
                for (uint32_t& p : v) {
                    p = SampleToBlend<false>(s, tx, ty);
                    tx += dtx;
                    ty += dty;
                }
                samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v));
            }
            BlendStore4<Mode, D != Diffuse::White>(row + x, samples, tint);
        }
    }
#endif
    for (; x < x1; ++x, tx += dtx, ty += dty) {
        if constexpr (D == Diffuse::Shaded) {
            d = {FixedToChannel(c[0]), FixedToChannel(c[1]), FixedToChannel(c[2]), FixedToChannel(c[3])};
            for (int i = 0; i < 4; ++i)
                c[i] += dc[i];
        }
        FastPixel<Mode, D != Diffuse::White>(row[x],
                                             SampleToBlend<Linear, Mode != FastBlend::DoubleMultiply>(s, tx, ty), d);
    }
}

using FastSpanFn = void (*)(const Target&, const StageSetup&, int, int, int, int64_t, int64_t, int64_t, int64_t,
                            int64_t*, const int64_t*);

template <FastBlend Mode>
FastSpanFn PickFastSpan(bool linear, Diffuse diffuse) {
    switch (diffuse) {
    case Diffuse::White: return linear ? FastSpan<true, Mode, Diffuse::White> : FastSpan<false, Mode, Diffuse::White>;
    case Diffuse::Flat: return linear ? FastSpan<true, Mode, Diffuse::Flat> : FastSpan<false, Mode, Diffuse::Flat>;
    default: return linear ? FastSpan<true, Mode, Diffuse::Shaded> : FastSpan<false, Mode, Diffuse::Shaded>;
    }
}

// A span whose texels are one run along a texture row: one texel per pixel
// step and no step across rows. With filtering the sample points must also
// sit on texel centres, where both bilinear weights are zero and the sample
// is exactly the texel (a lerp with weight 0 returns its first value). Gives
// the first texel, or null when the span is not such a run or leaves the
// texture (where addressing would have to wrap or clamp). mayReverse: a run
// that steps back one texel a pixel (a sprite flipped left to right) counts
// too, its first texel being its rightmost one.
inline const uint32_t* TexelRun(const StageSetup& s, bool linear, int64_t tx, int64_t ty, int64_t dtx, int64_t dty,
                         int count, bool mayReverse = false) {
    if ((dtx != 65536 && !(mayReverse && dtx == -65536)) || dty != 0)
        return nullptr;
    if (linear) {
        tx -= 32768;
        ty -= 32768;
        if (((tx >> 8) & 255) != 0 || ((ty >> 8) & 255) != 0)
            return nullptr;
    }
    const int64_t x = tx >> 16, y = ty >> 16;
    const int64_t lowest = dtx > 0 ? x : x - (count - 1);
    if (lowest < 0 || lowest + count > s.width)
        return nullptr;
    return s.texels + size_t(Address(int(y), s.height, s.wrapV)) * size_t(s.width) + size_t(x);
}

// A texel run over the texture's half-texel means (Texture3D::HalfTexelMeans)
// for a bilinear span that steps one texel a pixel along a texture row
// with both weights one half: each of its samples is one of those means.
// On success texels, width and height describe the means, and centre is
// what to take off a 16.16 coordinate before its whole part is a row of
// them. Null where that does not apply or the run leaves the means' row.
// mayReverse as for TexelRun.
inline const uint32_t* HalfTexelRun(const StageSetup& s, bool linear, int64_t tx, int64_t ty, int64_t dtx,
                                    int64_t dty, int count, const uint32_t*& texels, int& width, int& height,
                                    int64_t& centre, bool mayReverse = false) {
    if (!linear || s.texture == nullptr || (dtx != 65536 && !(mayReverse && dtx == -65536)) || dty != 0)
        return nullptr;
    // Sampling at column c + 1/2 mixes texels c and c + 1 half and half:
    // mean c + 1. So a coordinate's mean is its whole part with no centre.
    if (((tx >> 8) & 255) != 0 || ((ty >> 8) & 255) != 0)
        return nullptr;
    const int64_t x = tx >> 16, y = ty >> 16;
    const int64_t lowest = dtx > 0 ? x : x - (count - 1);
    if (lowest < 0 || lowest + count > s.width + 1 || y < 0 || y > s.height)
        return nullptr;
    texels = s.texture->HalfTexelMeans(s.wrapU, s.wrapV);
    width = s.width + 1;
    height = s.height + 1;
    centre = 0;
    return texels + size_t(y) * size_t(width) + size_t(x);
}

// How a filtered span of count pixels from texel column tx (16.16) goes
// as a filtered run: it steps a whole number of texels (step, 1 or 2) a
// pixel along a texture row, so that every pixel's weights are the first
// one's. [first, last) are the pixels both of whose texels lie inside the
// row, where no addressing is needed; the pixels [from, first) and [last,
// to) either side, a few, are drawn one at a time with addressing, and any
// others by the general sprite loop.
struct FilteredSpanPlan {
    int step, from, first, last, to;
};

// False when the span is no such run or too little of it lies inside.
inline bool PlanFilteredSpan(const StageSetup& s, int64_t tx, int64_t dtx, int64_t dty, int count,
                             FilteredSpanPlan& plan) {
    if ((dtx != 65536 && dtx != 2 * 65536) || dty != 0)
        return false;
    const int step = int(dtx >> 16);
    // Pixel i reads columns c + step i and the one after.
    const int64_t c = (tx - 32768) >> 16;
    const auto floorDiv = [step](int64_t v) { return v >= 0 ? v / step : -((-v + step - 1) / step); };
    const int first = int(std::clamp<int64_t>(-floorDiv(c), 0, count));
    const int last = int(std::clamp<int64_t>(floorDiv(int64_t(s.width) - 2 - c) + 1, first, count));
    if (last - first < 4)
        return false;
    constexpr int kFewPixels = 3;
    plan = {step, first > kFewPixels ? first : 0, first, last, count - last > kFewPixels ? last : count};
    return true;
}

// FastSpan over a texel run with one diffuse colour for the span, 8 (Wide)
// or 4 pixels a step where the processor allows (see RunSpanT).
template <FastBlend Mode, bool Tinted, bool Wide>
void RunSpan(uint32_t* dst, const uint32_t* texels, int count, const Color4& d) {
    int i = 0;
    if constexpr (Mode == FastBlend::DoubleMultiply) {
        for (; i < count; ++i)
            FastPixel<Mode, Tinted>(dst[i], texels[i], d);
        return;
    }
#if ORVO_SOFT_SPANS_AVX2
    if constexpr (Wide)
        i = RunSpanAvx2<SpanBlendOf(Mode), Tinted>(dst, texels, count, uint32_t(d.a), uint32_t(d.r), uint32_t(d.g),
                                                   uint32_t(d.b));
#endif
#if defined(__SSE2__)
    if (count - i >= 4)
        i += RunSpanT<OpsSse2, SpanBlendOf(Mode), Tinted>(dst + i, texels + i, count - i, TintLanes(d));
#endif
    for (; i < count; ++i)
        FastPixel<Mode, Tinted>(dst[i], texels[i], d);
}

using RunSpanFn = void (*)(uint32_t*, const uint32_t*, int, const Color4&);

// The form of a span loop for the blend mode, tinting and the width of the
// kernels: pick(mode, tinted, wide) is called with each as a constant.
template <typename Pick>
auto PickSpanLoop(FastBlend mode, bool tinted, bool wide, Pick pick) {
    using Normal = std::integral_constant<FastBlend, FastBlend::Normal>;
    using Additive = std::integral_constant<FastBlend, FastBlend::Additive>;
    using DoubleMultiply = std::integral_constant<FastBlend, FastBlend::DoubleMultiply>;
    const auto forWidth = [&](auto m) {
        if (tinted)
            return wide ? pick(m, std::true_type{}, std::true_type{}) : pick(m, std::true_type{}, std::false_type{});
        return wide ? pick(m, std::false_type{}, std::true_type{}) : pick(m, std::false_type{}, std::false_type{});
    };
    if (mode == FastBlend::DoubleMultiply)
        return forWidth(DoubleMultiply{});
    return mode == FastBlend::Normal ? forWidth(Normal{}) : forWidth(Additive{});
}

RunSpanFn PickRunSpan(FastBlend mode, bool tinted) {
    return PickSpanLoop(mode, tinted, WideSpans(),
                        [](auto m, auto tint, auto wide) -> RunSpanFn { return RunSpan<m(), tint(), wide()>; });
}

// A filtered span of pixels [from, to) from row, (tx, ty) the texel
// coordinates of row[0], stepping a whole number of texels (step, 1 or 2)
// a pixel along a texture row. The pixels [first, last) are a filtered run:
// every sample mixes two neighbouring texels of each of two rows with the
// same weights (see FilteredRunSpanT), 8 or 4 pixels a step where the
// processor allows; the few pixels either side, whose texels need
// addressing, go one at a time.
template <FastBlend Mode, bool Tinted, bool Wide>
void FilteredRun(uint32_t* row, const StageSetup& s, int64_t tx, int64_t ty, int step, int from, int first, int last,
                 int to, const Color4& d) {
    const int64_t fx = tx - 32768, fy = ty - 32768;
    const size_t w = size_t(s.width);
    const uint32_t* upper = s.texels + size_t(Address(int(fy >> 16), s.height, s.wrapV)) * w;
    const uint32_t* lower = s.texels + size_t(Address(int(fy >> 16) + 1, s.height, s.wrapV)) * w;
    // Where addressing takes both rows to the same one (a texture one texel
    // high, or a clamped edge), the lerp between them gives its first value
    // whatever the weight: with weight 0 the kernels leave it out.
    const uint32_t wx = uint32_t(fx >> 8) & 255, wy = upper == lower ? 0 : uint32_t(fy >> 8) & 255;
    // Pixel k samples columns c0 + step k and the one after, addressed at
    // the run's ends.
    const int64_t c0 = fx >> 16;
    const auto edge = [&](int k) {
        const int64_t c = c0 + int64_t(step) * k;
        const size_t xa = size_t(Address(int(c), s.width, s.wrapU));
        const size_t xb = size_t(Address(int(c + 1), s.width, s.wrapU));
        FastPixel<Mode, Tinted>(row[k], Bilinear(upper[xa], upper[xb], lower[xa], lower[xb], wx, wy), d);
    };
    for (int k = from; k < first; ++k)
        edge(k);
    const size_t column = size_t(c0 + int64_t(step) * first);
    const uint32_t* rowA = upper + column;
    const uint32_t* rowB = lower + column;
    uint32_t* dst = row + first;
    const int count = last - first;
    if constexpr (Mode == FastBlend::DoubleMultiply) {
        for (int i = 0; i < count; ++i) {
            const uint32_t* a = rowA + step * i;
            const uint32_t* b = rowB + step * i;
            FastPixel<Mode, Tinted>(dst[i], Bilinear(a[0], a[1], b[0], b[1], wx, wy), d);
        }
    } else
#if ORVO_SOFT_SPANS_AVX2
    if constexpr (Wide)
        FilteredRunSpanAvx2<SpanBlendOf(Mode), Tinted>(dst, rowA, rowB, count, step, wx, wy, uint32_t(d.a),
                                                       uint32_t(d.r), uint32_t(d.g), uint32_t(d.b));
    else
#endif
#if defined(__SSE2__)
        if (step == 1)
            FilteredRunSpanT<OpsSse2, SpanBlendOf(Mode), Tinted, 1>(dst, rowA, rowB, count, wx, wy, TintLanes(d));
        else
            FilteredRunSpanT<OpsSse2, SpanBlendOf(Mode), Tinted, 2>(dst, rowA, rowB, count, wx, wy, TintLanes(d));
#else
        for (int i = 0; i < count; ++i) {
            const uint32_t* a = rowA + step * i;
            const uint32_t* b = rowB + step * i;
            FastPixel<Mode, Tinted>(dst[i], Bilinear(a[0], a[1], b[0], b[1], wx, wy), d);
        }
#endif
    for (int k = last; k < to; ++k)
        edge(k);
}

using FilteredRunFn = void (*)(uint32_t*, const StageSetup&, int64_t, int64_t, int, int, int, int, int,
                               const Color4&);

FilteredRunFn PickFilteredRun(FastBlend mode, bool tinted) {
    return PickSpanLoop(mode, tinted, WideSpans(),
                        [](auto m, auto tint, auto wide) -> FilteredRunFn { return FilteredRun<m(), tint(), wide()>; });
}

// A row of pixels of a filtered rectangle stepping one texel a pixel
// along (see MixedFilteredRows): its run [f.first, f.last) from two
// texture rows mixed along (see MixedRowsRunAvx2), 8 or 4 pixels a step
// where the processor allows, and the pixels either side of it from the
// texture rows upperTexels and lowerTexels as FilteredRun draws them; tx:
// the texel column coordinate of row[0]. mixUpper: the upper row is mixed
// first (by the kernels of the same width, which lay out its steps).
// Nothing for the double multiply, which no rectangle takes here.
template <FastBlend Mode, bool Tinted, bool Wide>
void MixedRun(uint32_t* row, const StageSetup& s, int64_t tx, const FilteredSpanPlan& f, const uint32_t* upperTexels,
              const uint32_t* lowerTexels, const MixedRow& upper, const MixedRow& lower, bool mixUpper, bool mixLower,
              uint32_t wx, uint32_t wy, const Color4& d) {
    if constexpr (Mode != FastBlend::DoubleMultiply) {
        const int64_t c0 = (tx - 32768) >> 16;
        const auto edges = [&](int from, int to) {
            for (int k = from; k < to; ++k) {
                const size_t xa = size_t(Address(int(c0 + k), s.width, s.wrapU));
                const size_t xb = size_t(Address(int(c0 + k + 1), s.width, s.wrapU));
                FastPixel<Mode, Tinted>(row[k],
                                        Bilinear(upperTexels[xa], upperTexels[xb], lowerTexels[xa], lowerTexels[xb],
                                                 wx, wy),
                                        d);
            }
        };
        edges(f.from, f.first);
        uint32_t* const dst = row + f.first;
        const int count = f.last - f.first;
#if ORVO_SOFT_SPANS_AVX2
        if constexpr (Wide) {
            if (mixUpper)
                MixRowAvx2(upper, count, wx);
            MixedRowsRunAvx2<SpanBlendOf(Mode), Tinted>(dst, upper, lower, mixLower, count, wx, wy, uint32_t(d.a),
                                                        uint32_t(d.r), uint32_t(d.g), uint32_t(d.b));
        } else
#endif
        {
#if defined(__SSE2__)
            if (mixUpper)
                MixRowT<OpsSse2>(upper, count, wx);
            MixedRowsRunStepsT<OpsSse2, SpanBlendOf(Mode), Tinted>(dst, upper, lower, mixLower, count, wx, wy,
                                                                   TintLanes(d));
#else
            (void)dst;
            (void)mixUpper;
#endif
        }
        edges(f.last, f.to);
    }
}

using MixedRunFn = void (*)(uint32_t*, const StageSetup&, int64_t, const FilteredSpanPlan&, const uint32_t*,
                            const uint32_t*, const MixedRow&, const MixedRow&, bool, bool, uint32_t, uint32_t,
                            const Color4&);

// Null where rows go by filtered runs alone: for the double multiply, or
// without vector kernels.
MixedRunFn PickMixedRun(FastBlend mode, bool tinted) {
#if defined(__SSE2__)
    if (mode != FastBlend::DoubleMultiply)
        return PickSpanLoop(mode, tinted, WideSpans(),
                            [](auto m, auto tint, auto wide) -> MixedRunFn { return MixedRun<m(), tint(), wide()>; });
#endif
    (void)mode;
    (void)tinted;
    return nullptr;
}

// The filtered runs of a rectangle's rows that step one texel a pixel
// along, all planned alike (f; the same columns and weight along, wx, in
// every row): each texture row the rows read is mixed along once while
// two are held, and each row of pixels lerps down between its two (see
// MixedRowsRunAvx2): a row that steps one texture row down from the one
// above mixes only its lower texture row, in the same pass. The samples
// are those of FilteredRun, and so are the pixels either side of the run
// (see MixedRun); a row whose two texture rows are one or whose weight
// down is 0, or that has no run (columns limited to its edges), goes by
// FilteredRun itself.
class MixedFilteredRows {
public:
    MixedFilteredRows(const StageSetup& s, int64_t tx, const FilteredSpanPlan& f, MixedRunFn run)
        : mStage(s), mTx(tx), mPlan(f), mRun(run), mWx(uint32_t((tx - 32768) >> 8) & 255),
          mColumn(size_t(((tx - 32768) >> 16) + f.first)) {
        thread_local std::vector<uint32_t> values;
        thread_local std::vector<uint8_t> flags;
        const size_t whole = size_t(f.last - f.first + 7) & ~size_t(7);
        if (values.size() < 4 * whole)
            values.resize(4 * whole);
        if (flags.size() < whole)
            flags.resize(whole);
        // Steps of 4 pixels at the most: whole / 4 flags a row.
        for (int k = 0; k < 2; ++k)
            mRows[k] = {nullptr, values.data() + size_t(k) * 2 * whole, flags.data() + size_t(k) * whole / 2};
    }

    // Whether the rows' weight along lets them mix rows: at 0 the runs
    // lerp down alone, which mixing rows does not shorten.
    static bool Takes(int64_t tx, const FilteredSpanPlan& f) {
        return f.step == 1 && (uint32_t((tx - 32768) >> 8) & 255) != 0;
    }

    // The row of pixels at row (its pixel 0 at column 0 of the plan) whose
    // texel row coordinate is ty.
    void Draw(uint32_t* row, int64_t ty, const Color4& d, FilteredRunFn filtered) {
        const StageSetup& s = mStage;
        const FilteredSpanPlan& f = mPlan;
        const int64_t fy = ty - 32768;
        const int upper = Address(int(fy >> 16), s.height, s.wrapV);
        const int lower = Address(int(fy >> 16) + 1, s.height, s.wrapV);
        const uint32_t wy = uint32_t(fy >> 8) & 255;
        if (upper == lower || wy == 0 || f.last <= f.first) {
            filtered(row, s, mTx, ty, 1, f.from, f.first, f.last, f.to, d);
            return;
        }
        const auto texelRow = [&](int r) { return s.texels + size_t(r) * size_t(s.width); };
        const RowSlots slots = HoldRows(mTexRow, upper, lower);
        if (slots.freshUpper)
            mRows[slots.upper].texels = texelRow(upper) + mColumn;
        if (slots.freshLower)
            mRows[slots.lower].texels = texelRow(lower) + mColumn;
        mRun(row, s, mTx, f, texelRow(upper), texelRow(lower), mRows[slots.upper], mRows[slots.lower],
             slots.freshUpper, slots.freshLower, mWx, wy, d);
    }

private:

    const StageSetup& mStage;
    const int64_t mTx;
    const FilteredSpanPlan mPlan;
    const MixedRunFn mRun;
    const uint32_t mWx;
    const size_t mColumn;
    // The texture rows the two slots hold (-1: none) and their mixed rows.
    int mTexRow[2] = {-1, -1};
    MixedRow mRows[2];
};

// A row of pixels of a filtered rectangle that steps along texture rows
// alone: pixel i lerps upper[i] and lower[i] by wy (0-255), the pairs of
// two texture rows already mixed along them (see DrawMixedRows). A
// filtered run with no step along (a weight of 0 gives the first texel).
template <FastBlend Mode, bool Tinted, bool Wide>
void MixedRowsSpan(uint32_t* dst, const uint32_t* upper, const uint32_t* lower, int count, uint32_t wy,
                   const Color4& d) {
    if constexpr (Mode == FastBlend::DoubleMultiply) {
        for (int i = 0; i < count; ++i)
            FastPixel<Mode, Tinted>(dst[i], LerpTexels(upper[i], lower[i], wy), d);
        return;
    }
#if ORVO_SOFT_SPANS_AVX2
    if constexpr (Wide) {
        FilteredRunSpanAvx2<SpanBlendOf(Mode), Tinted>(dst, upper, lower, count, 1, 0, wy, uint32_t(d.a),
                                                       uint32_t(d.r), uint32_t(d.g), uint32_t(d.b));
        return;
    }
#endif
#if defined(__SSE2__)
    FilteredRunSpanT<OpsSse2, SpanBlendOf(Mode), Tinted, 1>(dst, upper, lower, count, 0, wy, TintLanes(d));
#else
    for (int i = 0; i < count; ++i)
        FastPixel<Mode, Tinted>(dst[i], LerpTexels(upper[i], lower[i], wy), d);
#endif
}

using MixedRowsFn = void (*)(uint32_t*, const uint32_t*, const uint32_t*, int, uint32_t, const Color4&);

MixedRowsFn PickMixedRows(FastBlend mode, bool tinted) {
    return PickSpanLoop(mode, tinted, WideSpans(),
                        [](auto m, auto tint, auto wide) -> MixedRowsFn { return MixedRowsSpan<m(), tint(), wide()>; });
}

// Texel runs over the rows of a rectangle, a texture row pitch apart: the
// whole 8-pixel steps of every row in one call; the caller draws the rest.
// The last argument: null, or the values the rows are owed (see
// RunRectAvx2).
using RunRectFn = void (*)(uint8_t*, int32_t, const uint32_t*, ptrdiff_t, int, int, const Color4&, const uint32_t*);

#if ORVO_SOFT_SPANS_AVX2
template <FastBlend Mode, bool Tinted>
void RunRect(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, ptrdiff_t texelPitch, int count, int h,
             const Color4& d, const uint32_t* under) {
    RunRectAvx2<SpanBlendOf(Mode), Tinted>(dst, dstPitch, texels, texelPitch, count, h, uint32_t(d.a), uint32_t(d.r),
                                           uint32_t(d.g), uint32_t(d.b), under);
}
#endif

// Null where the 8-pixel kernels are not to be used.
RunRectFn PickRunRect(FastBlend mode, bool tinted) {
#if ORVO_SOFT_SPANS_AVX2
    if (WideSpans() && mode != FastBlend::DoubleMultiply)
        return PickSpanLoop(mode, tinted, false,
                            [](auto m, auto tint, auto) -> RunRectFn { return RunRect<m(), tint()>; });
#endif
    (void)mode;
    (void)tinted;
    return nullptr;
}

// ---- blend planes -------------------------------------------------------------------

// Texel runs blended normally under a tint of alpha 255 or 254 (as the
// world's sprites and its tinted backdrops are drawn) take each texel's
// blend terms from the texture's blend planes (see PlanesSpanT), made once
// per texture and tint and kept with it; textures too large to double
// blend as before. A tint with a colour other than white is applied to the
// texels once, where the planes are made: the planes and the runs then read
// tinted texels under a white tint of the same alpha, which blends to the
// same pixels, each channel being tinted (Mul255) before it is blended
// either way.
constexpr size_t kMaxPlaneTexels = size_t(1) << 20;

// Which texels a set of planes is made of: the texture's own, or its
// half-texel means under one of the four addressings.
constexpr int kTexelSource = 0;
inline int MeansSource(bool wrapU, bool wrapV) { return 1 + (wrapU ? 1 : 0) + (wrapV ? 2 : 0); }

// The words of one row's shown texels (see ShownTexels).
inline size_t ShownWords(int width) { return (size_t(width) + 31) / 32; }

// The words of a set of blend planes of width x height texels: plane A,
// plane B, then for each row whether it holds 8 texels in a row all clear,
// all opaque or all at alpha 254 (after the tint), where the checked loop
// of PlanesSpanT saves work (other rows go by the loop without checks),
// then each row's shown texels, by which the checked loop passes stretches
// of clear texels without reading them.
inline size_t BlendPlaneWords(int width, int height) {
    return 2 * size_t(width) * size_t(height) + size_t(height) * (1 + ShownWords(width));
}

// The colour of a tint whose alpha the planes take (their texels tinted by
// the rest): white leaves the texels as they are.
constexpr uint32_t kWhiteTint = 0x00FFFFFF;

// texels tinted in colour by the rgb of tint (their alpha kept: the planes
// apply the tint's alpha), as FastPixel tints each texel it blends.
void TintTexels(const uint32_t* texels, size_t count, uint32_t tint, uint32_t* out) {
    const int tr = int((tint >> 16) & 255), tg = int((tint >> 8) & 255), tb = int(tint & 255);
    for (size_t i = 0; i < count; ++i) {
        const uint32_t t = texels[i];
        out[i] = (t & 0xFF000000u) | uint32_t(Mul255(int((t >> 16) & 255), tr)) << 16 |
                 uint32_t(Mul255(int((t >> 8) & 255), tg)) << 8 | uint32_t(Mul255(int(t & 255), tb));
    }
}

void BuildBlendPlanes(const uint32_t* texels, int width, int height, uint32_t tintAlpha, uint32_t* planes) {
    const size_t count = size_t(width) * size_t(height);
    uint32_t* planeA = planes;
    uint32_t* planeB = planes + count;
    uint32_t* rowChecks = planes + 2 * count;
    uint32_t* shown = rowChecks + height;
    std::fill(shown, shown + size_t(height) * ShownWords(width), 0u);
    for (int y = 0; y < height; ++y) {
        int stretch = 0, kind = -1;
        bool checked = false;
        uint32_t* rowShown = shown + size_t(y) * ShownWords(width);
        for (int x = 0; x < width; ++x) {
            const size_t i = size_t(y) * size_t(width) + size_t(x);
            const uint32_t t = texels[i];
            uint32_t a = t >> 24;
            if (a != 0)
                rowShown[x >> 5] |= 1u << (x & 31);
            if (tintAlpha != 255)
                a = uint32_t(Mul255(int(a), int(tintAlpha)));
            planeA[i] = ((t & 255) * a + 127) | (((t >> 16) & 255) * a + 127) << 16;
            planeB[i] = (((t >> 8) & 255) * a + 127) | (255 - a) << 16;
            const int k = a == 0 ? 0 : a == 255 ? 1 : a == 254 ? 2 : -1;
            stretch = k >= 0 && k == kind ? stretch + 1 : 1;
            kind = k;
            checked = checked || (k >= 0 && stretch >= 8);
        }
        rowChecks[y] = checked ? 1 : 0;
    }
}

// Tells the software device's data kept with a texture from another
// device's.
const char kSoftDeviceData = 0;

// A set of blend planes (see BlendPlaneWords) and the texels its runs
// read: the source's own under a white tint, else a tinted copy of them.
struct BlendPlanes {
    const uint32_t* planes = nullptr;
    const uint32_t* texels = nullptr;
};

// Remembers the last thing asked for (by its key) that was not made: made
// when asked for again, in a later scene where `later` says so (a key that
// changes every frame is then never made).
template <class Key>
class AskedOnce {
public:
    bool Again(const Key& key, uint64_t scene, bool later = true) {
        if (!(key == mKey) || (later && scene == mScene)) {
            mKey = key;
            mScene = scene;
            return false;
        }
        return true;
    }

private:
    Key mKey;
    uint64_t mScene = 0;
};

// The sets of blend planes a texture's runs have used, two kept (a texture
// drawn both 1:1 on texel corners and on texel centres, at both alphas, or
// in two tints); a third replaces the one used least recently. A set is
// made the second time it is asked for with the same texels: a texture
// whose texels change before every draw (drawn once a frame) is never worth
// it. A tinted set, which costs a copy of the texels more, is made only when
// asked for again in a later scene: a tint that changes every frame (a
// backdrop fading) would make one a frame.
class BlendPlaneSets : public Texture3D::DeviceData {
public:
    BlendPlaneSets() : DeviceData(&kSoftDeviceData) {}

    // Planes null until a set is made.
    BlendPlanes Get(uint64_t version, int source, uint32_t alpha, uint32_t tint, uint64_t scene,
                    const uint32_t* texels, int width, int height) {
        ++mUses;
        Set* pick = &mSets[0];
        const Key key{version, source, alpha, tint};
        for (Set& set : mSets) {
            if (set.key == key) {
                set.used = mUses;
                return Planes(set, texels, width, height);
            }
            if (set.used < pick->used)
                pick = &set;
        }
        if (!mAsked.Again(key, scene, tint != kWhiteTint))
            return {};
        const size_t count = size_t(width) * size_t(height);
        pick->words.resize(BlendPlaneWords(width, height) + (tint != kWhiteTint ? count : 0));
        const uint32_t* from = texels;
        if (tint != kWhiteTint) {
            uint32_t* tinted = pick->words.data() + BlendPlaneWords(width, height);
            TintTexels(texels, count, tint, tinted);
            from = tinted;
        }
        BuildBlendPlanes(from, width, height, alpha, pick->words.data());
        pick->key = key;
        pick->used = mUses;
        return Planes(*pick, texels, width, height);
    }

private:
    struct Key {
        uint64_t version = 0;
        int source = -1;
        uint32_t alpha = 0;
        uint32_t tint = kWhiteTint;
        bool operator==(const Key& o) const {
            return version == o.version && source == o.source && alpha == o.alpha && tint == o.tint;
        }
    };
    struct Set {
        Key key;
        uint64_t used = 0;
        std::vector<uint32_t> words;
    };
    static BlendPlanes Planes(const Set& set, const uint32_t* texels, int width, int height) {
        const uint32_t* planes = set.words.data();
        return {planes, set.key.tint == kWhiteTint ? texels : planes + BlendPlaneWords(width, height)};
    }
    Set mSets[2];
    uint64_t mUses = 0;
    AskedOnce<Key> mAsked;

public:
    // The texture's row means at one weight down the columns (see
    // RowMeansRun), one set kept; made when asked for again in a later
    // scene (a weight that changes every frame, as a backdrop moves up or
    // down, would make one a frame). Null until made.
    const uint32_t* RowMeans(const Texture3D& texture, bool wrapU, bool wrapV, uint32_t wy, uint64_t scene) {
        const MeansKey key{texture.ContentVersion(), (wrapU ? 1 : 0) | (wrapV ? 2 : 0), wy};
        if (key == mMeans)
            return mMeansTexels.data();
        if (!mMeansAsked.Again(key, scene))
            return nullptr;
        BuildRowMeans(texture, wrapU, wrapV, wy);
        mMeans = key;
        return mMeansTexels.data();
    }

    // Means of this texture (count texels from `source`, see MeansSource
    // and RowMeansSource) tinted in colour by the rgb of tint as TintTexels
    // tints them, one set kept: a run over them under a white tint of the
    // same alpha gives the pixels the run over the means gives under the
    // tint (each channel is tinted before it is blended either way), without
    // tinting each texel as it blends. Made when asked for again in a later
    // scene (a colour that changes every frame would make one a frame). Null
    // until made.
    const uint32_t* TintedMeans(const uint32_t* means, size_t count, uint64_t version, int source, uint32_t tint,
                                uint64_t scene) {
        const Key key{version, source, 0, tint};
        if (key == mTinted)
            return mTintedTexels.data();
        if (!mTintedAsked.Again(key, scene))
            return nullptr;
        mTintedTexels.resize(count);
        TintTexels(means, count, tint, mTintedTexels.data());
        mTinted = key;
        return mTintedTexels.data();
    }

private:
    Key mTinted;
    AskedOnce<Key> mTintedAsked;
    std::vector<uint32_t> mTintedTexels;

    // Of texels T (w x h), the (w + 1) x (h + 1) values
    //   M[j][i] = Bilinear(T[j-1][i-1], T[j-1][i], T[j][i-1], T[j][i], 128, wy),
    // the indices addressed as Sample addresses them: the lerp along each
    // row at one half first, then the one between the rows at wy.
    void BuildRowMeans(const Texture3D& texture, bool wrapU, bool wrapV, uint32_t wy) {
        const int w = texture.Width(), h = texture.Height();
        const uint32_t* t = texture.ArgbPixels();
        const size_t pitch = size_t(w) + 1;
        std::vector<uint32_t> across(pitch * size_t(h));
        for (int y = 0; y < h; ++y) {
            const uint32_t* row = t + size_t(y) * size_t(w);
            uint32_t* out = across.data() + size_t(y) * pitch;
            for (int i = 0; i <= w; ++i)
                out[i] = LerpTexels(row[Address(i - 1, w, wrapU)], row[Address(i, w, wrapU)], 128);
        }
        mMeansTexels.resize(pitch * (size_t(h) + 1));
        for (int j = 0; j <= h; ++j) {
            const uint32_t* upper = across.data() + size_t(Address(j - 1, h, wrapV)) * pitch;
            const uint32_t* lower = across.data() + size_t(Address(j, h, wrapV)) * pitch;
            uint32_t* out = mMeansTexels.data() + size_t(j) * pitch;
            for (size_t i = 0; i < pitch; ++i)
                out[i] = LerpTexels(upper[i], lower[i], wy);
        }
    }

    struct MeansKey {
        uint64_t version = 0;
        int addressing = -1;
        uint32_t wy = 0;
        bool operator==(const MeansKey& o) const {
            return version == o.version && addressing == o.addressing && wy == o.wy;
        }
    };
    MeansKey mMeans;
    AskedOnce<MeansKey> mMeansAsked;
    std::vector<uint32_t> mMeansTexels;
};

// The blend planes of width x height texels from the source of the
// texture, at the tint's alpha, with the texels tinted by the tint's colour
// (rgb; kWhiteTint: as they are), and the texels their runs read. Planes
// null for a texture too large, and until the set is made; scene tells the
// scene asking.
// The software device's data kept with a texture, made when first asked for.
BlendPlaneSets& SetsOf(const Texture3D& texture) {
    Texture3D::DeviceData* data = texture.GetDeviceData();
    auto* sets = data && data->owner == &kSoftDeviceData ? static_cast<BlendPlaneSets*>(data) : nullptr;
    if (sets == nullptr) {
        auto made = std::make_unique<BlendPlaneSets>();
        sets = made.get();
        texture.SetDeviceData(std::move(made));
    }
    return *sets;
}

BlendPlanes BlendPlanesOf(const Texture3D& texture, int source, uint32_t alpha, uint32_t tint, uint64_t scene,
                          const uint32_t* texels, int width, int height) {
    if (size_t(width) * size_t(height) > kMaxPlaneTexels)
        return {};
    return SetsOf(texture).Get(texture.ContentVersion(), source, alpha, tint, scene, texels, width, height);
}

// Which texels a set of planes is made of, for the row means at weight wy.
inline int RowMeansSource(bool wrapU, bool wrapV, uint32_t wy) {
    return 5 + (wrapU ? 1 : 0) + (wrapV ? 2 : 0) + 4 * int(wy);
}

// A texel run over the texture's row means at one weight down the columns
// (see BlendPlaneSets::RowMeans) for a bilinear span that steps one texel
// a pixel along a texture row at one half between texels across and any
// weight down: each of its samples is one of those means, and so is every
// sample of a rectangle whose rows step whole texture rows. As HalfTexelRun
// otherwise, with wy the weight down; null also until the means are made.
inline const uint32_t* RowMeansRun(const StageSetup& s, bool linear, int64_t tx, int64_t ty, int64_t dtx,
                                   int64_t dty, int count, uint64_t scene, const uint32_t*& texels, int& width,
                                   int& height, int64_t& centre, uint32_t& wy, bool mayReverse) {
    if (!linear || s.texture == nullptr || (dtx != 65536 && !(mayReverse && dtx == -65536)) || dty != 0)
        return nullptr;
    if (((tx >> 8) & 255) != 0 || size_t(s.width + 1) * size_t(s.height + 1) > kMaxPlaneTexels)
        return nullptr;
    // Sampling at row r + 1/2 + wy/256 mixes texel rows r and r + 1: row
    // r + 1 of the means, so a coordinate's row is that of ty + 1/2.
    const int64_t x = tx >> 16, y = (ty + 32768) >> 16;
    const int64_t lowest = dtx > 0 ? x : x - (count - 1);
    if (lowest < 0 || lowest + count > s.width + 1 || y < 0 || y > s.height)
        return nullptr;
    wy = uint32_t((ty - 32768) >> 8) & 255;
    const uint32_t* means = SetsOf(*s.texture).RowMeans(*s.texture, s.wrapU, s.wrapV, wy, scene);
    if (means == nullptr)
        return nullptr;
    texels = means;
    width = s.width + 1;
    height = s.height + 1;
    centre = -32768;
    return texels + size_t(y) * size_t(width) + size_t(x);
}

// A filtered span of count pixels from (tx, ty), one texel a pixel half
// between texels across (a sprite or a slope's fan drawn 1:1, placed on
// whole columns but not whole rows), as a texel run: each of its samples
// is one of the texture's half-texel means, or of its row means at the
// span's weight down, which hold the addressed edges too. The run's first
// texel, or null where that does not apply or the means are not made.
// colour: the span's diffuse colour; where the means' texels tinted by
// its colour are made (BlendPlaneSets::TintedMeans), the run is into them
// and colour becomes white at its alpha.
inline const uint32_t* MeansRun(const Pipeline& p, const StageSetup& s, bool linear, int64_t tx, int64_t ty,
                                int64_t dtx, int64_t dty, int count, Color4& colour) {
    if (!p.halfTexelMeans)
        return nullptr;
    const uint32_t* means = nullptr;
    int width = 0, height = 0;
    int64_t centre = 0;
    uint32_t wy = 0;
    int source = MeansSource(s.wrapU, s.wrapV);
    const uint32_t* first = HalfTexelRun(s, linear, tx, ty, dtx, dty, count, means, width, height, centre);
    if (first == nullptr) {
        first = RowMeansRun(s, linear, tx, ty, dtx, dty, count, p.scene, means, width, height, centre, wy, false);
        source = RowMeansSource(s.wrapU, s.wrapV, wy);
    }
    const size_t texels = size_t(width) * size_t(height);
    if (first == nullptr || (colour.r == 255 && colour.g == 255 && colour.b == 255) || texels > kMaxPlaneTexels)
        return first;
    const uint32_t tint = uint32_t(colour.r) << 16 | uint32_t(colour.g) << 8 | uint32_t(colour.b);
    const uint32_t* tinted =
        SetsOf(*s.texture).TintedMeans(means, texels, s.texture->ContentVersion(), source, tint, p.scene);
    if (tinted == nullptr)
        return first;
    colour = {colour.a, 255, 255, 255};
    return tinted + (first - means);
}

// Texel runs over the rows of a rectangle through blend planes, a texture
// row pitch apart: row j of the target at dst + j * dstPitch bytes, its
// texels and planes at j * texelPitch from texels, planeA and planeB, and
// whether it goes by the checked loop at rowChecks[j * checkStep]. Reverse:
// pixel i takes texel -i. tint: the white tint (its alpha 255 or 254) the
// planes were made at, over texels tinted in colour where the planes were. under: null, or the values the rows are owed (see
// RunRectAvx2), which only the 8-pixel kernels take.
using PlanesRectFn = void (*)(uint8_t*, int32_t, const uint32_t*, const uint32_t*, const uint32_t*, ptrdiff_t,
                              const uint32_t*, ptrdiff_t, const ShownTexels&, int, int, const Color4&,
                              const uint32_t*);

template <bool Reverse, bool Wide>
void PlanesRect(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, const uint32_t* planeA,
                const uint32_t* planeB, ptrdiff_t texelPitch, const uint32_t* rowChecks, ptrdiff_t checkStep,
                const ShownTexels& shown, int count, int h, const Color4& tint,
                [[maybe_unused]] const uint32_t* under) {
#if ORVO_SOFT_SPANS_AVX2
    if constexpr (Wide) {
        PlanesRectAvx2<Reverse>(dst, dstPitch, texels, planeA, planeB, texelPitch, rowChecks, checkStep, shown,
                                count, h, uint32_t(tint.a), under);
        return;
    }
#endif
#if !defined(__SSE2__)
    (void)rowChecks;
    (void)checkStep;
    (void)shown;
#endif
    constexpr ptrdiff_t dir = Reverse ? -1 : 1;
    for (int j = 0; j < h; ++j, dst += dstPitch) {
        uint32_t* row = reinterpret_cast<uint32_t*>(dst);
        const ptrdiff_t rowAt = j * texelPitch;
        int i = 0;
#if defined(__SSE2__)
        const uint32_t* bits = shown.Row(j);
        if (rowChecks[j * checkStep] != 0)
            i = PlanesSpanT<OpsSse2, Reverse, true>(row, texels + rowAt, planeA + rowAt, planeB + rowAt, count,
                                                    uint32_t(tint.a), bits, shown.column);
        else
            i = PlanesSpanT<OpsSse2, Reverse, false>(row, texels + rowAt, planeA + rowAt, planeB + rowAt, count,
                                                     uint32_t(tint.a));
#endif
        for (; i < count; ++i)
            FastPixel<FastBlend::Normal, true>(row[i], texels[rowAt + dir * i], tint);
    }
}

PlanesRectFn PickPlanesRect(bool reverse, bool wide) {
    if (reverse)
        return wide ? PlanesRect<true, true> : PlanesRect<true, false>;
    return wide ? PlanesRect<false, true> : PlanesRect<false, false>;
}

// ---- untextured fills -------------------------------------------------------------

// A span of one colour with no texture, as FillRect draws: replaced, blended
// (normal or additive) with the colour's alpha, or written as it is without
// blending. Same arithmetic as the general path.
enum class FillMode { None, Replace, Normal, Additive };

FillMode FillPathMode(const Pipeline& p, int targetBytes, const Color4& flat) {
    if (targetBytes != 4 || p.stage[0].active)
        return FillMode::None;
    if (!p.blend)
        return FillMode::Replace;
    // Alpha 0 leaves the colour out; the general path still rewrites the
    // top byte there, so that rare draw stays on it.
    if (p.srcBlend != BlendSrcAlpha || flat.a == 0)
        return FillMode::None;
    if (p.destBlend == BlendInvSrcAlpha)
        return flat.a == 255 ? FillMode::Replace : FillMode::Normal;
    if (p.destBlend == BlendOne)
        return FillMode::Additive;
    return FillMode::None;
}

// colour: alpha in the top byte and the colour below, as a texel.
template <FillMode Mode>
void FillSpan(uint32_t* dst, int count, uint32_t colour) {
    if constexpr (Mode == FillMode::Replace) {
        const uint32_t rgb = colour & 0x00FFFFFF;
        if (size_t(count) >= kLongFillWords) {
            FillWords(dst, size_t(count), rgb);
            return;
        }
        int i = 0;
#if ORVO_SOFT_SPANS_AVX2
        if (WideSpans())
            i = ReplaceSpanAvx2(dst, count, rgb);
#endif
#if defined(__SSE2__)
        const __m128i v = _mm_set1_epi32(int(rgb));
        for (; i < count && (reinterpret_cast<uintptr_t>(dst + i) & 15) != 0; ++i)
            dst[i] = rgb;
        for (; i + 8 <= count; i += 8) {
            _mm_store_si128(reinterpret_cast<__m128i*>(dst + i), v);
            _mm_store_si128(reinterpret_cast<__m128i*>(dst + i + 4), v);
        }
#endif
        for (; i < count; ++i)
            dst[i] = rgb;
    } else {
        constexpr FastBlend blend = Mode == FillMode::Normal ? FastBlend::Normal : FastBlend::Additive;
        int i = 0;
#if ORVO_SOFT_SPANS_AVX2
        if (WideSpans())
            i = FillSpanAvx2(dst, count, colour, blend == FastBlend::Additive);
#endif
#if defined(__SSE2__)
        i += FillSpanT<OpsSse2, SpanBlendOf(blend)>(dst + i, count - i, colour);
#endif
        const Color4 white{255, 255, 255, 255};
        for (; i < count; ++i)
            FastPixel<blend, false>(dst[i], colour, white);
    }
}

using FillSpanFn = void (*)(uint32_t*, int, uint32_t);

FillSpanFn PickFillSpan(FillMode mode) {
    switch (mode) {
    case FillMode::Replace: return FillSpan<FillMode::Replace>;
    case FillMode::Normal: return FillSpan<FillMode::Normal>;
    case FillMode::Additive: return FillSpan<FillMode::Additive>;
    default: return nullptr;
    }
}

// ---- triangles -------------------------------------------------------------------

struct Clip {
    int left, top, right, bottom;  // right and bottom exclusive
};

// value(x, y) = a + b x + c y
struct Plane {
    double a = 0, b = 0, c = 0;
};

// Inlined: a triangle's set-up makes nine of these, most of them of one
// value at every corner, whose check is only a few instructions.
[[gnu::always_inline]] inline Plane MakePlane(const RVertex& v0, const RVertex& v1, const RVertex& v2, double scale,
                                              int attr, double det) {
    const double x0 = v0.x, y0 = v0.y;
    const double d1 = (double(v1.attr[attr]) - v0.attr[attr]) * scale;
    const double d2 = (double(v2.attr[attr]) - v0.attr[attr]) * scale;
    Plane p;
    if (d1 == 0.0 && d2 == 0.0) {
        // The same at every corner (a flat colour, no specular): the slopes
        // come out as zeros (of either sign, which no use of them tells
        // apart) and the value as the corner's, without the divisions.
        p.a = double(v0.attr[attr]) * scale;
        return p;
    }
    p.b = (d1 * (double(v2.y) - y0) - d2 * (double(v1.y) - y0)) / det;
    p.c = (d2 * (double(v1.x) - x0) - d1 * (double(v2.x) - x0)) / det;
    p.a = double(v0.attr[attr]) * scale - p.b * x0 - p.c * y0;
    return p;
}

[[gnu::always_inline]] inline int64_t FixedAt(const Plane& p, int x, double fy) {
    return ToFixed(p.a + p.b * x + p.c * fy);
}

// The x where the edge from a down to b crosses row y. A vertical edge
// (every quad drawn unrotated has two) needs no division: the step along it
// is a zero, which leaves a.x as it is. Rounding never reverses the order of
// two rows: each step of the sum is monotonic in y.
inline double EdgeX(const RVertex& a, const RVertex& b, double y) {
    if (b.x == a.x)
        return double(a.x);
    return double(a.x) + (y - a.y) * (double(b.x) - a.x) / (double(b.y) - a.y);
}

#if ORVO_SOFT_SPANS_AVX2
using PairSpanFn = decltype(&BilinearSpanAvx2<SpanBlend::Normal, true>);

// The 8-pixel filtered loop for sprite spans of one diffuse colour, where
// the processor allows.
PairSpanFn PickPairSpan(FastBlend mode, bool tinted) {
    if (!WideSpans())
        return nullptr;
    return PickSpanLoop(mode, tinted, false, [](auto m, auto tint, auto) -> PairSpanFn {
        return BilinearSpanAvx2<SpanBlendOf(m()), tint()>;
    });
}
#else
using PairSpanFn = void*;
#endif

// A triangle made ready to draw: its attribute planes, the span loop its
// pipeline takes and its corners from the top down for the row walk.
struct Triangle {
    Plane diff[4], spec[3], tu[kTextureStages], tv[kTextureStages];
    bool gouraud = false, specular = false;
    // Not gouraud: the diffuse channels in 16.16, the same at every pixel.
    int64_t diffuseFixed[4] = {};
    // Shaded down but not across: each span has one diffuse colour, its
    // own, and goes by the loops for one colour.
    bool rowFlat = false;
    bool linear[kTextureStages] = {};
    Color4 flat{};  // the diffuse colour when it is the same all over
    FastSpanFn fast = nullptr;
    RunSpanFn run = nullptr;  // texel runs need one diffuse colour for the whole triangle
    FilteredRunFn filtered = nullptr;  // so do filtered runs
    MixedRunFn mixedRun = nullptr;     // and the rows of filtered rectangles from texture rows mixed once
    RunRectFn rect = nullptr;
    FillSpanFn fill = nullptr;
    // Sprite spans that sample one colour each (a texture of uniform rows,
    // stepped along a row), drawn as fills of it; the blend they use.
    bool uniform = false;
    FastBlend uniformBlend = FastBlend::None;
    PairSpanFn pair = nullptr;  // filtered sprite spans of one diffuse colour, 8 pixels a step
    // Texel runs may blend through blend planes at this tint alpha (255 or
    // 254), their texels tinted by the tint's colour; 0: they may not.
    uint32_t planeAlpha = 0;
    int64_t fastDtx = 0, fastDty = 0;
    RVertex v0, v1, v2;  // sorted by y
    bool longOnLeft = false;
};

// A triangle's attribute planes and what follows from them alone: whether
// it is shaded (gouraud) and its constant diffuse channels, whether its
// specular adds anything, and for its first `stages` texture stages the
// texture planes and whether they are filtered. False where the corners
// make no triangle.
bool SetUpPlanes(const Pipeline& p, const RVertex& v0, const RVertex& v1, const RVertex& v2, int stages,
                 Triangle& tri) {
    const double det = (double(v1.x) - v0.x) * (double(v2.y) - v0.y) - (double(v2.x) - v0.x) * (double(v1.y) - v0.y);
    if (det == 0.0 || !std::isfinite(det))
        return false;

    // Attribute planes: colours in 16.16, texture coordinates in texels 16.16.
    for (int i = 0; i < 4; ++i)
        tri.diff[i] = MakePlane(v0, v1, v2, 1.0, DiffA + i, det);
    const Plane* diff = tri.diff;
    tri.gouraud = std::fabs(diff[0].b) + std::fabs(diff[0].c) + std::fabs(diff[1].b) + std::fabs(diff[1].c) +
                      std::fabs(diff[2].b) + std::fabs(diff[2].c) + std::fabs(diff[3].b) + std::fabs(diff[3].c) !=
                  0.0;
    // Planes of no slope give their constant at every pixel.
    for (int i = 0; i < 4; ++i)
        tri.diffuseFixed[i] = tri.gouraud ? 0 : ToFixed(diff[i].a);
    if (p.specular) {
        for (int i = 0; i < 3; ++i)
            tri.spec[i] = MakePlane(v0, v1, v2, 1.0, SpecR + i, det);
    }
    for (int i = 0; i < stages; ++i) {
        const StageSetup& s = p.stage[i];
        if (!s.active)
            continue;
        Plane& tu = tri.tu[i];
        Plane& tv = tri.tv[i];
        tu = MakePlane(v0, v1, v2, double(s.width), s.uAttr, det);
        tv = MakePlane(v0, v1, v2, double(s.height), s.vAttr, det);
        // Magnified when one pixel step covers at most one texel.
        const double rho = std::max(tu.b * tu.b + tv.b * tv.b, tu.c * tu.c + tv.c * tv.c);
        tri.linear[i] = rho <= 1.0 ? s.linearMag : s.linearMin;
    }

    // Specular that is zero over the whole triangle adds nothing.
    const Plane* spec = tri.spec;
    tri.specular = p.specular && (std::fabs(spec[0].a) + std::fabs(spec[0].b) + std::fabs(spec[0].c) +
                                      std::fabs(spec[1].a) + std::fabs(spec[1].b) + std::fabs(spec[1].c) +
                                      std::fabs(spec[2].a) + std::fabs(spec[2].b) + std::fabs(spec[2].c) !=
                                  0.0);
    return true;
}

// A triangle's planes, then the span loops its pipeline takes. Whether it
// draws (its result) and which loops it takes (fill, fast, run, filtered,
// rect, pair) follow from the pipeline, the target's bytes and, of the
// planes, from the diffuse planes, `specular` and stage 0's `linear` alone.
bool SetUpTriangle(const Pipeline& p, int targetBytes, RVertex v0, RVertex v1, RVertex v2, Triangle& tri) {
    if (!SetUpPlanes(p, v0, v1, v2, kTextureStages, tri))
        return false;
    const Plane* diff = tri.diff;
    const FastBlend fastMode = tri.specular || !p.fastSpans ? FastBlend::None : FastPathBlend(p, targetBytes);
    tri.fastDtx = ToFixed(tri.tu[0].b);
    tri.fastDty = ToFixed(tri.tv[0].b);
    Diffuse diffuse = Diffuse::Shaded;
    if (!tri.gouraud) {
        tri.flat = {FixedToChannel(ToFixed(diff[0].a)), FixedToChannel(ToFixed(diff[1].a)),
                    FixedToChannel(ToFixed(diff[2].a)), FixedToChannel(ToFixed(diff[3].a))};
        const Color4& f = tri.flat;
        diffuse = IsWhite(f) ? Diffuse::White : Diffuse::Flat;
        if (!tri.specular && p.fastSpans)
            tri.fill = PickFillSpan(FillPathMode(p, targetBytes, f));
    }
    // A sprite whose diffuse alpha is 0 all over modulates every texel to
    // alpha 0, which blending leaves out: the sprite loops draw nothing.
    if ((fastMode == FastBlend::Normal || fastMode == FastBlend::Additive) && diffuse != Diffuse::Shaded &&
        tri.flat.a == 0)
        return false;
    if (fastMode == FastBlend::DoubleMultiply) {
        // The sprite loop, and for one diffuse colour the texel runs and
        // the filtered runs (along texture rows, or down them from rows
        // mixed once: DrawMixedRows).
        const bool linear = tri.linear[0];
        tri.fast = PickFastSpan<FastBlend::DoubleMultiply>(linear, diffuse);
        if (diffuse != Diffuse::Shaded) {
            tri.run = PickRunSpan(fastMode, diffuse == Diffuse::Flat);
            if (linear)
                tri.filtered = PickFilteredRun(fastMode, diffuse == Diffuse::Flat);
            tri.uniformBlend = fastMode;
        }
    } else if (fastMode != FastBlend::None) {
        const bool linear = tri.linear[0];
        // A colour that does not change across the rows steps by zero
        // along each span: the span loops keep its first value.
        tri.rowFlat = diffuse == Diffuse::Shaded && ToFixed(diff[0].b) == 0 && ToFixed(diff[1].b) == 0 &&
                      ToFixed(diff[2].b) == 0 && ToFixed(diff[3].b) == 0;
        const Diffuse loop = tri.rowFlat ? Diffuse::Flat : diffuse;
        tri.fast = fastMode == FastBlend::Normal ? PickFastSpan<FastBlend::Normal>(linear, loop)
                                                 : PickFastSpan<FastBlend::Additive>(linear, loop);
        if (loop != Diffuse::Shaded) {
            tri.run = PickRunSpan(fastMode, loop == Diffuse::Flat);
            if (linear) {
                tri.filtered = PickFilteredRun(fastMode, loop == Diffuse::Flat);
                tri.mixedRun = PickMixedRun(fastMode, loop == Diffuse::Flat);
            }
        }
        if (diffuse != Diffuse::Shaded) {
            tri.rect = PickRunRect(fastMode, diffuse == Diffuse::Flat);
            tri.uniform = p.stage[0].uniformRows && tri.fastDty == 0;
            tri.uniformBlend = fastMode;
            const Color4& f = tri.flat;
            if (p.blendPlanes && fastMode == FastBlend::Normal && p.stage[0].texture != nullptr &&
                (f.a == 255 || f.a == 254))
                tri.planeAlpha = uint32_t(f.a);
#if ORVO_SOFT_SPANS_AVX2
            if (linear)
                tri.pair = PickPairSpan(fastMode, diffuse == Diffuse::Flat);
#endif
        }
    }

    // Rows from the top vertex down; the long edge v0-v2 against the two
    // short ones.
    if (v1.y < v0.y)
        std::swap(v0, v1);
    if (v2.y < v0.y)
        std::swap(v0, v2);
    if (v2.y < v1.y)
        std::swap(v1, v2);
    const double crossLong = (double(v2.x) - v0.x) * (double(v1.y) - v0.y) - (double(v1.x) - v0.x) * (double(v2.y) - v0.y);
    tri.longOnLeft = crossLong < 0;  // v1 lies right of the long edge
    tri.v0 = v0;
    tri.v1 = v1;
    tri.v2 = v2;
    return true;
}

// The rows a triangle covers; clamped before the conversion, so far-away
// vertices stay defined.
void TriangleRows(const Triangle& tri, const Clip& clip, int& yStart, int& yEnd) {
    yStart = int(std::clamp(std::ceil(double(tri.v0.y)), double(clip.top), double(clip.bottom)));
    yEnd = int(std::clamp(std::ceil(double(tri.v2.y)), double(clip.top), double(clip.bottom)));
}

// Clamping to whole bounds before rounding up gives the same as after.
inline int ColumnOf(double x, const Clip& clip) {
    return CeilToInt(std::clamp(x, double(clip.left), double(clip.right)));
}

// The pixels [x0, x1) of row y inside the triangle; false when there are none.
bool TriangleSpan(const Triangle& tri, const Clip& clip, int y, int& x0, int& x1) {
    const double fy = y;
    const double xLong = EdgeX(tri.v0, tri.v2, fy);
    const double xShort = fy < tri.v1.y ? EdgeX(tri.v0, tri.v1, fy) : EdgeX(tri.v1, tri.v2, fy);
    const double xl = tri.longOnLeft ? xLong : xShort;
    const double xr = tri.longOnLeft ? xShort : xLong;
    if (!(xl < xr))
        return false;  // also skips NaN from degenerate edges
    x0 = ColumnOf(xl, clip);
    x1 = ColumnOf(xr, clip);
    return x0 < x1;
}

// A sprite span every pixel of which samples the one texel value: each
// pixel then gets what the sprite loops give it (the texel modulated by the
// diffuse colour d, then blended), which is a fill of that modulated colour.
void UniformSpan(uint32_t* dst, int count, FastBlend mode, uint32_t texel, const Color4& d) {
    const Color4 t = Unpack(texel);
    const uint32_t a = uint32_t(Mul255(t.a, d.a));
    if (a == 0)
        return;  // blending leaves the target as it is
    const uint32_t colour = a << 24 | uint32_t(Mul255(t.r, d.r)) << 16 | uint32_t(Mul255(t.g, d.g)) << 8 |
                            uint32_t(Mul255(t.b, d.b));
    if (mode == FastBlend::Additive) {
        FillSpan<FillMode::Additive>(dst, count, colour);
    } else if (a == 254) {
        // Alpha 254, as the world's sprites are drawn (a band of sky): the
        // blend by byte differences.
        int i = 0;
#if ORVO_SOFT_SPANS_AVX2
        if (WideSpans())
            i = NearlyOpaqueSpanAvx2(dst, count, colour & 0x00FFFFFF);
#endif
#if defined(__SSE2__)
        i += NearlyOpaqueSpanT<OpsSse2>(dst + i, count - i, colour & 0x00FFFFFF);
#endif
        const Color4 white{255, 255, 255, 255};
        for (; i < count; ++i)
            FastPixel<FastBlend::Normal, false>(dst[i], colour, white);
    } else if (a == 255)
        FillSpan<FillMode::Replace>(dst, count, colour);
    else
        FillSpan<FillMode::Normal>(dst, count, colour);
}

// Draws the pixels [x0, x1) of row y of a triangle set up, with p's stages
// filtering as the triangle chose.
// Of the span [x0, x1), only the pixels in the pipeline's columns
// [writeLeft, writeRight) are written, each with the values stepped from x0.
void DrawSpan(const Target& t, const Pipeline& p, const Triangle& tri, int y, int x0, int x1) {
    const int from = std::max(x0, p.writeLeft), to = std::min(x1, p.writeRight);
    if (from >= to)
        return;
    // Pixels left out at the start: every loop steps its values from the
    // first pixel it draws, so it starts that many steps on.
    const int64_t skip = from - x0;
    const double fy = y;
    uint32_t* row = reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * size_t(t.pitch));
    if (tri.fill) {
        const Color4& f = tri.flat;
        tri.fill(row + from, to - from, uint32_t(f.a) << 24 | uint32_t(f.r) << 16 | uint32_t(f.g) << 8 | uint32_t(f.b));
        return;
    }
    int64_t dc[4] = {}, c[4];
    const auto startDiffuse = [&] {
        for (int i = 0; i < 4; ++i) {
            c[i] = tri.gouraud ? FixedAt(tri.diff[i], x0, fy) : tri.diffuseFixed[i];
            dc[i] = tri.gouraud ? ToFixed(tri.diff[i].b) : 0;
        }
    };
    if (tri.fast) {
        const int64_t tx = FixedAt(tri.tu[0], x0, fy), ty = FixedAt(tri.tv[0], x0, fy);
        if (tri.uniform) {
            // Every step stays on the texture row of the first pixel, and
            // every texel of a row (any column, however addressed) is one.
            UniformSpan(row + from, to - from, tri.uniformBlend, SampleOneValueRows(p.stage[0], ty, tri.linear[0]),
                        tri.flat);
            return;
        }
        // The span's one diffuse colour: the triangle's, or where it is
        // shaded only down the rows, the one at the span's start.
        Color4 spanColour = tri.flat;
        if (tri.rowFlat) {
            startDiffuse();
            spanColour = {FixedToChannel(c[0]), FixedToChannel(c[1]), FixedToChannel(c[2]), FixedToChannel(c[3])};
            if (spanColour.a == 0)
                return;  // every sample modulated to alpha 0: blending leaves the target
        }
        // A texel run (one texel a pixel) of the whole span, entered where
        // the written pixels start.
        const uint32_t* texels =
            tri.run ? TexelRun(p.stage[0], tri.linear[0], tx, ty, tri.fastDtx, tri.fastDty, x1 - x0) : nullptr;
        if (texels) {
            tri.run(row + from, texels + skip, to - from, spanColour);
            return;
        }
        const StageSetup& s = p.stage[0];
        if (tri.run && tri.filtered) {
            if (const uint32_t* means =
                    MeansRun(p, s, tri.linear[0], tx, ty, tri.fastDtx, tri.fastDty, x1 - x0, spanColour)) {
                tri.run(row + from, means + skip, to - from, spanColour);
                return;
            }
        }
        // The sprite loop over the pixels [a, b) of the span (offsets from
        // x0) that are written, its values stepped on from x0's.
        const auto fastPart = [&](int64_t a, int64_t b) {
            a = std::max(a, skip);
            b = std::min(b, int64_t(to - x0));
            if (a >= b)
                return;
            int64_t ca[4];
            for (int i = 0; i < 4; ++i)
                ca[i] = c[i] + a * dc[i];
            tri.fast(t, s, y, int(x0 + a), int(x0 + b), tx + a * tri.fastDtx, ty + a * tri.fastDty, tri.fastDtx,
                     tri.fastDty, ca, dc);
        };
        FilteredSpanPlan f;
        if (tri.filtered && PlanFilteredSpan(s, tx, tri.fastDtx, tri.fastDty, x1 - x0, f)) {
            if (f.from > 0 || x0 + f.to < x1)
                startDiffuse();
            if (f.from > 0)
                fastPart(0, f.from);
            // The run's pixels, its edges and its middle, cut to the
            // written ones (each pixel's sample is its own).
            const int end = to - x0;
            const int runFrom = std::max(f.from, int(skip)), runTo = std::min(f.to, end);
            if (runFrom < runTo) {
                const int first = std::clamp(f.first, runFrom, runTo), last = std::clamp(f.last, first, runTo);
                tri.filtered(row + x0, s, tx, ty, f.step, runFrom, first, last, runTo, spanColour);
            }
            if (x0 + f.to < x1)
                fastPart(f.to, x1 - x0);
            return;
        }
        startDiffuse();
        fastPart(0, x1 - x0);
        return;
    }
    startDiffuse();
    PixelInput in{};
    int64_t sc[3] = {}, dsc[3] = {};
    if (p.specular) {
        for (int i = 0; i < 3; ++i) {
            sc[i] = FixedAt(tri.spec[i], x0, fy);
            dsc[i] = ToFixed(tri.spec[i].b);
        }
    }
    int64_t dtx[kTextureStages] = {}, dty[kTextureStages] = {};
    for (int i = 0; i < kTextureStages; ++i) {
        // Texel coordinates are taken at the pixel centre.
        in.tx[i] = FixedAt(tri.tu[i], x0, fy);
        in.ty[i] = FixedAt(tri.tv[i], x0, fy);
        dtx[i] = ToFixed(tri.tu[i].b);
        dty[i] = ToFixed(tri.tv[i].b);
    }
    for (int i = 0; i < 4; ++i)
        c[i] += skip * dc[i];
    for (int i = 0; i < 3; ++i)
        sc[i] += skip * dsc[i];
    for (int i = 0; i < kTextureStages; ++i) {
        in.tx[i] += skip * dtx[i];
        in.ty[i] += skip * dty[i];
    }
    in.diffuse = {FixedToChannel(c[0]), FixedToChannel(c[1]), FixedToChannel(c[2]), FixedToChannel(c[3])};
    for (int x = from; x < to; ++x) {
        if (tri.gouraud)
            in.diffuse = {FixedToChannel(c[0]), FixedToChannel(c[1]), FixedToChannel(c[2]), FixedToChannel(c[3])};
        if (p.specular) {
            in.specR = FixedToChannel(sc[0]);
            in.specG = FixedToChannel(sc[1]);
            in.specB = FixedToChannel(sc[2]);
        }
        ShadePixel(t, p, x, y, in);
        for (int i = 0; i < 4; ++i)
            c[i] += dc[i];
        for (int i = 0; i < 3; ++i)
            sc[i] += dsc[i];
        for (int i = 0; i < kTextureStages; ++i) {
            in.tx[i] += dtx[i];
            in.ty[i] += dty[i];
        }
    }
}

void UseFilters(Pipeline& p, const Triangle& tri) {
    for (int i = 0; i < kTextureStages; ++i)
        p.stage[i].linear = tri.linear[i];
}

// Whether points lie so far outside the clip that no triangle between them
// covers a pixel centre inside it: a span or a row starts at the next whole
// column or row, so a margin of one keeps any rounding of the edges off.
// NaN coordinates count as outside (their triangles draw nothing either).
template <size_t N>
bool WhollyOutside(const RVertex* const (&v)[N], const Clip& clip) {
    double minX = v[0]->x, maxX = minX, minY = v[0]->y, maxY = minY;
    for (const RVertex* p : v) {
        minX = std::min(minX, double(p->x));
        maxX = std::max(maxX, double(p->x));
        minY = std::min(minY, double(p->y));
        maxY = std::max(maxY, double(p->y));
    }
    return !(maxX > clip.left - 1.0) || !(minX < clip.right + 1.0) || !(maxY > clip.top - 1.0) ||
           !(minY < clip.bottom + 1.0);
}

void DrawTriangle(const Target& t, Pipeline& p, const Clip& clip, const RVertex& v0, const RVertex& v1,
                  const RVertex& v2) {
    if (WhollyOutside({&v0, &v1, &v2}, clip))
        return;
    Triangle tri;
    if (!SetUpTriangle(p, t.bytes, v0, v1, v2, tri))
        return;
    UseFilters(p, tri);
    int yStart, yEnd;
    TriangleRows(tri, clip, yStart, yEnd);
    for (int y = yStart; y < yEnd; ++y) {
        int x0, x1;
        if (TriangleSpan(tri, clip, y, x0, x1))
            DrawSpan(t, p, tri, y, x0, x1);
    }
}

// Whether two planes give the same fixed-point value (FixedAt) at every
// pixel of columns [x0, x1] and rows [y0, y1), where the rows of an
// unturned rectangle read them. Planes found from different corners may
// differ in the last bits of their constant alone; with the same slopes,
// one of them zero, the value depends on the row alone (or the column
// alone: a zero term adds nothing), so one pass along that side settles it.
bool SameFixedValues(const Plane& p, const Plane& q, int x0, int x1, int y0, int y1) {
    if (p.b != q.b || p.c != q.c)
        return false;
    if (p.a == q.a)
        return true;
    if (p.b == 0) {
        for (int y = y0; y < y1; ++y)
            if (FixedAt(p, x0, y) != FixedAt(q, x0, y))
                return false;
        return true;
    }
    if (p.c == 0) {
        for (int x = x0; x <= x1; ++x)
            if (FixedAt(p, x, y0) != FixedAt(q, x, y0))
                return false;
        return true;
    }
    return false;
}

// Whether u(x) = a + b x is exact in fixed point for every x from x0 to x1
// without trying each: with a and b whole multiples of 1/65536 and
// small enough, every product and sum is exact in a double, so each
// column's value is the first one plus whole steps of b.
bool WholeFixedSteps(double unitA, double unitB, int x0, int x1) {
    const double a = unitA * 65536.0, b = unitB * 65536.0;
    const double limit = double(int64_t(1) << 30);
    return std::fabs(a) < limit && std::fabs(b) < 65536.0 * 16 && a == std::floor(a) && b == std::floor(b) &&
           std::abs(x0) < (1 << 20) && std::abs(x1) < (1 << 20);
}

// Calls fill(first, count) over the pixels of r (of a 32-bit target): the
// rows one after the other, or as one run where they follow each other in
// memory without a gap.
template <typename Fill>
void RowRuns(const Target& t, const SurfaceRect& r, Fill fill) {
    uint8_t* start = t.pixels + size_t(r.top) * size_t(t.pitch) + size_t(r.left) * 4;
    const int n = r.Width(), rows = r.Height();
    if (int64_t(t.pitch) == int64_t(n) * 4 && int64_t(n) * rows <= INT32_MAX) {
        fill(reinterpret_cast<uint32_t*>(start), n * rows);
        return;
    }
    for (int y = 0; y < rows; ++y)
        fill(reinterpret_cast<uint32_t*>(start + size_t(y) * size_t(t.pitch)), n);
}

// Every pixel of r set to the 32-bit value `pixel`, as it stands.
void FillRows(const Target& t, const SurfaceRect& r, uint32_t pixel) {
    RowRuns(t, r, [pixel](uint32_t* first, int count) { FillWords(first, size_t(count), pixel); });
}

// Writes rows [yFrom, yTo) of a fill (rows inside its rectangle).
void FillPart(const Target& t, const PendingFill& fill, int yFrom, int yTo) {
    const SurfaceRect& r = fill.rect;
    if (fill.rows.empty()) {
        FillRows(t, {r.left, yFrom, r.right, yTo}, fill.pixel);
        return;
    }
    for (int y = yFrom; y < yTo; ++y)
        FillWords(reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * size_t(t.pitch)) + r.left, size_t(r.Width()),
                  fill.PixelOfRow(y));
}

// Writes the fill the target is owed, before anything is drawn over it.
void PayOwedFill(const Target& t, std::optional<PendingFill>& owed) {
    if (!owed)
        return;
    FillPart(t, *owed, owed->rect.top, owed->rect.bottom);
    owed.reset();
}

// Writes both fills the target is owed (the two lie apart).
void PayOwedFills(const Target& t, const Pipeline& p) {
    if (p.owed)
        PayOwedFill(t, *p.owed);
    if (p.beside)
        PayOwedFill(t, *p.beside);
}

// The part r (inside fill.rect) of a fill.
PendingFill PartOf(const PendingFill& fill, const SurfaceRect& r) {
    PendingFill part{r, fill.pixel, {}};
    if (!fill.rows.empty())
        part.rows.assign(fill.rows.begin() + (r.top - fill.rect.top), fill.rows.begin() + (r.bottom - fill.rect.top));
    return part;
}

// Of an owed fill, the part a rectangle `drawn` leaves: the largest of the
// (up to four) pieces around the rectangle stays owed, the others are
// written. The pieces lie apart from the rectangle.
void KeepLargestAround(const Target& t, std::optional<PendingFill>& owed, const PendingFill& fill,
                       const SurfaceRect& drawn) {
    const SurfaceRect in = Intersect(drawn, fill.rect);
    const SurfaceRect& f = fill.rect;
    const SurfaceRect left[] = {{f.left, f.top, f.right, in.top},
                                {f.left, in.bottom, f.right, f.bottom},
                                {f.left, in.top, in.left, in.bottom},
                                {in.right, in.top, f.right, in.bottom}};
    owed.reset();
    int64_t largest = 0;
    for (const SurfaceRect& r : left) {
        if (IsEmpty(r))
            continue;
        const int64_t area = int64_t(r.Width()) * r.Height();
        if (area <= largest) {
            FillPart(t, PartOf(fill, r), r.top, r.bottom);
            continue;
        }
        if (owed)
            PayOwedFill(t, owed);
        owed = PartOf(fill, r);
        largest = area;
    }
}

// The part of an owed fill that a rectangle draws over. Loops that draw
// over a value a row in place of the target (see RunRectAvx2) take the
// rows' values and write the fill's pixels along with their own; for any
// other loop the rows are written first, as they come. Whatever is left
// unwritten when it goes is written then.
class FillUnder {
public:
    explicit FillUnder(const Target& t) : mTarget(t) {}
    FillUnder(const FillUnder&) = delete;
    FillUnder& operator=(const FillUnder&) = delete;
    ~FillUnder() { PayAll(); }

    // The part, and whether it spans the rectangle's rows from end to end.
    void Take(PendingFill part, bool wholeRows) {
        PayAll();
        if (part.rows.empty())
            part.rows.assign(size_t(part.rect.Height()), part.pixel);
        mFill = std::move(part);
        mWholeRows = wholeRows;
        mNext = mFill->rect.top;
    }
    // Rows of the part above y written.
    void PayTo(int y) {
        if (!mFill || y <= mNext)
            return;
        const int to = std::min(y, mFill->rect.bottom);
        FillPart(mTarget, *mFill, mNext, to);
        Passed(to);
    }
    void PayAll() { PayTo(INT_MAX); }
    // Rows [y0, y1) of the rectangle drawn, from the top down, by
    // draw(from, to, under): under is null where the rows [from, to) owe
    // nothing (or were written first), else the values they are owed, one
    // a row from `from` on, which draw writes with its own pixels. A loop
    // that cannot (overValues false) finds every row written.
    template <typename Draw>
    void Cover(int y0, int y1, bool overValues, Draw draw) {
        if (!mFill || !overValues || !mWholeRows) {
            PayTo(y1);
            draw(y0, y1, nullptr);
            return;
        }
        PayTo(y0);
        const SurfaceRect& r = mFill->rect;
        const int a = std::clamp(mNext, y0, y1), b = std::clamp(r.bottom, a, y1);
        if (y0 < a)
            draw(y0, a, nullptr);
        if (a < b) {
            draw(a, b, mFill->rows.data() + (a - r.top));
            Passed(b);
        }
        if (b < y1) {
            PayTo(y1);
            draw(b, y1, nullptr);
        }
    }

private:
    void Passed(int y) {
        mNext = y;
        if (mNext >= mFill->rect.bottom)
            mFill.reset();
    }

    const Target& mTarget;
    std::optional<PendingFill> mFill;
    bool mWholeRows = false;
    int mNext = 0;
};

// Texel runs of n pixels over h rows, the rows `pitch` bytes and their
// texels texelPitch apart: the whole 8-pixel steps of every row in one call
// of rect (where there is one), then the rest of each row by run. Over
// values owed a row (see RunRectAvx2), the rest of a row is written with
// its value first.
void RunRows(uint8_t* corner, int32_t pitch, const uint32_t* texels, ptrdiff_t texelPitch, int n, int h,
             const Color4& d, RunRectFn rect, RunSpanFn run, const uint32_t* values) {
    int done = 0;
    if (rect) {
        done = n & ~7;
        rect(corner, pitch, texels, texelPitch, n, h, d, values);
    }
    for (int j = 0; done < n && j < h; ++j) {
        uint32_t* rest = reinterpret_cast<uint32_t*>(corner + ptrdiff_t(j) * pitch) + done;
        if (values)
            FillWords(rest, size_t(n - done), values[j]);
        run(rest, texels + j * texelPitch + done, n - done, d);
    }
}

// Rows [yStart, yEnd), columns [x0, x1) of an unturned rectangle of one
// diffuse colour (d, blended by mode), filtered, whose u is u0 + i dtx at
// column x0 + i in every row and whose v, rowV(y), is the same all along
// row y. The bilinear sample mixes each of two texture rows along the row
// first, then the two; the mix along a row depends on its column alone. So
// each texture row the rows read is mixed along once for every column, and
// each row of pixels lerps two such mixed rows by its own weight: where the
// rectangle is magnified down the rows, far less work than mixing four
// texels a pixel, with the same samples. Addressing is that of Sample, for
// every pixel. False, drawing nothing, where the coordinates run too far.
template <typename RowV>
bool DrawMixedRows(const Target& t, const StageSetup& s, FastBlend mode, const Color4& d, int64_t u0, int64_t dtx,
                   int x0, int x1, int yStart, int yEnd, RowV rowV, FillUnder& under) {
    const int n = x1 - x0;
    const int64_t limit = int64_t(1) << 30;
    const auto small = [&](int64_t v) { return std::abs(v) < limit; };
    // The filtered runs read one mixed texel past the last pixel.
    if (!small(u0) || !small(u0 + int64_t(n) * dtx) || !small(rowV(yStart)) || !small(rowV(yEnd - 1)))
        return false;
    // Per column (n + 1 of them): the texel pair along a row and its weight;
    // then two mixed rows and the texture rows they hold.
    thread_local std::vector<uint32_t> scratch;
    const size_t m = size_t(n) + 1;
    if (scratch.size() < 5 * m)
        scratch.resize(5 * m);
    int32_t* first = reinterpret_cast<int32_t*>(scratch.data());
    int32_t* second = first + m;
    uint32_t* weights = scratch.data() + 2 * m;
    uint32_t* mixed[2] = {scratch.data() + 3 * m, scratch.data() + 4 * m};
    for (size_t i = 0; i < m; ++i) {
        const int64_t fx = u0 + int64_t(i) * dtx - 32768;
        const int c = int(fx >> 16);
        first[i] = Address(c, s.width, s.wrapU);
        second[i] = Address(c + 1, s.width, s.wrapU);
        weights[i] = uint32_t(fx >> 8) & 255;
    }
    int held[2] = {-1, -1};
    const auto slotOf = [&](int r) { return held[0] == r ? 0 : held[1] == r ? 1 : -1; };
    // Texture row r mixed along into the slot that is not `keep`.
    const auto mix = [&](int r, int keep) {
        const int k = keep == 0 ? 1 : 0;
        const uint32_t* row = s.texels + size_t(r) * size_t(s.width);
        uint32_t* out = mixed[k];
        int i = 0;
#if ORVO_SOFT_SPANS_AVX2
        if (WideSpans())
            i = LerpColumnsAvx2(out, row, first, second, weights, int(m));
#endif
        for (; i < int(m); ++i)
            out[i] = LerpTexels(row[first[i]], row[second[i]], weights[i]);
        held[k] = r;
        return k;
    };
    const bool tinted = !IsWhite(d);
    const MixedRowsFn span = PickMixedRows(mode, tinted);
    // A row of pixels whose two texture rows are one (addressing took both
    // to the same row) or whose weight down is 0 samples one mixed row as
    // it is: a lerp of a value with itself, or by weight 0, gives it back.
    const RunSpanFn run = PickRunSpan(mode, tinted);
    const RunRectFn rect = PickRunRect(mode, tinted);
    // Rows that sample one mixed row as it is, one after the other, go
    // together: the whole 8-pixel steps of them all in one call, then
    // what is left of each row. Drawn before that mixed row changes.
    // Over values owed a row, each pixel comes from its sample and its
    // row's value alone: rows owed the same value as the row above (a sky
    // of one colour a row, its colour changing every few rows) come out as
    // that row, and are copied from it.
    int together = 0, slot = 0;
    const auto drawTogether = [&](int below) {
        if (together == 0)
            return;
        const int top = below - together;
        under.Cover(top, below, rect != nullptr, [&](int from, int to, const uint32_t* values) {
            uint8_t* const corner = t.pixels + size_t(from) * size_t(t.pitch) + size_t(x0) * 4;
            if (values == nullptr) {
                RunRows(corner, t.pitch, mixed[slot], 0, n, to - from, d, rect, run, values);
                return;
            }
            for (int j = 0; j < to - from;) {
                int end = j + 1;
                while (end < to - from && values[end] == values[j])
                    ++end;
                uint8_t* const row = corner + ptrdiff_t(j) * t.pitch;
                RunRows(row, t.pitch, mixed[slot], 0, n, 1, d, rect, run, values + j);
                for (int k = j + 1; k < end; ++k)
                    std::memcpy(corner + ptrdiff_t(k) * t.pitch, row, size_t(n) * 4);
                j = end;
            }
        });
        together = 0;
    };
    for (int y = yStart; y < yEnd; ++y) {
        const int64_t fy = rowV(y) - 32768;
        const int r0 = int(fy >> 16);
        const int upper = Address(r0, s.height, s.wrapV), lower = Address(r0 + 1, s.height, s.wrapV);
        int a = slotOf(upper);
        if (a < 0) {
            drawTogether(y);
            a = mix(upper, slotOf(lower));
        }
        int b = slotOf(lower);
        if (b < 0) {
            drawTogether(y);
            b = mix(lower, a);
        }
        const uint32_t wy = uint32_t(fy >> 8) & 255;
        if (a == b || wy == 0) {
            if (together > 0 && slot != a)
                drawTogether(y);
            slot = a;
            ++together;
            continue;
        }
        drawTogether(y);
        under.PayTo(y + 1);
        span(reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * size_t(t.pitch)) + x0, mixed[a], mixed[b], n, wy,
             d);
    }
    drawTogether(yEnd);
    return true;
}

// A rectangle whose every row samples one colour (a.uniform: each pixel
// gets what UniformSpan gives it), drawn over the fill the target is owed:
// over the fill's one value each row comes to one value too, worked out on
// a few pixels by UniformSpan itself and written across the part of the row
// the fill covers; the rest of the rectangle is drawn as usual. Of the fill,
// the largest part the rectangle leaves stays owed, the others are written.
// The two overlap.
void DrawUniformOverFill(const Target& t, const Pipeline& p, const Triangle& a, int x0, int x1, int yStart,
                         int yEnd) {
    std::optional<PendingFill>& owed = *p.owed;
    PendingFill fill = std::move(*owed);
    const SurfaceRect drawn{x0, yStart, x1, yEnd};
    const SurfaceRect in = Intersect(drawn, fill.rect);
    // The second fill owed lies apart from the first, so from a rectangle
    // inside the first: one reaching out of it finds the second written.
    const bool inside = Contains(fill.rect, drawn);
    if (p.beside && !inside)
        PayOwedFill(t, *p.beside);
    KeepLargestAround(t, owed, fill, drawn);
    // Where the fill is covered, each row comes to one value: where none of
    // the fill is left, those rows are kept owed as a fill of one value a
    // row; else they are written, and the part of the fill left stays owed
    // (a quad beside this one, as a sky is drawn in two, then goes over it
    // as this one did). A rectangle over all the rows of a fill of one
    // value, at one side of it, leaves the rest of it owed whole: its own
    // rows are then kept owed beside it, for the next quad to join.
    const bool keepRows = !owed;
    const bool rowsBeside = !keepRows && p.beside && inside && fill.rows.empty() && in.top == fill.rect.top &&
                            in.bottom == fill.rect.bottom &&
                            (in.left == fill.rect.left || in.right == fill.rect.right);
    PendingFill rows{in, 0, {}};
    if (keepRows || rowsBeside)
        rows.rows.resize(size_t(in.Height()));
    uint32_t lastTexel = 0, lastUnder = 0, colour = 0;
    bool known = false;
    for (int y = yStart; y < yEnd; ++y) {
        if (y < in.top || y >= in.bottom) {
            DrawSpan(t, p, a, y, x0, x1);
            continue;
        }
        const uint32_t texel = SampleOneValueRows(p.stage[0], FixedAt(a.tv[0], x0, double(y)), a.linear[0]);
        const uint32_t under = fill.PixelOfRow(y);
        if (!known || texel != lastTexel || under != lastUnder) {
            uint32_t over[8];
            std::fill(std::begin(over), std::end(over), under);
            UniformSpan(over, 8, a.uniformBlend, texel, a.flat);
            colour = over[0];
            lastTexel = texel;
            lastUnder = under;
            known = true;
        }
        if (keepRows || rowsBeside)
            rows.rows[size_t(y - in.top)] = colour;
        else
            FillWords(reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * size_t(t.pitch)) + in.left,
                      size_t(in.Width()), colour);
        if (x0 < in.left)
            DrawSpan(t, p, a, y, x0, in.left);
        if (in.right < x1)
            DrawSpan(t, p, a, y, in.right, x1);
    }
    if (rowsBeside) {
        if (*p.beside)
            PayOwedFill(t, *p.beside);
        *p.beside = std::move(rows);
        return;
    }
    if (!keepRows) {
        if (p.beside)
            PayOwedFill(t, *p.beside);
        return;
    }
    // The rows kept beside, over the same rows with the same values, and
    // these make one fill across both.
    if (p.beside && *p.beside) {
        const PendingFill& b = **p.beside;
        if (inside && b.rect.top == in.top && b.rect.bottom == in.bottom &&
            (b.rect.right == in.left || b.rect.left == in.right) && b.rows == rows.rows) {
            rows.rect = SurfaceRect{std::min(b.rect.left, in.left), in.top, std::max(b.rect.right, in.right), in.bottom};
            p.beside->reset();
        } else {
            PayOwedFill(t, *p.beside);
        }
    }
    owed = std::move(rows);
}

#if ORVO_SOFT_SPANS_AVX2
using BilinearRowsFn = decltype(&BilinearRowsAvx2<SpanBlend::Normal, true>);

BilinearRowsFn PickBilinearRows(FastBlend mode, bool tinted) {
    return PickSpanLoop(mode, tinted, false, [](auto m, auto tint, auto) -> BilinearRowsFn {
        return BilinearRowsAvx2<SpanBlendOf(m()), tint()>;
    });
}

// The rows [yStart, yEnd), columns [x0, x1) of an unturned filtered
// rectangle of one diffuse colour whose u steps across the rows inexactly,
// as DrawRectangle draws them a row at a time: [x0, xm) stepped from x0's
// u and [xm, x1) from xm's own (xm where the diagonal top-bottom crosses
// the row), which where they agree is one span from x0. With u the same
// down the rows and v the same along them, every row starts from x0's u,
// each row's v is one, and only xm and its u change from row to row: the
// rows go by one call of the 8-pixel filtered loop, each as DrawSpanPair
// draws a row's two parts, and the rest of a row where a step needs
// addressing by the sprite loop. Each pixel is sampled from its own
// coordinates, as DrawSpan's loops sample it. False, drawing nothing,
// where this does not apply.
bool DrawBilinearRows(const Target& t, const Pipeline& p, const Triangle& a, const Clip& clip, const RVertex& top,
                      const RVertex& bottom, int x0, int x1, int yStart, int yEnd, FillUnder& under) {
    const int64_t dtx = a.fastDtx;
    // DrawSpan draws the spans of these by other loops: one colour a row,
    // texel runs (one texel a pixel) and filtered runs (one or two).
    if (!a.pair || a.gouraud || a.uniform || a.fastDty != 0 || a.tu[0].c != 0 || a.tv[0].b != 0 || dtx == 65536 ||
        dtx == 2 * 65536)
        return false;
    const StageSetup& s = p.stage[0];
    const int64_t n = x1 - x0;
    // Every lane's coordinates, stepped over the row and a step past it,
    // and the second parts' offsets, well inside 32 bits.
    const int64_t limit = int64_t(1) << 29;
    const auto small = [&](int64_t v) { return std::abs(v) < limit; };
    // A zero slope down adds nothing: x0's u is the same in every row.
    const int64_t u0 = FixedAt(a.tu[0], x0, 0);
    if (!small(u0) || !small(dtx) || !small((n + 8) * dtx) || s.width >= 32768 || s.height >= 32768)
        return false;
    const int h = yEnd - yStart;
    thread_local std::vector<BilinearRow> rows;
    thread_local std::vector<int32_t> done;
    if (rows.size() < size_t(h)) {
        rows.resize(size_t(h));
        done.resize(size_t(h));
    }
    for (int j = 0; j < h; ++j) {
        const int y = yStart + j;
        const double fy = y;
        const int xm = ColumnOf(EdgeX(top, bottom, y), clip);
        const int64_t ty = FixedAt(a.tv[0], x0, fy), txR = FixedAt(a.tu[0], xm, fy);
        if (!small(ty) || !small(txR))
            return false;
        // Where xm's own u is the one stepped to it, the offset is 0 and
        // the row is one span, as DrawRectangle draws it.
        rows[size_t(j)] = {int32_t(ty), xm - x0, int32_t(txR - (u0 + int64_t(xm - x0) * dtx))};
    }
    // Rows stepping a texel down or less (magnified down, or 1:1) read
    // each texture row in two rows of pixels or more: each mixed along
    // once for the rows that read it at the same columns.
    thread_local std::vector<uint32_t> shared;
    uint32_t* keep = nullptr;
    if (h > 1 && std::abs(int64_t(rows[size_t(h - 1)].ty) - rows[0].ty) <= int64_t(h - 1) * 65536) {
        if (shared.size() < SharedRowsWords(int(n)))
            shared.resize(SharedRowsWords(int(n)));
        keep = shared.data();
    }
    const Color4& d = a.flat;
    const bool tinted = !IsWhite(d);
    uint8_t* corner = t.pixels + size_t(yStart) * size_t(t.pitch) + size_t(x0) * 4;
    under.PayAll();
    PickBilinearRows(a.uniformBlend, tinted)(corner, t.pitch, s.texels, s.width, s.height, int32_t(u0), int32_t(dtx),
                                             rows.data(), int(n), h, uint32_t(d.a), uint32_t(d.r), uint32_t(d.g),
                                             uint32_t(d.b), s.clearOutside, !s.wrapU && !s.wrapV, done.data(), keep);
    // Rows cut short: the rest of each part by the sprite loop.
    for (int j = 0; j < h; ++j) {
        const int64_t from = done[size_t(j)];
        if (from >= n)
            continue;
        const BilinearRow& row = rows[size_t(j)];
        const int y = yStart + j;
        const int64_t m = row.split, txR = u0 + m * dtx + row.ddx;
        int64_t c[4], dc[4] = {};
        for (int i = 0; i < 4; ++i)
            c[i] = a.diffuseFixed[i];
        if (from < m)
            a.fast(t, s, y, int(x0 + from), int(x0 + m), u0 + from * dtx, row.ty, dtx, 0, c, dc);
        const int64_t second = std::max(m, from);
        a.fast(t, s, y, int(x0 + second), x1, txR + (second - m) * dtx, row.ty, dtx, 0, c, dc);
    }
    return true;
}
#endif

// Two triangles (corners in drawing order) sharing the diagonal p-q of an
// axis-aligned rectangle, with u and w its other corners, drawn by a span loop with the same planes, so
// that each row can go as one span. Exactly the pixels of the two triangles
// one after the other: in each row the triangles cover [left, d) and [d,
// right) of the rectangle, d where the diagonal crosses the row, as long as
// d lies within [left, right]; d is monotonic in y, so checking the first
// and the last row covers them all. The span's values are stepped from its
// left end; where they would differ at d from those the right part starts
// with, the row is drawn as its two parts. Gives false, drawing nothing,
// where it does not apply.
bool DrawRectangle(const Target& t, Pipeline& p, const Clip& clip, const RVertex (&first)[3],
                   const RVertex (&second)[3], const RVertex& u, const RVertex& pv, const RVertex& qv,
                   const RVertex& w) {
    if (!p.fastSpans || pv.x == qv.x || pv.y == qv.y)
        return false;
    // Both triangles lie inside the box of the four corners.
    if (WhollyOutside({&u, &pv, &qv, &w}, clip))
        return true;
    const bool uOnP = u.x == pv.x && u.y == qv.y && w.x == qv.x && w.y == pv.y;
    const bool uOnQ = u.x == qv.x && u.y == pv.y && w.x == pv.x && w.y == qv.y;
    if (!uOnP && !uOnQ)
        return false;
    // The second triangle is only compared with the first: of it only the
    // planes are made (stage 0's texture planes, the only ones compared).
    // The rectangle is drawn with the first's span loops, so both must take
    // the same ones. The loops a triangle takes, and whether it draws at
    // all, follow from its diffuse planes, `specular` and stage 0's `linear`
    // alone (see SetUpTriangle), with the pipeline and the target the same
    // for both: where those are equal, the second's loops are the first's.
    // Where they are not, the loops were never both the same ones a
    // rectangle needs: diffuse planes or `linear` that differ fail the
    // comparison anyway, and where one triangle has specular and the other
    // not, the one with it has no fill and no sprite loop.
    Triangle a, b;
    if (!SetUpTriangle(p, t.bytes, first[0], first[1], first[2], a) ||
        !SetUpPlanes(p, second[0], second[1], second[2], 1, b))
        return false;
    // The same diffuse planes; the texture planes are checked below, where
    // the rows and columns are known.
    const auto same = [](const Plane& x, const Plane& y) { return x.a == y.a && x.b == y.b && x.c == y.c; };
    for (int i = 0; i < 4; ++i)
        if (!same(a.diff[i], b.diff[i]))
            return false;
    if (a.specular != b.specular || a.linear[0] != b.linear[0])
        return false;
    // The fill needs only one colour, the sprite loops one diffuse colour too.
    const bool filled = a.fill != nullptr;
    if (!filled && !(a.fast && !a.gouraud))
        return false;
    const RVertex& top = pv.y < qv.y ? pv : qv;
    const RVertex& bottom = pv.y < qv.y ? qv : pv;
    const double left = std::min(double(pv.x), double(qv.x)), right = std::max(double(pv.x), double(qv.x));
    int yStart, yEnd;
    TriangleRows(a, clip, yStart, yEnd);
    if (yStart >= yEnd)
        return true;
    for (const int y : {yStart, yEnd - 1}) {
        const double d = EdgeX(top, bottom, y);
        if (!(d >= left && d <= right))
            return false;
    }
    const int x0 = ColumnOf(left, clip), x1 = ColumnOf(right, clip);
    if (x0 >= x1)
        return true;
    // Every pixel, whichever triangle it lies in, reads the same texel
    // coordinates from a's planes as from its own.
    if (!filled && (!SameFixedValues(a.tu[0], b.tu[0], x0, x1, yStart, yEnd) ||
                    !SameFixedValues(a.tv[0], b.tv[0], x0, x1, yStart, yEnd)))
        return false;
    UseFilters(p, a);
    const SurfaceRect drawn{x0, yStart, x1, yEnd};
    // Columns limited across the rectangle: it is drawn a row at a time
    // (DrawSpan leaves out the pixels outside them), as its loops along
    // runs of rows would draw those rows.
    const bool cut = x0 < p.writeLeft || x1 > p.writeRight;
    if (cut && (x1 <= p.writeLeft || x0 >= p.writeRight))
        return true;
    const bool replaces = filled && a.fill == FillSpan<FillMode::Replace>;
    const bool overOwed = p.owed && *p.owed && !IsEmpty(Intersect(drawn, (**p.owed).rect));
    // A rectangle of uniform rows over the owed fill may join the second
    // fill owed to its own rows; whatever else is drawn finds it written.
    const bool uniformOverFill =
        overOwed && (!replaces || !Contains(drawn, (**p.owed).rect)) && a.uniform && a.tv[0].b == 0;
    if (p.beside && !uniformOverFill)
        PayOwedFill(t, *p.beside);
    // The part of the owed fill this draws over, for a draw that finds it
    // written: each row is written just before it is drawn (every loop
    // below asks for the rows it draws first).
    FillUnder under(t);
    if (overOwed) {
        // The target is owed a fill here: an opaque fill over all of it
        // (below) and a rectangle of uniform rows draw without it; anything
        // else finds it written. A draw beside it leaves it owed.
        if (!replaces || !Contains(drawn, (**p.owed).rect)) {
            if (uniformOverFill) {
                DrawUniformOverFill(t, p, a, x0, x1, yStart, yEnd);
                return true;
            }
            if (filled) {
                PayOwedFill(t, *p.owed);
            } else {
                PendingFill fill = std::move(**p.owed);
                const SurfaceRect in = Intersect(drawn, fill.rect);
                under.Take(PartOf(fill, in), in.left == x0 && in.right == x1);
                KeepLargestAround(t, *p.owed, fill, drawn);
            }
        }
    }
    if (filled) {
        // One colour for every pixel.
        const Color4& f = a.flat;
        const uint32_t colour = uint32_t(f.a) << 24 | uint32_t(f.r) << 16 | uint32_t(f.g) << 8 | uint32_t(f.b);
        if (p.owed && replaces) {
            // Left to the target, which keeps it for the next draw (see
            // Surface::DeferFill); the value Replace writes. The target keeps
            // one fill: one this does not cover is written first.
            if (*p.owed && !Contains(drawn, (**p.owed).rect))
                PayOwedFill(t, *p.owed);
            *p.owed = PendingFill{drawn, colour & 0x00FFFFFF};
            return true;
        }
        const SurfaceRect written =
            cut ? SurfaceRect{std::max(x0, p.writeLeft), yStart, std::min(x1, p.writeRight), yEnd} : drawn;
        RowRuns(t, written, [&](uint32_t* first, int count) { a.fill(first, count, colour); });
        return true;
    }
    if (a.uniform && a.tv[0].b == 0) {
        // Each row samples one colour (see UniformSpan), from a v that is the
        // same all along the row in both triangles: the row as one span.
        for (int y = yStart; y < yEnd; ++y) {
            under.PayTo(y + 1);
            DrawSpan(t, p, a, y, x0, x1);
        }
        return true;
    }
    // Unturned, the texture's u does not change down the rectangle nor its v
    // across it (a zero term adds nothing to a sum rounded to fixed point);
    // when stepping u from x0 then gives every column's own value, any split
    // of a row gives the same values as the whole row.
    bool stepsExact = filled || (a.tu[0].c == 0 && a.tv[0].b == 0);
    const int64_t u0 = FixedAt(a.tu[0], x0, 0);
    if (stepsExact && !filled && !WholeFixedSteps(a.tu[0].a, a.tu[0].b, x0, x1)) {
        for (int x = x0 + 1; stepsExact && x <= x1; ++x)
            stepsExact = FixedAt(a.tu[0], x, 0) == u0 + int64_t(x - x0) * a.fastDtx;
    }
    if (stepsExact && a.run && !cut) {
        // Texel runs along the rows: u is the same for every row.
        // v steps down the rows exactly in the same way as u across them.
        const StageSetup& stage = p.stage[0];
        const bool vSteps = WholeFixedSteps(a.tv[0].a, a.tv[0].c, yStart, yEnd);
        const int64_t vFirst = FixedAt(a.tv[0], x0, yStart), vStep = ToFixed(a.tv[0].c);
        // Runs that step back along the texture rows (a sprite flipped left
        // to right) only go through blend planes.
        const bool mayReverse = a.planeAlpha != 0;
        const uint32_t* first = TexelRun(stage, a.linear[0], u0, vFirst, a.fastDtx, a.fastDty, x1 - x0, mayReverse);
        // The texels the runs read, a row pitch apart, with their size.
        const uint32_t* runTexels = stage.texels;
        int runWidth = stage.width, runHeight = stage.height;
        int64_t centre = a.linear[0] ? 32768 : 0;
        int source = kTexelSource;
        if (p.halfTexelMeans && vSteps && !first && vStep % 65536 == 0) {
            first = HalfTexelRun(stage, a.linear[0], u0, vFirst, a.fastDtx, a.fastDty, x1 - x0, runTexels, runWidth,
                                 runHeight, centre, mayReverse);
            source = MeansSource(stage.wrapU, stage.wrapV);
            // Half between texels across but not down: the row means at the
            // weight down, where the rows take whole texture rows a step.
            uint32_t wy = 0;
            if (!first && std::abs(vStep) == 65536 &&
                (first = RowMeansRun(stage, a.linear[0], u0, vFirst, a.fastDtx, a.fastDty, x1 - x0, p.scene,
                                     runTexels, runWidth, runHeight, centre, wy, mayReverse)) != nullptr)
                source = RowMeansSource(stage.wrapU, stage.wrapV, wy);
        }
        if (vSteps && first && vStep % 65536 == 0) {
            // Whole texture rows a step: where the first and the last row
            // lie inside the texture, every run is the first one moved on
            // by whole rows, as TexelRun would find it.
            const int64_t rowFirst = (vFirst - centre) >> 16;
            const int64_t rowLast = (vFirst + (yEnd - 1 - yStart) * vStep - centre) >> 16;
            if (std::min(rowFirst, rowLast) >= 0 && std::max(rowFirst, rowLast) < runHeight) {
                const ptrdiff_t rowStep = ptrdiff_t(vStep / 65536) * runWidth;
                const int n = x1 - x0;
                uint8_t* const corner = t.pixels + size_t(yStart) * size_t(t.pitch) + size_t(x0) * 4;
                const uint32_t tint = uint32_t(a.flat.r) << 16 | uint32_t(a.flat.g) << 8 | uint32_t(a.flat.b);
                const BlendPlanes blendPlanes =
                    a.planeAlpha != 0 ? BlendPlanesOf(*stage.texture, source, a.planeAlpha, tint, p.scene, runTexels,
                                                      runWidth, runHeight)
                                      : BlendPlanes{};
                if (const uint32_t* planes = blendPlanes.planes) {
                    const size_t count = size_t(runWidth) * size_t(runHeight);
                    const ptrdiff_t at = first - runTexels;
                    const uint32_t* rowChecks = planes + 2 * count + at / runWidth;
                    const ptrdiff_t checkStep = rowStep / runWidth;
                    const ShownTexels shown{planes + 2 * count + runHeight + (at / runWidth) * ShownWords(runWidth),
                                            checkStep * ptrdiff_t(ShownWords(runWidth)), int(at % runWidth)};
                    const bool wide = WideSpans();
                    const PlanesRectFn draw = PickPlanesRect(a.fastDtx < 0, wide);
                    // The texels the runs read carry the tint's colour.
                    const uint32_t* runFirst = blendPlanes.texels + at;
                    const Color4 white{a.flat.a, 255, 255, 255};
                    under.Cover(yStart, yEnd, wide, [&](int from, int to, const uint32_t* values) {
                        const int j = from - yStart;
                        draw(corner + ptrdiff_t(j) * t.pitch, t.pitch, runFirst + j * rowStep, planes + at + j * rowStep,
                             planes + count + at + j * rowStep, rowStep, rowChecks + j * checkStep, checkStep,
                             ShownTexels{shown.Row(j), shown.step, shown.column}, n, to - from, white, values);
                    });
                    return true;
                }
                if (a.fastDtx > 0) {
                    // The whole 8-pixel steps of all rows in one call, then
                    // what is left of each row: every pixel is drawn once, so
                    // the order does not count.
                    under.Cover(yStart, yEnd, a.rect != nullptr, [&](int from, int to, const uint32_t* values) {
                        const int j = from - yStart;
                        RunRows(corner + ptrdiff_t(j) * t.pitch, t.pitch, first + j * rowStep, rowStep, n, to - from,
                                a.flat, a.rect, a.run, values);
                    });
                    return true;
                }
            }
        }
        // A texture one texel high gives every row of pixels the same
        // samples (each row's two texture rows are its one row): they are
        // mixed once, below, rather than once a row.
        const bool oneTextureRow = stage.height == 1;
        // Filtered runs along the rows, all planned alike (u is the same for
        // every row), where no pixel goes by the general sprite loop.
        FilteredSpanPlan f;
        if (a.filtered && !oneTextureRow && PlanFilteredSpan(stage, u0, a.fastDtx, a.fastDty, x1 - x0, f) && f.from == 0 &&
            f.to == x1 - x0) {
            // Rows that step at most one texture row down from the one
            // above share their texture rows: each mixed along once.
            std::optional<MixedFilteredRows> mixed;
            if (a.mixedRun && std::abs(vStep) <= 65536 && MixedFilteredRows::Takes(u0, f))
                mixed.emplace(stage, u0, f, a.mixedRun);
            for (int y = yStart; y < yEnd; ++y) {
                under.PayTo(y + 1);
                const int64_t v = vSteps ? vFirst + (y - yStart) * vStep : FixedAt(a.tv[0], x0, y);
                uint32_t* const row = reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * size_t(t.pitch)) + x0;
                // A row whose samples are means (its v not found by whole
                // rows from the first's above, or its means made only now)
                // as a run over them.
                Color4 colour = a.flat;
                if (const uint32_t* means =
                        MeansRun(p, stage, a.linear[0], u0, v, a.fastDtx, a.fastDty, x1 - x0, colour)) {
                    a.run(row, means, x1 - x0, colour);
                    continue;
                }
                if (mixed)
                    mixed->Draw(row, v, a.flat, a.filtered);
                else
                    a.filtered(row, stage, u0, v, f.step, f.from, f.first, f.last, f.to, a.flat);
            }
            return true;
        }
        const auto rowV = [&](int y) { return vSteps ? vFirst + (y - yStart) * vStep : FixedAt(a.tv[0], x0, y); };
        // Filtered and magnified down the rows (a texture row serves two
        // rows of pixels or more), or a texture of one row: each texture row
        // mixed along once.
        if (a.filtered && a.fastDty == 0 && (oneTextureRow || std::abs(ToFixed(a.tv[0].c)) <= 32768) &&
            DrawMixedRows(t, stage, a.uniformBlend, a.flat, u0, a.fastDtx, x0, x1, yStart, yEnd, rowV, under))
            return true;
        for (int y = yStart; y < yEnd; ++y) {
            under.PayTo(y + 1);
            const int64_t v = rowV(y);
            const uint32_t* texels = TexelRun(stage, a.linear[0], u0, v, a.fastDtx, a.fastDty, x1 - x0);
            if (texels)
                a.run(reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * size_t(t.pitch)) + x0, texels, x1 - x0,
                      a.flat);
            else
                DrawSpan(t, p, a, y, x0, x1);
        }
        return true;
    }
    // Columns limited across a filtered rectangle (a band of a scene drawn
    // again): as DrawSpan draws each row, the written part of its run and
    // edges, with each texture row mixed along once.
    if (stepsExact && cut && a.mixedRun && a.filtered && a.run && p.stage[0].height > 1 &&
        std::abs(ToFixed(a.tv[0].c)) <= 65536) {
        const StageSetup& stage = p.stage[0];
        const int n = x1 - x0;
        FilteredSpanPlan f;
        if (PlanFilteredSpan(stage, u0, a.fastDtx, a.fastDty, n, f) && f.from == 0 && f.to == n &&
            MixedFilteredRows::Takes(u0, f)) {
            const int from = std::max(x0, p.writeLeft) - x0, to = std::min(x1, p.writeRight) - x0;
            const int first = std::clamp(f.first, from, to), last = std::clamp(f.last, first, to);
            MixedFilteredRows mixed(stage, u0, FilteredSpanPlan{f.step, from, first, last, to}, a.mixedRun);
            for (int y = yStart; y < yEnd; ++y) {
                under.PayTo(y + 1);
                const int64_t v = FixedAt(a.tv[0], x0, double(y));
                uint32_t* const row = reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * size_t(t.pitch)) + x0;
                Color4 colour = a.flat;
                if (const uint32_t* means = MeansRun(p, stage, a.linear[0], u0, v, a.fastDtx, a.fastDty, n, colour)) {
                    a.run(row + from, means + from, to - from, colour);
                    continue;
                }
                mixed.Draw(row, v, a.flat, a.filtered);
            }
            return true;
        }
    }
#if ORVO_SOFT_SPANS_AVX2
    if (!stepsExact && !cut && DrawBilinearRows(t, p, a, clip, top, bottom, x0, x1, yStart, yEnd, under))
        return true;
#endif
    for (int y = yStart; y < yEnd; ++y) {
        under.PayTo(y + 1);
        if (stepsExact) {
            DrawSpan(t, p, a, y, x0, x1);
            continue;
        }
        const int xm = ColumnOf(EdgeX(top, bottom, y), clip);
        bool whole = xm == x0 || xm == x1;
        if (!whole) {
            const double fy = y;
            const int64_t steps = xm - x0;
            whole = FixedAt(a.tu[0], xm, fy) == FixedAt(a.tu[0], x0, fy) + steps * a.fastDtx &&
                    FixedAt(a.tv[0], xm, fy) == FixedAt(a.tv[0], x0, fy) + steps * a.fastDty;
        }
        if (whole) {
            DrawSpan(t, p, a, y, x0, x1);
        } else {
            DrawSpan(t, p, a, y, x0, xm);
            DrawSpan(t, p, a, y, xm, x1);
        }
    }
    return true;
}

// Whether the pixels [xm, end) of row y of `right` come out the same when
// drawn as the continuation of a span of `left` from x0: both are drawn by
// the same span loop with one diffuse colour (or the same fill), and the
// texel coordinates stepped from x0 meet those `right` starts from at xm
// with the same step. Every span loop gives each pixel from its own
// stepped coordinates alone, so the joined span draws the same pixels.
bool SpansJoin(const Triangle& left, const Triangle& right, int y, int x0, int xm) {
    const auto sameColour = [](const Color4& c, const Color4& d) {
        return c.a == d.a && c.r == d.r && c.g == d.g && c.b == d.b;
    };
    if (left.gouraud || right.gouraud || !sameColour(left.flat, right.flat))
        return false;
    if (left.fill || right.fill)
        return left.fill == right.fill && !left.fast && !right.fast;
    if (!left.fast || left.fast != right.fast || left.run != right.run || left.filtered != right.filtered ||
        left.linear[0] != right.linear[0] || left.fastDtx != right.fastDtx || left.fastDty != right.fastDty)
        return false;
    const double fy = y;
    const int64_t steps = xm - x0;
    return FixedAt(left.tu[0], x0, fy) + steps * left.fastDtx == FixedAt(right.tu[0], xm, fy) &&
           FixedAt(left.tv[0], x0, fy) + steps * left.fastDty == FixedAt(right.tv[0], xm, fy);
}

// Two spans of row y that meet at xm, [x0, xm) of `left` and [xm, x1) of
// `right`, both filtered sprite spans of one diffuse colour stepping the
// same (dtx, dty) across texture rows, drawn by one call of the 8-pixel
// filtered loop: each part's pixels from the coordinates its own span
// starts with, as DrawSpan gives them. The loop stops where a step would
// need addressing; the rest of each part goes by its own span loop. False,
// drawing nothing, where this does not apply.
bool DrawSpanPair(const Target& t, const Pipeline& p, const Triangle& left, const Triangle& right, int y, int x0,
                  int xm, int x1) {
#if ORVO_SOFT_SPANS_AVX2
    const Color4 &d = left.flat, &e = right.flat;
    if (!left.pair || left.pair != right.pair || left.fast != right.fast || left.fastDty == 0 ||
        left.fastDtx != right.fastDtx || left.fastDty != right.fastDty || d.a != e.a || d.r != e.r || d.g != e.g ||
        d.b != e.b)
        return false;
    const StageSetup& s = p.stage[0];
    const double fy = y;
    const int64_t dtx = left.fastDtx, dty = left.fastDty, m = xm - x0, n = x1 - x0;
    const int64_t txL = FixedAt(left.tu[0], x0, fy), tyL = FixedAt(left.tv[0], x0, fy);
    const int64_t txR = FixedAt(right.tu[0], xm, fy), tyR = FixedAt(right.tv[0], xm, fy);
    // Every lane's coordinates, stepped from the left start over the span
    // and a step past it, and the right part's offset from them, well
    // inside 32 bits.
    const int64_t limit = int64_t(1) << 29;
    const auto small = [&](int64_t v) { return std::abs(v) < limit; };
    if (!small(txL) || !small(tyL) || !small(txR) || !small(tyR) || !small(dtx) || !small(dty) ||
        !small((n + 8) * dtx) || !small((n + 8) * dty) || s.width >= 32768 || s.height >= 32768)
        return false;
    const int64_t ddx = txR - (txL + m * dtx), ddy = tyR - (tyL + m * dty);
    uint32_t* row = reinterpret_cast<uint32_t*>(t.pixels + size_t(y) * size_t(t.pitch));
    const int done = left.pair(row + x0, s.texels, s.width, s.height, int32_t(txL), int32_t(dtx), int32_t(tyL),
                               int32_t(dty), int(n), int(m), int32_t(ddx), int32_t(ddy), uint32_t(d.a), uint32_t(d.r),
                               uint32_t(d.g), uint32_t(d.b), s.clearOutside);
    if (done < n) {
        int64_t c[4], dc[4] = {};
        for (int i = 0; i < 4; ++i)
            c[i] = left.gouraud ? FixedAt(left.diff[i], x0, fy) : left.diffuseFixed[i];
        if (done < m)
            left.fast(t, s, y, x0 + done, xm, txL + done * dtx, tyL + done * dty, dtx, dty, c, dc);
        const int64_t from = std::max(m, int64_t(done));
        right.fast(t, s, y, int(x0 + from), x1, txR + (from - m) * dtx, tyR + (from - m) * dty, dtx, dty, c, dc);
    }
    return true;
#else
    (void)t, (void)p, (void)left, (void)right, (void)y, (void)x0, (void)xm, (void)x1;
    return false;
#endif
}

// Two triangles drawn a row at a time: in each row the first one's span,
// then the second one's, so that a pixel both cover still gets the first
// before the second. Where the two spans meet (at a shared edge, as in a
// turned sprite's quad) and join (SpansJoin), the row goes as one span.
// False, drawing nothing, where the sprite and fill loops do not apply or
// a triangle has nothing to draw.
bool DrawTriangleRows(const Target& t, Pipeline& p, const Clip& clip, const RVertex (&first)[3],
                      const RVertex (&second)[3]) {
    if (p.fastSpans && WhollyOutside({&first[0], &first[1], &first[2], &second[0], &second[1], &second[2]}, clip))
        return true;
    Triangle a, b;
    if (!p.fastSpans || !SetUpTriangle(p, t.bytes, first[0], first[1], first[2], a) ||
        !SetUpTriangle(p, t.bytes, second[0], second[1], second[2], b))
        return false;
    if ((!a.fast && !a.fill) || (!b.fast && !b.fill) || a.linear[0] != b.linear[0])
        return false;
    UseFilters(p, a);
    int aStart, aEnd, bStart, bEnd;
    TriangleRows(a, clip, aStart, aEnd);
    TriangleRows(b, clip, bStart, bEnd);
    const int yStart = std::min(aStart, bStart), yEnd = std::max(aEnd, bEnd);
    for (int y = yStart; y < yEnd; ++y) {
        int a0 = 0, a1 = 0, b0 = 0, b1 = 0;
        const bool inA = y >= aStart && y < aEnd && TriangleSpan(a, clip, y, a0, a1);
        const bool inB = y >= bStart && y < bEnd && TriangleSpan(b, clip, y, b0, b1);
        if (inA && inB) {
            // The pair loop writes both spans whole; with limited columns
            // the spans go by DrawSpan, which gives their pixels the same.
            if (!p.windowed && ((a1 == b0 && DrawSpanPair(t, p, a, b, y, a0, b0, b1)) ||
                                (b1 == a0 && DrawSpanPair(t, p, b, a, y, b0, a0, a1))))
                continue;
            if (a1 == b0 && SpansJoin(a, b, y, a0, b0)) {
                DrawSpan(t, p, a, y, a0, b1);
                continue;
            }
            if (b1 == a0 && SpansJoin(b, a, y, b0, a0)) {
                DrawSpan(t, p, b, y, b0, a1);
                continue;
            }
        }
        if (inA)
            DrawSpan(t, p, a, y, a0, a1);
        if (inB)
            DrawSpan(t, p, b, y, b0, b1);
    }
    return true;
}

// Two triangles of a list that share an edge, drawn as one rectangle
// where that edge is the diagonal of one (as a sprite's quad is sent), or
// else a row at a time.
bool DrawTrianglePair(const Target& t, Pipeline& p, const Clip& clip, const RVertex (&a)[3], const RVertex (&b)[3]) {
    if (!p.fastSpans)
        return false;
    const auto samePlace = [](const RVertex& x, const RVertex& y) { return x.x == y.x && x.y == y.y; };
    // The corner of each triangle that the other one lacks.
    int onlyA = -1, onlyB = -1, shared = 0;
    for (int i = 0; i < 3; ++i) {
        const bool inB = samePlace(a[i], b[0]) || samePlace(a[i], b[1]) || samePlace(a[i], b[2]);
        shared += inB ? 1 : 0;
        if (!inB)
            onlyA = i;
        if (!(samePlace(b[i], a[0]) || samePlace(b[i], a[1]) || samePlace(b[i], a[2])))
            onlyB = i;
    }
    if (shared != 2 || onlyA < 0 || onlyB < 0)
        return false;
    if (DrawRectangle(t, p, clip, a, b, a[onlyA], a[(onlyA + 1) % 3], a[(onlyA + 2) % 3], b[onlyB]))
        return true;
    PayOwedFills(t, p);
    return DrawTriangleRows(t, p, clip, a, b);
}

// ---- lines ---------------------------------------------------------------------

// Steps along the major axis over the pixel centres from the first end
// point, leaving out the last one, so joined segments share no pixel.
void DrawLineSegment(const Target& t, Pipeline& p, const Clip& clip, const RVertex& a, const RVertex& b) {
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    if (dx == 0.0 && dy == 0.0)
        return;
    const bool xMajor = std::fabs(dx) >= std::fabs(dy);
    const double start = xMajor ? a.x : a.y, delta = xMajor ? dx : dy;
    if (!std::isfinite(start) || !std::isfinite(delta))
        return;
    const int step = delta > 0 ? 1 : -1;
    // Only the part of the major axis inside the clip is walked.
    const double lo = xMajor ? clip.left - 1 : clip.top - 1, hi = xMajor ? clip.right + 1 : clip.bottom + 1;
    const int first = int(std::clamp(std::floor(start + 0.5), lo, hi));
    const int last = int(std::clamp(std::floor(start + delta + 0.5), lo, hi));  // excluded
    if ((last - first) * step <= 0)
        return;
    for (int i = 0; i < kTextureStages; ++i)
        p.stage[i].linear = p.stage[i].linearMag;
    for (int m = first; m != last; m += step) {
        const double tRaw = (m - start) / delta;
        const double tt = std::clamp(tRaw, 0.0, 1.0);
        const double minor = xMajor ? a.y + tt * dy : a.x + tt * dx;
        const int n = int(std::clamp(std::floor(minor + 0.5), -1.0e6, 1.0e6));
        const int x = xMajor ? m : n, y = xMajor ? n : m;
        if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom || x < p.writeLeft ||
            x >= p.writeRight)
            continue;
        const auto lerp = [&](int attr) { return double(a.attr[attr]) + tt * (double(b.attr[attr]) - a.attr[attr]); };
        PixelInput in{};
        in.diffuse = {FixedToChannel(ToFixed(lerp(DiffA))), FixedToChannel(ToFixed(lerp(DiffR))),
                      FixedToChannel(ToFixed(lerp(DiffG))), FixedToChannel(ToFixed(lerp(DiffB)))};
        in.specR = FixedToChannel(ToFixed(lerp(SpecR)));
        in.specG = FixedToChannel(ToFixed(lerp(SpecG)));
        in.specB = FixedToChannel(ToFixed(lerp(SpecB)));
        for (int i = 0; i < kTextureStages; ++i) {
            const StageSetup& s = p.stage[i];
            in.tx[i] = ToFixed(lerp(s.uAttr) * s.width);
            in.ty[i] = ToFixed(lerp(s.vAttr) * s.height);
        }
        ShadePixel(t, p, x, y, in);
    }
}

}  // namespace

SoftDevice3D::SoftDevice3D(const Device3DCaps& caps) : Device3D(caps) {}

void SoftDevice3D::AllowWideSpans(bool allowed) { gWideSpansAllowed.store(allowed); }

D3DResult SoftDevice3D::EndScene() {
    ++mScenes;
    if (mTarget)
        mTarget->SettleFill();
    return Device3D::EndScene();
}

namespace {

Clip ViewportClip(const Viewport3D& vp, const Surface& target) {
    Clip c;
    c.left = std::max(0, vp.x);
    c.top = std::max(0, vp.y);
    c.right = std::min(target.Width(), vp.x + vp.width);
    c.bottom = std::min(target.Height(), vp.y + vp.height);
    return c;
}

}  // namespace

void SoftDevice3D::LimitColumns(int left, int right) {
    mColumnsLeft = left;
    mColumnsRight = right;
}

void SoftDevice3D::DoClear(uint32_t argb) {
    const Clip clip = ViewportClip(mState.viewport, *mTarget);
    SurfaceRect r{std::max(clip.left, mColumnsLeft), clip.top, std::min(clip.right, mColumnsRight), clip.bottom};
    if (r.left >= r.right || r.top >= r.bottom)
        return;
    mTarget->ColorFill(&r, mTarget->Format().FromArgb(argb));
}

void SoftDevice3D::DoDraw(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count) {
    const Clip clip = ViewportClip(mState.viewport, *mTarget);
    // The columns written: the clip's, or fewer where they are limited.
    const int writeLeft = std::max(clip.left, mColumnsLeft), writeRight = std::min(clip.right, mColumnsRight);
    if (writeLeft >= writeRight || clip.top >= clip.bottom)
        return;
    // Only the pixels around the vertices count as changed.
    const SurfaceRect writes =
        DrawBounds(vertexFormat, vertices, count, SurfaceRect{writeLeft, clip.top, writeRight, clip.bottom});
    if (writes.left >= writes.right || writes.top >= writes.bottom)
        return;
    // A fill the target keeps instead of doing (left by an earlier draw)
    // becomes this draw's to write, unless the draw stays clear of it; then
    // it is only held (the lock would carry it out) and given back.
    std::optional<PendingFill> owed, held, beside;
    if (mTarget->Format().BytesPerPixel() == 4) {
        PendingFill taken;
        if (mTarget->TakeFill(taken)) {
            if (!IsEmpty(Intersect(writes, taken.rect)))
                owed = std::move(taken);
            else
                held = std::move(taken);
        }
        if (mTarget->TakeFillBeside(taken))
            beside = std::move(taken);
    }
    const auto giveBack = [&](std::optional<PendingFill>& fill, const Target* t) {
        if (fill && !mTarget->DeferFill(std::move(*fill)) && t)
            PayOwedFill(*t, fill);
    };
    // Given back after the first fill, which would carry it out.
    const auto giveBackBeside = [&](const Target* t) {
        if (beside && !mTarget->DeferFillBeside(std::move(*beside)) && t)
            PayOwedFill(*t, beside);
    };
    SurfaceLock lock;
    if (mTarget->Lock(lock, &writes) != SurfaceCode::Ok) {
        giveBack(owed, nullptr);
        giveBack(held, nullptr);
        giveBackBeside(nullptr);
        return;
    }
    const Target target{lock.pixels, lock.pitch, lock.format.BytesPerPixel()};
    Pipeline pipeline = BuildPipeline(mState, vertexFormat, lock.format);
    pipeline.fastSpans = mFastSpans;
    pipeline.halfTexelMeans = mHalfTexelMeans;
    pipeline.blendPlanes = mBlendPlanes;
    pipeline.writeLeft = writeLeft;
    pipeline.writeRight = writeRight;
    pipeline.windowed = writeLeft > clip.left || writeRight < clip.right;
    pipeline.scene = mScenes;
    const auto vertex = [&](int i) { return ReadVertex(vertexFormat, vertices, i); };
    // One rectangle may draw over the owed fill, or leave a fill of its own
    // to the target; whatever else is drawn finds the owed fill written.
    // With limited columns nothing is owed or left owed: a fill would reach
    // past them.
    const bool oneRectangle = target.bytes == 4 && !pipeline.windowed &&
                              ((type == PrimitiveType::TriangleList && count == 6) ||
                               (type != PrimitiveType::LineStrip && count == 4));
    if (oneRectangle) {
        pipeline.owed = &owed;
        pipeline.beside = &beside;
    } else {
        PayOwedFill(target, owed);
        PayOwedFill(target, beside);
    }
    const auto payOwed = [&] {
        PayOwedFill(target, owed);
        PayOwedFill(target, beside);
        pipeline.owed = nullptr;
        pipeline.beside = nullptr;
    };

    switch (type) {
    case PrimitiveType::LineStrip:
        for (int i = 0; i + 1 < count; ++i)
            DrawLineSegment(target, pipeline, clip, vertex(i), vertex(i + 1));
        break;
    case PrimitiveType::TriangleList:
        for (int i = 0; i + 2 < count;) {
            const RVertex a[3] = {vertex(i), vertex(i + 1), vertex(i + 2)};
            if (i + 5 < count) {
                const RVertex b[3] = {vertex(i + 3), vertex(i + 4), vertex(i + 5)};
                if (DrawTrianglePair(target, pipeline, clip, a, b)) {
                    i += 6;
                    continue;
                }
            }
            payOwed();
            DrawTriangle(target, pipeline, clip, a[0], a[1], a[2]);
            i += 3;
        }
        break;
    case PrimitiveType::TriangleStrip:
        if (count == 4) {
            const RVertex v[4] = {vertex(0), vertex(1), vertex(2), vertex(3)};
            if (DrawRectangle(target, pipeline, clip, {v[0], v[1], v[2]}, {v[1], v[2], v[3]}, v[0], v[1], v[2], v[3]))
                break;
            payOwed();
            if (DrawTriangleRows(target, pipeline, clip, {v[0], v[1], v[2]}, {v[1], v[2], v[3]}))
                break;
        }
        for (int i = 0; i + 2 < count; ++i)
            DrawTriangle(target, pipeline, clip, vertex(i), vertex(i + 1), vertex(i + 2));
        break;
    case PrimitiveType::TriangleFan: {
        const RVertex centre = vertex(0);
        if (count == 4) {
            const RVertex v1 = vertex(1), v2 = vertex(2), v3 = vertex(3);
            if (DrawRectangle(target, pipeline, clip, {centre, v1, v2}, {centre, v2, v3}, v1, centre, v2, v3))
                break;
            payOwed();
            if (DrawTriangleRows(target, pipeline, clip, {centre, v1, v2}, {centre, v2, v3}))
                break;
        }
        for (int i = 1; i + 1 < count; ++i)
            DrawTriangle(target, pipeline, clip, centre, vertex(i), vertex(i + 1));
        break;
    }
    }
    // What is still owed stays with the target for the next draw, unless
    // the target is one that does every fill at once. The two fills lie
    // apart: the target keeps one and carries out the other, so the one
    // this draw may have left goes last.
    giveBack(held, &target);
    giveBack(owed, &target);
    giveBackBeside(&target);
    mTarget->Unlock();
}

}  // namespace Platform
