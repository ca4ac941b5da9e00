// The abstract drawing target and source of the framework: size, cel grid,
// animation description and the drawing operations that the software image
// and the display-surface image implement.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "framework/graphics/matrix.hpp"
#include "framework/rasterizer/textured_vertex.hpp"

namespace Orvo {

struct Point;
class Graphics;
class MemoryImage;

// One horizontal run of pixels of a scan-line fill.
struct ScanSpan {
    int y;
    int x;
    int width;
};

// A part of a source image and where it lands in the destination: the
// source rectangle's top left at (x, y).
struct ImagePart {
    int x = 0;
    int y = 0;
    Rect source;
};

// Draw modes of every drawing operation.
enum DrawMode : int {
    DRAWMODE_NORMAL = 0,
    DRAWMODE_ADDITIVE = 1,
    DRAWMODE_MULTIPLY = 2,
    DRAWMODE_DOUBLE_MULTIPLY = 3,
};

// How the cels of an image follow each other in time. The unit of the delays
// is the caller's.
class ImageAnimation {
public:
    enum Kind : int {
        NONE = 0,
        ONCE = 1,
        PING_PONG = 2,
        LOOP = 3,
    };

    ImageAnimation() = default;
    ImageAnimation(const ImageAnimation&) = default;
    ImageAnimation& operator=(const ImageAnimation&) = default;

    // Grows the per-frame delays to index + 1 entries when shorter (new
    // entries 0), then stores the delay at the index.
    void SetPerFrameDelay(int delay, int index);

    // Settles the frame count, the per-frame delays and the total time for
    // an image of celCount cels.
    void Compute(int celCount, int beginDelay, int endDelay);

    int kind = NONE;
    int frameDelay = 1;
    int celCount = 1;
    std::vector<int> perFrameDelays;  // entries below 1 stand for frameDelay
    std::vector<int> frameMap;        // frame i shows cel frameMap[i]
    int totalTime = 0;
};

class Image {
public:
    Image() = default;
    // Copies the size, the cel grid and a deep copy of the animation; the
    // path stays empty and the drawn flag false.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;
    virtual ~Image();

    int GetWidth() const { return width; }
    int GetHeight() const { return height; }
    int GetCelWidth() const { return width / celColumns; }
    int GetCelHeight() const { return height / celRows; }

    // Copies the cel grid and replaces the animation by a copy of the
    // source's (or none).
    void CopyAttributes(const Image* source);

    // This image as a memory image, or null: one virtual call where the
    // draws would otherwise walk the class hierarchy each time.
    virtual MemoryImage* AsMemoryImage() { return nullptr; }

    // A new drawing context drawing into this image; the caller deletes it.
    Graphics* CreateGraphics();

    // Drawing operations. Positions arrive translated and, where the
    // drawing context says so, clipped.
    virtual bool PolyFill(const Point* points, int count, const Rect* clip, const Color& color, int drawMode,
                          int tx, int ty, bool convex);
    virtual void FillRect(const Rect& rect, const Color& color, int drawMode);
    // Outline covering the columns x .. x+w and the rows y .. y+h.
    virtual void DrawRect(const Rect& rect, const Color& color, int drawMode);
    virtual void ClearRect(const Rect& rect);
    virtual void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    virtual void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    // One FillRect of height 1 per span.
    virtual void FillScanLines(const ScanSpan* spans, int count, const Color& color, int drawMode);
    virtual void FillScanLinesWithCoverage(const ScanSpan* spans, int count, const Color& color, int drawMode,
                                           const uint8_t* coverage, int coverageX, int coverageY,
                                           int coveragePitch, int coverageRows);
    virtual void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    // The parts of one source image (a text's glyphs), each as Blt draws it,
    // one after the other; an image that can draw them together overrides
    // this, with the same pixels.
    virtual void BltParts(Image* source, const ImagePart* parts, int count, const Color& color, int drawMode);
    virtual void BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                      int drawMode);
    virtual void BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, double angle, float centerX, float centerY);
    virtual void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                            const Color& color, int drawMode, bool fastStretch);
    virtual void BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                           const Color& color, int drawMode, const Rect& srcRect, bool bilinear);
    virtual void BltTrianglesTex(Image* source, const TexturedVertex (*triangles)[3], int count,
                                 const Rect& clip, const Color& color, int drawMode, float tx, float ty,
                                 bool bilinear);
    virtual void BltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode);
    virtual void StretchBltMirror(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                                  const Color& color, int drawMode, bool fastStretch);
    // Direct3D-only operations; images that do not draw through Direct3D
    // leave them empty.
    virtual void BltDualTexture(Image* source, float x, float y, float w, float h, const Rect& srcRect,
                                const Color& color, int drawMode, Image* second, float u0, float v0, float u1,
                                float v1, int secondMode);
    virtual void StretchBltUV(Image* source, float x, float y, float w, float h, const Color& color,
                              int drawMode, bool bilinear, float u0, float v0, float u1, float v1);
    virtual void BltTrianglesTexColor(Image* source, const void* vertices, int triangleCount, const Rect& clip,
                                      const Color& color, int drawMode, float tx, float ty, bool bilinear);
    virtual void BltTrianglesTexColorDual(Image* source, const void* vertices, int triangleCount,
                                          const Rect& clip, const Color& color, int drawMode, float tx,
                                          float ty, bool bilinear, Image* second, int secondMode);

    // Set each time the image is the source of a blit; never cleared.
    bool drawn = false;
    std::string filePath;
    int width = 0;
    int height = 0;
    int celRows = 1;
    int celColumns = 1;
    std::unique_ptr<ImageAnimation> animation;
};

// The zero-size image a drawing context without a destination draws into.
extern Image EmptyImage;

}  // namespace Orvo
