// The 3D renderer of the display: draws the frame through the platform's 3D
// device into the display's draw surface. One scene per frame, the fixed
// state list, the draw modes, the error check that turns 3D off at the end
// of a failing frame, the untextured primitives, and (d3d_texture.cpp) the
// images' texture copies cut into power-of-two pieces, and
// (d3d_image_draw.cpp) the image draws over those pieces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "framework/graphics/d3d_vertex_list.hpp"
#include "framework/graphics/d3d_vertices.hpp"
#include "framework/graphics/image.hpp"
#include "framework/graphics/matrix.hpp"
#include "framework/rasterizer/textured_vertex.hpp"
#include "platform/draw/device3d.hpp"
#include "platform/draw/scene_cache_device3d.hpp"
#include "platform/system/threads.hpp"

namespace Orvo {

class DDInterface;
class ImageRegistry;
class MemoryImage;
struct TextureData;

// 1 when PreDraw could not set the render target, 0 once a scene began.
extern uint8_t gSceneBeginFailed;
// The device's texture size limits after clamping (64, 64, 64, 64, 1 until a
// device is made) and the texture formats it accepts (bits of the format
// codes 1, 2, 4, 8).
extern int gMinTextureWidth, gMinTextureHeight, gMaxTextureWidth, gMaxTextureHeight, gMaxTextureAspect;
extern uint32_t gTextureFormats;
// Where CheckDXError also stores its text (value name, text): the settings
// store under the application's key. Unset, the text is only kept in
// gD3DErrorText.
extern std::function<void(const std::string&, const std::string&)> gD3DSettingsWriter;

// Drops an image's texture record, if it has one, and takes the image out of
// the textured-image set of the renderer that made the record, whatever
// registry the image belongs to. Deleting an image does this, so that no
// renderer keeps a deleted image in its set.
void ReleaseImageTexture(MemoryImage* image);

// The layout of a texture format: flags (0x40 RGB, 0x01 alpha pixels, 0x20
// palette-indexed 8-bit), bit count and channel masks.
struct TexturePixelFormat {
    uint32_t size = 32;
    uint32_t flags = 0;
    uint32_t bitCount = 0;
    uint32_t alphaMask = 0, redMask = 0, greenMask = 0, blueMask = 0;
};

// True when the result is a failure: stores step + ": " + its name as
// gD3DErrorText and under "Test3D\RuntimeError".
bool CheckDXError(const char* step, int32_t result);

class D3DInterface {
public:
    D3DInterface();
    virtual ~D3DInterface();
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    // Makes the device on the display's draw surface; false with
    // gD3DErrorText set on failure.
    bool InitFromDDInterface(DDInterface& display);
    // Ends an open scene, drops every image's texture record, releases the
    // device.
    void Cleanup();
    // Opens the frame's scene when none is open; false when nothing may be
    // drawn now.
    bool PreDraw();
    // Ends the open scene (and brings the target's pixels into CPU memory).
    void Flush();
    // Called before a texture changes: the open scene's draws so far must
    // reach the device while they can still see its old content.
    void BeforeTextureChange();
    // Blend factors of draw modes 0-3; other values keep the last ones.
    void SetDrawMode(int drawMode);

    void DrawLine(const Color& color, int drawMode, double x1, double y1, double x2, double y2);
    void FillRect(const Rect& rect, const Color& color, int drawMode);
    // points: count (x, y) pairs; drawn as a fan from the first point.
    void FillPoly(const int32_t* points, int count, const Rect* clip, const Color& color, int drawMode, int tx,
                  int ty);
    // Clips the polygon to the rectangle and draws it as a fan.
    void DrawPolygonClipped(const Rect& clip, const TLVertexList& polygon);

    // Image draws (d3d_image_draw.cpp). Each opens the scene, makes sure the
    // source (and second) image has current textures and sets the draw
    // mode; nothing is drawn when any of that fails. Rectangles are drawn
    // piece by piece over the image's texture pieces; a source rectangle is
    // cut to the image first.
    // The source rectangle at (x, y), unclipped.
    void Blt(MemoryImage* src, float x, float y, const Rect& srcRect, const Color& color, int drawMode);
    // The parts of the source, each as Blt draws it, in order; the quads of
    // parts that lie on one texture piece go to the device together, as
    // one triangle list (one quad alone as Blt sends it).
    void BltParts(MemoryImage* src, const ImagePart* parts, int count, const Color& color, int drawMode);
    // As Blt, cut by the clip rectangle.
    void BltF(MemoryImage* src, float x, float y, const Rect& srcRect, const Rect* clip, const Color& color,
              int drawMode);
    // Mirrored left to right, unclipped.
    void BltMirror(MemoryImage* src, float x, float y, const Rect& srcRect, const Color& color, int drawMode);
    void StretchBlt(MemoryImage* src, const Rect& destRect, const Rect& srcRect, const Rect* clip,
                    const Color& color, int drawMode, bool mirror);
    // Turned by angle (radians) about (centreX, centreY) of the source
    // rectangle, whose top-left lands on (x, y) at angle 0.
    void BltRotated(MemoryImage* src, float x, float y, const Rect* clip, const Color& color, int drawMode,
                    float centreX, float centreY, const Rect& srcRect, double angle);
    // Through the matrix, then moved by (x, y). Centred, the source
    // rectangle's middle is the matrix's origin and no half-pixel shift is
    // applied.
    void BltTransformed(MemoryImage* src, const Rect* clip, const Color& color, int drawMode, const Rect& srcRect,
                        const Matrix3& matrix, float x, float y, bool centred);
    // The image's first texture piece stretched over (x, y, width, height)
    // with the given texture coordinates, repeating beyond 0..1.
    void StretchBltUV(MemoryImage* src, float x, float y, float width, float height, const Color& color,
                      int drawMode, float u0, float v0, float u1, float v1);
    // The source rectangle with the second image's first piece on the
    // second stage: (u0, v0)-(u1, v1) is the second texture's range over the
    // whole source image, so a cut source rectangle takes the matching part
    // of it. combineMode 0 replaces the colour (alpha multiplied), 2
    // multiplies, anything else adds. The second stage is switched off again
    // afterwards.
    void BltDualTexture(MemoryImage* src, MemoryImage* second, float x, float y, const Rect& srcRect,
                        const Color& color, int drawMode, float u0, float v0, float u1, float v1, int combineMode);
    // Textured triangles (three vertices each), moved by (tx, ty); a vertex
    // colour of 0 takes the draw's colour.
    void BltTrianglesTex(MemoryImage* src, const TexturedVertex* vertices, int triangleCount, const Color& color,
                         int drawMode, float tx, float ty);
    void BltTrianglesTexColor(MemoryImage* src, const TexturedColorVertex* vertices, int triangleCount,
                              const Color& color, int drawMode, float tx, float ty);
    void BltTrianglesTexColorDual(MemoryImage* src, const TexturedDualVertex* vertices, int triangleCount,
                                  const Color& color, int drawMode, float tx, float ty, MemoryImage* second,
                                  int combineMode);

