// The software image: 32-bit ARGB pixels in main memory (with one guard word
// after the last pixel), the derived forms the fast drawing paths read
// (premultiplied display-format copy, run-length tables, exact 256-colour
// palette form) and the software drawing into those pixels.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/graphics/image.hpp"
#include "framework/graphics/native_display.hpp"

namespace Orvo {

class ImageRegistry;

// Written after the last pixel at every allocation; never image data.
constexpr uint32_t kMemoryImageGuardWord = 0x4BEEFADE;

// Pixel-format codes of the software drawing paths.
constexpr int kPixelFormat8888 = 0x8888;  // 32-bit ARGB, destination alpha kept
constexpr int kPixelFormat888 = 0x888;    // 32-bit, alpha written as 255
constexpr int kPixelFormat565 = 0x565;
constexpr int kPixelFormat555 = 0x555;

// Texture options set by the resource manifest.
constexpr uint32_t kTextureMinSubdivide = 1;
constexpr uint32_t kTextureA4R4G4B4 = 4;
constexpr uint32_t kTextureA8R8G8B8 = 8;

class MemoryImage : public Image {
public:
    // Registers with the current image registry.
    MemoryImage();
    explicit MemoryImage(ImageRegistry* registry);
    // Copies the pixels and every derived form; a purged source is rebuilt
    // for the copy and purged again afterwards.
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    MemoryImage* AsMemoryImage() override { return this; }

    // Derived forms, built lazily and kept until the pixels change.
    virtual uint32_t* GetNativeAlphaData(const NativeDisplay* display);
    virtual uint8_t* GetRLAlphaData();
    virtual uint8_t* GetRLAdditiveData(const NativeDisplay* display);
    // Frees the 32-bit pixels when another form gives them back exactly.
    virtual void PurgeBits();
    virtual void DeleteSWBuffers();
    virtual void Delete3DBuffers();
    virtual void DeleteExtraBuffers();
    // Re-applies the palette and purge requests after a display change.
    virtual void ReInit();
    // Records a change of the pixels and drops the derived forms.
    virtual void BitsChanged();
    // Recomputes hasTrans and hasAlpha when the pixels changed and the
    // mode is not forced.
    virtual void CommitBits();
    virtual void DeleteNativeData();
    virtual void Clear();
    virtual void SetBits(const uint32_t* pixels, int w, int h, bool commit);
    virtual void Create(int w, int h);
    // The pixels, rebuilt from another form (or zero) when absent.
    virtual uint32_t* GetBits();
    virtual void SetImageMode(bool trans, bool alpha);
    virtual void SetVolatile(bool on);
    // Turns the image into its palette form when it has at most 256 colours.
    virtual bool Palettize();

