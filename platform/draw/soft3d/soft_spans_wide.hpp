// The device's 8-pixel kernels (soft_spans.hpp) that are the same loops
// over either 8-pixel form, natively AVX2 (soft_spans_avx2.cpp) and in the
// browser two 128-bit vectors a step (soft_spans_wasm.cpp). The including
// file defines `WideForm` (its ops `Ops`, its step over a row's last
// count & 7 pixels `PartStep<Reverse>`, its bilinear span
// `BilinearSpan<Mode, Tinted>` and its row of a rectangle from texture rows
// kept `SharedRow<Mode, Tinted, At254>`), includes this file, then
// instantiates the kernels with ORVO_WIDE_KERNEL_INSTANCES inside namespace
// Platform.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/draw/soft3d/soft_spans.hpp"
#include "platform/draw/soft3d/soft_spans_simd.hpp"

namespace Platform {

// The including file's 8-pixel form: a template only so that the kernels
// below name it through their own parameters (WideForm<Mode>), and so are
// read before it is defined.
template <auto...>
struct WideForm;

// Adds no loop of its own: RunSpanT does the work over the ops of the including file's form, and
// its int result goes back to the caller unchanged. The tint is turned into lanes here, once per
// call, so the loop need not spread a, r, g and b again.
template <SpanBlend Mode, bool Tinted>
int RunSpanAvx2(uint32_t* dst, const uint32_t* texels, int count, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return RunSpanT<typename WideForm<Mode>::Ops, Mode, Tinted>(dst, texels, count,
                                                            TintLanesT<typename WideForm<Mode>::Ops>(a, r, g, b));
}

// Here the tint goes on as four plain words, not as lanes as in RunSpanAvx2: RunRectT takes the
// whole rectangle in one call and is left to prepare the tint itself.
template <SpanBlend Mode, bool Tinted>
void RunRectAvx2(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, ptrdiff_t texelPitch, int count, int h,
                 uint32_t a, uint32_t r, uint32_t g, uint32_t b, const uint32_t* under) {
    RunRectT<typename WideForm<Mode>::Ops, Mode, Tinted>(dst, dstPitch, texels, texelPitch, count, h, a, r, g, b, under);
}

// Chosen by direction and not by blend mode, so WideForm is named with a bool here and with a
// SpanBlend elsewhere; its `auto...` parameter is what lets both through. The only tint value is
// tintAlpha, with no colour channels.
template <bool Reverse>
void PlanesRectAvx2(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, const uint32_t* planeA,
                    const uint32_t* planeB, ptrdiff_t texelPitch, const uint32_t* rowChecks, ptrdiff_t checkStep,
                    const ShownTexels& shown, int count, int h, uint32_t tintAlpha, const uint32_t* under) {
    using Form = WideForm<Reverse>;
    // PartStep is handed over as a template, without arguments, so that PlanesRectT can name the
    // instance it wants. It is for a row's end: with count 21, two full steps cover 16 pixels and
    // 21 & 7 = 5 are left.
    PlanesRectT<typename Form::Ops, Reverse, Form::template PartStep>(dst, dstPitch, texels, planeA, planeB, texelPitch,
                                                                   rowChecks, checkStep, shown, count, h, tintAlpha,
                                                                   under);
}

// One wx and one wy are given for the whole call, and the tint goes on as plain words; `step` is
// passed through as it is.
template <SpanBlend Mode, bool Tinted>
void FilteredRunSpanAvx2(uint32_t* dst, const uint32_t* rowA, const uint32_t* rowB, int count, int step, uint32_t wx,
                         uint32_t wy, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    FilteredRunStepsT<typename WideForm<Mode>::Ops, Mode, Tinted>(dst, rowA, rowB, count, step, wx, wy, a, r, g, b);
}

// Takes two MixedRow references where FilteredRunSpanAvx2 takes two texel rows, and makes the tint
// lanes here because MixedRowsRunStepsT expects them ready.
template <SpanBlend Mode, bool Tinted>
void MixedRowsRunAvx2(uint32_t* dst, const MixedRow& upper, const MixedRow& lower, bool mixLower, int count,
                      uint32_t wx, uint32_t wy, uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    using O = typename WideForm<Mode>::Ops;
    MixedRowsRunStepsT<O, Mode, Tinted>(dst, upper, lower, mixLower, count, wx, wy, TintLanesT<O>(a, r, g, b));
}

// The general form of the bilinear span: both coordinates may step along the run (dtx, dty), where
// BilinearRowsAvx2 holds ty still within a row. The result is the number of pixels drawn from the
// start of the run.
template <SpanBlend Mode, bool Tinted>
int BilinearSpanAvx2(uint32_t* dst, const uint32_t* texels, int width, int height, int32_t tx, int32_t dtx,
                     int32_t ty, int32_t dty, int count, int split, int32_t ddx, int32_t ddy, uint32_t a, uint32_t r,
                     uint32_t g, uint32_t b, bool clearOutside) {
    using Form = WideForm<Mode>;
    // The closing false is the span's `clamped` argument, which this entry point does not offer
    // its callers; BilinearRowsAvx2 passes its own.
    return Form::template BilinearSpan<Mode, Tinted>(dst, texels, width, height, tx, dtx, ty, dty, count, split, ddx,
                                                     ddy, TintLanesT<typename Form::Ops>(a, r, g, b), clearOutside,
                                                     false);
}

// Draws h rows that share tx and dtx, while ty, split and ddx come from rows[j]. Both `rows` and
// `done` need h entries, as done[j] is written for each row. A null `shared` is allowed and picks
// the plain path; otherwise it is the working memory for the texture rows kept from one row to the
// next.
template <SpanBlend Mode, bool Tinted>
void BilinearRowsAvx2(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, int width, int height, int32_t tx,
                      int32_t dtx, const BilinearRow* rows, int count, int h, uint32_t a, uint32_t r, uint32_t g,
                      uint32_t b, bool clearOutside, bool clamped, int32_t* done, uint32_t* shared) {
    using Form = WideForm<Mode>;
    using O = typename Form::Ops;
    const auto tint = TintLanesT<O>(a, r, g, b);
    // Row `row` at `at` from pixel `from` on (a multiple of 8) by the
    // bilinear span: the pixels drawn from the row's start.
    const auto span = [&](uint8_t* at, const BilinearRow& row, int from) {
        // Worked out unsigned because the product or sum may pass the int32_t range, where signed
        // overflow is undefined; unsigned it wraps to the same low 32 bits. With tx 65536 (1.0 in
        // 16.16), dtx 32768 (0.5) and from 8, start is 327680, or 5.0.
        const int32_t start = int32_t(uint32_t(tx) + uint32_t(from) * uint32_t(dtx));
        // The span counts from its own first pixel, so count and split are moved back by `from`
        // and its result is moved forward again. With count 21, split 18 and from 16 it gets 5
        // pixels with its split at 2, and a result of 5 becomes 21. Where `from` is already past
        // split, the value passed is negative.
        return from + Form::template BilinearSpan<Mode, Tinted>(reinterpret_cast<uint32_t*>(at) + from, texels, width,
                                                                height, start, dtx, row.ty, 0, count - from,
                                                                row.split - from, row.ddx, 0, tint, clearOutside,
                                                                clamped);
    };
    // Without memory to keep texture rows in, each row is drawn whole by the span.
    if (!shared) {
        for (int j = 0; j < h; ++j, dst += dstPitch)
            done[j] = span(dst, rows[j], 0);
        return;
    }
    // Each row whose two texture rows lie inside the texture from those
    // rows kept, as far as its steps may take them; the rest by the span.
    SharedRowsT<O> kept(shared, count);
    // The lambda's argument carries its value in its type, so at254() can be a template argument
    // and the case is settled once for the rectangle, not per row. The body moves the captured dst
    // along, so it must run just once per call.
    WithAt254T<O, Mode, Tinted>(tint, [&](auto at254) {
        for (int j = 0; j < h; ++j, dst += dstPitch) {
            const BilinearRow& row = rows[j];
            // The upper of the two texture rows to mix: texel centres lie at half positions, so
            // half a texel (32768) comes off first. ty 180224 (2.75) gives 2, to be mixed with row
            // 3. The shift rounds down, not towards zero, so ty 16384 (0.25) gives -1 and not 0.
            const int y = (row.ty - 32768) >> 16;
            int from = 0;
            // Both y and y + 1 must be real rows. With height 4, y from 0 to 2 passes, while -1
            // and 3 go to the span; a texture one row high never passes.
            if (y >= 0 && y < height - 1) {
                // Must come before SharedRow, which reads `kept` as it stands for this y.
                kept.Take(y);
                // Returns how far it got from the row's start. A result short of count has to be a
                // multiple of 8, as the span takes over from there.
                from = Form::template SharedRow<Mode, Tinted, at254()>(reinterpret_cast<uint32_t*>(dst), texels, width,
                                                                       tx, dtx, row.ty, count, row.split, row.ddx,
                                                                       tint, clearOutside, clamped, kept);
            }
            // A row already finished skips the span, which would otherwise be called for no
            // pixels.
            done[j] = from < count ? span(dst, row, from) : count;
        }
    });
}

}  // namespace Platform

