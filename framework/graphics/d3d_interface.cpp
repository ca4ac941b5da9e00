/*
 * Draws 2D primitives through a Direct3D device onto the display's draw surface and ties texture
 * records to images in a registry. InitFromDDInterface builds the device, derives the texture
 * limits and formats from its caps, and installs the registry hooks last; Cleanup undoes this.
 * Drawing is lazy: a primitive first calls PreDraw, which opens a scene and sets its states if
 * none is open, and the scene then stays open across draws until Flush ends it. Failed device
 * calls mostly go through CheckDXError, which records them in shared error text that Flush clears.
 */
#include "framework/graphics/d3d_interface.hpp"

#include <algorithm>
#include <mutex>

#include "framework/graphics/d3d_texture.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/dx_result_names.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/memory_image.hpp"

namespace Orvo {

using namespace Platform;

// Set to 1 when PreDraw cannot set the render target and back to 0 once it can. A missing device
// or a minimized window makes PreDraw fail without touching it.
uint8_t gSceneBeginFailed = 0;
// These limits are shared by the whole program, not held per device: constructing a D3DInterface
// resets them to 64 x 64 with aspect 1, and a successful caps query replaces them.
int gMinTextureWidth = 64;
int gMinTextureHeight = 64;
int gMaxTextureWidth = 64;
int gMaxTextureHeight = 64;
int gMaxTextureAspect = 1;
uint32_t gTextureFormats = 0;
// Optional: while it is empty, errors go only to gD3DErrorText.
std::function<void(const std::string&, const std::string&)> gD3DSettingsWriter;

// Returns true on failure, so callers can write "if (CheckDXError(...)) return false". Only
// negative results count as errors, as with any HRESULT; positive success codes pass. Each new
// error overwrites the previous text.
bool CheckDXError(const char* step, int32_t result) {
    if (result >= 0)
        return false;
    gD3DErrorText = std::string(step) + ": " + DirectXResultName(result);
    if (gD3DSettingsWriter)
        gD3DSettingsWriter("Test3D\\RuntimeError", gD3DErrorText);
    return true;
}

// ---- pixel formats -------------------------------------------------------------

TexturePixelFormat D3DInterface::MakePixelFormat(int code) {
    TexturePixelFormat f;
    switch (code) {
    case kTextureFormatA8R8G8B8:
        f = {32, 0x41, 32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF};
        break;
    case kTextureFormatA4R4G4B4:
        f = {32, 0x41, 16, 0xF000, 0x0F00, 0x00F0, 0x000F};
        break;
    case kTextureFormatR5G6B5:
        f = {32, 0x40, 16, 0, 0xF800, 0x07E0, 0x001F};
        break;
    case kTextureFormatPalette8:
        f = {32, 0x60, 8, 0, 0, 0, 0};
        break;
    default:
        break;
    }
    return f;
}

// The reverse of MakePixelFormat: flags, bit count and all four masks must match for the direct
// colour formats. For example, 16 bits with flags 0x40 and masks 0xF800, 0x07E0, 0x001F gives
// R5G6B5, while the same bits with other masks give 0.
int D3DInterface::ClassifyPixelFormat(const TexturePixelFormat& format) {
    for (int code : {kTextureFormatA8R8G8B8, kTextureFormatA4R4G4B4, kTextureFormatR5G6B5}) {
        const TexturePixelFormat f = MakePixelFormat(code);
        if (format.flags == f.flags && format.bitCount == f.bitCount && format.alphaMask == f.alphaMask &&
            format.redMask == f.redMask && format.greenMask == f.greenMask && format.blueMask == f.blueMask)
            return code;
    }
    // Palette entries hold the colours, so the masks are not compared here.
    if (format.flags == 0x60 && format.bitCount == 8)
        return kTextureFormatPalette8;
    return 0;
}

// ---- lifecycle -----------------------------------------------------------------

D3DInterface::D3DInterface() {
    gMinTextureWidth = 64;
    gMinTextureHeight = 64;
    gMaxTextureWidth = 64;
    gMaxTextureHeight = 64;
    gMaxTextureAspect = 1;
}

D3DInterface::~D3DInterface() {
    Cleanup();
}

// Can be called again on a live object. The display is kept as a plain pointer, so it must outlive
// its use here. On false, gD3DErrorText holds the failing step.
bool D3DInterface::InitFromDDInterface(DDInterface& dd) {
    gD3DErrorText.clear();
    // Must come before registry is reassigned: Cleanup frees the texture records and removes the
    // hooks through the old registry.
    Cleanup();
    display = &dd;
    registry = dd.GetRegistry();
    width = dd.width;
    height = dd.height;

    // The render target is the display's draw surface.
    drawSurface = dd.GetDrawSurface();
    // The code is negative once cast, so CheckDXError always returns true here; it is called to
    // record the error.
    if (!drawSurface && CheckDXError("Query DrawSurface", int32_t(0x88760082u)))  // invalid object
        return false;

    sceneCache = nullptr;
    if (deviceFactory) {
        device = deviceFactory();
    } else {
        device = CreateDevice3D(dd.Device3DKindForWindow());
        // A still screen repeats its scene frame after frame: drawn once.
        if (device) {
            auto cache = std::make_unique<SceneCacheDevice3D>(std::move(device));
            // The plain pointer is taken before ownership moves into device. It lets
            // BeforeTextureChange reach the cache, which device alone owns. A device from
            // deviceFactory is not wrapped and leaves sceneCache null.
            sceneCache = cache.get();
            device = std::move(cache);
        }
    }
    if (!device) {
        CheckDXError("CreateDevice IID_IDirect3DHALDevice", D3DCode::Unsupported);
        return false;
    }
    if (CheckDXError("CreateDevice IID_IDirect3DHALDevice", device->SetRenderTarget(drawSurface))) {
        device.reset();
        return false;
    }

    Device3DCaps caps;
    if (CheckDXError("", device->GetCaps(caps))) {
        device.reset();
        return false;
    }

    // Texture limits. A device without a maximum width reports no limits:
    // 64 x 64 textures only.
    if (caps.maxTextureWidth == 0) {
        gMinTextureWidth = gMinTextureHeight = gMaxTextureWidth = gMaxTextureHeight = 64;
        gMaxTextureAspect = 1;
    } else {
        // Minimums are raised to at least 1 and maximums capped at 1024, so a device offering 4096
        // is used up to 1024. An aspect of 0 means no limit; 65536 exceeds any ratio possible
        // within 1024 x 1.
        gMinTextureWidth = std::max(caps.minTextureWidth, 1);
        gMinTextureHeight = std::max(caps.minTextureHeight, 1);
        gMaxTextureWidth = std::min(caps.maxTextureWidth, 1024);
        gMaxTextureHeight = std::min(caps.maxTextureHeight, 1024);
        gMaxTextureAspect = caps.maxTextureAspect == 0 ? 65536 : caps.maxTextureAspect;
    }

    // The formats the device offers, each classified by its layout.
    gTextureFormats = 0;
    // Visits the bits 1, 2, 4 and 8. Each offered bit is used as a format code, expanded to a
    // layout and classified back.
    for (uint32_t bit = 1; bit <= 8; bit <<= 1) {
        if (caps.textureFormats & bit)
            gTextureFormats |= uint32_t(ClassifyPixelFormat(MakePixelFormat(int(bit))));
    }
    if (!caps.alphaPalette)
        gTextureFormats &= ~uint32_t(kTextureFormatPalette8);

    // The viewport covers the render target. The vertices are in the draw
    // surface's coordinates; the display stretches that surface into its
    // presentation rectangle, whose size may differ.
    viewport = {0, 0, drawSurface->Width(), drawSurface->Height(), 0.0f, 1.0f};
    device->SetViewport(viewport);
    device->Clear(0xFF000000);

    InstallImageHooks();
    return true;
}

// The order matters: Flush needs the live device to end an open scene, and the texture records are
// deleted before the device goes. Repeated calls are harmless, since the list is then empty and
// the pointers null.
void D3DInterface::Cleanup() {
    Flush();
    if (registry) {
        // Called under the display lock by the display's own clean-up.
        std::lock_guard<RecursiveLock> guard(registry->GetDisplayLock());
        // The images themselves belong to others; only their records are deleted. Nulling
        // textureData keeps an image from pointing at a freed record.
        for (MemoryImage* image : texturedImages) {
            delete static_cast<TextureData*>(image->textureData);
            image->textureData = nullptr;
        }
        texturedImages.clear();
        RemoveImageHooks();
    }
    sceneCache = nullptr;
    device.reset();
    drawSurface = nullptr;
}

void D3DInterface::InstallImageHooks() {
    if (!registry)
        return;
    // The hooks capture this, so they must be removed before the object dies; the destructor does
    // so through Cleanup.
    registry->removeTextureHook = [this](MemoryImage* image) { RemoveImageTexture(image); };
    registry->readTextureHook = [this](MemoryImage* image, uint32_t*) { return RecoverBits(image); };
    registry->textureIsExactHook = [](MemoryImage* image) {
        // Only a lossless copy may stand in for the pixels: 8-8-8-8 or the
        // palette form with its exact palette. A 4-4-4-4 or 5-6-5 copy
        // would lose bits, so the pixels stay.
        const auto* record = static_cast<const TextureData*>(image->textureData);
        // An image with no record, or with one that is out of date, is not exact.
        return record && record->IsCurrent(image) &&
               (record->format == kTextureFormatA8R8G8B8 || record->format == kTextureFormatPalette8);
    };
}

// Expects a non-null registry; Cleanup checks it first.
void D3DInterface::RemoveImageHooks() {
    registry->removeTextureHook = nullptr;
    registry->readTextureHook = nullptr;
    registry->textureIsExactHook = nullptr;
}

// ---- scene ---------------------------------------------------------------------

bool D3DInterface::PreDraw() {
    if (!device)
        return false;
    // The window's placement is asked once a scene (a frame), not at every
    // draw: a scene already open goes on to its end.
    if (sceneOpen)
        return true;
    // isMinimized is optional; without it the window counts as visible.
    if (isMinimized && isMinimized())
        return false;
    if (device->SetRenderTarget(drawSurface) != D3DCode::Ok) {
        gSceneBeginFailed = 1;
        return false;
    }
    gSceneBeginFailed = 0;
    device->BeginScene();

    Device3D& d = *device;
    // All states are set again for each new scene, so nothing a previous scene changed carries
    // over. Blending starts as ordinary alpha, the same as draw mode 0.
    d.SetRenderState(RenderState::AlphaBlendEnable, 1);
    d.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    d.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    d.SetRenderState(RenderState::Lighting, 0);
    d.SetStageState(0, StageState::MinFilter, FilterPoint);
    d.SetStageState(0, StageState::MagFilter, FilterPoint);
    d.SetStageState(0, StageState::MipFilter, FilterNone);
    d.SetStageState(0, StageState::AddressU, AddressClamp);
    d.SetStageState(0, StageState::AddressV, AddressClamp);
    d.ModulateTextureByDiffuse(0);
    d.SetStageState(1, StageState::MinFilter, FilterLinear);
    d.SetStageState(1, StageState::MagFilter, FilterLinear);
    d.SetStageState(1, StageState::MipFilter, 2);  // point mip filter
    d.SetStageState(1, StageState::ColorArg1, ArgTexture);
    d.SetStageState(1, StageState::ColorArg2, ArgCurrent);
    // Stage 1 is set up but switched off, so only stage 0 contributes until its operations are
    // changed.
    d.SetStageState(1, StageState::ColorOp, OpDisable);
    d.SetStageState(1, StageState::AlphaOp, OpDisable);
    d.SetStageState(1, StageState::AddressU, AddressWrap);
    d.SetStageState(1, StageState::AddressV, AddressWrap);
    // Textures are always sampled bilinearly in 3D.
    d.SetStageState(0, StageState::MinFilter, FilterLinear);
    d.SetStageState(0, StageState::MagFilter, FilterLinear);
    d.SetStageState(0, StageState::MipFilter, 2);
    d.SetRenderState(RenderState::DitherEnable, 0);
    d.SetRenderState(RenderState::ZWriteEnable, 0);
    // With no depth test, draw order alone decides what is on top. Culling is off too, so
    // primitives may wind either way.
    d.SetRenderState(RenderState::ZEnable, 0);
    d.SetRenderState(RenderState::CullMode, CullNone);
    d.SetRenderState(RenderState::SpecularEnable, 1);
    d.SetRenderState(RenderState::DiffuseMaterialSource, 1);
    d.SetRenderState(RenderState::SpecularMaterialSource, 2);
    d.SetRenderState(RenderState::AmbientMaterialSource, 0);
    d.SetRenderState(RenderState::EmissiveMaterialSource, 0);
    d.SetRenderState(RenderState::VertexBlend, 0);

    sceneOpen = true;
    return true;
}

// Does nothing without an open scene. Afterwards the next PreDraw starts a new scene, and errors
// recorded during this one are gone from gD3DErrorText.
void D3DInterface::Flush() {
    if (!sceneOpen)
        return;
    device->EndScene();
    device->SyncTarget();
    sceneOpen = false;
    gD3DErrorText.clear();
}

// Call before altering a texture's contents, so that draws the cache still holds are issued with
// the old contents.
void D3DInterface::BeforeTextureChange() {
    if (sceneCache != nullptr)
        sceneCache->DrawPending();
}

// With source s and target d, mode 0 mixes by source alpha, 1 gives s * alpha + d, 2 gives s * d
// and 3 gives 2 * s * d. In mode 3 a source of 0.5 leaves the target unchanged: 2 * 0.5 * 0.8 =
// 0.8. Needs a device, so call it after PreDraw.
void D3DInterface::SetDrawMode(int drawMode) {
    uint32_t src, dest;
    switch (drawMode) {
    case 0: src = BlendSrcAlpha; dest = BlendInvSrcAlpha; break;
    case 1: src = BlendSrcAlpha; dest = BlendOne; break;
    case 2: src = BlendZero; dest = BlendSrcColor; break;
    case 3: src = BlendDestColor; dest = BlendSrcColor; break;
    default: return;  // the last mode stays in force
    }
    device->SetRenderState(RenderState::SrcBlend, src);
    device->SetRenderState(RenderState::DestBlend, dest);
}

// ---- untextured primitives -------------------------------------------------------

namespace {

// Builds a vertex already in screen space: depth 0, reciprocal w of 1, so no perspective. The zero
// specular adds nothing although PreDraw enables specular.
TLVertex MakeVertex(float x, float y, uint32_t diffuse) {
    return {x, y, 0.0f, 1.0f, diffuse, 0, 0.0f, 0.0f};
}

}  // namespace

// Unbinds both stages so a texture left by an earlier draw does not colour the primitive. A
// failure is only recorded and the draw goes on.
void D3DInterface::PrepareUntextured(int drawMode) {
    SetDrawMode(drawMode);
    CheckDXError("SetTexture NULL", device->SetTexture(0, nullptr));
    CheckDXError("SetTexture NULL", device->SetTexture(1, nullptr));
}

void D3DInterface::DrawLine(const Color& color, int drawMode, double x1, double y1, double x2, double y2) {
    if (!PreDraw())
        return;
    PrepareUntextured(drawMode);
    const uint32_t c = color.ToInt();
    const float fx2 = float(x2), fy2 = float(y2);
    // The third point half a pixel beyond the end makes the end pixel drawn.
    const TLVertex v[3] = {MakeVertex(float(x1), float(y1), c), MakeVertex(fx2, fy2, c),
                           MakeVertex(fx2 + 0.5f, fy2 + 0.5f, c)};
    CheckDXError("DrawPrimitive (Line)", device->DrawPrimitive(PrimitiveType::LineStrip, kFormatTLVertex, v, 3));
}

void D3DInterface::FillRect(const Rect& rect, const Color& color, int drawMode) {
    if (!PreDraw())
        return;
    PrepareUntextured(drawMode);
    const uint32_t c = color.ToInt();
    // Direct3D 9 and earlier put pixel centres on whole coordinates, so the edges move back half a
    // pixel. With mX = 10 and mWidth = 4 the span is 9.5 to 13.5, covering exactly pixels 10 to
    // 13.
    const float x = float(rect.mX) - 0.5f, y = float(rect.mY) - 0.5f;
    const float w = float(rect.mWidth), h = float(rect.mHeight);
    const TLVertex v[4] = {MakeVertex(x, y, c), MakeVertex(x, y + h, c), MakeVertex(x + w, y, c),
                           MakeVertex(x + w, y + h, c)};
    CheckDXError("DrawPrimitive (Rect)", device->DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, v, 4));
}

