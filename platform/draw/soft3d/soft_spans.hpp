// The wide (AVX2) span kernels of the software device, for processors that
// have them; see soft_spans_simd.hpp for what they compute.
#pragma once

#include <cstddef>
#include <cstdint>

#if (defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)) || defined(__wasm_simd128__)
#define ORVO_SOFT_SPANS_AVX2 1
#else
#define ORVO_SOFT_SPANS_AVX2 0
#endif

namespace Platform {

// How a source pixel meets the target: the normal blend or the additive one.
enum class SpanBlend { Normal, Additive };

// Which texels of a rectangle's rows are not clear, for runs that pass
// stretches of clear texels without reading them: row j's bits at bits + j
// * step, bit c % 32 of word c / 32 set where the texel at column c has an
// alpha other than 0; pixel 0 of each row takes the texel at `column`
// (pixel i at column + i, or column - i for a run stepping back). bits
// null: not known.
struct ShownTexels {
    const uint32_t* bits = nullptr;
    ptrdiff_t step = 0;
    int column = 0;
    // Row j's bits, or null where not known.
    const uint32_t* Row(ptrdiff_t j) const { return bits ? bits + j * step : nullptr; }
};

// A texture row of a filtered rectangle mixed along it once, for every
// row of pixels that samples it: pixel i's sample along the row is the
// lerp of texels[i] and texels[i + 1] by the rectangle's one weight along.
// Step k of kPixels pixels (8, or 4 for the narrow kernels) keeps its
// samples in 16-bit lanes at values + 2 k kPixels (the low half then the
// high half, as the kernels unpack pixels), and in flags[k] what its
// texels are (MixedFlags). A step whose texels are all clear is mixed only
// when a row asks for it.
struct MixedRow {
    const uint32_t* texels = nullptr;
    uint32_t* values = nullptr;
    uint8_t* flags = nullptr;
};

enum MixedFlags : uint8_t {
    kMixedClear = 1,   // every texel of the step has alpha 0
    kMixedOpaque = 2,  // every texel of the step has alpha 255
    kMixedLater = 4,   // the samples are not mixed yet
};

// Two texture rows held in two slots, held[s] the row slot s holds (-1:
// none), as the rows of a rectangle keep the texture rows they mix: the
// slots of a row of pixels' upper and lower texture rows. A row not held
// takes the slot the other does not use, its held entry set; fresh says
// which of the two were given a slot anew (their samples to be made).
struct RowSlots {
    int upper, lower;
    bool freshUpper, freshLower;
};
inline RowSlots HoldRows(int (&held)[2], int upper, int lower) {
    const auto slotOf = [&](int r) { return held[0] == r ? 0 : held[1] == r ? 1 : -1; };
    RowSlots slots{slotOf(upper), slotOf(lower), false, false};
    if (slots.upper < 0) {
        slots.upper = slots.lower == 0 ? 1 : 0;
        held[slots.upper] = upper;
        slots.freshUpper = true;
    }
    if (slots.lower < 0) {
        slots.lower = 1 - slots.upper;
        held[slots.lower] = lower;
        slots.freshLower = true;
    }
    return slots;
}

// The words a step of a texture row kept for the rows of a rectangle
// takes (see SharedRowsT): its columns, its samples' two halves in 16-bit
// lanes and its flags, in a 128-byte block.
constexpr int kSharedStepWords = 32;
// The words BilinearRowsAvx2 keeps two texture rows of count pixels in.
constexpr size_t SharedRowsWords(int count) {
    return 2 * size_t((count + 7) / 8) * kSharedStepWords;
}

#if ORVO_SOFT_SPANS_AVX2
// Each draws from the start of the span and returns how many pixels it
// drew (a multiple of 8); the caller draws the rest. (a, r, g, b): the
// diffuse colour a tinted run is modulated by.
template <SpanBlend Mode, bool Tinted>
int RunSpanAvx2(uint32_t* dst, const uint32_t* texels, int count, uint32_t a, uint32_t r, uint32_t g, uint32_t b);
// RunSpanAvx2 over h rows: row j of the target at dst + j * dstPitch bytes,
// its texels at texels + j * texelPitch. Draws the first count & ~7 pixels
// of each row; the caller draws the rest. under: null, or the value each
// row is owed (a fill not written yet; row j's at under[j]), which the
// row's pixels are drawn over in place of what the target holds.
template <SpanBlend Mode, bool Tinted>
void RunRectAvx2(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, ptrdiff_t texelPitch, int count, int h,
                 uint32_t a, uint32_t r, uint32_t g, uint32_t b, const uint32_t* under);
// PlanesSpanT 8 pixels a step over h rows: row j of the target at dst + j *
// dstPitch bytes, its texels and blend planes at j * texelPitch from
// texels, planeA and planeB; rowChecks[j * checkStep] not 0 where the row
// goes by the checked loop; tintAlpha: the alpha (255 or 254) of the white
// tint the planes were made at. Draws every pixel of each row, the last
// count & 7 as one masked step that reads and writes none past the row's.
// shown: the rows' shown texels, by which checked rows pass stretches of
// whole steps all clear. under: as for RunRectAvx2.
template <bool Reverse>
void PlanesRectAvx2(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, const uint32_t* planeA,
                    const uint32_t* planeB, ptrdiff_t texelPitch, const uint32_t* rowChecks, ptrdiff_t checkStep,
                    const ShownTexels& shown, int count, int h, uint32_t tintAlpha, const uint32_t* under);
// FilteredRunSpanT 8 pixels a step: pixel i mixes texels step i and step i
// + 1 (step 1 or 2) of rowA over rowB by the weights wx, wy (0-255). Draws
// the whole span.
template <SpanBlend Mode, bool Tinted>
void FilteredRunSpanAvx2(uint32_t* dst, const uint32_t* rowA, const uint32_t* rowB, int count, int step, uint32_t wx,
                         uint32_t wy, uint32_t a, uint32_t r, uint32_t g, uint32_t b);
// A filtered span stepping (dtx, dty) a pixel from (tx, ty) (texel
// coordinates in 16.16, every one of the span's inside 32 bits) over a
// texture of width x height texels: bilinear samples as the device takes
// them, 8 pixels a step while all eight pixels' texels lie inside the
// texture. The pixels from split on take their coordinates moved by (ddx,
// ddy): two spans of a row that meet, each stepped from its own start, in
// one call. clearOutside: the texture's outermost texels are all clear and
// addressing clamps, so that a pixel whose texels reach past the texture
// samples only clear texels and stays as it is; such pixels then do not
// end the run. Returns how many pixels it drew: count, or a multiple of 8
// where a step reached past the texture; the caller draws the rest.
template <SpanBlend Mode, bool Tinted>
int BilinearSpanAvx2(uint32_t* dst, const uint32_t* texels, int width, int height, int32_t tx, int32_t dtx,
                     int32_t ty, int32_t dty, int count, int split, int32_t ddx, int32_t ddy, uint32_t a, uint32_t r,
                     uint32_t g, uint32_t b, bool clearOutside);
// One row of a rectangle for BilinearRowsAvx2: its texel row coordinate
// (16.16) and where its second part starts with what offset along.
struct BilinearRow {
    int32_t ty, split, ddx;
};
// BilinearSpanAvx2 over the h rows of an unturned rectangle, stepping
// along texture rows alone (dty 0) and each row from column tx: row j of
// the target at dst + j * dstPitch bytes, its v, split and ddx in rows[j]
// (ddy 0). clamped: the texture is clamped both ways, and a step whose
// pixels' texels reach past it takes them addressed as clamping does, in
// the lanes, in place of ending the row. done[j]: what BilinearSpanAvx2
// returns for the row (count where clamped); the caller draws the rest.
// shared: null, or SharedRowsWords(count) words in which each texture row
// is mixed along once for the rows of pixels that read it at the same
// columns (rows stepping a texel down or less), with the same pixels.
template <SpanBlend Mode, bool Tinted>
void BilinearRowsAvx2(uint8_t* dst, int32_t dstPitch, const uint32_t* texels, int width, int height, int32_t tx,
                      int32_t dtx, const BilinearRow* rows, int count, int h, uint32_t a, uint32_t r, uint32_t g,
                      uint32_t b, bool clearOutside, bool clamped, int32_t* done, uint32_t* shared);
// A row of pixels of a filtered rectangle that steps one texel a pixel
// along: pixel i lerps by wy (1-255) sample i of upper over sample i of
// lower (see MixedRow), the weight along being wx (1-255), then blends as
// FilteredRunSpanAvx2 does, the pixels being those it gives for the two
// texture rows. mixLower: lower is mixed here (its texels read, its
// samples and flags written), else it is mixed already. Draws the whole
// span.
template <SpanBlend Mode, bool Tinted>
void MixedRowsRunAvx2(uint32_t* dst, const MixedRow& upper, const MixedRow& lower, bool mixLower, int count,
                      uint32_t wx, uint32_t wy, uint32_t a, uint32_t r, uint32_t g, uint32_t b);
// A texture row of count pixels mixed along by wx (1-255) into row.
void MixRowAvx2(const MixedRow& row, int count, uint32_t wx);
// Texel pairs of one texture row mixed along it: out[i] = the lerp of
// row[first[i]] and row[second[i]] by weights[i] (0-255), as the device's
// bilinear filter mixes a row's pair. Gives how many it made (a multiple
// of 8, from the start); the caller makes the rest.
int LerpColumnsAvx2(uint32_t* out, const uint32_t* row, const int32_t* first, const int32_t* second,
                    const uint32_t* weights, int count);
// One colour, alpha 1-254 in its top byte, blended normally or added.
int FillSpanAvx2(uint32_t* dst, int count, uint32_t colour, bool additive);
// NearlyOpaqueSpanT 8 pixels a step.
int NearlyOpaqueSpanAvx2(uint32_t* dst, int count, uint32_t rgb);
// The pixels set to rgb (its top byte clear), as opaque fills replace them.
int ReplaceSpanAvx2(uint32_t* dst, int count, uint32_t rgb);
#endif

}  // namespace Platform
