/*
 * Turns drawing calls made in translated coordinates into pixel operations on one destination
 * image. A Graphics carries translation, scale, colour, draw mode and clip; clipRect is kept in
 * destination coordinates, so a later Translate does not move it. Unscaled integer calls truncate
 * the position and cut the source to the clip here, while stretched, rotated, matrix and float
 * calls hand clipRect on to destImage. DrawImage, DrawImagePart and DrawImageParts alone read the
 * context's scale, and what is built on them inherits it. The free quad functions draw through
 * gCurrentGraphics instead of an object given by the caller.
 */
#include "framework/graphics/graphics.hpp"

#include <cmath>
#include <cstdint>
#include <utility>

#include "framework/graphics/font.hpp"

namespace Orvo {

// The context DrawQuadTex and DrawQuadTexDual draw through; while it is null they do nothing.
Graphics* gCurrentGraphics = nullptr;
// Hook that answers for IsDirect3DDrawSurface; while it is null no image counts as a 3D draw
// surface.
Direct3DSurfaceTest gIsDirect3DDrawSurface = nullptr;

bool IsDirect3DDrawSurface(const Image* image) {
    return image != nullptr && image != &EmptyImage && gIsDirect3DDrawSurface != nullptr &&
           gIsDirect3DDrawSurface(image);
}

namespace {

// Float pixel positions become ints by truncation toward zero. Positions
// beyond +-2^30 (and NaN) are far off any image: they are held there, so that
// the conversion stays defined and later sums with sizes cannot overflow.
int Trunc(float v) {
    // A power of two converts to float exactly, and leaves room to add a size below 2^30 without
    // passing the int range.
    constexpr int kFar = 1 << 30;
    if (v >= float(kFar))
        return kFar;
    // Written as a negated comparison so that NaN, for which every comparison is false, ends up
    // here and not in the undefined cast below.
    if (!(v > -float(kFar)))
        return -kFar;
    return int(v);
}

Rect WholeImage(const Image* image) { return Rect(0, 0, image->GetWidth(), image->GetHeight()); }

// The source rectangle lies inside the image.
bool SourceInside(const Image* image, const Rect& s) {
    // The sums are taken in 64 bits so that a huge offset or size cannot wrap round and pass. With
    // an image 64 wide, a part at 60 of width 8 ends at 68 and is refused.
    return s.mX >= 0 && s.mY >= 0 && int64_t(s.mX) + s.mWidth <= image->GetWidth() &&
           int64_t(s.mY) + s.mHeight <= image->GetHeight();
}

// The source rectangle s drawn with its top left at (tx, ty), cut by the
// clip: where it lands and the part of s that does; false when nothing is
// left.
bool ClipPart(int tx, int ty, const Rect& s, const Rect& clip, ImagePart& out) {
    const Rect c = Rect(tx, ty, s.mWidth, s.mHeight).Intersection(clip);
    if (c.mWidth <= 0 || c.mHeight <= 0)
        return false;
    out.x = c.mX;
    out.y = c.mY;
    // The source start moves by as much as the clip cut off the left and top. A part (10, 0, 20,
    // 20) placed at x -5 under a clip starting at 0 lands at x 0 with source x 15 and width 15.
    out.source = Rect(s.mX + c.mX - tx, s.mY + c.mY - ty, c.mWidth, c.mHeight);
    return true;
}

// Where the source rectangle s of image drawn at (x, y) through g has its
// top left: (x, y) translated as a float, truncated; false when s is not
// wholly inside the image. The left and top edges are checked as well as
// the right and bottom ones: a source starting before the image would
// read outside it.
bool PlacePart(const Graphics& g, const Image* image, int x, int y, const Rect& s, int& tx, int& ty) {
    if (!SourceInside(image, s))
        return false;
    tx = Trunc(x + g.transX);
    ty = Trunc(y + g.transY);
    return true;
}

// Number of tiles of size step needed to cover length (0 when there is
// nothing to cover).
int TileCount(int length, int step) { return length <= 0 ? 0 : int((int64_t(length) + step - 1) / step); }

}  // namespace

// ---------------------------------------------------------------- state

Graphics::Graphics(Image* dest) {
    // EmptyImage stands in for a null destination, so the drawing methods use destImage without
    // testing it. The clip and the 3D flag are derived from destImage and must be set after it.
    destImage = dest != nullptr ? dest : &EmptyImage;
    clipRect = WholeImage(destImage);
    destIs3D = IsDirect3DDrawSurface(destImage);
}

// Copies the GraphicsState part alone; whatever Graphics itself declares starts at its default and
// is not taken from other.
Graphics::Graphics(const Graphics& other) : GraphicsState(other) {}

Graphics::~Graphics() = default;

// The copy is allocated with new and belongs to the caller.
Graphics* Graphics::Create() const { return new Graphics(*this); }

void Graphics::PushState() { stateStack.push_back(static_cast<const GraphicsState&>(*this)); }

void Graphics::PopState() {
    // A pop without a matching push is ignored and leaves the current state as it is.
    if (stateStack.empty())
        return;
    // The state is copied before the entry is removed, because back() refers into the stack and
    // would dangle after pop_back.
    CopyStateFrom(stateStack.back());
    stateStack.pop_back();
}

void Graphics::Translate(int dx, int dy) {
    transX += dx;
    transY += dy;
}

// Opens the clip to the whole destination, not to the clip in force before the last
// IntersectClipRect; to get that one back, bracket the change with PushState and PopState.
void Graphics::ClearClipRect() { clipRect = WholeImage(destImage); }

void Graphics::IntersectClipRect(int x, int y, int w, int h) {
    // The rectangle is translated first because clipRect is in destination coordinates, so any
    // Translate meant for it has to come before. The result can only shrink: with transX 10, x 5
    // and w 20 the clip keeps at most columns 15 to 34.
    clipRect = Rect(Trunc(transX + x), Trunc(transY + y), w, h).Intersection(clipRect);
}

// ---------------------------------------------------------------- fills and lines

void Graphics::FillRect(int x, int y, int w, int h) {
    // A fully transparent colour draws nothing, whatever the draw mode.
    if (color.GetAlpha() == 0)
        return;
    const Rect c = Rect(Trunc(transX + x), Trunc(transY + y), w, h).Intersection(clipRect);
    if (c.mWidth <= 0 || c.mHeight <= 0)
        return;
    destImage->FillRect(c, color, drawMode);
}

void Graphics::DrawRect(int x, int y, int w, int h) {
    if (color.GetAlpha() == 0)
        return;
    const int tx = Trunc(transX + x);
    const int ty = Trunc(transY + y);
    // The outline covers w + 1 by h + 1 pixels, as its right and bottom edges lie at x + w and y +
    // h; hence the extra 1 in both tests. The sums are 64-bit to keep far positions from
    // overflowing.
    const bool inside = tx >= clipRect.mX && ty >= clipRect.mY &&
                        int64_t(tx) + w + 1 <= int64_t(clipRect.mX) + clipRect.mWidth &&
                        int64_t(ty) + h + 1 <= int64_t(clipRect.mY) + clipRect.mHeight;
    if (inside) {
        destImage->DrawRect(Rect(tx, ty, w, h), color, drawMode);
        return;
    }
    // An outline that crosses the clip is drawn as four strips, each clipped by FillRect. They get
    // the untranslated x and y, since FillRect adds the translation itself.
    FillRect(x, y, w + 1, 1);
    FillRect(x, y + h, w + 1, 1);
    // The sides leave out the top and bottom rows so that a translucent colour is not blended
    // twice at the corners. For w 10 and h 5 the rows are 11 wide and the sides 4 high.
    FillRect(x, y + 1, 1, h - 1);
    FillRect(x + w, y + 1, 1, h - 1);
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2) {
    // Unlike the rectangle calls, lines keep the fraction of the translation: the end points stay
    // doubles all the way to destImage.
    double ax = x1 + double(transX), ay = y1 + double(transY);
    double bx = x2 + double(transX), by = y2 + double(transY);
    if (!ClipLine(ax, ay, bx, by))
        return;
    destImage->DrawLine(ax, ay, bx, by, color, drawMode);
}

namespace {

// Clips the segment (a1, b1)-(a2, b2) to lo <= a <= lo + size - 1 along its a
// axis, first ordering the end points by a; b moves along the line. False
// when the segment lies wholly outside.
bool ClipLineAxis(double& a1, double& b1, double& a2, double& b2, double lo, double size) {
    // Ordering the ends lets the code below treat a1 as the low end and a2 as the high one; b is
    // swapped along with a so the line stays the same.
    if (a1 > a2) {
        std::swap(a1, a2);
        std::swap(b1, b2);
    }
    if (a1 < lo) {
        if (a2 < lo)
            return false;
        // The division is defined because a1 < lo <= a2 here. b1 must be moved before a1 is
        // overwritten: with lo 0, the line (-10, 0)-(10, 20) has slope 1 and now starts at (0,
        // 10).
        b1 += (b2 - b1) / (a2 - a1) * (lo - a1);
        a1 = lo;
    }
    if (a2 >= lo + size) {
        // With a size of 0 every segment is refused, here or by the test against lo, so an empty
        // clip draws no line.
        if (a1 >= lo + size)
            return false;
        // The slope is taken from the possibly moved start, which still lies on the same line.
        // With lo 0 and size 100, the line (0, 0)-(200, 50) gets 0.25 * (99 - 200) added to b2 and
        // ends at (99, 24.75).
        b2 += (b2 - b1) / (a2 - a1) * (lo + size - 1 - a2);
        a2 = lo + size - 1;
    }
    return true;
}

}  // namespace

// Clips along x, then along y with the coordinates swapped. The second pass only shortens the
// segment, so x stays within the range the first pass left. Either pass may exchange the end
// points, so callers must not rely on their order.
bool Graphics::ClipLine(double& x1, double& y1, double& x2, double& y2) const {
    // Works on copies, so the caller's values are unchanged when the line is refused.
    double ax = x1, ay = y1, bx = x2, by = y2;
    if (!ClipLineAxis(ax, ay, bx, by, clipRect.mX, clipRect.mWidth) ||
        !ClipLineAxis(ay, ax, by, bx, clipRect.mY, clipRect.mHeight))
        return false;
    x1 = ax;
    y1 = ay;
    x2 = bx;
    y2 = by;
    return true;
}

// ---------------------------------------------------------------- text

void Graphics::DrawString(const std::string& text, int x, int y) {
    if (font != nullptr)
        font->DrawText(this, x, y, text, color, clipRect);
}

// ---------------------------------------------------------------- images

void Graphics::DrawImage(Image* image, int x, int y) {
    if (image == nullptr)
        return;
    // The scaling arithmetic lives in DrawImagePart; the whole image is passed as the part.
    if (scaleX != 1.0f || scaleY != 1.0f) {
        DrawImagePart(image, x, y, WholeImage(image));
        return;
    }
    const int tx = Trunc(transX + x);
    const int ty = Trunc(transY + y);
    const Rect c = Rect(tx, ty, image->GetWidth(), image->GetHeight()).Intersection(clipRect);
    if (c.mWidth < 1 || c.mHeight < 1)
        return;
    // The source rectangle begins where the clip cut in: an image 10 wide at tx -3 under a clip
    // starting at 0 is drawn from source column 3 with width 7.
    destImage->Blt(image, c.mX, c.mY, Rect(c.mX - tx, c.mY - ty, c.mWidth, c.mHeight), GetImageColor(),
                   drawMode);
}

void Graphics::DrawImagePart(Image* image, int x, int y, const Rect& s) {
    int tx = 0, ty = 0;
    // A source reaching outside the image is refused as a whole, not trimmed to what exists.
    if (image == nullptr || !PlacePart(*this, image, x, y, s, tx, ty))
        return;

    if (scaleX != 1.0f || scaleY != 1.0f) {
        // Positions are floored and sizes rounded up, so neighbouring parts overlap by a pixel
        // instead of leaving a gap. At scale 1.5 from origin 0, a part 5 wide at 0 covers columns
        // 0 to 7, and the next one, at 5, starts at 7.
        const int dw = int(std::ceil(s.mWidth * scaleX));
        const int dh = int(std::ceil(s.mHeight * scaleY));
        // Scaling is applied after translation and keeps the scale origin fixed: tx 30 with origin
        // 10 and scale 1.5 gives floor(20 * 1.5) + 10 = 40.
        const int dx = Trunc(std::floor((tx - scaleOriginX) * scaleX) + scaleOriginX);
        const int dy = Trunc(std::floor((ty - scaleOriginY) * scaleY) + scaleOriginY);
        destImage->StretchBlt(image, Rect(dx, dy, dw, dh), s, clipRect, GetImageColor(), drawMode, fastStretch);
        return;
    }
    ImagePart part;
    if (ClipPart(tx, ty, s, clipRect, part))
        destImage->Blt(image, part.x, part.y, part.source, GetImageColor(), drawMode);
}

// Draws many parts of one image with a single BltParts call. Without scaling the caller's array is
// used as the work space and overwritten with the clipped parts, so it cannot be drawn again as it
// was; with scaling it is only read.
void Graphics::DrawImageParts(Image* image, ImagePart* parts, int count) {
    if (image == nullptr)
        return;
    if (scaleX != 1.0f || scaleY != 1.0f) {
        for (int i = 0; i < count; ++i)
            DrawImagePart(image, parts[i].x, parts[i].y, parts[i].source);
        return;
    }
    int n = 0;
    for (int i = 0; i < count; ++i) {
        // Copied because ClipPart writes to parts[n], which is this very entry until one has been
        // dropped. As n never exceeds i, entries still to be read are not overwritten.
        const ImagePart part = parts[i];
        int tx = 0, ty = 0;
        if (PlacePart(*this, image, part.x, part.y, part.source, tx, ty) &&
            ClipPart(tx, ty, part.source, clipRect, parts[n]))
            ++n;
    }
    if (n > 0)
        destImage->BltParts(image, parts, n, GetImageColor(), drawMode);
}

void Graphics::DrawImageMirror(Image* image, int x, int y, const Rect& s) {
    if (image == nullptr || !SourceInside(image, s))
        return;
    const int tx = Trunc(transX + x);
    const int ty = Trunc(transY + y);
    const Rect c = Rect(tx, ty, s.mWidth, s.mHeight).Intersection(clipRect);
    if (c.mWidth < 1 || c.mHeight < 1)
        return;
    // Mirrored, the destination's clipped-off left part comes from the
    // source's right end.
    const Rect src(s.mX + s.mWidth + tx - c.mX - c.mWidth, s.mY + c.mY - ty, c.mWidth, c.mHeight);
    destImage->BltMirror(image, c.mX, c.mY, src, GetImageColor(), drawMode);
}

void Graphics::DrawImageStretched(Image* image, const Rect& d, const Rect& s) {
    if (image == nullptr)
        return;
    const Rect dest(Trunc(transX + d.mX), Trunc(transY + d.mY), d.mWidth, d.mHeight);
    // The clip is passed on and not applied to dest here, since cutting dest alone would change
    // the ratio between source and destination.
    destImage->StretchBlt(image, dest, s, clipRect, GetImageColor(), drawMode, fastStretch);
}

void Graphics::DrawImageMirrorStretched(Image* image, const Rect& d, const Rect& s, bool mirror) {
    if (!mirror) {
        DrawImageStretched(image, d, s);
        return;
    }
    if (image == nullptr)
        return;
    const Rect dest(Trunc(transX + d.mX), Trunc(transY + d.mY), d.mWidth, d.mHeight);
    destImage->StretchBltMirror(image, dest, s, clipRect, GetImageColor(), drawMode, fastStretch);
}

void Graphics::DrawImageF(Image* image, float x, float y) {
    if (image == nullptr)
        return;
    // The position keeps its fraction, so the part cannot be cut to whole pixels here and
    // destImage gets the clip instead.
    destImage->BltF(image, transX + x, transY + y, WholeImage(image), clipRect, GetImageColor(), drawMode);
}

void Graphics::DrawImagePartF(Image* image, float x, float y, const Rect& s) {
    if (image == nullptr)
        return;
    destImage->BltF(image, transX + x, transY + y, s, clipRect, GetImageColor(), drawMode);
}

void Graphics::DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                                const Rect* s) {
    DrawImageRotatedF(image, float(x), float(y), angle, float(centerX), float(centerY), s);
}