// The kernels' instances for the four blend and tint pairs, and the
// kernels that are no templates, over the including file's WideForm:
// written once, inside namespace Platform, after this file is included.
#define ORVO_WIDE_KERNELS_OF(mode, tinted)                                                                           \
    template int RunSpanAvx2<mode, tinted>(uint32_t*, const uint32_t*, int, uint32_t, uint32_t, uint32_t, uint32_t); \
    template void RunRectAvx2<mode, tinted>(uint8_t*, int32_t, const uint32_t*, ptrdiff_t, int, int, uint32_t,        \
                                            uint32_t, uint32_t, uint32_t, const uint32_t*);                           \
    template void FilteredRunSpanAvx2<mode, tinted>(uint32_t*, const uint32_t*, const uint32_t*, int, int, uint32_t, \
                                                    uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);              \
    template void MixedRowsRunAvx2<mode, tinted>(uint32_t*, const MixedRow&, const MixedRow&, bool, int, uint32_t,   \
                                                 uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);                 \
    template int BilinearSpanAvx2<mode, tinted>(uint32_t*, const uint32_t*, int, int, int32_t, int32_t, int32_t,    \
                                                int32_t, int, int, int32_t, int32_t, uint32_t, uint32_t, uint32_t,   \
                                                uint32_t, bool);                                                    \
    template void BilinearRowsAvx2<mode, tinted>(uint8_t*, int32_t, const uint32_t*, int, int, int32_t, int32_t,    \
                                                 const BilinearRow*, int, int, uint32_t, uint32_t, uint32_t,        \
                                                 uint32_t, bool, bool, int32_t*, uint32_t*);

