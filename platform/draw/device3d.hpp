// The 3D device of the platform layer: pre-transformed, lit vertices drawn
// into a display surface with alpha blending, two texture stages, a
// specular add, point or bilinear sampling with wrap or clamp addressing, and
// 32-bit, 16-bit and palettised textures. Its states, numbers and result
// codes are the ones the renderer above was written against, so its error
// texts and state tables keep their meaning.
//
// A stage without a texture passes its input on unchanged (so untextured
// draws show the diffuse colour); a disabled stage ends the chain.
//
// The base class keeps every state and checks every argument; a backend
// (software reference, OpenGL, the recording device of the tests) draws.
#pragma once

#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw/display_choice/display_choice.hpp"
#include "platform/draw/surface.hpp"

namespace Platform {

using D3DResult = int32_t;

// Result codes (the public DirectX numbers; 0 is success).
namespace D3DCode {
constexpr D3DResult Ok = 0;
constexpr D3DResult Generic = int32_t(0x80004005u);
constexpr D3DResult Unsupported = int32_t(0x80004001u);
constexpr D3DResult OutOfMemory = int32_t(0x8007000Eu);
constexpr D3DResult InvalidParams = int32_t(0x80070057u);
constexpr D3DResult InvalidPixelFormat = int32_t(0x88760091u);
constexpr D3DResult OutOfVideoMemory = int32_t(0x8876017Cu);
constexpr D3DResult SurfaceBusy = int32_t(0x887601AEu);
constexpr D3DResult NotLocked = int32_t(0x88760248u);
constexpr D3DResult InvalidPrimitiveType = int32_t(0x887602E0u);
constexpr D3DResult InvalidVertexType = int32_t(0x887602E1u);
constexpr D3DResult TextureBadSize = int32_t(0x887602E2u);
constexpr D3DResult TextureLocked = int32_t(0x887602D7u);
constexpr D3DResult TextureNotLocked = int32_t(0x887602D8u);
constexpr D3DResult SceneInScene = int32_t(0x887602F8u);
constexpr D3DResult SceneNotInScene = int32_t(0x887602F9u);
constexpr D3DResult InvalidVertexFormat = int32_t(0x88760800u);
constexpr D3DResult UnsupportedColorOperation = int32_t(0x88760819u);
constexpr D3DResult UnsupportedFactorValue = int32_t(0x8876081Fu);
}  // namespace D3DCode

// Texture formats, also used as bits of a set of formats.
enum TextureFormat : uint32_t {
    TextureNone = 0,
    TextureA8R8G8B8 = 1,
    TextureA4R4G4B4 = 2,
    TextureR5G6B5 = 4,
    TexturePalette8 = 8,  // one index byte per pixel, alpha in the palette
};
int TextureBytesPerPixel(uint32_t format);

// Render states (the public numbers).
enum class RenderState : uint32_t {
    ZEnable = 7,
    ZWriteEnable = 14,
    SrcBlend = 19,
    DestBlend = 20,
    CullMode = 22,
    DitherEnable = 26,
    AlphaBlendEnable = 27,
    SpecularEnable = 29,
    Lighting = 137,
    DiffuseMaterialSource = 145,
    SpecularMaterialSource = 146,
    AmbientMaterialSource = 147,
    EmissiveMaterialSource = 148,
    VertexBlend = 151,
};
constexpr int kRenderStateCount = 160;

// Texture stage states (the public numbers).
enum class StageState : uint32_t {
    ColorOp = 1,
    ColorArg1 = 2,
    ColorArg2 = 3,
    AlphaOp = 4,
    AlphaArg1 = 5,
    AlphaArg2 = 6,
    TexCoordIndex = 11,
    AddressU = 13,
    AddressV = 14,
    MagFilter = 16,
    MinFilter = 17,
    MipFilter = 18,
};
constexpr int kStageStateCount = 32;
constexpr int kTextureStages = 2;

enum Blend : uint32_t {
    BlendZero = 1,
    BlendOne = 2,
    BlendSrcColor = 3,
    BlendInvSrcColor = 4,
    BlendSrcAlpha = 5,
    BlendInvSrcAlpha = 6,
    BlendDestAlpha = 7,
    BlendInvDestAlpha = 8,
    BlendDestColor = 9,
    BlendInvDestColor = 10,
};

enum TextureOp : uint32_t {
    OpDisable = 1,
    OpSelectArg1 = 2,
    OpSelectArg2 = 3,
    OpModulate = 4,
    OpAdd = 7,
};

enum TextureArg : uint32_t {
    ArgDiffuse = 0,
    ArgCurrent = 1,
    ArgTexture = 2,
};

enum TextureAddress : uint32_t {
    AddressWrap = 1,
    AddressClamp = 3,
};

enum TextureFilter : uint32_t {
    FilterNone = 1,    // mip filter: no mip maps
    FilterPoint = 1,   // min and mag filters
    FilterLinear = 2,
};

enum CullMode : uint32_t {
    CullNone = 1,
};

enum class PrimitiveType : uint32_t {
    LineStrip = 3,
    TriangleList = 4,
    TriangleStrip = 5,
    TriangleFan = 6,
};

// The three pre-transformed vertex layouts, by their format codes.
constexpr uint32_t kFormatTLVertex = 0x1C4;    // position, diffuse, specular, one uv pair
constexpr uint32_t kFormatTLVertex2 = 0x2C4;   // position, diffuse, specular, two uv pairs
constexpr uint32_t kFormatDualVertex = 0x244;  // position, diffuse, two uv pairs

struct TLVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u, v;
};
static_assert(sizeof(TLVertex) == 32);