void Graphics::DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                                 const Rect* s) {
    if (image == nullptr)
        return;
    // A null s selects the whole image.
    const Rect src = s != nullptr ? *s : WholeImage(image);
    destImage->BltRotated(image, transX + x, transY + y, src, clipRect, GetImageColor(), drawMode, angle, centerX,
                          centerY);
}

void Graphics::DrawImageMatrix(Image* image, const Matrix3& matrix, float x, float y) {
    if (image == nullptr)
        return;
    DrawImagePartMatrix(image, matrix, WholeImage(image), x, y);
}

void Graphics::DrawImagePartMatrix(Image* image, const Matrix3& matrix, const Rect& s, float x, float y) {
    if (image == nullptr)
        return;
    destImage->BltMatrix(image, transX + x, transY + y, matrix, clipRect, GetImageColor(), drawMode, s, bilinear);
}

// Draws s with its middle placed by t relative to (x, y), choosing the simplest call that can do
// it: matrix, rotation, scale or plain copy, tested in that order. floatPositions keeps fractions;
// without it the rotated and plain cases truncate to whole pixels.
void Graphics::DrawImageTransformed(Image* image, const Transform2D& t, const Rect& s, float x, float y,
                                    bool floatPositions) {
    if (image == nullptr)
        return;
    // The transform works on coordinates centred on the source's middle.
    const float hw = s.mWidth * 0.5f;
    const float hh = s.mHeight * 0.5f;

    // With float positions a 3D destination takes the matrix route for every transform, even a
    // plain move.
    if (t.matrixMode || (floatPositions && IsDirect3DDrawSurface(destImage))) {
        // GetMatrix runs on a copy, so the caller's t stays as it was.
        Transform2D lazy = t;
        DrawImagePartMatrix(image, lazy.GetMatrix(), s, x, y);
    } else if (t.hasRotation) {
        // The rotation centre is counted from the source's top left corner, and the position is
        // moved back by the same amount so that the centre lands on the target. For a source 20
        // wide with preTransX 4, cx is 6; at x 100 without postTransX, px is 94.5.
        const float cx = hw - t.preTransX;
        const float cy = hh - t.preTransY;
        const float px = x + t.postTransX - cx + 0.5f;
        const float py = y + t.postTransY - cy + 0.5f;
        if (floatPositions)
            DrawImageRotatedF(image, px, py, t.angle, cx, cy, &s);
        else
            DrawImageRotated(image, Trunc(px), Trunc(py), t.angle, Trunc(cx), Trunc(cy), &s);
    } else if (t.hasScale) {
        // An exact left-right flip at full size needs no stretching and goes to the plain mirror
        // call.
        if (t.scaleX == -1.0f && t.scaleY == 1.0f) {
            DrawImageMirror(image, Trunc(x + t.preTransX + t.postTransX - hw + 0.5f),
                            Trunc(y + t.preTransY + t.postTransY - hh + 0.5f), s);
        } else {
            const Rect dest(Trunc(x + t.postTransX - hw * t.scaleX), Trunc(y + t.postTransY - hh * t.scaleY),
                            Trunc(2 * hw * t.scaleX), Trunc(2 * hh * t.scaleY));
            DrawImageMirrorStretched(image, dest, s, t.scaleX == -1.0f);
        }
    } else {
        // +0.5 rounds positive positions to the nearest pixel.
        const float px = x + t.preTransX + t.postTransX - hw + 0.5f;
        const float py = y + t.preTransY + t.postTransY - hh + 0.5f;
        if (floatPositions)
            DrawImagePartF(image, px, py, s);
        else
            DrawImagePart(image, Trunc(px), Trunc(py), s);
    }
}

