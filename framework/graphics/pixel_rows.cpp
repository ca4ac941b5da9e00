#include "framework/graphics/pixel_rows.hpp"

#include "framework/graphics/pixel_blend.hpp"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace Orvo {

namespace {

uint32_t Sat(uint32_t v) {
    return v > 255 ? 255 : v;
}

uint32_t AddPixel(uint32_t d, uint32_t kr, uint32_t kg, uint32_t kb) {
    return (d & 0xFF000000u) | (Sat(((d >> 16) & 0xFF) + kr) << 16) | (Sat(((d >> 8) & 0xFF) + kg) << 8) |
           Sat((d & 0xFF) + kb);
}

#ifdef __SSE2__
// Four pixels as two registers of 16-bit channels (b, g, r, a per pixel).
struct Wide {
    __m128i lo, hi;
};

inline Wide Widen(__m128i v) {
    const __m128i zero = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(v, zero), _mm_unpackhi_epi8(v, zero)};
}

inline __m128i Narrow(const Wide& w) {
    return _mm_packus_epi16(w.lo, w.hi);
}

// Each pixel's alpha lane copied into its four lanes.
inline __m128i BroadcastAlpha(__m128i v16) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v16, 0xFF), 0xFF);
}

inline bool AllOpaque(__m128i d) {
    const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
    return _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(d, alpha), alpha)) == 0xFFFF;
}

// (s * w + d * (256 - w)) >> 8 per 16-bit lane; every product and the sum
// stay below 65536, so the 16-bit arithmetic is exact.
inline __m128i Mix16(__m128i s, __m128i d, __m128i w) {
    const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s, w), _mm_mullo_epi16(d, iw)), 8);
}

// Four pixels over an opaque destination with per-pixel weights w (16-bit,
// broadcast per pixel); alpha becomes 255.
inline __m128i MixOpaque(const Wide& s, const Wide& d, const Wide& w) {
    const __m128i out = Narrow({Mix16(s.lo, d.lo, w.lo), Mix16(s.hi, d.hi, w.hi)});
    return _mm_or_si128(out, _mm_set1_epi32(int(0xFF000000u)));
}
#endif

}  // namespace

void BlendRow(uint32_t* d, const uint32_t* s, int n) {
    const BlendTables& t = GetBlendTables();
    int i = 0;
#ifdef __SSE2__
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        if (!AllOpaque(dv)) {
            for (int k = i; k < i + 4; ++k) {
                const uint32_t a = s[k] >> 24;
                if (a)
                    d[k] = BlendNormal(d[k], s[k], a, t);
            }
            continue;
        }
        // Over an opaque destination the weight is the source alpha, and a
        // weight of 0 gives the destination back unchanged.
        const Wide sw = Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        const Wide w = {BroadcastAlpha(sw.lo), BroadcastAlpha(sw.hi)};
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), MixOpaque(sw, Widen(dv), w));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t a = s[i] >> 24;
        if (a)
            d[i] = BlendNormal(d[i], s[i], a, t);
    }
}

void BlendRowTinted(uint32_t* d, const uint32_t* s, int n, uint32_t ca, uint32_t cr, uint32_t cg, uint32_t cb) {
    const BlendTables& t = GetBlendTables();
    auto one = [&](int k) {
        const uint32_t a = Div255(ca * (s[k] >> 24));
        if (a)
            d[k] = BlendNormal(d[k], ScaleRgb3(s[k], cr, cg, cb), a, t);
    };
    int i = 0;
#ifdef __SSE2__
    const __m128i factors = _mm_set_epi16(short(ca), short(cr), short(cg), short(cb), short(ca), short(cr),
                                          short(cg), short(cb));
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    auto tint = [&](__m128i s16, __m128i& rgb, __m128i& w) {
        const __m128i prod = _mm_mullo_epi16(s16, factors);  // < 65536
        // Colour lanes: prod >> 8. Alpha lane: prod / 255 as
        // (prod * 32897) >> 23, exact below 65281.
        const __m128i alpha = _mm_srli_epi16(_mm_mulhi_epu16(prod, _mm_set1_epi16(short(32897))), 7);
        rgb = _mm_and_si128(_mm_srli_epi16(prod, 8), colourLanes);
        w = BroadcastAlpha(alpha);
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        if (!AllOpaque(dv)) {
            for (int k = i; k < i + 4; ++k)
                one(k);
            continue;
        }
        const Wide sw = Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        Wide rgb, w;
        tint(sw.lo, rgb.lo, w.lo);
        tint(sw.hi, rgb.hi, w.hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), MixOpaque(rgb, Widen(dv), w));
    }
#endif
    for (; i < n; ++i)
        one(i);
}

void BlendRowOverOpaque(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
#ifdef __SSE2__
    // Blue is the sum of the two truncated products; red and green the
    // truncated sum.
    const __m128i blueLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    auto mix = [&](__m128i s16, __m128i d16) {
        const __m128i w = BroadcastAlpha(s16);
        const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
        const __m128i p1 = _mm_mullo_epi16(s16, w);
        const __m128i p2 = _mm_mullo_epi16(d16, iw);
        const __m128i whole = _mm_srli_epi16(_mm_add_epi16(p1, p2), 8);
        const __m128i split = _mm_add_epi16(_mm_srli_epi16(p1, 8), _mm_srli_epi16(p2, 8));
        return _mm_or_si128(_mm_and_si128(blueLanes, split), _mm_andnot_si128(blueLanes, whole));
    };
    for (; i + 4 <= n; i += 4) {
        const Wide sw = Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        const Wide dw = Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i)));
        const __m128i out = Narrow({mix(sw.lo, dw.lo), mix(sw.hi, dw.hi)});
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_or_si128(out, _mm_set1_epi32(int(0xFF000000u))));
    }