struct TLVertex2 {
    float x, y, z, rhw;
    uint32_t diffuse;
    uint32_t specular;
    float u1, v1, u2, v2;
};
static_assert(sizeof(TLVertex2) == 40);

struct DualTexVertex {
    float x, y, z, rhw;
    uint32_t diffuse;
    float u1, v1, u2, v2;
};
static_assert(sizeof(DualTexVertex) == 36);

// Bytes a vertex of the layout takes (every layout starts with x, y).
size_t VertexSize(uint32_t vertexFormat);
// The pixels a draw call may write: the rectangle around its vertices, a
// pixel wider on every side (a pixel is drawn when its centre lies inside,
// a line's pixel is its nearest), cut to the clip. All of the clip when a
// position is not a finite number.
SurfaceRect DrawBounds(uint32_t vertexFormat, const void* vertices, int count, const SurfaceRect& clip);

// What a device can do. Every field can be set by a test; the renderer
// above applies its own clamping and fallback rules to these raw numbers.
struct Device3DCaps {
    // Texture size limits as the device reports them; a maximum width of 0
    // means the device reports none.
    int minTextureWidth = 1, minTextureHeight = 1;
    int maxTextureWidth = 2048, maxTextureHeight = 2048;
    int maxTextureAspect = 0;  // 0: any aspect
    uint32_t textureFormats = TextureA8R8G8B8 | TextureA4R4G4B4 | TextureR5G6B5 | TexturePalette8;
    // Palettised textures may carry alpha in their palette.
    bool alphaPalette = true;
    // Bytes of texture memory; creating beyond it fails.
    uint64_t videoMemory = uint64_t(256) << 20;
    // The adapter's identity: its name, the file of its driver (empty: the
    // device is built into the program) and a 16-byte identifier.
    std::string description = "Software reference device";
    // Where and how it draws: on the processor (not a graphics card), the
    // same calls always giving the same pixels, and its pixels in the
    // target's memory exactly as drawn.
    bool onProcessor = true;
    bool deterministic = true;
    bool exactReadBack = true;
    std::string driverName;
    std::array<uint8_t, 16> deviceId{};
};

// A 16-byte identifier of a device from its vendor, renderer and version
// texts: the same texts always give the same identifier.
std::array<uint8_t, 16> DeviceIdentifier(const std::string& vendor, const std::string& renderer,
                                         const std::string& version);

// One palette entry: red, green, blue and the alpha in flags.
struct PaletteEntry {
    uint8_t red, green, blue, flags;
};

class TexturePalette {
public:
    explicit TexturePalette(const PaletteEntry* entries);
    void SetEntries(const PaletteEntry* entries);
    void GetEntries(PaletteEntry* out) const;
    const std::array<PaletteEntry, 256>& Entries() const { return mEntries; }
    uint64_t Version() const { return mVersion; }

private:
    std::array<PaletteEntry, 256> mEntries;
    uint64_t mVersion = 1;
};

struct TextureLock {
    uint8_t* pixels = nullptr;
    int32_t pitch = 0;
    int width = 0, height = 0;
    uint32_t format = TextureNone;
};

