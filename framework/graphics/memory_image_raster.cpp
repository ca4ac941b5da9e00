// The matrix and triangle draws of MemoryImage: they build the vertex strip
// and hand it to the software triangle rasteriser.
#include <algorithm>

#include "framework/graphics/memory_image.hpp"
#include "framework/graphics/triangle_strip.hpp"

namespace Orvo {

namespace {

// The clip rectangle, kept inside the destination pixels.
Rect ClipInside(const Rect& clip, const MemoryImage& image) {
    // A clip of x -10, width 50 on an image 32 pixels wide comes out as x 0, width 32.
    return clip.Intersection(Rect(0, 0, image.width, image.height));
}

}  // namespace

void MemoryImage::BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                            const Color& color, int, const Rect& srcRect, bool bilinear) {
    // Set before the type check, so a source that is then rejected still counts as drawn.
    source->drawn = true;
    if (!dynamic_cast<MemoryImage*>(source))
        return;
    uint32_t* p = GetBits();
    // The pitch is in bytes at four per pixel, so a row 100 pixels wide gives 400.
    RasterizeMatrixBlt(source, x, y, matrix, clip, color, srcRect, p, width * 4, GetPixelFormatCode(), bilinear);
    BitsChanged();
}

void MemoryImage::BltTrianglesTex(Image* source, const TexturedVertex (*triangles)[3], int count, const Rect& clip,
                                  const Color& color, int, float tx, float ty, bool bilinear) {
    source->drawn = true;
    uint32_t* p = GetBits();
    RasterizeTriangles(source, triangles, count, clip, color, tx, ty, p, width * 4, GetPixelFormatCode(), bilinear);
    BitsChanged();
}

void MemoryImage::RasterizeMatrixBlt(Image* source, float x, float y, const Matrix3& m, const Rect& clip,
                                     const Color& color, const Rect& r, void* destBits, int pitch, int formatCode,
                                     bool bilinear) {
    MemoryImage* texture = dynamic_cast<MemoryImage*>(source);
    // The sizes divide the texture coordinates below, so zero must not get past here.
    if (!texture || texture->width <= 0 || texture->height <= 0)
        return;
    // Corners are laid out around the origin, so the matrix turns and scales about the centre of
    // r, and x, y places that centre. Float halves keep odd sizes exact: width 5 gives 2.5.
    const float hw = r.mWidth / 2.0f;
    const float hh = r.mHeight / 2.0f;
    // Coordinates are fractions of the whole texture: mX 16 and mWidth 32 in a texture 64 wide
    // give 0.25 to 0.75.
    const float u0 = float(r.mX) / texture->width;
    const float u1 = float(r.mX + r.mWidth) / texture->width;
    const float v0 = float(r.mY) / texture->height;
    const float v1 = float(r.mY + r.mHeight) / texture->height;
    TexturedVertex v[4] = {
        {-hw, -hh, u0, v0, 0xFFFFFFFFu},
        {hw, -hh, u1, v0, 0xFFFFFFFFu},
        {-hw, hh, u0, v1, 0xFFFFFFFFu},
        {hw, hh, u1, v1, 0xFFFFFFFFu},
    };
    // Vertices through the matrix, then to the destination position less
    // half a pixel (pixel centres lie at .5).
    for (TexturedVertex& vertex : v) {
        // The third component of 1 lets the matrix's translation take effect.
        const Vector3 p = m * Vector3{vertex.x, vertex.y, 1.0f};
        vertex.x = p.x + (x - 0.5f);
        vertex.y = p.y + (y - 0.5f);
    }
    DrawTriangleStrip(ClipInside(clip, *this), color, v, 4, texture, destBits, pitch, formatCode, bilinear, false);
}

void MemoryImage::RasterizeTriangles(Image* source, const TexturedVertex (*triangles)[3], int count,
                                     const Rect& clip, const Color& color, float tx, float ty, void* destBits,
                                     int pitch, int formatCode, bool bilinear) {
    if (!triangles || count <= 0)
        return;
    MemoryImage* texture = dynamic_cast<MemoryImage*>(source);
    const Rect inside = ClipInside(clip, *this);
    for (int i = 0; i < count; ++i) {
        TexturedVertex v[3];
        bool vertexColors = false;
        for (int k = 0; k < 3; ++k) {
            // Work on a copy, since the offset must not alter the caller's triangles.
            v[k] = triangles[i][k];
            v[k].x += tx;
            v[k].y += ty;
            // One nonzero colour switches vertex colours on for the whole triangle; the flag
            // starts afresh with the next one.
            vertexColors = vertexColors || v[k].color != 0;
        }
        DrawTriangleStrip(inside, color, v, 3, texture, destBits, pitch, formatCode, bilinear, vertexColors);
    }
}

}  // namespace Orvo