void Graphics::DrawImageTransform(Image* image, const Transform2D& t, float x, float y) {
    // The test has to come first because WholeImage reads the image's size.
    // DrawImagePartTransformF gets its rectangle from the caller and can leave the test to
    // DrawImageTransformed.
    if (image != nullptr)
        DrawImageTransformed(image, t, WholeImage(image), x, y, false);
}

void Graphics::DrawImageTransformF(Image* image, const Transform2D& t, float x, float y) {
    if (image != nullptr)
        DrawImageTransformed(image, t, WholeImage(image), x, y, true);
}

void Graphics::DrawImagePartTransformF(Image* image, const Transform2D& t, const Rect& s, float x, float y) {
    DrawImageTransformed(image, t, s, x, y, true);
}

void Graphics::DrawTrianglesTex(Image* image, const TexturedVertex (*triangles)[3], int count) {
    if (image == nullptr || triangles == nullptr || count <= 0)
        return;
    // The vertices are passed as they are; the translation goes along as separate arguments for
    // destImage to apply.
    destImage->BltTrianglesTex(image, triangles, count, clipRect, GetImageColor(), drawMode, transX, transY,
                               bilinear);
}

void Graphics::DrawImageDualTexture(Image* image, int x, int y, Image* second, float u0, float v0, float u1,
                                    float v1) {
    if (image == nullptr)
        return;
    const int tx = Trunc(transX + x);
    const int ty = Trunc(transY + y);
    const Rect c = Rect(tx, ty, image->GetWidth(), image->GetHeight()).Intersection(clipRect);
    if (c.mWidth < 1 || c.mHeight < 1)
        return;
    // The image is cut to the clip here, but its full size is passed too and u0 to v1 are left
    // uncut, unlike in DrawImageStretchedUV.
    destImage->BltDualTexture(image, float(c.mX), float(c.mY), float(image->GetWidth()), float(image->GetHeight()),
                              Rect(c.mX - tx, c.mY - ty, c.mWidth, c.mHeight), GetImageColor(), drawMode, second, u0,
                              v0, u1, v1, 0);
}

