// The records through which a triangle reaches a span function, the span
// function type and the table of 128 span functions chosen by destination
// format and feature bits.
#pragma once

#include <cstdint>

// One corner of a triangle. X, Y, U and V are 16.16 fixed point; A, R, G and
// B are 8-bit channels shifted left by 16 (8.16 units). Only the fields a
// family uses are read: X and Y always, A..B with vertex colours, U and V
// when textured.
struct SpanVertex
{
    int32_t X;
    int32_t Y;
    int32_t A;
    int32_t R;
    int32_t G;
    int32_t B;
    int32_t U;
    int32_t V;
};

// The texture as the span functions read it: ARGB texels row by row, width
// per row, and texelCount (width x height) bounding every texel index.
struct SpanTexture
{
    const uint32_t* texels;
    int32_t width;
    int32_t texelCount;
};

// The call's constant colour, each channel 0..255 (read by tint variants).
struct SpanColor
{
    int32_t A;
    int32_t R;
    int32_t G;
    int32_t B;
};

// Fills one triangle: three consecutive corner records, the destination's
// first pixel (row 0, column 0 of the whole buffer), its pitch in bytes, the
// texture and the colour. Never writes the records.
using SpanFunction = void (*)(const SpanVertex* corners, void* destBits, int32_t pitch,
                              const SpanTexture* texture, const SpanColor* colour);

// Feature bits of a table index.
enum SpanFeature : int
{
    kSpanBilinear = 1,
    kSpanTint = 2,
    kSpanVertexColours = 4,
    kSpanAlphaBlend = 8,
    kSpanTextured = 16,
};

// Destination pixel-format codes and the first index of each one's block.
constexpr int kFormat8888 = 0x8888;
constexpr int kFormat888 = 0x888;
constexpr int kFormat565 = 0x565;
constexpr int kFormat555 = 0x555;
constexpr int kSpanBlock8888 = 0;
constexpr int kSpanBlock888 = 32;
constexpr int kSpanBlock565 = 64;
constexpr int kSpanBlock555 = 96;
constexpr int kSpanTableSize = 128;

// The first index of the block serving a format code; any code that is not
// 0x888, 0x565 or 0x555 draws with the 32-bit ARGB block.
int SpanFormatBlock(int formatCode);

// Empty until FillSpanTable runs; a null entry draws nothing. Entry
// block + bits holds the function named DrawTri{8888|888|565|555} followed
// by Tex, Alpha, Gouraud (vertex colours), Tint and Bilinear for the bits
// that matter to it: untextured entries ignore the alpha-blend and bilinear
// bits and draw nothing (DrawTriNone) without vertex colours, and 0x888's
// plain copy (index 48) is DrawTri8888Tex. Each is one instance of the
// template DrawTri<format, bits> in span_functions.cpp, so
// DrawTri565TexAlphaTint is DrawTri<PixelFormat::k565, kSpanTextured |
// kSpanAlphaBlend | kSpanTint> at index 64 + 26.
extern SpanFunction TriangleSpanTable[kSpanTableSize];

// Stores all 128 entries. Called once at start-up on the main thread,
// before the first draw; the table is read without a lock afterwards.
void FillSpanTable();

// The span function of combinations that draw nothing.
void DrawTriNone(const SpanVertex* corners, void* destBits, int32_t pitch,
                 const SpanTexture* texture, const SpanColor* colour);

// Forms the table index from the flags and the format code and calls that
// entry with the remaining arguments, unless it is null.
void SelectSpanFunction(bool textured, bool alphaBlend, bool vertexColours, bool tint,
                        bool bilinear, int formatCode, const SpanVertex* corners,
                        void* destBits, int32_t pitch, const SpanTexture* texture,
                        const SpanColor* colour);

// The largest multiple of 0x10000 not above v (v with its low 16 bits
// cleared), for negative v as well.
int32_t FixedFloor(int32_t v);

// The bilinear sample of the texture at the texel-centred 16.16 coordinates
// (U - 0x8000, V - 0x8000): four texels weighted by position and by their
// own alpha; the colour comes out premultiplied by the summed alpha.
uint32_t SampleBilinear(const SpanTexture& texture, int32_t uCentred, int32_t vCentred);
