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

template <SpanBlend Mode, bool Tinted>
int RunSpanAvx2(uint32_t* dst, const uint32_t* texels, int count, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return RunSpanT<OpsAvx2, Mode, Tinted>(dst, texels, count, TintLanesT<OpsAvx2>(a, r, g, b));
}

template int RunSpanAvx2<SpanBlend::Normal, false>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                   uint32_t);
template int RunSpanAvx2<SpanBlend::Normal, true>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                  uint32_t);
template int RunSpanAvx2<SpanBlend::Additive, false>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                     uint32_t);
template int RunSpanAvx2<SpanBlend::Additive, true>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                    uint32_t);

int FillSpanAvx2(uint32_t* dst, int count, uint32_t colour, bool additive) {
    return additive ? FillSpanT<OpsAvx2, SpanBlend::Additive>(dst, count, colour)
                    : FillSpanT<OpsAvx2, SpanBlend::Normal>(dst, count, colour);
}

}  // namespace Platform

#pragma GCC pop_options
#endif