// A texture in CPU memory in one of the texture formats. Backends read it
// through ArgbPixels, which converts (and caches) the texels as 0xAARRGGBB.
class Texture3D {
public:
    Texture3D(int width, int height, uint32_t format);
    Texture3D(const Texture3D&) = delete;
    Texture3D& operator=(const Texture3D&) = delete;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    uint32_t Format() const { return mFormat; }
    // Unique for the run: tells textures apart even when one takes the
    // memory of another.
    uint64_t Serial() const { return mSerial; }
    int32_t Pitch() const { return mPitch; }

    // One lock at a time; TextureLocked when already locked.
    D3DResult Lock(TextureLock& out);
    // Makes every later Lock fail with the code (Ok restores), as when the
    // device has lost the texture's memory.
    void SetLockFailure(D3DResult result) { mLockFailure = result; }
    // NotLocked without a lock.
    D3DResult Unlock();
    bool IsLocked() const { return mLocked; }

    void SetPalette(std::shared_ptr<TexturePalette> palette);
    const std::shared_ptr<TexturePalette>& GetPalette() const { return mPalette; }

    // The texels as 0xAARRGGBB, row by row, width * height words. 4-bit and
    // 5/6-bit channels are widened by repeating their bits (0xF -> 0xFF);
    // palettised texels without a palette read as opaque black.
    const uint32_t* ArgbPixels() const;
    // Changes whenever the texels or the palette change.
    uint64_t ContentVersion() const;
    // Whether every texel of the outermost rows and columns has alpha 0
    // (kept until the content changes).
    bool ClearRim() const;
    // Whether the texels of each row are all one value, as in a texture of
    // horizontal bands or a vertical gradient (kept until the content
    // changes).
    bool UniformRows() const;
    // The samples taken halfway between texel centres in both directions,
    // as a sprite drawn 1:1 at whole pixels takes them with bilinear
    // filtering: (width + 1) x (height + 1) words, row by row; entry (i, j)
    // is the mean of the means of texels (i - 1, j - 1), (i, j - 1) and of
    // (i - 1, j), (i, j), each mean taken byte by byte and rounded up, the
    // indices clamped to the texture or wrapped (modulo its size) on each
    // axis as asked. Kept until the content or the addressing changes.
    const uint32_t* HalfTexelMeans(bool wrapU, bool wrapV) const;
    const uint8_t* RawPixels() const { return mPixels.data(); }

    // What a device works out from the texels once and keeps with the
    // texture, freed with it; the device checks ContentVersion itself, and
    // tells its own data by owner (any address of its own).
    struct DeviceData {
        explicit DeviceData(const void* owner) : owner(owner) {}
        virtual ~DeviceData() = default;
        const void* const owner;
    };
    DeviceData* GetDeviceData() const { return mDeviceData.get(); }
    void SetDeviceData(std::unique_ptr<DeviceData> data) const { mDeviceData = std::move(data); }

private:
    int mWidth, mHeight;
    uint32_t mFormat;
    uint64_t mSerial;
    int32_t mPitch;
    std::vector<uint8_t> mPixels;
    bool mLocked = false;
    D3DResult mLockFailure = 0;
    uint64_t mVersion = 1;
    std::shared_ptr<TexturePalette> mPalette;
    mutable std::vector<uint32_t> mArgb;
    mutable uint64_t mArgbVersion = 0;
    mutable uint64_t mRimVersion = 0;
    mutable bool mRimClear = false;
    mutable uint64_t mUniformVersion = 0;
    mutable bool mUniformRows = false;
    mutable std::vector<uint32_t> mMeans;
    mutable uint64_t mMeansVersion = 0;
    mutable int mMeansAddressing = 0;
    mutable std::unique_ptr<DeviceData> mDeviceData;
};

struct Viewport3D {
    int x = 0, y = 0, width = 0, height = 0;
    float minZ = 0.0f, maxZ = 1.0f;
};

// Every state a draw depends on.
struct Device3DState {
    std::array<uint32_t, kRenderStateCount> render{};
    std::array<std::array<uint32_t, kStageStateCount>, kTextureStages> stage{};
    std::array<Texture3D*, kTextureStages> texture{};
    Viewport3D viewport;

    uint32_t Render(RenderState s) const { return render[size_t(s)]; }
    uint32_t Stage(int i, StageState s) const { return stage[size_t(i)][size_t(s)]; }
};

