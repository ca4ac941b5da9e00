/*
 * Draws triangle strips with RasterizeTriangleStrip and checks them in two ways. Some tests swap
 * TriangleSpanTable for recorders and look at which entry was called and with which corners. The
 * others let the real span functions draw into a buffer and compare its pixels with a computed
 * value or with a second drawing of the same triangle. The table is global: the fixture fills it
 * before each test, and a test that replaces it puts the old entries back. Random cases use fixed
 * seeds, so a failing trial number can be reproduced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include "framework/rasterizer/rasterizer.hpp"
#include "raster_test_support.hpp"
#include "reference_rasterizer.hpp"

namespace {

const Orvo::Color kWhite = Orvo::Color::White;

class Rasterizer : public ::testing::Test
{
protected:
    // A null table entry draws nothing, so the real functions must be in place before a test looks
    // at pixels.
    void SetUp() override { FillSpanTable(); }
};

// Replaces every table entry by a recorder of the calls it receives, and
// puts the real functions back afterwards.
struct SpyCall
{
    int index;
    // Copies, so that a record stays valid after the drawing call that supplied the corners has
    // returned.
    SpanVertex corners[3];
};
// Table entries are plain functions with no object of their own to write to, so all recorders
// share this list. SpyTable empties it when it is constructed, not when it is destroyed.
std::vector<SpyCall> gSpyCalls;

// The index is a template argument, so every table slot gets a distinct function that knows its
// own position. The slot number is not among the call's arguments and could not be learned
// otherwise.
template <int kIndex>
void Spy(const SpanVertex* corners, void*, int32_t, const SpanTexture*, const SpanColor*)
{
    gSpyCalls.push_back({kIndex, {corners[0], corners[1], corners[2]}});
}

class SpyTable
{
public:
    SpyTable()
    {
        // The real entries have to be saved before Install overwrites them. The destructor copies
        // them back, which also happens when a failed ASSERT leaves the test early.
        std::memcpy(mSaved, TriangleSpanTable, sizeof(mSaved));
        Install(std::make_integer_sequence<int, kSpanTableSize>());
        gSpyCalls.clear();
    }
    ~SpyTable() { std::memcpy(TriangleSpanTable, mSaved, sizeof(mSaved)); }

private:
    // Spy needs its index at compile time, so a run-time loop cannot fill the table. The fold
    // expression expands into one assignment per slot: entry 0 gets Spy<0>, entry 1 gets Spy<1>,
    // and so on.
    template <int... kIndices>
    static void Install(std::integer_sequence<int, kIndices...>)
    {
        ((TriangleSpanTable[kIndices] = &Spy<kIndices>), ...);
    }
    SpanFunction mSaved[kSpanTableSize];
};

// A texture that counts the calls made on it and can refuse its pixels.
class CountingTexture final : public RasterTexture
{
public:
    CountingTexture(std::vector<uint32_t> pixels, int width, int height)
        : mPixels(std::move(pixels)), mInner(mPixels.data(), width, height)
    {
    }
    void CommitBits() override
    {
        ++commits;
        mInner.CommitBits();
    }
    const uint32_t* GetBits() override
    {
        // A refused request is counted as well, so gets tells how often pixels were asked for, not
        // how often they were delivered.
        ++gets;
        return refuseBits ? nullptr : mInner.GetBits();
    }
    int GetWidth() const override { return mInner.GetWidth(); }
    int GetHeight() const override { return mInner.GetHeight(); }
    bool HasAlpha() const override { return mInner.HasAlpha(); }
    bool HasTransparency() const override { return mInner.HasTransparency(); }

    int commits = 0;
    int gets = 0;
    bool refuseBits = false;

private:
    // Must stay declared ahead of mInner. Members are initialised in declaration order, and mInner
    // is built from the address of this vector's data.
    std::vector<uint32_t> mPixels;
    PixelTexture mInner;
};

Orvo::TexturedVertex V(float x, float y, float u = 0, float v = 0, uint32_t colour = 0xFFFFFFFF)
{
    return {x, y, u, v, colour};
}

TEST_F(Rasterizer, ShortStripsDrawNothingButCommitTheTexture)
{
    SpyTable spy;
    CountingTexture texture(std::vector<uint32_t>(4, 0xFFFFFFFF), 2, 2);
    const Orvo::TexturedVertex strip[2] = {V(0, 0), V(5, 5)};
    uint32_t dest[16] = {};
    // Two corners are the largest count that makes no triangle. Each of the three calls still
    // commits the texture once, but none of them asks for its pixels.
    for (int count : {2, 0, -1}) {
        RasterizeTriangleStrip({0, 0, 4, 4}, kWhite, strip, count, &texture, dest, 16, kFormat8888, false, false);
    }
    EXPECT_EQ(texture.commits, 3);
    EXPECT_EQ(texture.gets, 0);
    EXPECT_TRUE(gSpyCalls.empty());
}

TEST_F(Rasterizer, StripOfFourDrawsTwoTrianglesInStripOrder)
{
    SpyTable spy;
    CountingTexture texture(std::vector<uint32_t>(4, 0xFFFFFFFF), 2, 2);
    const Orvo::TexturedVertex quad[4] = {V(1, 1, 0, 0), V(8, 1, 1, 0), V(1, 8, 0, 1), V(8, 8, 1, 1)};
    uint32_t dest[100] = {};
    RasterizeTriangleStrip({0, 0, 10, 10}, kWhite, quad, 4, &texture, dest, 40, kFormat8888, false, false);
    ASSERT_EQ(gSpyCalls.size(), 2u);
    // The second triangle is 1, 3, 2 and not 1, 2, 3: swapping the last two corners gives it the
    // same turning direction as the first.
    const int expected[2][3] = {{0, 1, 2}, {1, 3, 2}};
    for (int t = 0; t < 2; ++t) {
        EXPECT_EQ(gSpyCalls[t].index, kSpanTextured);
        for (int k = 0; k < 3; ++k) {
            const Orvo::TexturedVertex& v = quad[expected[t][k]];
            EXPECT_EQ(gSpyCalls[t].corners[k].X, Fixed(v.x));
            EXPECT_EQ(gSpyCalls[t].corners[k].Y, Fixed(v.y));
            // Corners carry texels in 16.16, not the 0 to 1 range of the input. With a texture 2
            // wide, u = 1 becomes 2 texels, or 131072.
            EXPECT_EQ(gSpyCalls[t].corners[k].U, Fixed(v.u * 2));
            EXPECT_EQ(gSpyCalls[t].corners[k].V, Fixed(v.v * 2));
        }
    }
    EXPECT_EQ(texture.gets, 2) << "pixels are fetched once per drawn strip triangle";
}

TEST_F(Rasterizer, CallFlagsSelectTheTableEntry)
{
    enum TextureKind
    {
        kNone,
        kOpaque,
        kWithAlpha,
        kWithHoles
    };
    const struct
    {
        TextureKind texture;
        bool bilinear, vertexColours;
        Orvo::Color colour;
        int format;
        // The sums can be read as bits: 1 bilinear, 2 a colour other than white, 4 vertex colours,
        // 16 textured. 8 is set for a texture with alpha or holes, and also for a textured
        // bilinear draw, hence 25 for the opaque one. The format adds 0 for 8888, 32 for 888, 64
        // for 565 and 96 for 555; the values 0 and 0x1234 give the same entry as 8888.
        int expected;
    } cases[] = {
        {kNone, false, false, kWhite, kFormat8888, 0},
        {kNone, true, true, kWhite, kFormat8888, 5},
        {kNone, false, true, {255, 255, 255, 254}, kFormat565, 64 + 6},
        {kOpaque, false, false, kWhite, kFormat8888, 16},
        {kOpaque, false, false, kWhite, 0, 16},
        {kOpaque, false, false, kWhite, 0x1234, 16},
        {kOpaque, true, false, kWhite, kFormat8888, 25},
        {kOpaque, false, false, {255, 255, 255, 254}, kFormat888, 32 + 18},
        {kWithAlpha, false, false, kWhite, kFormat555, 96 + 24},
        {kWithHoles, false, true, {0, 255, 255, 255}, kFormat888, 32 + 30},
        {kWithHoles, true, true, {255, 0, 255, 255}, kFormat8888, 31},
    };
    for (const auto& c : cases) {
        // Constructed anew for every case, which empties the call list, so the single call
        // expected below belongs to this case.
        SpyTable spy;
        const uint32_t texel = c.texture == kWithAlpha ? 0x80FFFFFF : 0xFFFFFFFF;
        std::vector<uint32_t> pixels(4, texel);
        if (c.texture == kWithHoles)
            pixels[3] = 0;
        CountingTexture texture(pixels, 2, 2);
        const Orvo::TexturedVertex tri[3] = {V(0, 0), V(3, 0), V(0, 3)};
        uint32_t dest[16] = {};
        RasterizeTriangleStrip({0, 0, 4, 4}, c.colour, tri, 3, c.texture == kNone ? nullptr : &texture, dest, 16,
                               c.format, c.bilinear, c.vertexColours);
        ASSERT_EQ(gSpyCalls.size(), 1u);
        EXPECT_EQ(gSpyCalls[0].index, c.expected);
    }
}

// A blend of alpha 128 over opaque black shows how often a pixel was drawn:
// once gives 0xFF7F7F7F in 0x888, twice a lighter grey.
uint32_t Blended(int times)
{
    uint32_t d = 0xFF000000;
    for (int i = 0; i < times; ++i) {
        // From black, 0 * 127 >> 8 is 0, and adding 127 gives 0x7F. A second pass gives 127 * 127
        // >> 8 = 63, and 63 + 127 = 190, or 0xBE.
        const uint32_t c = ((d & 0xFF) * 127 >> 8) + 127;
        d = 0xFF000000 | c << 16 | c << 8 | c;
    }
    return d;
}

TEST_F(Rasterizer, SquareFillsAllButTheClipRectanglesLastColumnAndRow)
{
    std::vector<uint32_t> white(4, 0x80FFFFFF);
    PixelTexture texture(white.data(), 2, 2);
    // The first square ends exactly on the clip's last column and row, while the second reaches
    // half a pixel past the clip limits on every side. Both must fill columns and rows 0 to 8 and
    // nothing else.
    for (float lo : {0.0f, -0.5f}) {
        const float hi = lo == 0 ? 9.0f : 9.5f;
        const Orvo::TexturedVertex quad[4] = {V(lo, lo, 0, 0), V(hi, lo, 1, 0), V(lo, hi, 0, 1), V(hi, hi, 1, 1)};
        // Two pixels wider and higher than the clip, so that drawing past its right or bottom side
        // shows up in the comparison. The half-transparent texels also reveal a diagonal that is
        // drawn twice.
        std::vector<uint32_t> dest(12 * 12, 0xFF000000);
        RasterizeTriangleStrip({0, 0, 10, 10}, kWhite, quad, 4, &texture, dest.data(), 48, kFormat888, false, false);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 12; ++x)
                EXPECT_EQ(dest[y * 12 + x], Blended(x < 9 && y < 9 ? 1 : 0)) << x << "," << y << " from " << lo;
    }
}

TEST_F(Rasterizer, ClippedTriangleDrawsAsAFanTintedOnce)
{
    const Orvo::TexturedVertex tri[3] = {V(-5, 4, 0, 0, 0xFF808080), V(12, -3, 0, 0, 0xFF808080), V(6, 15, 0, 0, 0xFF808080)};
    {
        SpyTable spy;
        // Can stay uninitialised, because the recorders never write to it.
        uint32_t dest[100];
        RasterizeTriangleStrip({0, 0, 10, 10}, {255, 128, 255, 255}, tri, 3, nullptr, dest, 40, kFormat8888, false, true);
        // A fan over n vertices has n - 2 triangles, so three calls mean at least five vertices.
        ASSERT_GE(gSpyCalls.size(), 3u) << "a polygon of five or more vertices";
        for (const SpyCall& call : gSpyCalls) {
            EXPECT_EQ(call.index, kSpanVertexColours + kSpanTint);
            EXPECT_EQ(std::memcmp(&call.corners[0], &gSpyCalls[0].corners[0], sizeof(SpanVertex)), 0)
                << "every fan triangle starts at the polygon's first vertex";
        }
    }
    std::vector<uint32_t> dest(10 * 10, 0);
    RasterizeTriangleStrip({0, 0, 10, 10}, {255, 128, 255, 255}, tri, 3, nullptr, dest.data(), 40, kFormat8888, false,
                           true);
    int drawn = 0;
    for (uint32_t p : dest) {
        if (p) {
            ++drawn;
            // Green 0x80 tinted by 128 once gives 0x40 (twice would give
            // 0x20); red and blue by 255 give 0x7F.
            EXPECT_EQ(p, 0xFF7F407Fu);
        }
    }
    // Unwritten pixels are passed over in the loop, so without this check an empty drawing would
    // succeed.
    EXPECT_GT(drawn, 40);
}

TEST_F(Rasterizer, NothingIsDrawnBeforeTheTableIsFilled)
{
    SpanFunction saved[kSpanTableSize];
    std::memcpy(saved, TriangleSpanTable, sizeof(saved));
    // Puts the table into its unfilled state. The draw must then return with the buffer unchanged
    // instead of calling through a null pointer.
    std::memset(TriangleSpanTable, 0, sizeof(TriangleSpanTable));
    const Orvo::TexturedVertex tri[3] = {V(0, 0), V(8, 0), V(0, 8)};
    std::vector<uint32_t> dest(100, 0x12345678);
    RasterizeTriangleStrip({0, 0, 10, 10}, kWhite, tri, 3, nullptr, dest.data(), 40, kFormat8888, false, true);
    std::memcpy(TriangleSpanTable, saved, sizeof(saved));
    EXPECT_EQ(dest, std::vector<uint32_t>(100, 0x12345678));
}

TEST_F(Rasterizer, TextureWithoutPixelsSkipsItsTriangles)
{
    CountingTexture texture(std::vector<uint32_t>(4, 0xFFFFFFFF), 2, 2);
    texture.refuseBits = true;
    // The last corner lies outside the clip, but the second triangle still overlaps it. Pixels are
    // therefore requested for both triangles, and the first refusal does not end the strip.
    const Orvo::TexturedVertex strip[4] = {V(0, 0), V(8, 0), V(0, 8), V(20, 20)};
    std::vector<uint32_t> dest(100, 0x12345678);
    RasterizeTriangleStrip({0, 0, 10, 10}, kWhite, strip, 4, &texture, dest.data(), 40, kFormat8888, false, false);
    EXPECT_EQ(dest, std::vector<uint32_t>(100, 0x12345678));
    EXPECT_EQ(texture.gets, 2);
}

TEST_F(Rasterizer, TrianglesWithCoordinatesThatAreNotFiniteAreSkipped)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<uint32_t> pixels(4, 0xFFFFFFFF);
    PixelTexture texture(pixels.data(), 2, 2);
    // NaN compares false with every number, so an ordinary range test can let it through, and
    // converting NaN or infinity to an integer is undefined in C++. The four vertices put such a
    // value into x, y, u and v in turn.
    for (Orvo::TexturedVertex bad : {V(nan, 5), V(5, -inf), V(5, 5, inf, 0), V(5, 5, 0, nan)}) {
        SpyTable spy;
        // Triangles (0,1,2) and (1,3,2) are fine; (2,3,4) has the bad vertex.
        const Orvo::TexturedVertex strip[5] = {V(0, 0), V(8, 0), V(0, 8), V(8, 8), bad};
        uint32_t dest[100];
        RasterizeTriangleStrip({0, 0, 10, 10}, kWhite, strip, 5, &texture, dest, 40, kFormat8888, false, false);
        EXPECT_EQ(gSpyCalls.size(), 2u);
    }
    {
        SpyTable spy;
        const Orvo::TexturedVertex tri[3] = {V(0, 0), V(8, 0, nan, nan), V(0, 8)};
        uint32_t dest[100];
        RasterizeTriangleStrip({0, 0, 10, 10}, kWhite, tri, 3, nullptr, dest, 40, kFormat8888, false, true);
        EXPECT_EQ(gSpyCalls.size(), 1u) << "texture coordinates of an untextured draw do not matter";
    }
}

// ---------------------------------------------------------------------------
// Properties.

// A mesh of triangles over a grid whose outer points lie on half-pixel
// positions and whose inner points are jittered: it covers the rectangle
// between its outer points exactly.
std::vector<std::array<Orvo::TexturedVertex, 3>> JitteredMesh(TestRandom& rng, int cells, float cellSize, float origin)
{
    std::vector<Orvo::TexturedVertex> points;
    for (int j = 0; j <= cells; ++j)
        for (int i = 0; i <= cells; ++i) {
            float x = origin + i * cellSize, y = origin + j * cellSize;
            // Border points keep the coordinate that places them on the border and may slide only
            // along it, so the outline stays a square. The shift is at most 0.2 of a cell: with
            // cells of 4 pixels that is 0.8, which leaves neighbours in a row at least 2.4 apart
            // in x, so no triangle folds over.
            if (i > 0 && i < cells)
                x += float(rng.Range(-2000, 2000)) / 10000.0f * cellSize;
            if (j > 0 && j < cells)
                y += float(rng.Range(-2000, 2000)) / 10000.0f * cellSize;
            // Alpha 0x80 makes a pixel that two triangles both draw come out lighter than one
            // drawn once, while a gap stays black.
            points.push_back(V(x, y, 0, 0, 0x80FFFFFF));
        }
    std::vector<std::array<Orvo::TexturedVertex, 3>> triangles;
    // Points are stored row by row, with cells + 1 of them in a row.
    auto at = [&](int i, int j) { return points[j * (cells + 1) + i]; };
    for (int j = 0; j < cells; ++j)
        for (int i = 0; i < cells; ++i) {
            // Chooses which diagonal splits the cell, so that shared edges slope both ways. Both
            // triangles of a cell must use the same diagonal, or the mesh would have overlaps and
            // holes.
            if (rng.Percent(50)) {
                triangles.push_back({at(i, j), at(i + 1, j), at(i, j + 1)});
                triangles.push_back({at(i + 1, j + 1), at(i, j + 1), at(i + 1, j)});
            } else {
                triangles.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                triangles.push_back({at(i, j + 1), at(i, j), at(i + 1, j + 1)});
            }
        }
    return triangles;
}

TEST_F(Rasterizer, MeshesDrawEveryPixelOnceWithoutGaps)
{
    TestRandom rng(4242);
    for (int trial = 0; trial < 60; ++trial) {
        const int size = 40;
        // Odd trials draw through a clip smaller than the mesh, so shared edges are also tested
        // where the clipper has cut them.
        const bool clipped = trial % 2;
        const Orvo::Rect clip = clipped ? Orvo::Rect{int(rng.Range(3, 12)), int(rng.Range(3, 12)), 20, 17}
                                        : Orvo::Rect{0, 0, size, size};
        std::vector<uint32_t> dest(size * size, 0xFF000000);
        // Outer points at 2.5 .. 34.5: pixel centres 3 .. 34 are inside.
        for (const auto& tri : JitteredMesh(rng, 8, 4.0f, 2.5f))
            RasterizeTriangleStrip(clip, kWhite, tri.data(), 3, nullptr, dest.data(), size * 4, kFormat888, false,
                                   true);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const bool inMesh = x >= 3 && x <= 34 && y >= 3 && y <= 34;
                // The clip's last column and row stay undrawn even where the mesh covers them. A
                // clip 20 wide that starts at x = 3 gets columns 3 to 21.
                const bool inClip = x >= clip.mX && x < clip.mX + clip.mWidth - 1 && y >= clip.mY &&
                                    y < clip.mY + clip.mHeight - 1;
                ASSERT_EQ(dest[y * size + x], Blended(inMesh && inClip ? 1 : 0))
                    << "trial " << trial << " pixel " << x << "," << y;
            }
    }
}

// Distance of point p from the segment a-b.
double SegmentDistance(double px, double py, const Orvo::TexturedVertex& a, const Orvo::TexturedVertex& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    // Gives the position of the nearest point along the line, which the clamp then limits to the
    // segment. When both ends coincide t is 0, and the result is the distance to that single
    // point.
    double t = len2 > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (a.x + t * dx), py - (a.y + t * dy));
}

TEST_F(Rasterizer, ClipThenDrawMatchesDrawThenCrop)
{
    TestRandom rng(99);
    const int size = 48;
    int edgeFlips = 0;
    for (int trial = 0; trial < 1500; ++trial) {
        // One colour per triangle: the clipper truncates interpolated
        // colour bytes, so only coverage is compared exactly.
        Orvo::TexturedVertex tri[3];
        // Full alpha keeps even a black pixel nonzero, so 0 in either buffer means that the pixel
        // was not drawn.
        const uint32_t colour = 0xFF000000u | uint32_t(rng.Range(0, 0xFFFFFF));
        for (Orvo::TexturedVertex& v : tri)
            v = V(float(rng.Range(-200000, 600000)) / 10000.0f, float(rng.Range(-200000, 600000)) / 10000.0f, 0, 0,
                  colour);
        // The offset is at most 20 and the size at most 28, so the clip never extends past the
        // 48-pixel buffer. A clip that reaches 48 leaves out column or row 47, just as the
        // full-size drawing does.
        const Orvo::Rect clip = {int(rng.Range(0, 20)), int(rng.Range(0, 20)), int(rng.Range(2, 28)),
                                 int(rng.Range(2, 28))};
        std::vector<uint32_t> whole(size * size, 0), clipped(size * size, 0);
        RasterizeTriangleStrip({0, 0, size, size}, kWhite, tri, 3, nullptr, whole.data(), size * 4, kFormat8888,
                               false, true);
        RasterizeTriangleStrip(clip, kWhite, tri, 3, nullptr, clipped.data(), size * 4, kFormat8888, false, true);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint32_t got = clipped[y * size + x];
                const bool inside = x >= clip.mX && x < clip.mX + clip.mWidth - 1 && y >= clip.mY &&
                                    y < clip.mY + clip.mHeight - 1;
                if (!inside) {
                    ASSERT_EQ(got, 0u) << "trial " << trial << " wrote outside the clip at " << x << "," << y;
                    continue;
                }
                const uint32_t want = whole[y * size + x];
                if ((got == 0) != (want == 0)) {
                    // Coverage may differ only where the pixel centre lies on
                    // an edge within the fixed-point rounding.
                    const double d = std::min({SegmentDistance(x, y, tri[0], tri[1]),
                                               SegmentDistance(x, y, tri[1], tri[2]),
                                               SegmentDistance(x, y, tri[2], tri[0])});
                    ASSERT_LT(d, 1e-3) << "trial " << trial << " pixel " << x << "," << y;
                    ++edgeFlips;
                    continue;
                }
                ASSERT_EQ(got, want) << "trial " << trial << " pixel " << x << "," << y;
            }
    }
    // The distance check alone would accept any number of flips close to an edge. The total over
    // all 1500 trials is limited as well, so that they stay rare.
    EXPECT_LT(edgeFlips, 20);
}

uint16_t Pack(uint32_t c, int format)
{
    // Keeps the top bits of each channel and drops the rest without rounding. For example,
    // 0x7F407F becomes 0x7A0F in 565 and 0x3D0F in 555.
    if (format == kFormat565)
        return uint16_t(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x1F));
    return uint16_t(((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x1F));
}

TEST_F(Rasterizer, SixteenBitOverBlackIsThePacked888Result)
{
    TestRandom rng(5);
    const int size = 24;
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<uint32_t> texels(36);
        for (uint32_t& t : texels)
            t = uint32_t(rng.Next()) | (rng.Percent(50) ? 0xFF000000u : 0u);
        PixelTexture texture(texels.data(), 6, 6);
        Orvo::TexturedVertex tri[3];
        for (Orvo::TexturedVertex& v : tri)
            v = V(float(rng.Range(-50000, 290000)) / 10000.0f, float(rng.Range(-50000, 290000)) / 10000.0f,
                  float(rng.Range(-2000, 12000)) / 10000.0f, float(rng.Range(-2000, 12000)) / 10000.0f,
                  uint32_t(rng.Next()));
        const bool textured = rng.Percent(75), bilinear = rng.Percent(40), vertexColours = rng.Percent(50);
        const Orvo::Color colour = rng.Percent(50) ? kWhite
                                                   : Orvo::Color{int(rng.Range(0, 255)), int(rng.Range(0, 255)),
                                                                 int(rng.Range(0, 255)), int(rng.Range(0, 255))};
        // The buffers must start black. Any other background would already have lost its low bits
        // in the 16-bit buffer before blending, and the two results could then differ by more than
        // the packing.
        std::vector<uint32_t> wide(size * size, 0);
        RasterizeTriangleStrip({0, 0, size, size}, colour, tri, 3, textured ? &texture : nullptr, wide.data(),
                               size * 4, kFormat888, bilinear, vertexColours);
        for (int format : {kFormat565, kFormat555}) {
            std::vector<uint16_t> narrow(size * size, 0);
            // The pitch is given in bytes, so it is size * 2 here and size * 4 for the 32-bit
            // buffer.
            RasterizeTriangleStrip({0, 0, size, size}, colour, tri, 3, textured ? &texture : nullptr, narrow.data(),
                                   size * 2, format, bilinear, vertexColours);
            for (int i = 0; i < size * size; ++i)
                ASSERT_EQ(narrow[i], Pack(wide[i], format)) << "trial " << trial << " pixel " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Soundness.

TEST_F(Rasterizer, FlatEdgesAndFarVerticesNeverWriteOutsideTheClip)
{
    TestRandom rng(31337);
    const int size = 32;
    const Orvo::Rect clip = {4, 5, 20, 18};
    std::vector<uint32_t> texels(16, 0xFFFFFFFF);
    PixelTexture texture(texels.data(), 4, 4);
    for (int trial = 0; trial < 3000; ++trial) {
        Orvo::TexturedVertex tri[3];
        // The trials take turns between nearly flat edges, very distant vertices and huge texture
        // coordinates.
        const int kind = trial % 3;
        for (Orvo::TexturedVertex& v : tri) {
            if (kind == 0) {
                // Edges far flatter than a 16.16 slope holds.
                v = V(float(rng.Range(-1000000, 1000000)) / 10.0f, 12.0f + float(rng.Range(0, 40)) / 65536.0f);
            } else if (kind == 1) {
                // Far and near values are mixed within one triangle, so that edges can start near
                // the clip and end where float steps are several pixels wide.
                const float far[] = {-1e9f, -1.3e8f, 1e8f, 1.7e8f, 3e9f};
                v = V(rng.Percent(50) ? rng.Pick(far) : float(rng.Range(0, 30)),
                      rng.Percent(30) ? rng.Pick(far) : float(rng.Range(0, 30)));
            } else {
                v = V(float(rng.Range(-300, 600)) / 10.0f, float(rng.Range(-300, 600)) / 10.0f, 1e9f, -1e9f);
            }
            v.color = 0xFFFFFFFF;
        }
        std::vector<uint32_t> dest(size * size, 0);
        // Only the far-vertex kind is sometimes drawn without a texture; the other two always
        // sample one.
        const bool textured = kind != 1 || rng.Percent(50);
        RasterizeTriangleStrip(clip, kWhite, tri, 3, textured ? &texture : nullptr, dest.data(), size * 4,
                               kFormat8888, false, true);
        // Looks only at pixels outside the clip and allows its last column and row, since this
        // test is about stray writes and not about exact coverage.
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                if (x < clip.mX || x >= clip.mX + clip.mWidth || y < clip.mY || y >= clip.mY + clip.mHeight) {
                    ASSERT_EQ(dest[y * size + x], 0u) << "trial " << trial << " at " << x << "," << y;
                }
    }
}

TEST_F(Rasterizer, InterpolatedAlphaBelowZeroDrawsNoSpecks)
{
    // Black drawn over white with vertex alphas 0, 0 and at most 4: the
    // untextured draw skips every pixel and the textured one blends with a
    // of 3 or less, so white stays nearly white. Rounding carries some
    // pixels' alpha a few steps below 0 beside an edge of alpha 0; read
    // unsigned that would be an opaque black speck.
    TestRandom rng(8);
    std::vector<uint32_t> texels(16, 0xFF000000);
    PixelTexture texture(texels.data(), 4, 4);
    for (int trial = 0; trial < 3000; ++trial) {
        Orvo::TexturedVertex tri[3];
        for (Orvo::TexturedVertex& v : tri)
            v = V(float(rng.Range(0, 300000)) / 10000.0f, float(rng.Range(0, 300000)) / 10000.0f,
                  float(rng.Range(0, 10000)) / 10000.0f, float(rng.Range(0, 10000)) / 10000.0f, 0);
        // One random corner gets alpha 1 to 4 and the others keep 0, so one edge of the triangle
        // has alpha 0 along its whole length.
        tri[rng.Range(0, 2)].color = uint32_t(rng.Range(1, 4)) << 24;
        const bool textured = trial % 2;
        std::vector<uint32_t> dest(32 * 32, 0xFFFFFFFF);
        RasterizeTriangleStrip({0, 0, 32, 32}, kWhite, tri, 3, textured ? &texture : nullptr, dest.data(), 128,
                               kFormat888, false, true);
        // An opaque black speck would read 0 here, while white blended with an alpha of 3 or less
        // stays far above the limit.
        for (uint32_t p : dest)
            ASSERT_GE(p & 0xFF, 54u) << "trial " << trial;
    }
}

}  // namespace
