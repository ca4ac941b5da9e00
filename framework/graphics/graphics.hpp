// The drawing context: the one interface through which widgets, fonts,
// screens and game code draw. It binds a destination image and carries the
// translation, the optional scale, the clip rectangle, the colour, the font,
// the draw mode and the drawing flags, with a stack of saved states. Each
// operation translates and clips its arguments and then calls one virtual
// drawing operation of the destination image, which does the pixels.
#pragma once

#include <string>
#include <vector>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "framework/graphics/image.hpp"
#include "framework/graphics/matrix.hpp"
#include "framework/graphics/transform.hpp"

namespace Orvo {

class Font;

// The drawing state; a plain record that a Graphics saves and restores.
class GraphicsState {
public:
    void CopyStateFrom(const GraphicsState& other) { *this = other; }

    Image* destImage = &EmptyImage;  // not owned, never null
    float transX = 0;
    float transY = 0;
    // A drawing scale about (scaleOriginX, scaleOriginY), used only by
    // DrawImage and DrawImagePart (and the cel draws built on the latter).
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float scaleOriginX = 0;
    float scaleOriginY = 0;
    Rect clipRect;  // destination pixels, already translated
    Color color = Color::Black;
    Font* font = nullptr;  // not owned
    int drawMode = DRAWMODE_NORMAL;
    bool tintImages = false;  // image draws pass color instead of White
    bool fastStretch = false;  // nearest-pixel stretches
    bool colorCodes = true;    // text drawing reads "^RRGGBB^" codes
    bool bilinear = false;     // matrix, triangle, quad and UV draws filter
    // The destination is the display's Direct3D draw surface.
    bool destIs3D = false;
};

class Graphics : public GraphicsState {
public:
    // A null destination draws into EmptyImage (a zero clip: nothing is
    // drawn anywhere).
    explicit Graphics(Image* dest = nullptr);
    // Copies the state; the copy starts with an empty stack.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    // A copy made with new; the caller deletes it.
    Graphics* Create() const;

    void PushState();
    // The last saved state becomes current; nothing on an empty stack.
    void PopState();

    void SetFont(Font* f) { font = f; }
    Font* GetFont() const { return font; }
    void SetColor(const Color& c) { color = c; }
    const Color& GetColor() const { return color; }
    void SetDrawMode(int mode) { drawMode = mode; }
    int GetDrawMode() const { return drawMode; }
    Graphics& SetTintImages(bool on) {
        tintImages = on;
        return *this;
    }
    bool GetTintImages() const { return tintImages; }
    void SetFastStretch(bool on) { fastStretch = on; }
    void SetBilinear(bool on) { bilinear = on; }

    void Translate(int dx, int dy);
    void ClearClipRect();
    // Intersects the clip with the translated rectangle; it can only shrink.
    void IntersectClipRect(int x, int y, int w, int h);

    // The colour image draws pass: color when tinting, else White.
    Color GetImageColor() const { return tintImages ? color : Color::White; }

    // Fills, outlines and lines in color and drawMode. Fills and outlines
    // draw nothing with a colour of alpha 0.
    void FillRect(int x, int y, int w, int h);
    // Outline covering the columns x .. x+w and the rows y .. y+h.
    void DrawRect(int x, int y, int w, int h);
    void DrawRect(const Rect& rect) { DrawRect(rect.mX, rect.mY, rect.mWidth, rect.mHeight); }
    void DrawLine(int x1, int y1, int x2, int y2);
    // Clips a line to clipRect; false when nothing is left. The last column
    // and row inside the clip are x + width - 1 and y + height - 1.
    bool ClipLine(double& x1, double& y1, double& x2, double& y2) const;

    // Text in the current font with its baseline at y; nothing without a
    // font.
    void DrawString(const std::string& text, int x, int y);

