// The software triangle rasteriser's entry: draws a strip of float vertices,
// clipped to a rectangle, into a 32-bit or 16-bit pixel buffer, textured,
// vertex-coloured, tinted, alpha-blended and bilinear-filtered as asked.
// The image layer's matrix and triangle draws call it when Direct3D does not
// take the draw; FillSpanTable (span_types.hpp) must have run first, or
// nothing is drawn.
#pragma once

#include <cstdint>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "framework/rasterizer/clipper.hpp"
#include "framework/rasterizer/span_types.hpp"

// What the rasteriser needs of a texture image: its size, its two alpha
// flags as CommitBits leaves them, and its ARGB pixels (row-major from the
// top, width per row). GetBits may return null when the image has no pixels
// to give; the triangles that would read them are then not drawn.
class RasterTexture
{
public:
    virtual void CommitBits() = 0;
    virtual const uint32_t* GetBits() = 0;
    virtual int GetWidth() const = 0;
    virtual int GetHeight() const = 0;
    // Some pixel has an alpha other than 0 and 255.
    virtual bool HasAlpha() const = 0;
    // Some pixel has alpha 0.
    virtual bool HasTransparency() const = 0;

protected:
    ~RasterTexture() = default;
};

// A texture over pixels the caller owns. CommitBits recomputes the flags
// from the alpha bytes after BitsChanged.
class PixelTexture final : public RasterTexture
{
public:
    PixelTexture(const uint32_t* pixels, int width, int height);

    void BitsChanged() { mStale = true; }
    void CommitBits() override;
    const uint32_t* GetBits() override { return mPixels; }
    int GetWidth() const override { return mWidth; }
    int GetHeight() const override { return mHeight; }
    bool HasAlpha() const override { return mHasAlpha; }
    bool HasTransparency() const override { return mHasTransparency; }

private:
    const uint32_t* mPixels;
    int mWidth;
    int mHeight;
    bool mStale = true;
    bool mHasAlpha = false;
    bool mHasTransparency = false;
};

// Draws the triangles (v0, v1, v2), (v1, v3, v2), (v2, v3, v4), ... of the
// strip. Each is clipped to the clip rectangle, which the caller keeps
// inside the destination, and drawn as a fan of the clipped polygon through
// the span function chosen by formatCode (0x8888 or 0x888 for 32-bit
// pixels, 0x565 or 0x555 for 16-bit ones; other codes draw as 0x8888) and
// the features: textured, alpha blend (the texture has alpha or
// transparency, or bilinear is asked), vertex colours, tint (colour is not
// Color::White) and bilinear. The clip rectangle's bounds are inclusive at
// x + width - 1 and y + height - 1; with pixel centres on whole coordinates
// its last column and row stay undrawn. Triangles with a coordinate that is
// not finite are not drawn.
void RasterizeTriangleStrip(const Orvo::Rect& clip, const Orvo::Color& colour, const Orvo::TexturedVertex* vertices,
                            int count, RasterTexture* texture, void* destBits, int pitch, int formatCode,
                            bool bilinear, bool vertexColours);
