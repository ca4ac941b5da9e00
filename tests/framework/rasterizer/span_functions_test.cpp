/*
 * Checks the triangle span functions in TriangleSpanTable against an independent reference and
 * against values worked out by hand. The differential test draws random scenes with both and
 * compares whole buffers, guard rows included. The worked tests go through small helpers that draw
 * one triangle of constant attributes and read back pixel (1, 1), so an expected value can be
 * traced by arithmetic alone. Further tests cover the reciprocal division, the reference's own
 * bilinear sampler and the four-lane arithmetic. The fixture fills the table before each test that
 * draws through it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/rasterizer/pixel_formats.hpp"
#include "framework/rasterizer/span_types.hpp"
#include "raster_test_support.hpp"
#include "reference_rasterizer.hpp"

namespace {

// Adding these bits to a format block gives a table index, as in kSpanBlock565 + kTex + kTint.
// Each bit may appear once in a sum; adding it twice would carry into another feature.
constexpr int kTex = kSpanTextured;
constexpr int kAlpha = kSpanAlphaBlend;
constexpr int kVC = kSpanVertexColours;
constexpr int kTint = kSpanTint;
constexpr int kBil = kSpanBilinear;

class SpanFunctions : public ::testing::Test
{
protected:
    // The drawing tests call through the table, so it has to be filled first. The division,
    // sampler and lane tests use plain TEST because they do not touch it.
    void SetUp() override { FillSpanTable(); }
};

// ---------------------------------------------------------------------------
// Differential tests: every table entry against the reference, on random
// triangles, textures, colours and destinations.

struct RandomScene
{
    int width = 0;
    int height = 0;
    // In bytes, with up to a few spare bytes beyond the pixels, so that the rounding to whole
    // pixels is exercised too.
    int32_t pitch = 0;
    std::vector<uint8_t> buffer;  // rows 0 .. height - 1, then guard rows
    std::vector<uint32_t> texels;
    // Points into texels of the same scene. Moving a scene keeps the vector's storage and the
    // pointer valid; a copy would still point at the first scene's texels.
    SpanTexture texture = {};
    SpanColor colour = {};
    SpanVertex corners[3] = {};
};

int32_t RandomChannel(TestRandom& rng)
{
    // Holds both sides of the two Gouraud alpha limits: 0x80000 is skipped and 0x80001 blends,
    // 0xF00000 blends and 0xF00001 is stored opaque. Uniform random values would seldom land on
    // them.
    static const int32_t kEdges[] = {0, 0x80000, 0x80001, 0xF00000, 0xF00001, 0xFF0000, 0xFFFFFF, 0x10000};
    if (rng.Percent(30))
        return rng.Pick(kEdges);
    // Whole bytes with no fraction make up half of the remaining draws; the rest use all 24 bits,
    // so that fractional parts reach the blend.
    if (rng.Percent(50))
        return int32_t(rng.Range(0, 255) << 16);
    return int32_t(rng.Range(0, 0xFFFFFF));
}

int32_t RandomColourByte(TestRandom& rng)
{
    // The values from 239 to 242 straddle the opaque limit after scaling: nearest sampling of an
    // opaque texel turns opaque at 241, the filtered one at 242. The repeated 255 makes full
    // factors more frequent.
    static const int32_t kEdges[] = {0, 1, 8, 9, 10, 128, 239, 240, 241, 242, 254, 255, 255, 255};
    return rng.Percent(50) ? rng.Pick(kEdges) : int32_t(rng.Range(0, 255));
}

uint32_t RandomTexel(TestRandom& rng)
{
    // Around the skip limit 8, 9 and 10 differ: nearest sampling draws from 9, while the filter
    // lowers 9 to 8 and skips it, so its first drawn alpha is 10.
    static const uint32_t kAlphas[] = {0, 1, 8, 9, 10, 128, 239, 240, 241, 254, 255, 255};
    const uint32_t alpha = rng.Percent(60) ? rng.Pick(kAlphas) : uint32_t(rng.Range(0, 255));
    return alpha << 24 | uint32_t(rng.Range(0, 0xFFFFFF));
}

// Corner positions: general, on pixel centres, nearly flat, tiny, or with
// an edge far flatter than a 16.16 slope holds.
void RandomCorners(TestRandom& rng, RandomScene& s)
{
    // The last 16.16 position inside the width. With corners kept in this range and spans clipped
    // to the corners, no pixel falls outside the destination.
    const int32_t maxX = s.width * 65536 - 1;
    const int32_t maxY = s.height * 65536 - 1;
    const int kind = int(rng.Range(0, 5));
    for (SpanVertex& v : s.corners) {
        switch (kind) {
        case 0:
        case 1:
            v.X = int32_t(rng.Range(0, maxX));
            v.Y = int32_t(rng.Range(0, maxY));
            break;
        case 2:
            v.X = int32_t(rng.Range(0, s.width - 1) << 16);
            v.Y = int32_t(rng.Range(0, s.height - 1) << 16);
            break;
        case 3:
            v.X = int32_t(rng.Range(0, maxX));
            // The remainder of X serves as a second random choice: roughly two corners in three
            // land on a whole row near the top, which gives many ties in Y.
            v.Y = (v.X % 3) ? int32_t(rng.Range(0, 3) << 16) : int32_t(rng.Range(0, maxY));
            break;
        case 4:
            // Subtracting one unit puts the bounds just under a whole pixel, where rounding up
            // changes the covered pixel. The triangles span at most about two pixels.
            v.X = int32_t(rng.Range(2 << 16, 4 << 16) - 1);
            v.Y = int32_t(rng.Range(2 << 16, 4 << 16) - 1);
            break;
        default:
            v.X = int32_t(rng.Range(0, maxX));
            // Heights within a few 1/65536 of row 5. One pixel of width over one such unit is a
            // slope of 65536 pixels per row, or 2^32 in 16.16, too large for 32 bits.
            v.Y = int32_t(rng.Range(5 << 16, (5 << 16) + 3));
            break;
        }
    }
    // One corner is moved away so the triangle can cover rows; the other two keep their nearly
    // flat edge.
    if (kind == 5)
        s.corners[rng.Range(0, 2)].Y = int32_t(rng.Range(0, maxY));
    for (SpanVertex& v : s.corners) {
        v.A = RandomChannel(rng);
        v.R = RandomChannel(rng);
        v.G = RandomChannel(rng);
        v.B = RandomChannel(rng);
        const int tw = s.texture.width;
        // The row count follows from the texel count. The zero test keeps the division defined for
        // a scene whose texture has not been set.
        const int th = s.texture.width ? s.texture.texelCount / s.texture.width : 0;
        if (rng.Percent(5)) {
            // Arbitrary 32-bit coordinates drive the interpolants through their 32-bit wraps. The
            // ordinary case below goes about two texels past each side, enough to reach indices
            // outside the texture.
            v.U = int32_t(rng.Next());
            v.V = int32_t(rng.Next());
        } else {
            v.U = int32_t(rng.Range(-2 * 65536, (tw + 2) * 65536));
            v.V = int32_t(rng.Range(-2 * 65536, (th + 2) * 65536));
        }
    }
    if (rng.Percent(20)) {
        // One colour over the whole triangle, so that exact values appear.
        s.corners[1].A = s.corners[2].A = s.corners[0].A;
        s.corners[1].R = s.corners[2].R = s.corners[0].R;
    }
    // Equal coordinates at the three corners give zero texture gradients, so the whole triangle
    // samples one point.
    if (rng.Percent(10)) {
        s.corners[1].U = s.corners[2].U = s.corners[0].U;
        s.corners[1].V = s.corners[2].V = s.corners[0].V;
    }
}

RandomScene MakeScene(TestRandom& rng, bool wide)
{
    RandomScene s;
    s.width = int(rng.Range(4, 40));
    s.height = int(rng.Range(4, 30));
    const int pixelSize = wide ? 4 : 2;
    s.pitch = s.width * pixelSize + int32_t(rng.Range(0, 7));
    // The two extra rows get random bytes and are part of the comparison, so a write below the
    // last row shows up as a difference.
    s.buffer.resize(size_t(s.pitch) * (s.height + 2));
    for (uint8_t& b : s.buffer)
        b = uint8_t(rng.Next());
    if (wide && rng.Percent(60)) {
        // Destinations of one alpha (opaque or transparent) are common and
        // take their own paths.
        const uint8_t alpha = rng.Percent(70) ? 0xFF : 0x00;
        // On a little-endian machine byte 3 of a pixel is its alpha. The step of 4 stays in phase
        // from row to row, even with spare pitch bytes, because rows start at multiples of the
        // pitch rounded down to 4.
        for (size_t i = 3; i < s.buffer.size(); i += 4)
            s.buffer[i] = alpha;
    }
    const int tw = int(rng.Range(1, 12));
    const int th = int(rng.Range(1, 12));
    s.texels.resize(size_t(tw) * th);
    // A single alpha over the texture, with colours still varying, keeps the whole triangle on one
    // side of the skip and opaque limits.
    const bool uniformAlpha = rng.Percent(30);
    const uint32_t alpha = RandomTexel(rng) & 0xFF000000u;
    for (uint32_t& t : s.texels)
        t = uniformAlpha ? (alpha | (RandomTexel(rng) & 0xFFFFFF)) : RandomTexel(rng);
    // Taken after texels has its final size; a later resize could move the storage and leave the
    // pointer stale.
    s.texture = {s.texels.data(), tw, tw * th};
    s.colour = {RandomColourByte(rng), RandomColourByte(rng), RandomColourByte(rng), RandomColourByte(rng)};
    // Comes last because it reads the scene's width, height and texture size to choose positions
    // and coordinates.
    RandomCorners(rng, s);
    return s;
}

TEST_F(SpanFunctions, EveryEntryMatchesTheReferenceOnRandomTriangles)
{
    // The fixed seed makes a failure repeatable. One generator serves all entries in turn, so
    // changing the trial count or adding a draw changes the scenes of later entries.
    TestRandom rng(20261214);
    for (int index = 0; index < kSpanTableSize; ++index) {
        // The two 32-bit blocks come first, so indices below the 565 block use 4-byte pixels and
        // the rest 2-byte ones.
        const bool wide = index < kSpanBlock565;
        int differing = 0;
        for (int trial = 0; trial < 400; ++trial) {
            RandomScene s = MakeScene(rng, wide);
            // Copied before either call, so both renderers blend over identical bytes.
            std::vector<uint8_t> expected = s.buffer;
            // A span function that sorts or tints its corners must do so on copies; the comparison
            // after the call catches a write to the caller's records.
            const SpanVertex before[3] = {s.corners[0], s.corners[1], s.corners[2]};
            Reference::DrawTriangle(index, s.corners, expected.data(), s.pitch, &s.texture, &s.colour);
            TriangleSpanTable[index](s.corners, s.buffer.data(), s.pitch, &s.texture, &s.colour);
            ASSERT_EQ(std::memcmp(before, s.corners, sizeof(before)), 0) << "index " << index << " wrote its records";
            // The counter rises for each differing trial, but only the first three are reported,
            // which keeps a broken entry from flooding the log. The final EXPECT_EQ gives the
            // total.
            if (expected != s.buffer && ++differing <= 3) {
                size_t at = 0;
                // Stops without a bounds check because the buffers have equal size and are known
                // to differ.
                while (expected[at] == s.buffer[at])
                    ++at;
                const int pixelSize = wide ? 4 : 2;
                ADD_FAILURE() << "index " << index << " trial " << trial << ": first difference at column "
                              << (at % s.pitch) / pixelSize << " row " << at / s.pitch << " byte " << at % pixelSize
                              << " (" << int(s.buffer[at]) << " instead of " << int(expected[at]) << "); corners ("
                              << s.corners[0].X << "," << s.corners[0].Y << ") (" << s.corners[1].X << ","
                              << s.corners[1].Y << ") (" << s.corners[2].X << "," << s.corners[2].Y << ")";
            }
        }
        EXPECT_EQ(differing, 0) << "index " << index;
    }
}

TEST_F(SpanFunctions, TableEntriesFollowTheFeatureLayout)
{
    for (int index = 0; index < kSpanTableSize; ++index)
        EXPECT_NE(TriangleSpanTable[index], nullptr) << index;
    for (int block : {kSpanBlock8888, kSpanBlock888, kSpanBlock565, kSpanBlock555}) {
        // The offsets 0 to 3 run through the tint and bilinear bits, and the second check repeats
        // them with alpha. With neither texture nor vertex colours, the eight combinations share
        // DrawTriNone.
        for (int offset = 0; offset < 4; ++offset) {
            EXPECT_EQ(TriangleSpanTable[block + offset], &DrawTriNone);
            EXPECT_EQ(TriangleSpanTable[block + kAlpha + offset], &DrawTriNone);
        }
        // Untextured entries ignore the bilinear and alpha-blend bits.
        EXPECT_EQ(TriangleSpanTable[block + kVC], TriangleSpanTable[block + kVC + kBil]);
        EXPECT_EQ(TriangleSpanTable[block + kVC], TriangleSpanTable[block + kVC + kAlpha]);
        EXPECT_EQ(TriangleSpanTable[block + kVC + kTint], TriangleSpanTable[block + kVC + kTint + kAlpha + kBil]);
        EXPECT_NE(TriangleSpanTable[block + kVC], TriangleSpanTable[block + kVC + kTint]);
        // Bilinear members are their own functions.
        EXPECT_NE(TriangleSpanTable[block + kTex + kAlpha], TriangleSpanTable[block + kTex + kAlpha + kBil]);
    }
    // The 0x888 plain copy is the 32-bit ARGB one.
    EXPECT_EQ(TriangleSpanTable[kSpanBlock888 + kTex], TriangleSpanTable[kSpanBlock8888 + kTex]);
    // With a tint the pixel may blend, and the two formats blend differently: 0x888 stores alpha
    // 255 and ignores the destination's alpha. The functions must therefore differ.
    EXPECT_NE(TriangleSpanTable[kSpanBlock888 + kTex + kTint], TriangleSpanTable[kSpanBlock8888 + kTex + kTint]);
    EXPECT_EQ(SpanFormatBlock(0x8888), 0);
    EXPECT_EQ(SpanFormatBlock(0), 0);
    EXPECT_EQ(SpanFormatBlock(0x888), 32);
    EXPECT_EQ(SpanFormatBlock(0x565), 64);
    EXPECT_EQ(SpanFormatBlock(0x555), 96);
}

// The divisors are those the ARGB blend can use, 1 to 256. Its numerator peaks near 254 * 256 +
// 256 * 255 = 130304, which is below 2^17, so the loops cover the whole range.
TEST(SpanDivision, ReciprocalDivisionIsExactForEveryBlendNumerator)
{
    for (uint32_t d = 1; d <= 256; ++d)
        for (uint32_t n = 0; n < (1u << 17); ++n)
            if (RasterDetail::DivideBySmall(n, d) != n / d)
                FAIL() << n << " / " << d;
}

// ---------------------------------------------------------------------------
// Scan conversion.

// A 32-bit destination of w x h pixels, every pixel starting at fill.
struct Canvas32
{
    // Rows are stored without gaps, so the pitch is exactly the width times the pixel size. Tests
    // of odd pitches use plain vectors instead.
    int width, height;
    std::vector<uint32_t> pixels;
    Canvas32(int w, int h, uint32_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint32_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    int32_t Pitch() const { return width * 4; }
};

struct Canvas16
{
    int width, height;
    std::vector<uint16_t> pixels;
    Canvas16(int w, int h, uint16_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    uint16_t& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    int32_t Pitch() const { return width * 2; }
};

// Counts changed pixels in each row, wherever they lie. A pixel drawn in the untouched colour is
// not counted, so the fill has to differ from what is drawn.
std::vector<int> RowLengths(Canvas32& c, uint32_t untouched)
{
    std::vector<int> lengths;
    for (int y = 0; y < c.height; ++y) {
        int n = 0;
        for (int x = 0; x < c.width; ++x)
            n += c.At(x, y) != untouched;
        lengths.push_back(n);
    }
    return lengths;
}

TEST_F(SpanFunctions, TopLeftRuleFillsRowsFromTheLongEdge)
{
    const uint32_t white = 0xFFFFFFFF;
    const SpanTexture texture = {&white, 1, 1};
    Canvas32 c(6, 6, 0x12345678);
    const SpanVertex corners[3] = {Corner(0, 0, 0, 0.5, 0.5), Corner(4, 0, 0, 0.5, 0.5), Corner(0, 4, 0, 0.5, 0.5)};
    // A plain textured entry does not use the colour, so null is passed. The 1 x 1 texture with U
    // and V fixed at 0.5 makes each covered pixel white.
    TriangleSpanTable[kTex](corners, c.pixels.data(), c.Pitch(), &texture, nullptr);
    // The slanted edge crosses row y at X = 4 - y, and that end is exclusive: row 0 gets columns 0
    // to 3 and row 3 one pixel. Row 4 holds the bottom corner and is excluded as well.
    EXPECT_EQ(RowLengths(c, 0x12345678), (std::vector<int>{4, 3, 2, 1, 0, 0}));
    EXPECT_EQ(c.At(0, 3), 0xFFFFFFFFu);
    EXPECT_EQ(c.At(4, 0), 0x12345678u) << "right corner on a pixel centre is not drawn";

    // Every order of the same records covers the same pixels.
    const int orders[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    // Two corners share Y = 1, so the input order decides which becomes the top and whether the
    // long edge is on the left or the right. Coverage must not depend on that.
    const SpanVertex tied[3] = {Corner(1, 1, 0, 0.5, 0.5), Corner(5, 1, 0, 0.5, 0.5), Corner(3.5, 4.5, 0, 0.5, 0.5)};
    std::vector<uint32_t> first;
    for (const auto& order : orders) {
        Canvas32 d(6, 6, 0);
        const SpanVertex v[3] = {tied[order[0]], tied[order[1]], tied[order[2]]};
        TriangleSpanTable[kTex](v, d.pixels.data(), d.Pitch(), &texture, nullptr);
        if (first.empty())
            first = d.pixels;
        EXPECT_EQ(d.pixels, first);
    }
}

TEST_F(SpanFunctions, DegenerateTrianglesDrawNothing)
{
    const uint32_t white = 0xFFFFFFFF;
    const SpanTexture texture = {&white, 1, 1};
    // Y runs from 2.1 to 2.9, and each height rounds up to row 3, so the triangle has no rows. The
    // line spans rows, but its middle corner lies on the long edge, which gives it no width.
    const SpanVertex thin[3] = {Corner(0, 2.1), Corner(5, 2.5), Corner(1, 2.9)};
    const SpanVertex line[3] = {Corner(0, 0), Corner(2, 2), Corner(4, 4)};
    for (const SpanVertex* corners : {thin, line}) {
        Canvas32 c(6, 6, 7);
        TriangleSpanTable[kTex](corners, c.pixels.data(), c.Pitch(), &texture, nullptr);
        EXPECT_EQ(c.pixels, std::vector<uint32_t>(36, 7));
    }
}

TEST_F(SpanFunctions, NearestFetchBoundsOnlyTheWholeIndex)
{
    std::vector<uint32_t> texels(16 * 16, 0xFF808080);
    texels[16] = 0x00ABCDEF;  // first texel of row 1
    const SpanTexture texture = {texels.data(), 16, 256};
    // These records are X, Y, then A, R, G, B, U and V. U is -1 in raw 16.16 units, 1/65536 of a
    // texel below zero.
    const SpanVertex below[3] = {{0, 0, 0, 0, 0, 0, -1, 0}, {Fixed(3), 0, 0, 0, 0, 0, -1, 0},
                                 {0, Fixed(3), 0, 0, 0, 0, -1, 0}};
    Canvas32 c(4, 4, 0x11111111);
    TriangleSpanTable[kTex](below, c.pixels.data(), c.Pitch(), &texture, nullptr);
    EXPECT_EQ(c.At(0, 0), 0xFF000000u) << "U just below zero reads column 65535: opaque black";

    // U = 16.5 on row 0 of a 16-wide texture gives index 16, which is still below the 256 texels.
    // Its alpha byte is 0, but a plain copy ignores that and stores 0xFF.
    const SpanVertex past[3] = {Corner(0, 0, 0, 16.5, 0.5), Corner(3, 0, 0, 16.5, 0.5), Corner(0, 3, 0, 16.5, 0.5)};
    TriangleSpanTable[kTex](past, c.pixels.data(), c.Pitch(), &texture, nullptr);
    EXPECT_EQ(c.At(0, 0), 0xFFABCDEFu) << "one column past the right side is the next row's first texel";
}

TEST_F(SpanFunctions, PitchIsRoundedDownToWholePixels)
{
    const uint32_t white = 0xFFFFFFFF;
    const SpanTexture texture = {&white, 1, 1};
    std::vector<uint32_t> buffer(256 * 3, 0);
    const SpanVertex corners[3] = {Corner(0, 0, 0, 0.5, 0.5), Corner(2, 0, 0, 0.5, 0.5), Corner(0, 2, 0, 0.5, 0.5)};
    TriangleSpanTable[kTex](corners, buffer.data(), 1026, &texture, nullptr);
    EXPECT_EQ(buffer[0], 0xFFFFFFFFu);
    EXPECT_EQ(buffer[256], 0xFFFFFFFFu) << "pitch 1026 puts rows 256 pixels apart";
    // Row 1 of this triangle is one pixel wide, so the pixel beside it must keep its fill.
    EXPECT_EQ(buffer[257], 0u);

    // For 16-bit pixels 17 >> 1 = 8, so row 1 starts at element 8 of the buffer.
    std::vector<uint16_t> narrow(8 * 3, 0);
    TriangleSpanTable[kSpanBlock565 + kTex](corners, narrow.data(), 17, &texture, nullptr);
    EXPECT_EQ(narrow[8], 0xFFFF) << "a 16-bit pitch of 2w + 1 bytes puts rows 2w bytes apart";
}

// ---------------------------------------------------------------------------
// Worked values, drawn on a triangle whose every covered pixel has the same
// interpolants; pixel (1, 1) is read back.

SpanVertex Uniform(double x, double y, int32_t a, int32_t r, int32_t g, int32_t b, double u, double v)
{
    return {Fixed(x), Fixed(y), a, r, g, b, Fixed(u), Fixed(v)};
}

// The type of dest follows the element type of the canvas, so one helper serves both pixel sizes.
// The index has to belong to a format of the same size, because the span function receives only a
// raw pointer.
template <typename Canvas>
auto DrawAt11(int index, typename std::remove_reference_t<decltype(Canvas(1, 1, 0).pixels[0])> dest,
              const SpanVertex& attributes, const SpanTexture* texture, SpanColor colour)
{
    Canvas c(6, 6, dest);
    // Identical attributes at the three corners make the gradients zero, so each pixel gets
    // exactly the values passed in. The X and Y in attributes are replaced below and have no
    // effect.
    SpanVertex corners[3] = {attributes, attributes, attributes};
    corners[0].X = 0, corners[0].Y = 0;
    corners[1].X = Fixed(4), corners[1].Y = 0;
    corners[2].X = 0, corners[2].Y = Fixed(4);
    const SpanVertex before[3] = {corners[0], corners[1], corners[2]};
    TriangleSpanTable[index](corners, c.pixels.data(), c.Pitch(), texture, &colour);
    EXPECT_EQ(std::memcmp(before, corners, sizeof(before)), 0);
    EXPECT_EQ(c.At(5, 5), dest) << "outside the triangle";
    // Row 1 covers columns 0 to 2, so (1, 1) lies inside and away from the edges.
    return c.At(1, 1);
}

// Untextured entries read no texture, so null is passed. The tint matters only when the index
// includes kTint.
uint32_t Gouraud32(int index, uint32_t dest, int32_t a, int32_t r, int32_t g, int32_t b, SpanColor tint = {255, 255, 255, 255})
{
    return DrawAt11<Canvas32>(index, dest, Uniform(0, 0, a, r, g, b, 0, 0), nullptr, tint);
}

uint16_t Gouraud16(int index, uint16_t dest, int32_t a, int32_t r, int32_t g, int32_t b)
{
    return DrawAt11<Canvas16>(index, dest, Uniform(0, 0, a, r, g, b, 0, 0), nullptr, {255, 255, 255, 255});
}

TEST_F(SpanFunctions, GouraudAlphaThresholdsAndBlends)
{
    const int g8888 = kSpanBlock8888 + kVC;
    EXPECT_EQ(Gouraud32(g8888, 0xFF204060, 0x80000, 0xC80000, 0x640000, 0x320000), 0xFF204060u) << "alpha 8 skips";
    // Here a = 8 and oa = 256. Red is (31 * 248 + 256 * 6) / 256 = 36 = 0x24, where 31 is (32 *
    // 255) >> 8 and 6 is (8 * 200) >> 8.
    EXPECT_EQ(Gouraud32(g8888, 0xFF204060, 0x80001, 0xC80000, 0x640000, 0x320000), 0xFF24405Du) << "8 + 1/65536 blends with a = 8";
    EXPECT_EQ(Gouraud32(g8888, 0xFF204060, 0xF00000, 0xC80000, 0x640000, 0x320000), 0xFFBC6033u);
    EXPECT_EQ(Gouraud32(g8888, 0x00000000, 0xF00001, 0xC80000, 0x640000, 0x320000), 0xFFC86432u);
    EXPECT_EQ(Gouraud32(g8888, 0xFF204060, 0xF00000, 0xC8FFFF, 0x64FFFF, 0x32FFFF), 0xFFBD6133u)
        << "red and green fractions count, blue's does not";

    // The three destinations have alpha 255, 0 and 128 under the same half-covered source. Over
    // alpha 0 the destination colour drops out and the source comes back whole as C8, 64, 32.
    struct Case
    {
        uint32_t dest, expected;
    } cases8888[] = {{0xFF204060, 0xFF735148}, {0x00204060, 0x7FC86432}, {0x80204060, 0xBF905841}};
    for (const Case& k : cases8888)
        EXPECT_EQ(Gouraud32(g8888, k.dest, 0x800000, 0xC80000, 0x640000, 0x320000), k.expected) << std::hex << k.dest;
    EXPECT_EQ(Gouraud32(kSpanBlock888 + kVC, 0x00204060, 0x800000, 0xC80000, 0x640000, 0x320000), 0xFF735148u);
    // With a = 128, k is 15. The fields 2, 17 and 20 of 0x1234 scale to 0, 7 and 9; adding 12, 12
    // and 3 gives 12, 19 and 12, which pack to 0x626C.
    EXPECT_EQ(Gouraud16(kSpanBlock565 + kVC, 0x1234, 0x800000, 0xC80000, 0x640000, 0x320000), 0x626C);
    // Bit 15 of 0x9234 is set but belongs to no field. Red is read as 4 and becomes 1 + 12 = 13,
    // and the stored word has bit 15 clear.
    EXPECT_EQ(Gouraud16(kSpanBlock555 + kVC, 0x9234, 0x800000, 0xC80000, 0x640000, 0x320000), 0x35AC);
}

TEST_F(SpanFunctions, GouraudTintScalesCopiesOfTheCorners)
{
    // Corner alpha becomes (0xFF0000 * 128) >> 8 = 0x7F8000, so a = 127. Over a transparent
    // destination oa is also 127, which stores alpha 126 = 0x7E, and red is 256 * 126 / 127 = 253
    // = 0xFD.
    EXPECT_EQ(Gouraud32(kSpanBlock8888 + kVC + kTint, 0, 0xFF0000, 0xFF0000, 0x800000, 0x400000, {128, 255, 128, 64}),
              0x7EFD3E0Eu);
}

// A 4 x 4 texture of one texel value, or of the given texels.
struct Texture4
{
    // Declared before span because members are initialised in this order and span takes the
    // pointer to the filled vector. A copied Texture4 would still point at the original's texels.
    std::vector<uint32_t> texels;
    SpanTexture span;
    explicit Texture4(uint32_t fill) : texels(16, fill), span{texels.data(), 4, 16} {}
};

// The default U and V of 1.5 are the centre of texel (1, 1), well inside the texture. The vertex
// colour is packed as ARGB and affects only entries with kVC.
uint32_t Tex32(int index, uint32_t dest, uint32_t texel, SpanColor tint = {255, 255, 255, 255},
               uint32_t vertex = 0xFFFFFFFF, double u = 1.5, double v = 1.5)
{
    Texture4 t(texel);
    // Each byte of the packed colour is moved to bits 16 to 23, the whole part of a 16.16 channel,
    // with a zero fraction.
    const SpanVertex attributes = Uniform(0, 0, int32_t((vertex >> 8) & 0xFF0000), int32_t(vertex & 0xFF0000),
                                          int32_t((vertex << 8) & 0xFF0000), int32_t((vertex << 16) & 0xFF0000), u, v);
    return DrawAt11<Canvas32>(index, dest, attributes, &t.span, tint);
}

uint16_t Tex16(int index, uint16_t dest, uint32_t texel, SpanColor tint = {255, 255, 255, 255},
               uint32_t vertex = 0xFFFFFFFF, double u = 1.5, double v = 1.5)
{
    Texture4 t(texel);
    const SpanVertex attributes = Uniform(0, 0, int32_t((vertex >> 8) & 0xFF0000), int32_t(vertex & 0xFF0000),
                                          int32_t((vertex << 8) & 0xFF0000), int32_t((vertex << 16) & 0xFF0000), u, v);
    return DrawAt11<Canvas16>(index, dest, attributes, &t.span, tint);
}

TEST_F(SpanFunctions, Textured32BitWorkedValues)
{
    const int texAlpha = kTex + kAlpha;
    const uint32_t src = Argb(0, 200, 100, 50);
    // Texture alpha thresholds.
    EXPECT_EQ(Tex32(texAlpha, 0xFF0A141E, src | 8u << 24), 0xFF0A141Eu);
    EXPECT_NE(Tex32(texAlpha, 0xFF0A141E, src | 9u << 24), 0xFF0A141Eu);
    EXPECT_NE(Tex32(texAlpha, 0xFF0A141E, src | 239u << 24), Argb(255, 200, 100, 50));
    EXPECT_EQ(Tex32(texAlpha, 0x00000000, src | 240u << 24), Argb(255, 200, 100, 50));
    // The destination alpha is 0, so its colour contributes nothing and oa = a = 9. Truncating the
    // source first costs precision: red is (200 * 9) >> 8 = 7, then 256 * 7 / 9 = 199.
    EXPECT_EQ(Tex32(texAlpha, Argb(0, 10, 20, 30), src | 9u << 24), Argb(8, 199, 85, 28));
    // Blend examples with a = 128.
    EXPECT_EQ(Tex32(texAlpha, Argb(255, 10, 20, 30), src | 128u << 24), Argb(255, 104, 59, 39));
    // Here oa is 256 - 64 = 192. Red is (5 * 128 + 256 * 100) / 192 = 136, where 5 is the
    // destination's 10 scaled by its alpha of 128.
    EXPECT_EQ(Tex32(texAlpha, Argb(128, 10, 20, 30), src | 128u << 24), Argb(191, 136, 73, 43));
    EXPECT_EQ(Tex32(texAlpha, Argb(0, 10, 20, 30), src | 128u << 24), Argb(127, 200, 100, 50));
    EXPECT_EQ(Tex32(kSpanBlock888 + texAlpha, Argb(7, 10, 20, 30), src | 128u << 24), Argb(255, 104, 59, 39));
    // Tint alpha 255 over texel alpha 240 gives a = 239; 241 gives 240.
    EXPECT_NE(Tex32(texAlpha + kTint, 0, src | 240u << 24, {255, 255, 255, 255}), Argb(255, 199, 99, 49));
    EXPECT_EQ(Tex32(texAlpha + kTint, 0, src | 241u << 24, {255, 255, 255, 255}), Argb(255, 199, 99, 49));
    // Without the texture's alpha: a tint alpha of 241 is opaque, 240 blends.
    EXPECT_EQ(Tex32(kTex + kTint, 0, src, {241, 255, 255, 255}), Argb(255, 199, 99, 49));
    EXPECT_NE(Tex32(kTex + kTint, 0, src, {240, 255, 255, 255}), Argb(255, 199, 99, 49));
    EXPECT_EQ(Tex32(kTex + kTint, 0, Argb(0, 128, 0, 1), {255, 255, 255, 255}), Argb(255, 127, 0, 0))
        << "a factor of 255 darkens by one step";
    // a = 0: the colour stays, the alpha drops by one (8888); the colour
    // scales by 255/256 (888).
    EXPECT_EQ(Tex32(kTex + kTint, Argb(128, 64, 64, 64), src, {0, 255, 255, 255}), Argb(127, 64, 64, 64));
    EXPECT_EQ(Tex32(kSpanBlock888 + kTex + kTint, Argb(255, 64, 64, 64), src, {0, 255, 255, 255}), Argb(255, 63, 63, 63));
    // Vertex colour and tint.
    const uint32_t texel = Argb(255, 200, 100, 50);
    // White vertices and the tint give factors 127, 254, 127 and 63, so a = (127 * 255) >> 8 =
    // 126. Red is ((200 * 254) >> 8) = 198, weighted to 97, and (9 * 130 + 256 * 97) / 256 = 101.
    EXPECT_EQ(Tex32(kTex + kVC + kTint, Argb(255, 10, 20, 30), texel, {128, 255, 128, 64}), Argb(255, 101, 33, 19));
    EXPECT_EQ(Tex32(kSpanBlock888 + kTex + kVC + kTint, Argb(255, 10, 20, 30), texel, {128, 255, 128, 64}),
              Argb(255, 102, 34, 20));
    EXPECT_EQ(Tex32(kTex + kVC, Argb(255, 10, 20, 30), texel, {0, 0, 0, 0}, Argb(127, 254, 127, 63)),
              Argb(255, 101, 33, 19));
    // A texel index outside the texture: Alpha members leave the pixel,
    // the others draw black.
    EXPECT_EQ(Tex32(texAlpha + kTint, 0x12345678, texel, {255, 255, 255, 255}, 0xFFFFFFFF, -0.5, 1.5), 0x12345678u);
    // V = 9.0 gives index 9 * 4 + 1 = 37, beyond the 16 texels, so the colour is 0. The missing
    // texel's alpha is not consulted, and a = (255 * 255) >> 8 = 254 stores it opaque.
    EXPECT_EQ(Tex32(kTex + kTint, 0x12345678, texel, {255, 255, 255, 255}, 0xFFFFFFFF, 1.5, 9.0), 0xFF000000u);
}

TEST_F(SpanFunctions, ZeroAlphaOverTransparentHasNoCoverage)
{
    // a = 0 over destination alpha 0: the divisor would be 0; the pixel
    // stays fully transparent, as a = 1 leaves it.
    EXPECT_EQ(Tex32(kTex + kTint, Argb(0, 10, 20, 30), Argb(255, 200, 100, 50), {0, 255, 255, 255}), 0u);
    // A tint alpha of 1 also reaches the blend as (1 * 255) >> 8 = 0.
    EXPECT_EQ(Tex32(kTex + kTint, Argb(0, 10, 20, 30), Argb(255, 200, 100, 50), {1, 255, 255, 255}), 0u);
    EXPECT_EQ(Tex32(kTex + kAlpha + kBil + kTint, Argb(0, 10, 20, 30), 0xFFFFFFFF, {0, 255, 255, 255}), 0u);
}

TEST_F(SpanFunctions, Textured16BitWorkedValues)
{
    const int b565 = kSpanBlock565, b555 = kSpanBlock555;
    EXPECT_EQ(Tex16(b565 + kTex, 0, 0x00C86432), 0xCB26);
    EXPECT_EQ(Tex16(b555 + kTex, 0, 0xFFC86432), 0x6586);
    EXPECT_EQ(Tex16(b565 + kTex, 0, 0x00FFFFFF), 0xFFFF);
    EXPECT_EQ(Tex16(b555 + kTex, 0, 0x00FFFFFF), 0x7FFF);
    // White over white.
    EXPECT_EQ(Tex16(b565 + kTex + kTint, 0xFFFF, 0xFFFFFFFF, {0, 255, 255, 255}), 0xF7BE);
    EXPECT_EQ(Tex16(b555 + kTex + kTint, 0x7FFF, 0xFFFFFFFF, {0, 255, 255, 255}), 0x7BDE);
    // With a = 128, k is 15 and the source bytes are 127. Red is 14 + 15 = 29 and green 29 + 31 =
    // 60, so white over white comes out darker, as 0xEF9D.
    EXPECT_EQ(Tex16(b565 + kTex + kAlpha, 0xFFFF, 0x80FFFFFF), 0xEF9D);
    EXPECT_EQ(Tex16(b555 + kTex + kAlpha, 0x7FFF, 0x80FFFFFF), 0x77BD);
    EXPECT_EQ(Tex16(b555 + kTex + kAlpha, 0xFFFF, 0x80FFFFFF), 0x77BD) << "bit 15 is dropped";
    EXPECT_EQ(Tex16(b565 + kTex + kAlpha, 0xFFFF, 0xEFFFFFFF), 0xF7DE);
    EXPECT_EQ(Tex16(b555 + kTex + kAlpha, 0x7FFF, 0xEFFFFFFF), 0x7BDE);
    EXPECT_EQ(Tex16(b565 + kTex + kAlpha, 0x1234, 0xF0FFFFFF), 0xFFFF);
    // Texel alpha 9 passes the skip test, then the zero tint makes a = 0. The pixel is still
    // written, with its fields scaled by 31/32.
    EXPECT_EQ(Tex16(b565 + kTex + kAlpha + kTint, 0xFFFF, 0x09FFFFFF, {0, 255, 255, 255}), 0xF7BE);
    // Thresholds.
    EXPECT_EQ(Tex16(b565 + kTex + kTint, 0x1234, 0x00C86432, {241, 255, 255, 255}), 0xC306);
    // Tint alpha 240 gives a = 239 and blends, so the colour is scaled a second time: red 199
    // becomes 185, or 23 in the field, where the opaque store above keeps 24.
    EXPECT_EQ(Tex16(b565 + kTex + kTint, 0x0000, 0x00C86432, {240, 255, 255, 255}), 0xBAE5);
    EXPECT_EQ(Tex16(b565 + kTex + kAlpha, 0x1234, 0x08FFFFFF), 0x1234);
    EXPECT_NE(Tex16(b565 + kTex + kAlpha, 0x1234, 0x09FFFFFF), 0x1234);
    // The blend uses a = (255 * 9) >> 8 = 8, which equals the skip limit, yet the pixel is drawn
    // because the limit applies to the texel's alpha alone.
    EXPECT_EQ(Tex16(b565 + kTex + kAlpha + kTint, 0xFFFF, 0x09FFFFFF, {255, 255, 255, 255}), 0xEF9D);
    // Outside the texture.
    EXPECT_EQ(Tex16(b565 + kTex, 0x1234, 0xFFFFFFFF, {255, 255, 255, 255}, 0xFFFFFFFF, 1.5, 7.0), 0x0000);
    EXPECT_EQ(Tex16(b565 + kTex + kAlpha, 0x1234, 0xFFFFFFFF, {255, 255, 255, 255}, 0xFFFFFFFF, 1.5, 7.0), 0x1234);
}

// ---------------------------------------------------------------------------
// Bilinear filter.

TEST(SpanBilinear, FixedFloorClearsTheFraction)
{
    // The negative cases matter most: a truncating conversion would send -1 and -0x8000 to 0,
    // while the sampler needs the texel to the left or above.
    const int32_t cases[][2] = {{0x18000, 0x10000}, {0xFFFF, 0}, {0, 0}, {-1, -0x10000},
                                {-0x8000, -0x10000}, {-0x10000, -0x10000}, {-0x10001, -0x20000}};
    for (const auto& c : cases)
        EXPECT_EQ(FixedFloor(c[0]), c[1]) << c[0];
}

uint32_t SampleAt(const std::vector<uint32_t>& texels, double u, double v)
{
    const SpanTexture t = {texels.data(), 4, int32_t(texels.size())};
    // Subtracts half a texel as the span functions do, so that callers can give ordinary
    // coordinates with texel centres at .5.
    return SampleBilinear(t, Fixed(u) - 0x8000, Fixed(v) - 0x8000);
}

TEST(SpanBilinear, SampleWorkedValues)
{
    const std::vector<uint32_t> uniform(16, Argb(255, 200, 100, 50));
    EXPECT_EQ(SampleAt(uniform, 1.5, 1.5), Argb(254, 198, 99, 49));
    // Midway between four texels each weight is (about 16384 * 255) >> 16 = 63. The four
    // truncations leave alpha 252, and red is (200 * 252) >> 8 = 196.
    EXPECT_EQ(SampleAt(uniform, 2.0, 2.0), Argb(252, 196, 98, 49));
    EXPECT_EQ(SampleAt(uniform, 0, 0), Argb(63, 49, 24, 12)) << "only texel 0 lies inside";
    EXPECT_EQ(SampleAt(uniform, 0.5, 1.5), Argb(254, 198, 99, 49));
    EXPECT_EQ(SampleAt(uniform, 1.5, 4.0), Argb(127, 99, 49, 24)) << "the row below the last reads 0";

    // The opaque columns 1 and 2 weigh 127 each at U = 2.0, so alpha is 254 and each colour (200 *
    // 127) >> 8 = 99. In the next texture the second column is transparent, which halves the alpha
    // as well.
    std::vector<uint32_t> columns(16, 0);
    for (int row = 0; row < 4; ++row) {
        columns[row * 4 + 1] = Argb(255, 200, 0, 0);
        columns[row * 4 + 2] = Argb(255, 0, 0, 200);
    }
    EXPECT_EQ(SampleAt(columns, 2.0, 1.5), Argb(254, 99, 0, 99));
    std::vector<uint32_t> single(16, 0);
    for (int row = 0; row < 4; ++row)
        single[row * 4 + 1] = Argb(255, 200, 100, 50);
    EXPECT_EQ(SampleAt(single, 2.0, 1.5), Argb(127, 99, 49, 24));

    std::vector<uint32_t> joined(16, 0);
    // Texels 7 and 8 are neighbours in memory but sit at the end of row 1 and the start of row 2.
    // Both samples below compute base index 7, one from column -1 and the other from column 3.
    joined[7] = Argb(255, 200, 100, 50);
    joined[8] = Argb(255, 0, 0, 200);
    EXPECT_EQ(SampleAt(joined, 0, 2.5), Argb(254, 99, 49, 124)) << "left of row 2 is the end of row 1";
    EXPECT_EQ(SampleAt(joined, 4.0, 1.5), Argb(254, 99, 49, 124)) << "right of row 1 is the start of row 2";

    for (uint32_t alpha : {9u, 10u}) {
        const std::vector<uint32_t> faint(16, alpha << 24 | 0xFFFFFF);
        // At a centre one truncation takes 9 to 8 and 10 to 9. At the meeting point of four texels
        // each contributes 2, so both alphas give 8.
        EXPECT_EQ(SampleAt(faint, 1.5, 1.5) >> 24, alpha - 1);
        EXPECT_EQ(SampleAt(faint, 2.0, 2.0) >> 24, 8u);
    }
}

TEST(SpanBilinear, SampleAtATexelCentreReadsThatTexelAlone)
{
    TestRandom rng(77);
    std::vector<uint32_t> texels(16);
    for (int trial = 0; trial < 200; ++trial) {
        for (uint32_t& t : texels)
            t = uint32_t(rng.Next());
        const int column = int(rng.Range(0, 3)), row = int(rng.Range(0, 3));
        const uint32_t centre = SampleAt(texels, column + 0.5, row + 0.5);
        // Changes the other fifteen texels and samples again. At a centre the neighbours' weights
        // truncate to 0, so none of them may affect the result.
        for (uint32_t& t : texels)
            if (&t != &texels[row * 4 + column])
                t = uint32_t(rng.Next());
        EXPECT_EQ(SampleAt(texels, column + 0.5, row + 0.5), centre);
        const uint32_t texel = texels[row * 4 + column];
        // 0xFFFE is the largest weight the sampler gives a texel, since its fractions start at 1
        // and not 0.
        const uint32_t weight = (0xFFFEu * (texel >> 24)) >> 16;
        EXPECT_EQ(centre >> 24, weight);
        EXPECT_EQ((centre >> 16) & 0xFF, (((texel >> 16) & 0xFF) * weight) >> 8);
    }
}

TEST_F(SpanFunctions, Bilinear32BitWorkedValues)
{
    const int bil = kTex + kAlpha + kBil;
    const uint32_t texel = Argb(255, 200, 100, 50);
    const uint32_t dest = Argb(255, 10, 20, 30);
    EXPECT_EQ(Tex32(bil, 0x12345678, texel), Argb(255, 198, 99, 49));
    EXPECT_EQ(Tex32(kSpanBlock888 + bil, 0x12345678, texel, {255, 255, 255, 255}, 0xFFFFFFFF, 2.0, 2.0),
              Argb(255, 196, 98, 49));
    // The sample is (254; 198, 99, 49) and a = (128 * 254) >> 8 = 127. Red is ((198 * 255) >> 8) =
    // 197, then 98 after the tint's alpha, and (9 * 129 + 256 * 98) / 256 = 102.
    EXPECT_EQ(Tex32(bil + kTint, dest, texel, {128, 255, 128, 64}), Argb(255, 102, 33, 20));
    EXPECT_EQ(Tex32(kSpanBlock888 + bil + kTint, dest, texel, {128, 255, 128, 64}), Argb(255, 103, 34, 21));
    EXPECT_EQ(Tex32(bil + kVC, dest, texel, {0, 0, 0, 0}, Argb(128, 255, 128, 64)), Argb(255, 102, 33, 20));
    EXPECT_EQ(Tex32(bil + kVC + kTint, dest, texel, {128, 255, 128, 64}), Argb(255, 101, 33, 19));
    EXPECT_EQ(Tex32(bil + kVC + kTint, dest, texel, {255, 255, 255, 255}, Argb(128, 255, 128, 64)), Argb(255, 101, 33, 19));
    EXPECT_EQ(Tex32(kSpanBlock888 + bil + kVC + kTint, dest, texel, {128, 255, 128, 64}), Argb(255, 102, 34, 20));
    // Near the opaque threshold.
    EXPECT_EQ(Tex32(bil + kTint, dest, 0xFFFFFFFF, {241, 255, 255, 255}), Argb(255, 237, 238, 238));
    EXPECT_EQ(Tex32(bil + kTint, dest, 0xFFFFFFFF, {242, 255, 255, 255}), Argb(255, 238, 238, 238));
    // Tint alpha 0 and 10.
    EXPECT_EQ(Tex32(bil + kTint, Argb(128, 64, 64, 64), 0xFFFFFFFF, {0, 255, 255, 255}), Argb(127, 64, 64, 64));
    EXPECT_EQ(Tex32(kSpanBlock888 + bil + kTint, Argb(255, 64, 64, 64), 0xFFFFFFFF, {0, 255, 255, 255}),
              Argb(255, 63, 63, 63));
    EXPECT_EQ(Tex32(bil + kTint, Argb(0, 10, 20, 30), 0xFFFFFFFF, {10, 255, 255, 255}), Argb(8, 0, 0, 0))
        << "quotient 256 keeps its low byte";
    EXPECT_EQ(Tex32(bil + kTint, dest, 0xFFFFFFFF, {10, 255, 255, 255}), Argb(255, 17, 27, 36));
    EXPECT_EQ(Tex32(kSpanBlock888 + bil + kTint, Argb(0, 10, 20, 30), 0xFFFFFFFF, {10, 255, 255, 255}),
              Argb(255, 18, 28, 37));
    // The texture's corner on a pixel centre.
    EXPECT_EQ(Tex32(bil, dest, texel, {255, 255, 255, 255}, 0xFFFFFFFF, 0, 0), Argb(255, 55, 38, 33));
    // Only one of the four texels lies inside, so the sample is (63; 49, 24, 12). Over alpha 0 the
    // divisor is 63, and red returns to 256 * 49 / 63 = 199.
    EXPECT_EQ(Tex32(bil, Argb(0, 10, 20, 30), texel, {255, 255, 255, 255}, 0xFFFFFFFF, 0, 0), Argb(62, 199, 97, 48));
    // Faint texels: alpha 9 never draws, alpha 10 only at texel centres.
    EXPECT_EQ(Tex32(bil, 0x12345678, 0x09FFFFFF), 0x12345678u);
    EXPECT_NE(Tex32(bil, 0x12345678, 0x0AFFFFFF), 0x12345678u);
    EXPECT_EQ(Tex32(bil, 0x12345678, 0x0AFFFFFF, {255, 255, 255, 255}, 0xFFFFFFFF, 2.0, 2.0), 0x12345678u);
}

TEST_F(SpanFunctions, Bilinear32BitBlendsOfAHalfCoveredSample)
{
    // Column 1 opaque, the rest transparent: S = (127; 99, 49, 24).
    std::vector<uint32_t> texels(16, 0);
    for (int row = 0; row < 4; ++row)
        texels[row * 4 + 1] = Argb(255, 200, 100, 50);
    const SpanTexture texture = {texels.data(), 4, 16};
    // U = 2.0 lies midway between columns 1 and 2, and V = 1.5 is the centre of row 1. The vertex
    // colours are zero because none of these entries reads them.
    const SpanVertex at = Uniform(0, 0, 0, 0, 0, 0, 2.0, 1.5);
    const struct
    {
        int index;
        // In the first case red is (9 * 129 + 256 * 99) / 256 = 103. The 0x888 case ignores
        // destination alpha 0 and gives (10 * 128 >> 8) + 99 = 104.
        uint32_t dest, expected;
    } cases[] = {{kTex + kAlpha + kBil, Argb(255, 10, 20, 30), Argb(255, 103, 58, 38)},
                 {kTex + kAlpha + kBil, Argb(128, 10, 20, 30), Argb(191, 135, 72, 42)},
                 {kTex + kAlpha + kBil, Argb(0, 10, 20, 30), Argb(126, 199, 98, 48)},
                 {kSpanBlock888 + kTex + kAlpha + kBil, Argb(0, 10, 20, 30), Argb(255, 104, 59, 39)}};
    for (const auto& c : cases)
        EXPECT_EQ(DrawAt11<Canvas32>(c.index, c.dest, at, &texture, {255, 255, 255, 255}), c.expected);
}

TEST_F(SpanFunctions, Bilinear16BitWorkedValues)
{
    const int b565 = kSpanBlock565 + kTex + kAlpha + kBil, b555 = kSpanBlock555 + kTex + kAlpha + kBil;
    // The filter lowers white to 253, which still fills the 5- and 6-bit fields, so the stored
    // word is full white.
    EXPECT_EQ(Tex16(b565, 0x1234, 0xFFFFFFFF), 0xFFFF);
    EXPECT_EQ(Tex16(b555, 0x1234, 0xFFFFFFFF), 0x7FFF);
    const uint32_t half = Argb(128, 200, 100, 50);
    // The sample is (127; 99, 49, 24), so k = 16 and the fields are 15 + 12, 31 + 12 and 15 + 3.
    // They pack to 0xDD72.
    EXPECT_EQ(Tex16(b565, 0xFFFF, half), 0xDD72);
    EXPECT_EQ(Tex16(b565, 0x0000, half), 0x6183);
    EXPECT_EQ(Tex16(b555, 0x7FFF, half), 0x6EB2);
    EXPECT_EQ(Tex16(b555, 0x0000, half), 0x30C3);
    EXPECT_EQ(Tex16(b565 + kTint, 0xFFFF, 0xFFFFFFFF, {241, 255, 255, 255}), 0xF7DE);
    // At tint alpha 242 the source 238 is stored alone and red is 29. At 241 the blend adds 1 from
    // the white destination, which makes red 30.
    EXPECT_EQ(Tex16(b565 + kTint, 0xFFFF, 0xFFFFFFFF, {242, 255, 255, 255}), 0xEF7D) << "darker than the blend";
    EXPECT_EQ(Tex16(b555 + kTint, 0x7FFF, 0xFFFFFFFF, {241, 255, 255, 255}), 0x7BDE);
    EXPECT_EQ(Tex16(b555 + kTint, 0x7FFF, 0xFFFFFFFF, {242, 255, 255, 255}), 0x77BD);
    EXPECT_EQ(Tex16(b565 + kTint, 0xFFFF, 0xFFFFFFFF, {0, 255, 255, 255}), 0xF7BE);
    EXPECT_EQ(Tex16(b555 + kTint, 0x7FFF, 0xFFFFFFFF, {0, 255, 255, 255}), 0x7BDE);
    EXPECT_EQ(Tex16(b555 + kTint, 0xFFFF, 0xFFFFFFFF, {0, 255, 255, 255}), 0x7BDE) << "bit 15 is dropped";
    // The green factor of 128 gives 126, then 125 after the alpha factor, which is 31 in six bits.
    // A blue factor of 0 clears that field.
    EXPECT_EQ(Tex16(b565 + kTint, 0, 0xFFFFFFFF, {255, 255, 128, 0}), 0xFBE0);
    EXPECT_EQ(Tex16(b555 + kTint, 0, 0xFFFFFFFF, {255, 255, 128, 0}), 0x7DE0);
    EXPECT_EQ(Tex16(b565 + kVC, 0, 0xFFFFFFFF, {0, 0, 0, 0}, Argb(255, 255, 128, 0)), 0xFBE0);
    EXPECT_EQ(Tex16(b565 + kVC + kTint, 0, 0xFFFFFFFF, {255, 255, 128, 0}), 0xFBE0);
    EXPECT_EQ(Tex16(b565 + kVC + kTint, 0, 0xFFFFFFFF, {255, 255, 255, 255}, Argb(255, 255, 128, 0)), 0xFBE0);
}

}  // namespace

namespace {

// The span functions' four-lane arithmetic: the processor's form must give
// what the portable form gives, operation by operation, for the value
// ranges the span functions use (bytes, products of bytes, sums below 2^16,
// results narrowed only when every lane holds a byte).
TEST(SpanLanes, NativeLanesMatchThePortableForm)
{
    using RasterDetail::Lanes;
    using RasterDetail::PortableLanes;
    TestRandom rng(2026);
    for (int trial = 0; trial < 20000; ++trial) {
        const uint32_t x = uint32_t(rng.Next()), y = uint32_t(rng.Next());
        // Includes 256 because the destination weight 256 - a reaches it at a = 0, one more than a
        // byte can hold.
        const uint32_t k = uint32_t(rng.Range(0, 256));
        const Lanes nx = Lanes::Widen(x), ny = Lanes::Widen(y);
        const PortableLanes px = PortableLanes::Widen(x), py = PortableLanes::Widen(y);
        ASSERT_EQ(nx.Narrow(), x);
        ASSERT_EQ(nx.Alpha(), x >> 24);
        // A product of two bytes is at most 65025 and fits 16 bits; the shift brings each lane
        // back to a byte before it is narrowed.
        ASSERT_EQ(((nx * ny) >> 8).Narrow(), ((px * py) >> 8).Narrow());
        ASSERT_EQ(((nx * k) >> 8).Narrow(), ((px * k) >> 8).Narrow());
        ASSERT_EQ(((nx * k) >> 8).Alpha(), ((px * k) >> 8).Alpha());
        ASSERT_EQ(nx.MinusOne().Narrow(), px.MinusOne().Narrow());
        // Chains a scaled term, a second term with its low byte cleared and a final shift, so that
        // an error in an intermediate lane shows in the result.
        const Lanes sum = (nx.MinusOne() * k + (((nx * ny) >> 8) << 8)) >> 8;
        const PortableLanes portableSum = (px.MinusOne() * k + (((px * py) >> 8) << 8)) >> 8;
        ASSERT_EQ(sum.Narrow(), portableSum.Narrow());
        // Halving first keeps the sum at 254 or less, so each lane can be narrowed.
        ASSERT_EQ(((nx >> 1) + (ny >> 1)).Narrow(), ((px >> 1) + (py >> 1)).Narrow());
        ASSERT_EQ((nx.AlphaLanes() * k >> 8).Narrow(), (px.AlphaLanes() * k >> 8).Narrow());
        // The weight 256 - alpha runs from 1 to 256, and times a byte it stays at or below 65280.
        ASSERT_EQ(((Lanes::Splat(256) - nx.AlphaLanes()) * ny >> 8).Narrow(),
                  ((PortableLanes::Splat(256) - px.AlphaLanes()) * py >> 8).Narrow());
        // Four separate byte values show whether both forms place the arguments in the same lanes;
        // Alpha is compared as well because it reads one lane directly.
        const Lanes of = Lanes::Of(x & 0xFF, k & 0xFF, y & 0xFF, (x >> 8) & 0xFF);
        const PortableLanes portableOf = PortableLanes::Of(x & 0xFF, k & 0xFF, y & 0xFF, (x >> 8) & 0xFF);
        ASSERT_EQ(of.Narrow(), portableOf.Narrow());
        ASSERT_EQ(of.Alpha(), portableOf.Alpha());
    }
}

}  // namespace
