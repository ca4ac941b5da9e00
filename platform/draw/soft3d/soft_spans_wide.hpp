// The device's 8-pixel kernels (soft_spans.hpp) that are the same loops
// over either 8-pixel form: included, inside namespace Platform, by
// soft_spans_avx2.cpp (natively) and soft_spans_wasm.cpp (in the browser),
// each of which first names its ops `WideOps` and its step over a row's
// last count & 7 pixels `WidePartStep` and its bilinear span
// `WideBilinearSpan`.
#pragma once

template <SpanBlend Mode, bool Tinted>
int RunSpanAvx2(uint32_t* dst, const uint32_t* texels, int count, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return RunSpanT<WideOps, Mode, Tinted>(dst, texels, count, TintLanesT<WideOps>(a, r, g, b));
}

template int RunSpanAvx2<SpanBlend::Normal, false>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                   uint32_t);
template int RunSpanAvx2<SpanBlend::Normal, true>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                  uint32_t);
template int RunSpanAvx2<SpanBlend::Additive, false>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                     uint32_t);
template int RunSpanAvx2<SpanBlend::Additive, true>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t,
                                                    uint32_t);

template <SpanBlend Mode, bool Tinted>
void RunRectAvx2(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, ptrdiff_t texelPitch, int count, int h,
                 uint32_t a, uint32_t r, uint32_t g, uint32_t b, const uint32_t* under) {
    RunRectT<WideOps, Mode, Tinted>(dst, dstPitch, texels, texelPitch, count, h, a, r, g, b, under);
}

#define ORVO_RUN_RECT(mode, tinted)                                                                              \
    template void RunRectAvx2<mode, tinted>(uint8_t*, int32_t, const uint32_t*, ptrdiff_t, int, int, uint32_t, \
                                            uint32_t, uint32_t, uint32_t, const uint32_t*);
ORVO_RUN_RECT(SpanBlend::Normal, false)
ORVO_RUN_RECT(SpanBlend::Normal, true)
ORVO_RUN_RECT(SpanBlend::Additive, false)
ORVO_RUN_RECT(SpanBlend::Additive, true)
#undef ORVO_RUN_RECT

template <bool Reverse>
void PlanesRectAvx2(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, const uint32_t* planeA,
                    const uint32_t* planeB, ptrdiff_t texelPitch, const uint32_t* rowChecks, ptrdiff_t checkStep,
                    const ShownTexels& shown, int count, int h, uint32_t tintAlpha, const uint32_t* under) {
    PlanesRectT<WideOps, Reverse, WidePartStep>(dst, dstPitch, texels, planeA, planeB, texelPitch, rowChecks,
                                                checkStep, shown, count, h, tintAlpha, under);
}

template void PlanesRectAvx2<false>(uint8_t*, int32_t, const uint32_t*, const uint32_t*, const uint32_t*, ptrdiff_t,
                                    const uint32_t*, ptrdiff_t, const ShownTexels&, int, int, uint32_t,
                                    const uint32_t*);
template void PlanesRectAvx2<true>(uint8_t*, int32_t, const uint32_t*, const uint32_t*, const uint32_t*, ptrdiff_t,
                                   const uint32_t*, ptrdiff_t, const ShownTexels&, int, int, uint32_t,
                                   const uint32_t*);

template <SpanBlend Mode, bool Tinted>
void FilteredRunSpanAvx2(uint32_t* dst, const uint32_t* rowA, const uint32_t* rowB, int count, int step, uint32_t wx,
                         uint32_t wy, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    FilteredRunStepsT<WideOps, Mode, Tinted>(dst, rowA, rowB, count, step, wx, wy, a, r, g, b);
}

#define ORVO_FILTERED_RUN(mode, tinted)                                                                         \
    template void FilteredRunSpanAvx2<mode, tinted>(uint32_t*, const uint32_t*, const uint32_t*, int, int,    \
                                                    uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
ORVO_FILTERED_RUN(SpanBlend::Normal, false)
ORVO_FILTERED_RUN(SpanBlend::Normal, true)
ORVO_FILTERED_RUN(SpanBlend::Additive, false)
ORVO_FILTERED_RUN(SpanBlend::Additive, true)
#undef ORVO_FILTERED_RUN

int FillSpanAvx2(uint32_t* dst, int count, uint32_t colour, bool additive) {
    return additive ? FillSpanT<WideOps, SpanBlend::Additive>(dst, count, colour)
                    : FillSpanT<WideOps, SpanBlend::Normal>(dst, count, colour);
}

int NearlyOpaqueSpanAvx2(uint32_t* dst, int count, uint32_t rgb) { return NearlyOpaqueSpanT<WideOps>(dst, count, rgb); }

template <SpanBlend Mode, bool Tinted>
int BilinearSpanAvx2(uint32_t* dst, const uint32_t* texels, int width, int height, int32_t tx, int32_t dtx,
                     int32_t ty, int32_t dty, int count, int split, int32_t ddx, int32_t ddy, uint32_t a, uint32_t r,
                     uint32_t g, uint32_t b, bool clearOutside) {
    return WideBilinearSpan<Mode, Tinted>(dst, texels, width, height, tx, dtx, ty, dty, count, split, ddx, ddy,
                                          TintLanesT<WideOps>(a, r, g, b), clearOutside, false);
}

template <SpanBlend Mode, bool Tinted>
void BilinearRowsAvx2(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, int width, int height, int32_t tx,
                      int32_t dtx, const BilinearRow* rows, int count, int h, uint32_t a, uint32_t r, uint32_t g,
                      uint32_t b, bool clearOutside, bool clamped, int32_t* done) {
    const auto tint = TintLanesT<WideOps>(a, r, g, b);
    for (int j = 0; j < h; ++j, dst += dstPitch) {
        const BilinearRow& row = rows[j];
        done[j] = WideBilinearSpan<Mode, Tinted>(reinterpret_cast<uint32_t*>(dst), texels, width, height, tx, dtx,
                                                 row.ty, 0, count, row.split, row.ddx, 0, tint, clearOutside, clamped);
    }
}

#define ORVO_BILINEAR_SPAN(mode, tinted)                                                                          \
    template int BilinearSpanAvx2<mode, tinted>(uint32_t*, const uint32_t*, int, int, int32_t, int32_t, int32_t, \
                                                int32_t, int, int, int32_t, int32_t, uint32_t, uint32_t, uint32_t,  \
                                                uint32_t, bool);                                                   \
    template void BilinearRowsAvx2<mode, tinted>(uint8_t*, int32_t, const uint32_t*, int, int, int32_t, int32_t,   \
                                                 const BilinearRow*, int, int, uint32_t, uint32_t, uint32_t,       \
                                                 uint32_t, bool, bool, int32_t*);
ORVO_BILINEAR_SPAN(SpanBlend::Normal, false)
ORVO_BILINEAR_SPAN(SpanBlend::Normal, true)
ORVO_BILINEAR_SPAN(SpanBlend::Additive, false)
ORVO_BILINEAR_SPAN(SpanBlend::Additive, true)
#undef ORVO_BILINEAR_SPAN