#endif
    for (; i < n; ++i)
        d[i] = BlendOverOpaque(d[i], s[i], s[i] >> 24);
}

void CopyOrBlendRowOverOpaque(uint32_t* d, const uint32_t* s, int n) {
    int i = 0;
#ifdef __SSE2__
    const __m128i blueLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);
    const __m128i alphaBits = _mm_set1_epi32(int(0xFF000000u));
    const __m128i zero = _mm_setzero_si128();
    auto mix = [&](__m128i s16, __m128i d16) {
        const __m128i w = BroadcastAlpha(s16);
        const __m128i iw = _mm_sub_epi16(_mm_set1_epi16(256), w);
        const __m128i p1 = _mm_mullo_epi16(s16, w);
        const __m128i p2 = _mm_mullo_epi16(d16, iw);
        const __m128i whole = _mm_srli_epi16(_mm_add_epi16(p1, p2), 8);
        const __m128i split = _mm_add_epi16(_mm_srli_epi16(p1, 8), _mm_srli_epi16(p2, 8));
        return _mm_or_si128(_mm_and_si128(blueLanes, split), _mm_andnot_si128(blueLanes, whole));
    };
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i alpha = _mm_and_si128(sv, alphaBits);
        const __m128i opaque = _mm_cmpeq_epi32(alpha, alphaBits);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        const int opaqueBits = _mm_movemask_epi8(opaque);
        if (opaqueBits == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), sv);
            continue;
        }
        if (_mm_movemask_epi8(clear) == 0xFFFF)
            continue;
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        const Wide sw = Widen(sv), dw = Widen(dv);
        __m128i out = _mm_or_si128(Narrow({mix(sw.lo, dw.lo), mix(sw.hi, dw.hi)}), alphaBits);
        out = _mm_or_si128(_mm_and_si128(opaque, sv), _mm_andnot_si128(opaque, out));
        out = _mm_or_si128(_mm_and_si128(clear, dv), _mm_andnot_si128(clear, out));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), out);
    }
#endif
    for (; i < n; ++i) {
        const uint32_t a = s[i] >> 24;
        if (a == 255)
            d[i] = s[i];
        else if (a != 0)
            d[i] = BlendOverOpaque(d[i], s[i], a);
    }
}

void FillRowBlend(uint32_t* d, int n, uint32_t rgb, uint32_t sa) {
    const BlendTables& t = GetBlendTables();
    int i = 0;
#ifdef __SSE2__
    const Wide sw = Widen(_mm_set1_epi32(int(rgb)));
    const Wide w = {_mm_set1_epi16(short(sa)), _mm_set1_epi16(short(sa))};
    for (; i + 4 <= n; i += 4) {
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        if (!AllOpaque(dv)) {
            for (int k = i; k < i + 4; ++k)
                d[k] = BlendNormal(d[k], rgb, sa, t);
            continue;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), MixOpaque(sw, Widen(dv), w));
    }
#endif
    for (; i < n; ++i)
        d[i] = BlendNormal(d[i], rgb, sa, t);
}

void AddRow(uint32_t* d, const uint32_t* s, int n, bool withAlpha) {
    int i = 0;
#ifdef __SSE2__
    const __m128i colour = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        __m128i k;
        if (withAlpha) {
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_srli_epi32(sv, 24), _mm_setzero_si128())) == 0xFFFF)
                continue;  // nothing to add
            const Wide sw = Widen(sv);
            const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(sw.lo, BroadcastAlpha(sw.lo)), 8);
            const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(sw.hi, BroadcastAlpha(sw.hi)), 8);
            k = _mm_packus_epi16(lo, hi);
        } else {
            k = sv;
        }
        k = _mm_and_si128(k, colour);  // the destination alpha stays
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(dv, k));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t p = s[i];
        const uint32_t a = withAlpha ? (p >> 24) : 256;
        d[i] = AddPixel(d[i], (((p >> 16) & 0xFF) * a) >> 8, (((p >> 8) & 0xFF) * a) >> 8, ((p & 0xFF) * a) >> 8);
    }
}

void AddRowTinted(uint32_t* d, const uint32_t* s, int n, bool withAlpha, uint32_t fr, uint32_t fg, uint32_t fb) {
    int i = 0;
#ifdef __SSE2__
    const __m128i factors = _mm_set_epi16(0, short(fr), short(fg), short(fb), 0, short(fr), short(fg), short(fb));
    auto k16 = [&](__m128i s16) {
        const __m128i prod = _mm_mullo_epi16(s16, factors);  // s * f < 65536
        if (withAlpha)
            return _mm_mulhi_epu16(prod, BroadcastAlpha(s16));  // (s * f * sa) >> 16
        return _mm_srli_epi16(prod, 8);
    };
    for (; i + 4 <= n; i += 4) {
        const Wide sw = Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i)));
        const __m128i k = _mm_packus_epi16(k16(sw.lo), k16(sw.hi));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), _mm_adds_epu8(dv, k));
    }
#endif
    for (; i < n; ++i) {
        const uint32_t p = s[i];
        const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
        if (withAlpha) {
            const uint32_t a = p >> 24;
            d[i] = AddPixel(d[i], (r * fr * a) >> 16, (g * fg * a) >> 16, (b * fb * a) >> 16);
        } else {
            d[i] = AddPixel(d[i], (r * fr) >> 8, (g * fg) >> 8, (b * fb) >> 8);
        }
    }
}

}  // namespace Orvo