void Graphics::DrawImageStretchedUV(Image* image, float x, float y, float w, float h, float u0, float v0, float u1,
                                    float v1) {
    if (image == nullptr)
        return;
    const FloatRect r(transX + x, transY + y, w, h);
    const FloatRect clip(float(clipRect.mX), float(clipRect.mY), float(clipRect.mWidth), float(clipRect.mHeight));
    const FloatRect i = r.Intersection(clip);
    // Drops slivers of a tenth of a pixel or less; the negated form also drops NaN. Since it comes
    // before the divisions by w and h, an empty rectangle does not reach them.
    if (!(i.mWidth > 0.1f && i.mHeight > 0.1f))
        return;
    // The texture range follows the clipped rectangle.
    const float cu0 = u0 + (u1 - u0) * (i.mX - r.mX) / w;
    const float cu1 = u0 + (u1 - u0) * (i.mX + i.mWidth - r.mX) / w;
    const float cv0 = v0 + (v1 - v0) * (i.mY - r.mY) / h;
    const float cv1 = v0 + (v1 - v0) * (i.mY + i.mHeight - r.mY) / h;
    destImage->StretchBltUV(image, i.mX, i.mY, i.mWidth, i.mHeight, GetImageColor(), drawMode, bilinear, cu0, cv0,
                            cu1, cv1);
}

