// The 8-pixel (AVX2) forms of the software device's span kernels. Only the
// functions defined after the target switch below use AVX2; the device
// calls them only on processors that have it.
#include "platform/soft3d/soft_spans.hpp"

#if ORVO_SOFT_SPANS_AVX2
#include <immintrin.h>

#pragma GCC push_options
#pragma GCC target("avx2")

#include "platform/soft3d/soft_spans_simd.hpp"
#include "platform/vector_ops_avx2.hpp"

namespace Platform {

// Returns how many pixels it drew, in whole steps of 8, and leaves the rest to the caller: of 21
// pixels it draws 16 and returns 16. Untinted forms still build the tint lanes, but the kernel
// ignores them.
template <SpanBlend Mode, bool Tinted>
int RunSpanAvx2(uint32_t* dst, const uint32_t* texels, int count, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return RunSpanT<OpsAvx2, Mode, Tinted>(dst, texels, count, TintLanesT<OpsAvx2>(a, r, g, b));
}

// The template's body is in this source file, so other sources can link only to the combinations
// instantiated here. A new blend mode needs its own pair.
template int RunSpanAvx2<SpanBlend::Normal, false>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                   uint32_t);
template int RunSpanAvx2<SpanBlend::Normal, true>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                  uint32_t);
template int RunSpanAvx2<SpanBlend::Additive, false>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                     uint32_t);
template int RunSpanAvx2<SpanBlend::Additive, true>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                    uint32_t);

// dstPitch counts bytes and texelPitch counts texels, following the pointer types they are added
// to. Nothing is returned: the last count % 8 columns of each row stay undrawn, and the caller has
// to draw them.
template <SpanBlend Mode, bool Tinted>
void RunRectAvx2(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, ptrdiff_t texelPitch, int count, int h,
                 uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    const auto tint = TintLanesT<OpsAvx2>(a, r, g, b);
    // Rounds down to a multiple of 8, so 21 becomes 16 and every row stops at the same column.
    const int whole = count & ~7;
    for (int j = 0; j < h; ++j, dst += dstPitch, texels += texelPitch)
        RunSpanT<OpsAvx2, Mode, Tinted>(reinterpret_cast<uint32_t*>(dst), texels, whole, tint);
}

#define ORVO_RUN_RECT(mode, tinted)                                                                              \
    template void RunRectAvx2<mode, tinted>(uint8_t*, int32_t, const uint32_t*, ptrdiff_t, int, int, uint32_t, \
                                            uint32_t, uint32_t, uint32_t);
ORVO_RUN_RECT(SpanBlend::Normal, false)
ORVO_RUN_RECT(SpanBlend::Normal, true)
ORVO_RUN_RECT(SpanBlend::Additive, false)
ORVO_RUN_RECT(SpanBlend::Additive, true)
#undef ORVO_RUN_RECT

int FillSpanAvx2(uint32_t* dst, int count, uint32_t colour, bool additive) {
    // The blend is chosen once per span, which keeps the test out of the pixel loop. As with
    // RunSpanAvx2, the caller draws what the returned count leaves over.
    return additive ? FillSpanT<OpsAvx2, SpanBlend::Additive>(dst, count, colour)
                    : FillSpanT<OpsAvx2, SpanBlend::Normal>(dst, count, colour);
}

}  // namespace Platform

#pragma GCC pop_options
#endif
