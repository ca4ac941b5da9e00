/*
 * Draws one triangle a pixel at a time, favouring spelled-out arithmetic over speed. DrawTriangle
 * decodes the table index into a Mode, wraps the target memory in a Dest and passes a per-pixel
 * lambda to Scan. Scan sorts the corners by Y, walks the rows and hands over six interpolants:
 * alpha, red, green, blue, U and V. The lambda then skips the pixel, stores an opaque word or
 * blends with what Dest reads back. Nothing is kept between calls, and the corners passed in are
 * not modified.
 */
#include "reference_rasterizer.hpp"

#include <algorithm>
#include <cstring>

namespace Reference {
namespace {

// The 32-bit value a 64-bit result leaves, read as signed.
int64_t Wrap32(int64_t v)
{
    // The unsigned casts discard the high half by modular arithmetic: 0x100000005 becomes 5 and
    // 0x80000000 becomes -2147483648.
    return int64_t(int32_t(uint32_t(uint64_t(v))));
}

// A product reduced to its low 64 bits, then an arithmetic shift.
int64_t ProductShift(int64_t a, int64_t b, int shift)
{
    // Multiplying as unsigned makes overflow wrap; the same product in signed 64-bit arithmetic
    // would be undefined.
    return int64_t(uint64_t(a) * uint64_t(b)) >> shift;
}

// Edge positions need the full product. A reciprocal of up to 2^48 times a width of 40 pixels
// (about 2^21 in 16.16) takes some 70 bits.
int64_t ExactProductShift(int64_t a, int64_t b, int shift)
{
    return int64_t((__int128(a) * b) >> shift);
}

// Gives the first whole pixel at or after a 16.16 position: 0x10000 gives 1, 0x10001 gives 2. Used
// for both start and exclusive end, it lets triangles sharing an edge meet without overlap.
int64_t Ceil16(int64_t q)
{
    return (q + 0xFFFF) >> 16;
}

// The wrap comes before the clamp, so an interpolant that passes 2^31 turns negative and ends as
// 0, not as the maximum.
int64_t Channel(int64_t q)
{
    return std::clamp<int64_t>(Wrap32(q), 0, 0xFFFFFF);
}

enum Format
{
    k8888,
    k888,
    k565,
    k555,
};

struct Mode
{
    Format format;
    bool textured, alpha, vertexColours, tint, bilinear, drawsNothing;
};

// Splits the index into a block of 32 entries per format and five feature bits. Index 90 is 64 +
// 16 + 8 + 2: k565, textured, alpha and tint.
Mode ModeOf(int index)
{
    const int block = index & ~31;
    const int offset = index & 31;
    Mode m = {};
    m.format = block == 32 ? k888 : block == 64 ? k565 : block == 96 ? k555 : k8888;
    m.textured = offset & 16;
    m.vertexColours = offset & 4;
    m.tint = offset & 2;
    if (!m.textured) {
        // The early return leaves alpha and bilinear false, so those two bits have no effect on
        // untextured entries.
        m.drawsNothing = !m.vertexColours;
        return m;
    }
    m.alpha = offset & 8;
    // Without alpha the filter bit is ignored and the texture is read by nearest texel.
    m.bilinear = m.alpha && (offset & 1);
    return m;
}

// Reads and writes one destination pixel as bytes (alpha, red, green, blue)
// or as a 16-bit word.
struct Dest
{
    uint8_t* base;
    uint64_t rowBytes;
    Format format;