// Expand this only once WideForm is defined, since the instances and the plain functions need its
// members. The last three are ordinary non-inline functions, so one program can hold a single
// expansion. They have no mode to pass on and name the form as WideForm<>; FillSpanAvx2 turns its
// run-time `additive` into the template argument before the loop starts.
#define ORVO_WIDE_KERNEL_INSTANCES                                                                                 \
    ORVO_WIDE_KERNELS_OF(SpanBlend::Normal, false)                                                                 \
    ORVO_WIDE_KERNELS_OF(SpanBlend::Normal, true)                                                                  \
    ORVO_WIDE_KERNELS_OF(SpanBlend::Additive, false)                                                               \
    ORVO_WIDE_KERNELS_OF(SpanBlend::Additive, true)                                                                \
    template void PlanesRectAvx2<false>(uint8_t*, int32_t, const uint32_t*, const uint32_t*, const uint32_t*,       \
                                        ptrdiff_t, const uint32_t*, ptrdiff_t, const ShownTexels&, int, int, uint32_t, \
                                        const uint32_t*);                                                          \
    template void PlanesRectAvx2<true>(uint8_t*, int32_t, const uint32_t*, const uint32_t*, const uint32_t*,        \
                                       ptrdiff_t, const uint32_t*, ptrdiff_t, const ShownTexels&, int, int, uint32_t, \
                                       const uint32_t*);                                                           \
    int FillSpanAvx2(uint32_t* dst, int count, uint32_t colour, bool additive)                                     \
    {                                                                                                              \
        using Ops = WideForm<>::Ops;                                                                               \
        return additive ? FillSpanT<Ops, SpanBlend::Additive>(dst, count, colour)                                  \
                        : FillSpanT<Ops, SpanBlend::Normal>(dst, count, colour);                                   \
    }                                                                                                              \
    void MixRowAvx2(const MixedRow& row, int count, uint32_t wx)                                                   \
    {                                                                                                              \
        MixRowT<WideForm<>::Ops>(row, count, wx);                                                                  \
    }                                                                                                              \
    int NearlyOpaqueSpanAvx2(uint32_t* dst, int count, uint32_t rgb)                                               \
    {                                                                                                              \
        return NearlyOpaqueSpanT<WideForm<>::Ops>(dst, count, rgb);                                                \
    }