// ---------------------------------------------------------------- quads

void DrawQuadTex(Image* image, const void* vertices) {
    Graphics* g = gCurrentGraphics;
    if (g == nullptr || image == nullptr || vertices == nullptr)
        return;
    // The fixed count of 2 means that vertices must hold two whole triangles; their layout is not
    // checked, as the pointer is untyped.
    g->destImage->BltTrianglesTexColor(image, vertices, 2, g->clipRect, g->GetImageColor(), g->drawMode, g->transX,
                                       g->transY, g->bilinear);
}

void DrawQuadTexDual(Image* image, const void* vertices, Image* second, int secondMode) {
    Graphics* g = gCurrentGraphics;
    if (g == nullptr || image == nullptr || vertices == nullptr)
        return;
    g->destImage->BltTrianglesTexColorDual(image, vertices, 2, g->clipRect, g->GetImageColor(), g->drawMode,
                                           g->transX, g->transY, g->bilinear, second, secondMode);
}

// ---------------------------------------------------------------- cels

namespace {

// The rectangle of the cel at (column, row); the caller has checked both
// against the grid.
Rect CelRect(const Image* image, int column, int row) {
    const int cw = image->GetCelWidth();
    const int ch = image->GetCelHeight();
    return Rect(column * cw, row * ch, cw, ch);
}

// Includes the null test, so the cel methods that call this first need none of their own.
bool CelInGrid(const Image* image, int column, int row) {
    return image != nullptr && column >= 0 && row >= 0 && column < image->celColumns && row < image->celRows;
}

}  // namespace