// points holds count pairs of x and y, so 2 * count integers are read. The triangle fan starts at
// the first point, which suits convex polygons.
void D3DInterface::FillPoly(const int32_t* points, int count, const Rect* clip, const Color& color, int drawMode,
                            int tx, int ty) {
    if (count < 3 || !points)
        return;
    if (!PreDraw())
        return;
    PrepareUntextured(drawMode);
    const uint32_t c = color.ToInt();
    TLVertexList list;
    // The offset is added before clipping, so clip is in target coordinates and is not itself
    // moved by tx and ty.
    for (int i = 0; i < count; ++i)
        list.PushBack(MakeVertex(float(points[2 * i] + tx), float(points[2 * i + 1] + ty), c));
    if (clip)
        DrawPolygonClipped(*clip, list);
    else
        CheckDXError("DrawPrimitive (FillPoly)",
                     device->DrawPrimitive(PrimitiveType::TriangleFan, kFormatTLVertex, list.data, list.count));
}

// Clips against one edge at a time: left, top, right, bottom. The two lists swap roles at each
// step, and each is emptied before it receives output. A clip at 10, 20 of size 100 x 50 cuts at x
// = 10, y = 20, x = 110 and y = 70.
void D3DInterface::DrawPolygonClipped(const Rect& clip, const TLVertexList& polygon) {
    TLVertexList a(polygon), b;
    ClipPolygonLess(a, 0, float(clip.mX), b);
    a.count = 0;
    ClipPolygonLess(b, 1, float(clip.mY), a);
    b.count = 0;
    ClipPolygonGreater(a, 0, float(clip.mX + clip.mWidth), b);
    a.count = 0;
    ClipPolygonGreater(b, 1, float(clip.mY + clip.mHeight), a);
    // A polygon wholly outside the clip leaves fewer than three vertices, and nothing is drawn.
    if (a.count > 2)
        CheckDXError("DrawPrimitive (Tri) 2",
                     device->DrawPrimitive(PrimitiveType::TriangleFan, kFormatTLVertex, a.data, a.count));
}

}  // namespace Orvo
