/*
 * Supplies the fallback behaviour of a drawing target and works out animation timing. The outline,
 * span-list and part-list draws are reduced to the virtual FillRect and Blt, so a derived image
 * that overrides just those two gets them as well. The remaining drawing operations do nothing
 * here. For an animation, kind, frameDelay and any custom frame map must be set before Compute,
 * which settles the frame count first and the delays after it.
 */
#include "framework/graphics/image.hpp"

#include "framework/graphics/graphics.hpp"

namespace Orvo {

// A plain Image, so every draw sent to it ends in the do-nothing bodies below.
Image EmptyImage;

void ImageAnimation::SetPerFrameDelay(int delay, int index) {
    if (index < 0)
        return;
    if (perFrameDelays.size() < size_t(index) + 1)
        perFrameDelays.resize(size_t(index) + 1, 0);
    perFrameDelays[size_t(index)] = delay;
}

// Four cels with PING_PONG give the map 0 1 2 3 2 1, so celCount becomes 6 and an end delay lands
// on frame 5, which shows cel 1.
void ImageAnimation::Compute(int cels, int beginDelay, int endDelay) {
    celCount = cels > 0 ? cels : 1;
    if (frameDelay <= 0)
        frameDelay = 1;

    if (kind == PING_PONG && celCount > 1) {
        // 0, 1, ..., n-1, then n-2 down to 1.
        frameMap.clear();
        for (int i = 0; i < celCount; ++i)
            frameMap.push_back(i);
        for (int i = celCount - 2; i >= 1; --i)
            frameMap.push_back(i);
    }
    // A map counts frames, not cels, so its length replaces the cel count before the end delay is
    // placed.
    if (!frameMap.empty())
        celCount = int(frameMap.size());

    if (beginDelay > 0)
        SetPerFrameDelay(beginDelay, 0);
    // With a single frame both delays go to index 0 and the end delay wins.
    if (endDelay > 0)
        SetPerFrameDelay(endDelay, celCount - 1);

    if (!perFrameDelays.empty()) {
        perFrameDelays.resize(size_t(celCount), 0);
        totalTime = 0;
        // Four looping cels with frameDelay 10 and an end delay of 50 total 10 + 10 + 10 + 50 =
        // 80. The filled-in values are stored, so a later Compute keeps them even if frameDelay
        // has changed.
        for (int& d : perFrameDelays) {
            if (d < 1)
                d = frameDelay;
            totalTime += d;
        }
    } else {
        totalTime = celCount * frameDelay;
    }

    if (!frameMap.empty())
        frameMap.resize(size_t(celCount), 0);
}

Image::Image(const Image& other)
    : width(other.width), height(other.height), celRows(other.celRows), celColumns(other.celColumns) {
    if (other.animation)
        animation = std::make_unique<ImageAnimation>(*other.animation);
}

Image::~Image() = default;

void Image::CopyAttributes(const Image* source) {
    celRows = source->celRows;
    celColumns = source->celColumns;
    if (source->animation)
        animation = std::make_unique<ImageAnimation>(*source->animation);
    else
        animation.reset();
}

// The context refers to this image without owning it, so the image must outlive it.
Graphics* Image::CreateGraphics() {
    return new Graphics(this);
}

bool Image::PolyFill(const Point*, int, const Rect*, const Color&, int, int, int, bool) {
    return false;
}

void Image::FillRect(const Rect&, const Color&, int) {}

// The side strips leave out the corner pixels, so a translucent or additive colour is not applied
// to them twice. With w = 4 and h = 3, the rows y and y+3 are five pixels wide and the sides cover
// just y+1 and y+2.
void Image::DrawRect(const Rect& rect, const Color& color, int drawMode) {
    const int x = rect.mX, y = rect.mY, w = rect.mWidth, h = rect.mHeight;
    FillRect(Rect(x, y, w + 1, 1), color, drawMode);
    FillRect(Rect(x, y + h, w + 1, 1), color, drawMode);
    FillRect(Rect(x, y + 1, 1, h - 1), color, drawMode);
    FillRect(Rect(x + w, y + 1, 1, h - 1), color, drawMode);
}

void Image::ClearRect(const Rect&) {}
void Image::DrawLine(double, double, double, double, const Color&, int) {}
void Image::DrawLineAA(double, double, double, double, const Color&, int) {}

void Image::FillScanLines(const ScanSpan* spans, int count, const Color& color, int drawMode) {
    for (int i = 0; i < count; ++i)
        FillRect(Rect(spans[i].x, spans[i].y, spans[i].width, 1), color, drawMode);
}

void Image::FillScanLinesWithCoverage(const ScanSpan*, int, const Color&, int, const uint8_t*, int, int, int,
                                      int) {}
void Image::Blt(Image*, int, int, const Rect&, const Color&, int) {}

// Array order is kept because later parts draw over earlier ones where they overlap.
void Image::BltParts(Image* source, const ImagePart* parts, int count, const Color& color, int drawMode) {
    for (int i = 0; i < count; ++i)
        Blt(source, parts[i].x, parts[i].y, parts[i].source, color, drawMode);
}

void Image::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, int) {}
void Image::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, int, double, float, float) {}
void Image::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BltMatrix(Image*, float, float, const Matrix3&, const Rect&, const Color&, int, const Rect&, bool) {}
void Image::BltTrianglesTex(Image*, const TexturedVertex (*)[3], int, const Rect&, const Color&, int, float, float,
                            bool) {}
void Image::BltMirror(Image*, int, int, const Rect&, const Color&, int) {}
void Image::StretchBltMirror(Image*, const Rect&, const Rect&, const Rect&, const Color&, int, bool) {}
void Image::BltDualTexture(Image*, float, float, float, float, const Rect&, const Color&, int, Image*, float, float,
                           float, float, int) {}
void Image::StretchBltUV(Image*, float, float, float, float, const Color&, int, bool, float, float, float, float) {}
void Image::BltTrianglesTexColor(Image*, const void*, int, const Rect&, const Color&, int, float, float, bool) {}
void Image::BltTrianglesTexColorDual(Image*, const void*, int, const Rect&, const Color&, int, float, float, bool,
                                     Image*, int) {}

}  // namespace Orvo