    // Software drawing.
    void FillRect(const Rect& rect, const Color& color, int drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void DrawLineAA(double x1, double y1, double x2, double y2, const Color& color, int drawMode) override;
    void FillScanLinesWithCoverage(const ScanSpan* spans, int count, const Color& color, int drawMode,
                                   const uint8_t* coverage, int coverageX, int coverageY, int coveragePitch,
                                   int coverageRows) override;
    void Blt(Image* source, int x, int y, const Rect& srcRect, const Color& color, int drawMode) override;
    void BltF(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
              int drawMode) override;
    // Bilinear rotated blit (rotated_blit.cpp).
    void BltRotated(Image* source, float x, float y, const Rect& srcRect, const Rect& clip, const Color& color,
                    int drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* source, const Rect& destRect, const Rect& srcRect, const Rect& clip,
                    const Color& color, int drawMode, bool fastStretch) override;
    void BltMatrix(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip, const Color& color,
                   int drawMode, const Rect& srcRect, bool bilinear) override;
    void BltTrianglesTex(Image* source, const TexturedVertex (*triangles)[3], int count, const Rect& clip,
                         const Color& color, int drawMode, float tx, float ty, bool bilinear) override;

    void NormalBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    void AdditiveBlt(Image* source, int x, int y, const Rect& srcRect, const Color& color);
    void NormalDrawLine(double x1, double y1, double x2, double y2, const Color& color);
    void AdditiveDrawLine(double x1, double y1, double x2, double y2, const Color& color);
    void NormalDrawLineAA(double x1, double y1, double x2, double y2, const Color& color);
    // Nearest-pixel stretch of the source area q onto the clipped
    // destination rectangle; draws only untinted.
    void FastStretchBlt(Image* source, const Rect& destRect, const DoubleRect& q, const Color& color);
    // Filtered stretch (area average when reducing, linear when enlarging),
    // always an untinted normal blend.
    static void SlowStretchBlt(MemoryImage* dest, Image* src, const Rect& destRect, const DoubleRect& srcRect);
    void RasterizeMatrixBlt(Image* source, float x, float y, const Matrix3& matrix, const Rect& clip,
                            const Color& color, const Rect& srcRect, void* destBits, int pitch, int formatCode,
                            bool bilinear);
    void RasterizeTriangles(Image* source, const TexturedVertex (*triangles)[3], int count, const Rect& clip,
                            const Color& color, float tx, float ty, void* destBits, int pitch, int formatCode,
                            bool bilinear);

    // Each pixel's colour weighted by its alpha, (c * a) / 256 per channel,
    // which the untinted additive blit adds; built on first use and dropped
    // with the other derived forms.
    const uint32_t* GetAlphaWeightedColors();

    // The format code this image's pixels are drawn with by the rasteriser.
    int GetPixelFormatCode() const;
    ImageRegistry* GetRegistry() const { return registry; }

    // Pixels row by row, width * height words plus the guard word, or null.
    std::unique_ptr<uint32_t[]> bits;
    int changeCount = 0;
    void* textureData = nullptr;  // owned by the Direct3D renderer
    uint32_t textureFlags = 0;
    // Palette form: pixel i is palette[colorIndices[i]].
    std::unique_ptr<uint32_t[]> palette;
    std::unique_ptr<uint8_t[]> colorIndices;
    bool forcedMode = false;
    bool hasTrans = false;
    bool hasAlpha = false;
    bool isVolatile = false;
    bool purgeRequested = false;
    bool paletteRequested = false;
    // Premultiplied pixels in the display's format (256 entries with a
    // palette form), and the run-length tables of alpha classes and of
    // black/non-black native pixels.
    std::unique_ptr<uint32_t[]> nativeAlphaData;
    std::unique_ptr<uint8_t[]> rlAlphaData;
    std::unique_ptr<uint8_t[]> rlAdditiveData;
    bool flagsStale = false;

protected:
    ImageRegistry* registry = nullptr;

protected:
    // Allocates width * height + 1 words (zeroed) and writes the guard word.
    void AllocateBits();
    size_t PixelCount() const { return size_t(width > 0 ? width : 0) * size_t(height > 0 ? height : 0); }
    void FreePaletteForm();

private:
    // True when every pixel comes back unchanged from its native word.
    bool PixelsRoundTripThroughNative() const;
    bool TextureGivesExactPixels();

    // The pixel format the native alpha data was built for, so that the
    // pixels are rebuilt with the same format even if the display changed.
    NativeDisplay nativeFormat;
    std::unique_ptr<uint32_t[]> alphaWeighted;
};

// Unpremultiplies one native alpha word back to 0xAARRGGBB.
uint32_t NativeToArgb(uint32_t native, const NativeDisplay& display);
// Premultiplies one 0xAARRGGBB pixel into the display's format.
uint32_t ArgbToNative(uint32_t argb, const NativeDisplay& display);

// Fills rl with the run-length bytes of one row of classes.
void BuildRunLengthRow(const uint8_t* classes, int count, uint8_t* rl);

// Builds the palette form of count pixels; false when they hold more than
// 256 colours.
bool BuildExactPalette(const uint32_t* pixels, size_t count, uint8_t* indices, uint32_t* palette);

// Clips a stretched blit: the clipped destination and the matching source
// area; false when nothing is left.
bool GetStretchBlitRects(const Rect& destRect, const Rect& clip, const Rect& srcRect, Rect& clipped,
                         DoubleRect& q);
bool GetStretchBlitRectsMirror(const Rect& destRect, const Rect& clip, const Rect& srcRect, Rect& clipped,
                               DoubleRect& q);
// The destination bounds of a rotated blit within the clip; false when empty.
bool GetRotatedBlitBounds(const Rect& clip, const Rect& srcRect, float x, float y, float centerX, float centerY,
                          double angle, DoubleRect& bounds);

}  // namespace Orvo
