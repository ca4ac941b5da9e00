// The image class of the display: a software image that can also hold its
// pixels, or hold them only, in a surface of the display's pixel format.
// It decides when the surface exists and which copy of the pixels is the
// valid one, converts between the two, and routes every drawing operation to
// the surface routines (fills, lines, blits) or to the software image code.
#pragma once

#include <cstdint>

#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/memory_image.hpp"

namespace Orvo {

class DDImage : public MemoryImage {
public:
    explicit DDImage(DDInterface* display);
    ~DDImage() override;
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;

    // True when the display renders in 3D and this image's surface is the
    // display's draw surface: software never draws into it then.
    bool Check3D() const;
    // False for any image that is not a DDImage.
    static bool Check3D(Image* image);

    // The surface, made from the pixels first when there is none (null when
    // none can be made).
    Platform::Surface* GetSurface();
    bool GenerateDDSurface();
    void DeleteDDSurface();
    // Frees every pixel form but the surface.
    void DeleteAllNonSurfaceData();

    virtual void SetVideoMemory(bool on);
    virtual bool GenerateDDSurfaceKeyed();
    // Surface routines; each returns true when it drew into the surface.
    virtual bool NormalFillRect(const Rect& rect, const Color& color);
    virtual bool AdditiveFillRect(const Rect& rect, const Color& color);
    virtual bool NormalBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual bool AdditiveBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual bool NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color);
    virtual bool AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color);
    virtual bool NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color);
    // Draws nothing.
    virtual bool AdditiveDrawLineAA(double x1, double y1, double x2, double y2, const Color& color);
    virtual bool NormalBltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    virtual bool AdditiveBltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    // Nested locking of the surface; the outermost lock fills lockDesc.
    // Each LockSurface counts the whole surface as changed (its holder may
    // write anywhere); HoldSurface keeps the surface locked for the
    // LockSurface calls inside it without counting anything as changed.
    virtual bool LockSurface();
    bool HoldSurface();
    virtual bool UnlockSurface();
    // Adopts a surface made by the display (screen and cursor images).
    virtual void SetSurface(SurfacePtr s);

    // Drawing dispatch.
    bool PolyFill(const Point* points, int count, const Rect* clip, const Color& color, int drawMode, int tx,
                  int ty, bool convex) override;
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillScanLinesWithCoverage(const ScanSpan* spans, int count, const Color& color, int drawMode,
                                   const uint8_t* coverage, int coverageX, int coverageY, int coveragePitch,
                                   int coverageRows) override;
    void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    // In 3D the renderer draws the parts together; else one Blt each.
    void BltParts(Image* source, const ImagePart* parts, int count, const Color& color, int drawMode) override;
    void BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
              int drawMode) override;
    void BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                   int drawMode, const Rect& srcRect, bool bilinear) override;
    void BltTrianglesTex(Image* source, const TexturedVertex (*triangles)[3], int count, const Rect& clip,
                         const Color& color, int drawMode, float tx, float ty, bool bilinear) override;
    void BltMirror(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    // Rotated and stretched blits (dd_image_rotated.cpp, dd_image_stretch.cpp).
    void BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, bool fastStretch) override;
    void StretchBltMirror(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                          const Color& color, int drawMode, bool fastStretch) override;
    // Drawn only into the 3D frame; nothing elsewhere.
    void BltDualTexture(Image* source, float x, float y, float w, float h, const Rect& srcRect, const Color& color,
                        int drawMode, Image* second, float u0, float v0, float u1, float v1,
                        int secondMode) override;
    void StretchBltUV(Image* source, float x, float y, float w, float h, const Color& color, int drawMode,
                      bool bilinear, float u0, float v0, float u1, float v1) override;
    // vertices: TexturedColorVertex, or TexturedDualVertex for the dual form.
    void BltTrianglesTexColor(Image* source, const void* vertices, int triangleCount, const Rect& clip,
                              const Color& color, int drawMode, float tx, float ty, bool bilinear) override;
    void BltTrianglesTexColorDual(Image* source, const void* vertices, int triangleCount, const Rect& clip,
                                  const Color& color, int drawMode, float tx, float ty, bool bilinear,
                                  Image* second, int secondMode) override;

    // Pixel forms.
    void PurgeBits() override;
    void DeleteExtraBuffers() override;
    void ReInit() override;
    void BitsChanged() override;
    void CommitBits() override;
    void DeleteNativeData() override;
    void Create(int w, int h) override;
    uint32_t* GetBits() override;
    bool Palettize() override;

    // The rasteriser's format code of the locked surface (0 when it has none).
    int SurfaceFormatCode() const;
    // Called by the display when it goes away before its images.
    void DetachDisplay() { display = nullptr; }

    DDInterface* display;
    SurfacePtr surface;
    bool adopted = false;       // surface came through SetSurface, not from the bits
    bool noLock = false;        // software drawing must not lock the surface
    bool videoMemory = false;   // new surfaces go to video memory
    bool colorKeyed = false;    // the first pixel is the transparent colour
    bool surfaceWanted = false; // the image is meant to live in its surface
    bool keepBits = false;      // drawing always goes to the 32-bit pixels
    int lockCount = 0;
    Platform::SurfaceLock lockDesc;

private:
    // Surface draws are allowed: opaque (or colour-keyed) and not in 3D.
    bool IsOpaqueSurfaceImage() const;
    bool IsPlainSurfaceImage() const;
    // Draws a horizontal or vertical line as a one-pixel fill; false for any
    // other line, which the caller draws itself.
    bool FillStraightLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode);
    // The routing shared by DrawLine and DrawLineAA: 3D, the surface's own
    // line routines, or the software image.
    void DrawLineRouted(double x1, double y1, double x2, double y2, const Color& color, int drawMode,
                        bool antiAliased);
    bool DisplayIn3D() const;
    // The display's 3D renderer (null without a display).
    D3DInterface* Renderer() const { return display ? display->GetD3DInterface() : nullptr; }
    // Whether the software image code can draw: the 32-bit pixels exist or
    // can be read back.
    bool HaveBits() { return GetBits() != nullptr; }
    // Writes the 32-bit pixels into an adopted surface (it stays the
    // display's picture).
    void WriteBitsToAdoptedSurface();
    bool ConvertBitsIntoLockedSurface();
    // Coverage spans into the 3D frame: filled into a temporary image over
    // their bounding box, then blitted.
    void FillScanLinesThrough3D(const ScanSpan* spans, int count, const Color& color, int drawMode,
                                const uint8_t* coverage, int coverageX, int coverageY, int coveragePitch,
                                int coverageRows);
    // The stretch ways into the surface; true when they drew.
    bool StretchIntoSurface(Image* source, const Rect& dst, const DoubleRect& q, const Color& color, int drawMode,
                            bool mirror);
    bool HardwareStretch(DDImage* src, const Rect& dst, const DoubleRect& q);
};

}  // namespace Orvo