    // Image draws; positions are translated and pixel-aligned draws are
    // clipped here, the others get the clip rectangle.
    void DrawImage(Image* image, int x, int y);
    void DrawImagePart(Image* image, int x, int y, const Rect& srcRect);
    // Parts of one image (a text's glyphs), each placed as DrawImagePart
    // places it, drawn in order with the same pixels; the destination gets
    // them together where it can draw them so. The parts are placed and cut
    // in place: the array is the caller's scratch.
    void DrawImageParts(Image* image, ImagePart* parts, int count);
    void DrawImageMirror(Image* image, int x, int y, const Rect& srcRect);
    void DrawImageStretched(Image* image, const Rect& destRect, const Rect& srcRect);
    void DrawImageMirrorStretched(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror);
    void DrawImageF(Image* image, float x, float y);
    void DrawImagePartF(Image* image, float x, float y, const Rect& srcRect);
    // Angles in radians; the centre is relative to the source rectangle's
    // top left. A null source rectangle means the whole image.
    void DrawImageRotated(Image* image, int x, int y, double angle, int centerX, int centerY,
                          const Rect* srcRect = nullptr);
    void DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                           const Rect* srcRect = nullptr);
    void DrawImageMatrix(Image* image, const Matrix3& matrix, float x, float y);
    void DrawImagePartMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y);
    // Draws the source rectangle through the transform about its centre,
    // placed at (x, y): the identity centres the image on (x, y).
    void DrawImageTransformed(Image* image, const Transform2D& transform, const Rect& srcRect, float x, float y,
                              bool floatPositions);
    void DrawImageTransform(Image* image, const Transform2D& transform, float x, float y);
    void DrawImageTransformF(Image* image, const Transform2D& transform, float x, float y);
    void DrawImagePartTransformF(Image* image, const Transform2D& transform, const Rect& srcRect, float x,
                                 float y);
    void DrawTrianglesTex(Image* image, const TexturedVertex (*triangles)[3], int count);
    void DrawImageDualTexture(Image* image, int x, int y, Image* second, float u0, float v0, float u1, float v1);
    void DrawImageStretchedUV(Image* image, float x, float y, float w, float h, float u0, float v0, float u1,
                              float v1);

    // Cels: an image is a grid of celColumns by celRows equal cels.
    void DrawImageCel(Image* image, int x, int y, int cel);
    void DrawImageCelColRow(Image* image, int x, int y, int column, int row);
    void DrawImageCelStretched(Image* image, const Rect& destRect, int cel);
    void DrawImageCelStretchedColRow(Image* image, const Rect& destRect, int column, int row);
    // Column 0 of the given row.
    void DrawImageCelF(Image* image, float x, float y, int row);
    void DrawImageCelRotatedF(Image* image, float x, float y, double angle, int centerX, int centerY, int row);
    void DrawImageCelTransformF(Image* image, const Transform2D& transform, float x, float y, int row);

    // Nine-part boxes: the corners of the source (a third of it each way)
    // are drawn once, the edges and the centre tiled to fill the
    // destination.
    void DrawImageBox(const Rect& destRect, Image* image);
    void DrawImageBoxPart(const Rect& destRect, const Rect& srcRect, Image* image);

    // Text with colour codes ("^RRGGBB^", "^^", "^oldclr^") and word
    // wrapping, laid out with the current font.

    // Lays out text[offset .. offset+length) (a negative length, or a range
    // past the end, means up to the end). Justification 0 centres in width,
    // 1 aligns right, anything else aligns left. oldColor -1 stands for the
    // current colour packed as ARGB. Returns the width; draws only when draw
    // is set, and then leaves the colour at the last code's colour.
    int WriteString(const std::string& text, int x, int y, int width, int justification, bool draw = true,
                    int offset = 0, int length = -1, int oldColor = -1);
    // One line of wrapped text: -1 (and nothing drawn) when the range holds
    // no characters, else the drawn width.
    int WriteStringLine(const std::string& text, int offset, int length, int x, int y, int width,
                        int justification, int oldColor);
    // Draws the text wrapped into rect.width, the first line's top at
    // rect.y. A lineSpacing of -1 takes the font's. Returns the height used;
    // the colour is restored afterwards.
    int WriteWordWrapped(const Rect& rect, const std::string& text, int lineSpacing = -1, int justification = -1);
    // The height WriteWordWrapped would use for the width; draws nothing.
    int GetWordWrappedHeight(int width, const std::string& text, int lineSpacing = -1);

    // Saved states, last in first out.
    std::vector<GraphicsState> stateStack;
};

// The Graphics of the draw pass in progress; set by the screens that draw
// the world, read by the quad draws below.
extern Graphics* gCurrentGraphics;

// Two textured triangles (one quad) drawn through gCurrentGraphics with its
// clip, image colour, draw mode, translation and filtering. vertices points
// to six vertices of the caller's sprite format. Nothing is drawn while
// gCurrentGraphics is null.
void DrawQuadTex(Image* image, const void* vertices);
void DrawQuadTexDual(Image* image, const void* vertices, Image* second, int secondMode);

// Tells whether an image is the display's Direct3D draw surface. The
// display device installs it; without one no image is.
using Direct3DSurfaceTest = bool (*)(const Image* image);
extern Direct3DSurfaceTest gIsDirect3DDrawSurface;
bool IsDirect3DDrawSurface(const Image* image);

}  // namespace Orvo