void Graphics::DrawImageCel(Image* image, int x, int y, int cel) {
    // A grid without columns has no cels (and nothing to divide by).
    if (image == nullptr || image->celColumns <= 0)
        return;
    // Cels are numbered row by row: with 4 columns, cel 6 is column 2 of row 1. A negative cel
    // gives a negative remainder or quotient and is then refused by CelInGrid.
    DrawImageCelColRow(image, x, y, cel % image->celColumns, cel / image->celColumns);
}

void Graphics::DrawImageCelColRow(Image* image, int x, int y, int column, int row) {
    if (!CelInGrid(image, column, row))
        return;
    DrawImagePart(image, x, y, CelRect(image, column, row));
}

void Graphics::DrawImageCelStretched(Image* image, const Rect& destRect, int cel) {
    if (image == nullptr || image->celColumns <= 0)
        return;
    DrawImageCelStretchedColRow(image, destRect, cel % image->celColumns, cel / image->celColumns);
}

void Graphics::DrawImageCelStretchedColRow(Image* image, const Rect& destRect, int column, int row) {
    if (!CelInGrid(image, column, row))
        return;
    DrawImageStretched(image, destRect, CelRect(image, column, row));
}

// The float cel calls take a row and always use column 0, so they suit images whose cels are
// stacked vertically.
void Graphics::DrawImageCelF(Image* image, float x, float y, int row) {
    if (!CelInGrid(image, 0, row))
        return;
    DrawImagePartF(image, x, y, CelRect(image, 0, row));
}