    uint8_t* At(int64_t x, int64_t y) const
    {
        const int64_t size = (format == k8888 || format == k888) ? 4 : 2;
        return base + y * int64_t(rowBytes) + x * size;
    }
    uint64_t Read(int64_t x, int64_t y) const
    {
        uint8_t* p = At(x, y);
        if (format == k8888 || format == k888) {
            uint32_t w;
            // Copying bytes puts no alignment demand on the destination pointer.
            std::memcpy(&w, p, 4);
            return w;
        }
        uint16_t w;
        std::memcpy(&w, p, 2);
        return w;
    }
    void Write(int64_t x, int64_t y, uint64_t word) const
    {
        uint8_t* p = At(x, y);
        if (format == k8888 || format == k888) {
            const uint32_t w = uint32_t(word);
            std::memcpy(p, &w, 4);
        } else {
            const uint16_t w = uint16_t(word);
            std::memcpy(p, &w, 2);
        }
    }
};

uint64_t OpaqueWord(Format format, int64_t r, int64_t g, int64_t b)
{
    // For (200, 100, 50), k565 gives 25 << 11 | 25 << 5 | 6 = 0xCB26. In k555 bit 15 stays 0.
    switch (format) {
    case k565: return uint64_t((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    case k555: return uint64_t((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    default: return uint64_t(0xFF000000u | r << 16 | g << 8 | b);
    }
}

// The 32-bit ARGB blend with source terms q (each the source's share:
// 256 x q_c enters the numerator). oa of 0 (no coverage at all) divides by
// 1 and stores alpha 0.
uint64_t Blend8888(uint64_t d, int64_t a, const int64_t q[3])
{
    const int64_t da = (d >> 24) & 0xFF;
    const int64_t ia = 256 - a;
    // Over an opaque destination, any a from 1 up makes the shifted term 0, so oa is 256 and alpha
    // 255 is kept. With da and a both 128, oa is 256 - 64 = 192 and 191 is stored.
    int64_t oa = 256 - (((256 - da) * ia) >> 8);
    if (oa == 0)
        oa = 1;
    uint64_t word = uint64_t(oa - 1) << 24;
    for (int c = 0; c < 3; ++c) {
        const int shift = 16 - 8 * c;
        const int64_t dc = int64_t(d >> shift) & 0xFF;
        // The quotient can reach 256, and the mask then leaves 0. With da 0, a 9 and q 9, oa is 9
        // and 256 * 9 / 9 = 256.
        const int64_t value = ((((dc * da) >> 8) * ia + 256 * q[c]) / oa) & 0xFF;
        word |= uint64_t(value) << shift;
    }
    return word;
}

// The 0x888 and 16-bit blends: the destination channel weighted by 255 - a
// (32-bit) or by k / 32 on its field (16-bit), plus the source term q_c cut
// to the field.
uint64_t BlendOther(Format format, uint64_t d, int64_t a, const int64_t q[3])
{
    if (format == k888) {
        uint64_t word = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const int shift = 16 - 8 * c;
            const int64_t dc = int64_t(d >> shift) & 0xFF;
            // No mask is needed while q is at most 255 * a / 256: the sum then peaks at 254 and
            // cannot carry into the next channel.
            word |= uint64_t(((dc * (255 - a)) >> 8) + q[c]) << shift;
        }
        return word;
    }
    // The weight peaks at 31, not 32, so even a = 0 darkens the destination: a red field of 31
    // becomes (31 * 31) >> 5 = 30.
    const int64_t k = (255 - a) >> 3;
    const int redShift = format == k565 ? 11 : 10;
    const int greenBits = format == k565 ? 6 : 5;
    const int64_t dr = int64_t(d >> redShift) & 0x1F;
    const int64_t dg = int64_t(d >> 5) & ((1 << greenBits) - 1);
    const int64_t db = int64_t(d) & 0x1F;
    const int64_t red = ((dr * k) >> 5) + (q[0] >> 3);
    const int64_t green = ((dg * k) >> 5) + (q[1] >> (8 - greenBits));
    const int64_t blue = ((db * k) >> 5) + (q[2] >> 3);
    return uint64_t(red << redShift | green << 5 | blue);
}

uint64_t Texel(const SpanTexture& texture, int64_t index)
{
    // As an unsigned 32-bit value a negative index becomes huge, so one comparison rejects both
    // ends. Columns are not checked separately; one step past the right side reads the next row.
    const uint64_t i = uint32_t(uint64_t(index));
    return i < uint64_t(uint32_t(texture.texelCount)) ? texture.texels[i] : 0;
}

uint64_t NearestTexel(const SpanTexture& texture, int64_t u, int64_t v)
{
    // The shift is unsigned, so U = -1 selects column 65535 instead of column -1.
    const int64_t column = uint32_t(uint64_t(u)) >> 16;
    const int64_t row = uint32_t(uint64_t(v)) >> 16;
    return Texel(texture, row * texture.width + column);
}

int64_t ByteOf(uint64_t word, int shift)
{
    return int64_t(word >> shift) & 0xFF;
}

// Scan conversion: calls pixel(x, y, q) for every covered pixel with the
// interpolants of that pixel, each value at column start plus (x - start)
// steps, the long edge taken from its row and row index.
template <typename PixelFn>
void Scan(const SpanVertex* corners, PixelFn&& pixel)
{
    // Sorting pointers leaves the caller's records in place. The strict comparisons keep corners
    // of equal Y in the order given.
    const SpanVertex* v[3] = {&corners[0], &corners[1], &corners[2]};
    if (v[0]->Y > v[1]->Y)
        std::swap(v[0], v[1]);
    if (v[1]->Y > v[2]->Y)
        std::swap(v[1], v[2]);
    if (v[0]->Y > v[1]->Y)
        std::swap(v[0], v[1]);
    const SpanVertex& top = *v[0];
    const SpanVertex& mid = *v[1];
    const SpanVertex& bot = *v[2];
    auto qOf = [](const SpanVertex& s, int i) -> int64_t {
        const int32_t values[6] = {s.A, s.R, s.G, s.B, s.U, s.V};
        return values[i];
    };

    const int64_t yTop = Ceil16(top.Y);
    const int64_t yBot = Ceil16(bot.Y);
    // Equal heights also end here, so the division by bot.Y - top.Y below cannot meet zero.
    if (yTop == yBot)
        return;
    const int64_t yMid = Ceil16(mid.Y);
    // Reciprocals are 2^48 over a 16.16 distance, so a product shifted by 32 is again 16.16. For a
    // height of 4 pixels this is 2^30, and a width of -4 pixels gives a slope of -0x10000, one
    // pixel left per row.
    const int64_t invL = (int64_t(1) << 48) / (int64_t(bot.Y) - top.Y);
    const int64_t slopeL = ExactProductShift(int64_t(bot.X) - top.X, invL, 32);
    int64_t dqdy[6];
    for (int i = 0; i < 6; ++i)
        dqdy[i] = Wrap32(ProductShift(qOf(bot, i) - qOf(top, i), invL, 32));
    const int64_t dYmt = int64_t(mid.Y) - top.Y;
    const int64_t xLongMid = top.X + ExactProductShift(slopeL, dYmt, 16);
    // The long edge meets the middle corner: the triangle has no width there, and invW would
    // divide by zero.
    if (xLongMid == mid.X)
        return;
    const int64_t preY = (yTop << 16) - top.Y;
    const int64_t xLong0 = top.X + ExactProductShift(slopeL, preY, 16);
    int64_t qLong0[6];
    for (int i = 0; i < 6; ++i)
        qLong0[i] = Wrap32(qOf(top, i) + Wrap32(ProductShift(dqdy[i], preY, 16)));
    // Negative when the middle corner lies left of the long edge; the signed quotient keeps dqdx
    // right for both orientations.
    const int64_t invW = (int64_t(1) << 48) / (int64_t(mid.X) - xLongMid);
    int64_t dqdx[6];
    for (int i = 0; i < 6; ++i)
        dqdx[i] = Wrap32(ProductShift(qOf(mid, i) - ProductShift(dqdy[i], dYmt, 16) - qOf(top, i), invW, 32));
    const bool longLeft = xLongMid < mid.X;
    const int64_t minX = std::min({corners[0].X, corners[1].X, corners[2].X});
    const int64_t maxX = std::max({corners[0].X, corners[1].X, corners[2].X});

    for (int64_t y = yTop; y < yBot; ++y) {
        const int64_t rowIndex = y - yTop;
        const int64_t xLong = xLong0 + rowIndex * slopeL;
        int64_t xShort;
        // A row here lies at or below top.Y and above mid.Y, so dYmt is not zero. By the same
        // reasoning bot.Y - mid.Y is not zero in the other branch.
        if (y < yMid) {
            const int64_t invS = (int64_t(1) << 48) / dYmt;
            const int64_t slopeS = ExactProductShift(int64_t(mid.X) - top.X, invS, 32);
            xShort = top.X + ExactProductShift(slopeS, preY, 16) + rowIndex * slopeS;
        } else {
            const int64_t invS2 = (int64_t(1) << 48) / (int64_t(bot.Y) - mid.Y);
            const int64_t slopeS2 = ExactProductShift(int64_t(bot.X) - mid.X, invS2, 32);
            const int64_t preY2 = (yMid << 16) - mid.Y;
            xShort = mid.X + ExactProductShift(slopeS2, preY2, 16) + (y - yMid) * slopeS2;
        }
        int64_t start = Ceil16(longLeft ? xLong : xShort);
        int64_t end = Ceil16(longLeft ? xShort : xLong);
        // A nearly flat edge can step far beyond its corners within one row, so the span is cut to
        // the corners' own X range.
        start = std::max(start, Ceil16(minX));
        end = std::min(end, Ceil16(maxX));
        // Attributes are anchored on the long edge even when it is the right side; preX is then
        // negative and steps back to the span start.
        const int64_t preX = (start << 16) - xLong;
        for (int64_t x = start; x < end; ++x) {
            int64_t q[6];
            for (int i = 0; i < 6; ++i) {
                const int64_t qStart = Wrap32(qLong0[i] + rowIndex * dqdy[i] + Wrap32(ProductShift(dqdx[i], preX, 16)));
                q[i] = Wrap32(qStart + (x - start) * dqdx[i]);
            }
            pixel(x, y, q);
        }
    }
}

}  // namespace

// The shift rounds towards minus infinity, so -0x8000 gives -0x10000; multiplying avoids shifting
// a negative value left.
int64_t FixedFloor(int64_t v)
{
    return (Wrap32(v) >> 16) * 65536;
}

uint32_t SampleBilinear(const SpanTexture& texture, int64_t uCentred, int64_t vCentred)
{
    uCentred = Wrap32(uCentred);
    vCentred = Wrap32(vCentred);
    const int64_t fu = FixedFloor(uCentred);
    const int64_t fv = FixedFloor(vCentred);
    const int64_t c = fu >> 16;
    const int64_t r = fv >> 16;
    // Forcing the fraction odd keeps it between 1 and 0xFFFF. At a texel centre the main weight is
    // (0xFFFF * 0xFFFF) >> 16 = 0xFFFE and the other three round to 0.
    const int64_t fx = ((uCentred - fu) & 0xFFFE) + 1;
    const int64_t fy = ((vCentred - fv) & 0xFFFE) + 1;
    const int64_t i = Wrap32(int64_t(texture.width) * r + c);
    const uint64_t t[4] = {Texel(texture, i), Texel(texture, i + 1), Texel(texture, i + texture.width),
                           Texel(texture, i + texture.width + 1)};
    const int64_t position[4] = {((0x10000 - fx) * (0x10000 - fy)) >> 16, (fx * (0x10000 - fy)) >> 16,
                                 ((0x10000 - fx) * fy) >> 16, (fx * fy) >> 16};
    int64_t w[4];
    int64_t alpha = 0;
    for (int k = 0; k < 4; ++k) {
        // Each weight already includes its texel's alpha, so the colour sums come out multiplied
        // by alpha. An opaque texel at its centre weighs 254, and red 200 becomes (200 * 254) >> 8
        // = 198.
        w[k] = (position[k] * ByteOf(t[k], 24)) >> 16;
        alpha += w[k];
    }
    uint32_t sample = uint32_t(alpha) << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        int64_t sum = 0;
        for (int k = 0; k < 4; ++k)
            sum += ByteOf(t[k], shift) * w[k];
        sample |= uint32_t(sum >> 8) << shift;
    }
    return sample;
}

void DrawTriangle(int tableIndex, const SpanVertex* corners, void* destBits, int32_t pitch,
                  const SpanTexture* texture, const SpanColor* colour)
{
    const Mode m = ModeOf(tableIndex);
    if (m.drawsNothing)
        return;
    const bool wide = m.format == k8888 || m.format == k888;
    // The pitch is taken as unsigned and cut to whole pixels: 1026 bytes with 4-byte pixels gives
    // rows 1024 bytes apart.
    const Dest dest = {static_cast<uint8_t*>(destBits),
                       wide ? (uint64_t(uint32_t(pitch)) >> 2) * 4 : (uint64_t(uint32_t(pitch)) >> 1) * 2, m.format};
    const int64_t t[4] = {colour ? colour->A : 0, colour ? colour->R : 0, colour ? colour->G : 0,
                          colour ? colour->B : 0};

    if (!m.textured) {
        // Untextured: the tint scales copies of the corners first.
        SpanVertex copies[3];
        for (int i = 0; i < 3; ++i) {
            copies[i] = corners[i];
            if (m.tint) {
                copies[i].A = int32_t((int64_t(uint32_t(corners[i].A)) * t[0]) >> 8);
                copies[i].R = int32_t((int64_t(uint32_t(corners[i].R)) * t[1]) >> 8);
                copies[i].G = int32_t((int64_t(uint32_t(corners[i].G)) * t[2]) >> 8);
                copies[i].B = int32_t((int64_t(uint32_t(corners[i].B)) * t[3]) >> 8);
            }
        }
        Scan(copies, [&](int64_t x, int64_t y, const int64_t* q) {
            const int64_t A = Channel(q[0]);
            const int64_t R = Channel(q[1]);
            const int64_t G = Channel(q[2]);
            const int64_t B = Channel(q[3]);
            const int64_t r = (R >> 16) & 0xFF, g = (G >> 16) & 0xFF, b = (B >> 16) & 0xFF;
            if (A > 0xF00000) {
                dest.Write(x, y, OpaqueWord(m.format, r, g, b));
            } else if (A > 0x80000) {
                const int64_t a = A >> 16;
                const uint64_t d = dest.Read(x, y);
                if (m.format == k8888) {
                    // Red keeps its whole fraction, green the top 8 bits and blue none. With a =
                    // 240, red 0xC8FFFF contributes 188 where 0xC80000 contributes 187.
                    const int64_t src[3] = {(a * R) >> 24, (a * (G >> 8)) >> 16, (a * (B >> 16)) >> 8};
                    dest.Write(x, y, Blend8888(d, a, src));
                } else {
                    const int64_t src[3] = {(r * a) >> 8, (g * a) >> 8, (b * a) >> 8};
                    dest.Write(x, y, BlendOther(m.format, d, a, src));
                }
            }
        });
        return;
    }

    const bool factors = m.tint || m.vertexColours;
    Scan(corners, [&](int64_t x, int64_t y, const int64_t* q) {
        int64_t f[4] = {0, 0, 0, 0};
        for (int c = 0; c < 4; ++c) {
            if (m.vertexColours && m.tint)
                f[c] = (Channel(q[c]) * t[c]) >> 24;
            else if (m.vertexColours)
                f[c] = Channel(q[c]) >> 16;
            else if (m.tint)
                f[c] = t[c];
        }
        int64_t a;
        int64_t s[3];
        if (m.bilinear) {
            const uint64_t S = SampleBilinear(*texture, q[4] - 0x8000, q[5] - 0x8000);
            const int64_t Sa = ByteOf(S, 24);
            // The cutoff looks at the sample's own alpha, before tint or vertex alpha scales it.
            if (Sa <= 8)
                return;
            if (factors) {
                for (int c = 0; c < 3; ++c)
                    s[c] = (((ByteOf(S, 16 - 8 * c) * f[c + 1]) >> 8) * f[0]) >> 8;
                a = (f[0] * Sa) >> 8;
            } else {
                for (int c = 0; c < 3; ++c)
                    s[c] = ByteOf(S, 16 - 8 * c);
                a = Sa;
            }
        } else {
            const uint64_t T = NearestTexel(*texture, q[4], q[5]);
            const int64_t Ta = ByteOf(T, 24);
            if (m.alpha && Ta <= 8)
                return;
            for (int c = 0; c < 3; ++c)
                s[c] = factors ? (ByteOf(T, 16 - 8 * c) * f[c + 1]) >> 8 : ByteOf(T, 16 - 8 * c);
            // Without alpha the texel's alpha byte is ignored and 255 stands in. A factor of 241
            // then gives a = 240 and is stored opaque, while 240 gives 239 and blends.
            if (m.alpha)
                a = factors ? (f[0] * Ta) >> 8 : Ta;
            else
                a = factors ? (f[0] * 255) >> 8 : 255;
        }
        if (a >= 240) {
            dest.Write(x, y, OpaqueWord(m.format, s[0], s[1], s[2]));
            return;
        }
        // The filtered colour already carries its alpha; a nearest texel's
        // colour is weighted by a here.
        int64_t source[3];
        for (int c = 0; c < 3; ++c)
            source[c] = m.bilinear ? s[c] : (s[c] * a) >> 8;
        const uint64_t d = dest.Read(x, y);
        dest.Write(x, y, m.format == k8888 ? Blend8888(d, a, source) : BlendOther(m.format, d, a, source));
    });
}

}  // namespace Reference