    // Triangles of one draw collected before one triangle-list draw.
    static constexpr int kTriangleBatch = 100;
    // Quads collected before one triangle-list draw.
    static constexpr int kQuadBatch = 128;

    // Texture records of images (d3d_texture.cpp).
    bool CreateImageTexture(MemoryImage* image);
    // Drops the image's texture record at the renderer that made it, which
    // need not be this one (see ReleaseImageTexture).
    void RemoveImageTexture(MemoryImage* image);
    bool RecoverBits(MemoryImage* image);
    static void GetBestTextureDimensions(int& width, int& height, bool powerOfTwo, uint32_t textureFlags);
    std::shared_ptr<Platform::Texture3D> CreateTextureSurface(int width, int height, int format);
    void CopyImageToTexture(MemoryImage* image, Platform::Texture3D* texture, int x, int y, int width, int height,
                            int format);

    static TexturePixelFormat MakePixelFormat(int code);
    static int ClassifyPixelFormat(const TexturePixelFormat& format);

    // Makes the device (default: the kind the display chooses). Tests put
    // a recording device here.
    std::function<std::unique_ptr<Platform::Device3D>()> deviceFactory;
    // True while the application's window is minimised.
    std::function<bool()> isMinimized;

    Platform::Device3D* GetDevice() const { return device.get(); }
    bool IsSceneOpen() const { return sceneOpen; }
    size_t TexturedImageCount() const { return texturedImages.size(); }

    int width = 640;
    int height = 480;
    Platform::Viewport3D viewport;

private:
    friend struct TextureData;
    void InstallImageHooks();
    void RemoveImageHooks();
    // SetDrawMode and the two null textures of the untextured primitives.
    void PrepareUntextured(int drawMode);

    // The common start of the image draws: scene, textures, draw mode.
    bool PrepareImageDraw(MemoryImage* src, MemoryImage* second, bool secondFirst, int drawMode);
    void BltPieces(const Rect& srcRect, uint32_t color, const TextureData& record, float x, float y);
    // Adds the quads of the source rectangle's pieces, its top left at (x,
    // y), to the list, sending those collected so far first where a piece
    // lies on another texture than `texture` (then its texture) or the list
    // is full.
    void QueuePieceQuads(const TextureData& record, const Rect& srcRect, float x, float y, uint32_t color,
                         Platform::Texture3D*& texture);
    // Sends the quads collected on the texture, then forgets them: one
    // quad as its strip, more as one triangle list.
    void DrawQuads(Platform::Texture3D* texture);
    void BltTransformedPieces(const Rect& srcRect, uint32_t color, const TextureData& record, const Matrix3& m,
                              const Rect* clip, float x, float y, bool centred);
    void StretchBltUVPiece(const TextureData& record, float x, float y, float width, float height, uint32_t color,
                           float u0, float v0, float u1, float v1);
    void BltDualTexturePieces(const TextureData& record, float x, float y, const Rect& srcRect,
                              const TextureData& second, float u0, float v0, float u1, float v1, uint32_t color,
                              int combineMode);
    // Stage 1 combining the second texture by combineMode.
    void SetSecondStageOp(int combineMode);
    // Stage 1 back to no texture and disabled.
    void ResetSecondStage();
    template <class In, class Out>
    void DrawTrianglePieces(const TextureData& record, const In* vertices, int triangleCount, uint32_t color,
                            float tx, float ty, uint32_t format, bool singleTexture);

    // The display lock that guards the textured-image set.
    Platform::RecursiveLock& TexturedImagesLock(MemoryImage* image);
    friend void ReleaseImageTexture(MemoryImage* image);

    DDInterface* display = nullptr;
    ImageRegistry* registry = nullptr;
    Platform::Surface* drawSurface = nullptr;
    std::unique_ptr<Platform::Device3D> device;
    // The device itself when it leaves out repeated scenes (the devices made
    // here; a factory's device is used as it is).
    Platform::SceneCacheDevice3D* sceneCache = nullptr;
    bool sceneOpen = false;
    std::set<MemoryImage*> texturedImages;
    // Quads collected by QueuePieceQuads, six vertices each (the two
    // triangles of the quad's strip), kept for reuse.
    std::vector<Platform::TLVertex> quadList;
    int quadCount = 0;
};

}  // namespace Orvo