class Device3D {
public:
    explicit Device3D(const Device3DCaps& caps);
    virtual ~Device3D();
    Device3D(const Device3D&) = delete;
    Device3D& operator=(const Device3D&) = delete;

    virtual const char* BackendName() const = 0;
    virtual D3DResult GetCaps(Device3DCaps& out);

    // A texture of the size and format; TextureBadSize outside the caps'
    // limits, InvalidPixelFormat for a format the device lacks,
    // OutOfVideoMemory beyond its memory.
    virtual D3DResult CreateTexture(int width, int height, uint32_t format, std::shared_ptr<Texture3D>& out);
    virtual D3DResult CreatePalette(const PaletteEntry* entries, std::shared_ptr<TexturePalette>& out);
    // Texture memory still free.
    uint64_t AvailableVideoMemory() const;

    // The surface drawn into (16 or 32 bits per pixel). Not owned: the
    // caller sets another target or drops the device before releasing it.
    virtual D3DResult SetRenderTarget(Surface* target);
    Surface* GetRenderTarget() const { return mTarget; }
    virtual D3DResult SetViewport(const Viewport3D& viewport);
    // Fills the viewport of the render target with an ARGB colour.
    virtual D3DResult Clear(uint32_t argb);
    virtual D3DResult BeginScene();
    virtual D3DResult EndScene();
    bool InScene() const { return mInScene; }

    virtual D3DResult SetRenderState(RenderState state, uint32_t value);
    virtual D3DResult SetStageState(int stage, StageState state, uint32_t value);
    // Sets the stage to give its texture times the diffuse colour, in colour
    // and in alpha (a tinted sprite).
    void ModulateTextureByDiffuse(int stage);
    virtual D3DResult SetTexture(int stage, Texture3D* texture);
    // Draws count vertices of the given layout as lines or triangles;
    // InvalidVertexFormat for another layout, InvalidPrimitiveType for
    // another primitive, SceneNotInScene outside a scene. Too few vertices
    // draw nothing.
    virtual D3DResult DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count);

    const Device3DState& State() const { return mState; }

    // Whether the device can limit what it writes to some columns of the
    // target with every pixel it writes there the one it would write
    // without the limit (see LimitColumns).
    virtual bool LimitsColumns() const { return false; }
    // Later clears and draws write only the columns [left, right) of what
    // the viewport lets them write, each pixel there as without the limit:
    // a draw keeps every span's start and its values at the viewport's
    // columns and leaves out the pixels outside. Does nothing on a device
    // that cannot (LimitsColumns false).
    virtual void LimitColumns(int left, int right) { (void)left, (void)right; }
    void UnlimitColumns() { LimitColumns(INT_MIN, INT_MAX); }

    // Makes the render target's pixels current in CPU memory (a backend that
    // draws elsewhere copies its picture back).
    virtual void SyncTarget() {}

protected:
    // Backend hooks, called after the arguments were checked.
    virtual void DoClear(uint32_t argb) = 0;
    virtual void DoDraw(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count) = 0;

    Device3DCaps mCaps;
    Device3DState mState;
    Surface* mTarget = nullptr;  // observed; its owner outlives its use here
    bool mInScene = false;

private:
    // Textures made here, so memory is counted back when they go.
    std::vector<std::weak_ptr<Texture3D>> mTextures;
    uint64_t UsedVideoMemory() const;
};

// The states a fresh device starts with (blending off, source one,
// destination zero, stage 0 modulating texture by diffuse, stage 1
// disabled, point filters, wrap addressing, lighting on).
void ResetDevice3DState(Device3DState& state);

// A device of the kind: null for Off; the software device when the OpenGL
// one cannot be made.
std::unique_ptr<Device3D> CreateDevice3D(Device3DKind kind, const Device3DCaps& caps = Device3DCaps());

// True when a device's description (an OpenGL renderer's own name for
// itself) names a rasterizer that runs on the processor: Mesa's llvmpipe and
// softpipe, its generic software rasterizer, SwiftShader.
bool IsSoftwareRasterizer(std::string_view description);

// True when the software device draws a test frame with less processor
// time than `other` (a graphics-card device): frames of width x height
// covered with translucent, filtered textured quads, each made current in
// CPU memory as a presented one is. Both devices are dropped before this
// returns.
using Device3DFactory = std::function<std::unique_ptr<Device3D>()>;
bool SoftDrawsFaster(std::unique_ptr<Device3D> other, const Device3DFactory& makeSoft, int width, int height);

}  // namespace Platform
