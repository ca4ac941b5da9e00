/*
 * Draws a strip of float vertices by turning each triangle into fixed-point corner records for a
 * span function, and provides a texture over caller-owned pixels whose alpha flags are worked out
 * on demand. Clip bounds, tint and blending are settled once for the whole strip. A triangle then
 * passes a finite check, is clipped to a polygon and converted to 16.16, and goes out as a fan.
 * The pool, polygon and records are reused, so one triangle is finished before the next is
 * clipped.
 */
#include "framework/rasterizer/rasterizer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

PixelTexture::PixelTexture(const uint32_t* pixels, int width, int height)
    : mPixels(pixels), mWidth(width), mHeight(height)
{
}

void PixelTexture::CommitBits()
{
    // The scan reads the whole image, so it runs only on the first call and after BitsChanged.
    if (!mStale)
        return;
    mStale = false;
    mHasAlpha = false;
    // Without pixels the texture counts as transparent and the scan below covers nothing.
    mHasTransparency = !mPixels;
    const int64_t count = mPixels ? int64_t(std::max(mWidth, 0)) * std::max(mHeight, 0) : 0;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t alpha = mPixels[i] >> 24;
        mHasTransparency |= alpha == 0;
        mHasAlpha |= alpha != 0 && alpha != 255;
    }
}

namespace {

// Largest magnitude of a 16.16 position: clip bounds stay within it, so
// every clipped position converts without overflow.
constexpr int64_t kMaxPixelCoordinate = 32767;

// Float to 32-bit integer, truncating toward zero. A value outside the
// 32-bit range gives INT32_MIN, as the processor's own conversion does;
// texel coordinates that far out only read outside the texture.
int32_t TruncateToInt32(double value)
{
    // Written as a negated range test so that NaN, which fails both comparisons, also takes this
    // branch.
    if (!(value > -2147483649.0 && value < 2147483648.0))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

ClipBounds MakeClipBounds(const Orvo::Rect& clip)
{
    // Edges are summed in 64 bits before clamping to -32768..32767; x = 10 with width 5 gives 10
    // and 14.
    auto bound = [](int64_t v) { return float(std::clamp(v, -kMaxPixelCoordinate - 1, kMaxPixelCoordinate)); };
    return {bound(clip.mX), bound(int64_t(clip.mX) + clip.mWidth - 1), bound(clip.mY),
            bound(int64_t(clip.mY) + clip.mHeight - 1)};
}

bool IsDrawable(const Orvo::TexturedVertex& v, bool textured)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && (!textured || (std::isfinite(v.u) && std::isfinite(v.v)));
}

// Colour channels are 0..255 by convention but nothing clamps them; the
// per-pixel arithmetic relies on that range.
int ClampByte(int channel)
{
    return std::clamp(channel, 0, 255);
}

}  // namespace

void RasterizeTriangleStrip(const Orvo::Rect& clip, const Orvo::Color& colour, const Orvo::TexturedVertex* vertices,
                            int count, RasterTexture* texture, void* destBits, int pitch, int formatCode,
                            bool bilinear, bool vertexColours)
{
    const ClipBounds bounds = MakeClipBounds(clip);
    const bool tint = colour != Orvo::Color::White;
    const bool textured = texture != nullptr;
    bool alphaBlend = false;
    if (textured) {
        // Must precede the flag reads below, which may otherwise be stale. Bilinear turns blending
        // on even for an opaque texture.
        texture->CommitBits();
        alphaBlend = texture->HasAlpha() || texture->HasTransparency() || bilinear;
    }
    if (count < 3)
        return;

    const SpanColor spanColour = {ClampByte(colour.mAlpha), ClampByte(colour.mRed), ClampByte(colour.mGreen),
                                  ClampByte(colour.mBlue)};
    const int textureWidth = textured ? texture->GetWidth() : 0;
    const int textureHeight = textured ? texture->GetHeight() : 0;
    const int64_t texelCount = int64_t(std::max(textureWidth, 0)) * std::max(textureHeight, 0);

    ClipVertexPool pool;
    const Orvo::TexturedVertex* polygon[kClipListSize];
    SpanVertex records[kClipListSize];
    SpanTexture spanTexture = {};
    for (int t = 0; t + 2 < count; ++t) {
        const Orvo::TexturedVertex* triangle[3] = {&vertices[t], &vertices[t + 1 + (t & 1)], &vertices[t + 2 - (t & 1)]};
        // The clipper's comparisons take NaN as inside, so bad coordinates have to be stopped
        // here; u and v matter only with a texture.
        if (!IsDrawable(*triangle[0], textured) || !IsDrawable(*triangle[1], textured) ||
            !IsDrawable(*triangle[2], textured))
            continue;
        // Polygon entries may point into the pool, which the next clip restarts, so they are
        // copied into records first.
        const int n = ClipPolygonToRect(triangle, polygon, bounds, pool);
        if (n == 0)
            continue;

        for (int i = 0; i < n; ++i) {
            const Orvo::TexturedVertex& v = *polygon[i];
            SpanVertex& r = records[i];
            r = SpanVertex{};
            // Clipping has bounded the position, so this fits: 10.5 becomes 688128.
            r.X = TruncateToInt32(double(v.x) * 65536.0);
            r.Y = TruncateToInt32(double(v.y) * 65536.0);
            if (textured) {
                // Texture coordinates become texels in 16.16: u = 0.5 at width 64 gives 32 texels,
                // or 2097152.
                r.U = TruncateToInt32(double(v.u) * textureWidth * 65536.0);
                r.V = TruncateToInt32(double(v.v) * textureHeight * 65536.0);
            }
            if (vertexColours) {
                // Each byte lands in bits 16 to 23, the whole part of a 16.16 value.
                r.A = int32_t((v.color >> 8) & 0xFF0000u);
                r.R = int32_t(v.color & 0xFF0000u);
                r.G = int32_t((v.color << 8) & 0xFF0000u);
                r.B = int32_t((v.color << 16) & 0xFF0000u);
            }
        }
        if (textured) {
            spanTexture.texels = texture->GetBits();
            if (!spanTexture.texels)
                continue;
            spanTexture.width = textureWidth;
            spanTexture.texelCount = int32_t(std::min<int64_t>(texelCount, std::numeric_limits<int32_t>::max()));
        }

        // The clipped polygon as a fan around its first vertex.
        SelectSpanFunction(textured, alphaBlend, vertexColours, tint, bilinear, formatCode, records, destBits,
                           pitch, &spanTexture, &spanColour);
        // With n = 5 this draws corners (0, 2, 3) and (0, 3, 4). Slot 1 is filled first because at
        // k = 1 it reads slot 2, which is then overwritten.
        for (int k = 1; k <= n - 3; ++k) {
            records[1] = records[k + 1];
            records[2] = records[k + 2];
            SelectSpanFunction(textured, alphaBlend, vertexColours, tint, bilinear, formatCode, records, destBits,
                               pitch, &spanTexture, &spanColour);
        }
    }
}