void Graphics::DrawImageCelRotatedF(Image* image, float x, float y, double angle, int centerX, int centerY,
                                    int row) {
    if (!CelInGrid(image, 0, row))
        return;
    const Rect cel = CelRect(image, 0, row);
    DrawImageRotatedF(image, x, y, angle, float(centerX), float(centerY), &cel);
}

void Graphics::DrawImageCelTransformF(Image* image, const Transform2D& transform, float x, float y, int row) {
    if (!CelInGrid(image, 0, row))
        return;
    DrawImageTransformed(image, transform, CelRect(image, 0, row), x, y, true);
}

// ---------------------------------------------------------------- boxes

void Graphics::DrawImageBox(const Rect& destRect, Image* image) {
    if (image != nullptr)
        DrawImageBoxPart(destRect, WholeImage(image), image);
}

// Draws a frame from a source split three by three: corners are copied once, edges and centre are
// tiled, not stretched. Opposite corners are placed from the destination's own edges, so they
// overlap when it is smaller than two corners.
void Graphics::DrawImageBoxPart(const Rect& d, const Rect& s, Image* image) {
    if (image == nullptr || s.mWidth <= 0 || s.mHeight <= 0)
        return;
    const int cw = s.mWidth / 3;
    const int ch = s.mHeight / 3;
    // The middle takes the remainder of the division, so the three pieces add up to the source and
    // mw is at least 1, as TileCount needs. A source 10 wide splits into 3, 4 and 3.
    const int mw = s.mWidth - 2 * cw;
    const int mh = s.mHeight - 2 * ch;
    const int innerW = d.mWidth - 2 * cw;
    const int innerH = d.mHeight - 2 * ch;
    // An inner size of 0 or less gives no tiles, so a small destination gets corners only along
    // that axis.
    const int columns = TileCount(innerW, mw);
    const int rows = TileCount(innerH, mh);
    const int rightX = d.mX + d.mWidth - cw;
    const int bottomY = d.mY + d.mHeight - ch;
    const int srcRight = s.mX + cw + mw;
    const int srcBottom = s.mY + ch + mh;

    DrawImagePart(image, d.mX, d.mY, Rect(s.mX, s.mY, cw, ch));
    DrawImagePart(image, rightX, d.mY, Rect(srcRight, s.mY, cw, ch));
    DrawImagePart(image, d.mX, bottomY, Rect(s.mX, srcBottom, cw, ch));
    DrawImagePart(image, rightX, bottomY, Rect(srcRight, srcBottom, cw, ch));

    // Each group of tiles is drawn through a copy of this context, so the narrowed clip ends with
    // the copy and the caller's clip is untouched.
    Graphics edges(*this);
    // Cuts the last tile where the right corner begins. With a middle of 4 and an inner width of
    // 19, 5 tiles span 20 pixels and the last loses one. The full height is kept because top and
    // bottom edges share this clip.
    edges.IntersectClipRect(d.mX + cw, d.mY, innerW, d.mHeight);
    for (int i = 0; i < columns; ++i) {
        const int x = d.mX + cw + i * mw;
        edges.DrawImagePart(image, x, d.mY, Rect(s.mX + cw, s.mY, mw, ch));
        edges.DrawImagePart(image, x, bottomY, Rect(s.mX + cw, srcBottom, mw, ch));
    }

    Graphics sides(*this);
    // Starts again from the caller's clip, since the one in edges leaves out the side columns.
    sides.IntersectClipRect(d.mX, d.mY + ch, d.mWidth, innerH);
    for (int j = 0; j < rows; ++j) {
        const int y = d.mY + ch + j * mh;
        sides.DrawImagePart(image, d.mX, y, Rect(s.mX, s.mY + ch, cw, mh));
        sides.DrawImagePart(image, rightX, y, Rect(srcRight, s.mY + ch, cw, mh));
    }

    Graphics centre(*this);
    // Limits both directions, as centre tiles can run over the right and the bottom edge pieces.
    centre.IntersectClipRect(d.mX + cw, d.mY + ch, innerW, innerH);
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i)
            centre.DrawImagePart(image, d.mX + cw + i * mw, d.mY + ch + j * mh, Rect(s.mX + cw, s.mY + ch, mw, mh));
}

}  // namespace Orvo
