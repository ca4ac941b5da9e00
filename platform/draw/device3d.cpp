/*
 * Keeps the parts of a 3D device that do not depend on how it draws: textures and palettes in
 * ordinary memory, the render, stage and texture state, and the argument checks in front of
 * drawing. Callers set a target, open a scene and draw; accepted calls go on to DoClear and
 * DoDraw. Textures and palettes count versions, and data derived from texels is cached under the
 * version it was made from. The rest picks a device, by kind or by timing a test frame on two of
 * them, and bounds the screen area of a draw.
 */
#include "platform/draw/device3d.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include <time.h>

#include "platform/draw/gl/gl_device3d.hpp"
#include "platform/draw/soft3d/soft_device3d.hpp"

namespace Platform {

// Returns 0 for a value that is not exactly one known format; CreateTexture takes that as its sign
// to refuse the format.
int TextureBytesPerPixel(uint32_t format) {
    switch (format) {
    case TextureA8R8G8B8: return 4;
    case TextureA4R4G4B4:
    case TextureR5G6B5: return 2;
    case TexturePalette8: return 1;
    default: return 0;
    }
}

std::array<uint8_t, 16> DeviceIdentifier(const std::string& vendor, const std::string& renderer,
                                         const std::string& version) {
    // Two 64-bit FNV-1a hashes with different starting values over the
    // three texts, each closed by a zero byte so that the split between
    // them counts.
    uint64_t a = 0xCBF29CE484222325ull, b = 0x84222325CBF29CE4ull;
    for (const std::string* text : {&vendor, &renderer, &version}) {
        for (size_t i = 0; i <= text->size(); ++i) {
            const uint8_t c = i < text->size() ? uint8_t((*text)[i]) : 0;
            a = (a ^ c) * 0x100000001B3ull;
            b = (b ^ c) * 0x100000001B3ull;
        }
    }
    std::array<uint8_t, 16> id{};
    for (int i = 0; i < 8; ++i) {
        // Bytes are taken by shifting, lowest first, so the identifier does not depend on the byte
        // order of the machine: a fills bytes 0 to 7 and b bytes 8 to 15.
        id[size_t(i)] = uint8_t(a >> (8 * i));
        id[size_t(8 + i)] = uint8_t(b >> (8 * i));
    }
    return id;
}

// ---- palette ----------------------------------------------------------------

TexturePalette::TexturePalette(const PaletteEntry* entries) {
    SetEntries(entries);
}

// Reads exactly 256 entries. The version step is what makes textures using this palette convert
// their texels again, since ContentVersion includes it.
void TexturePalette::SetEntries(const PaletteEntry* entries) {
    std::copy(entries, entries + 256, mEntries.begin());
    ++mVersion;
}

void TexturePalette::GetEntries(PaletteEntry* out) const {
    std::copy(mEntries.begin(), mEntries.end(), out);
}

// ---- texture ----------------------------------------------------------------

Texture3D::Texture3D(int width, int height, uint32_t format)
    : mWidth(width), mHeight(height), mFormat(format), mPitch(width * TextureBytesPerPixel(format)) {
    // Shared by all textures and atomic, so textures made on different threads still get different
    // serials. Counting starts at 1, and a texture that lands at a freed one's address is still
    // told apart.
    static std::atomic<uint64_t> serials{0};
    mSerial = ++serials;
    mPixels.assign(size_t(mPitch) * size_t(height), 0);
}

D3DResult Texture3D::Lock(TextureLock& out) {
    if (mLocked)
        return D3DCode::TextureLocked;
    // A failure code stored in mLockFailure is handed back without locking, so no Unlock is due
    // after it.
    if (mLockFailure != D3DCode::Ok)
        return mLockFailure;
    mLocked = true;
    out.pixels = mPixels.data();
    out.pitch = mPitch;
    out.width = mWidth;
    out.height = mHeight;
    out.format = mFormat;
    return D3DCode::Ok;
}

D3DResult Texture3D::Unlock() {
    if (!mLocked)
        return D3DCode::NotLocked;
    mLocked = false;
    // Counts as a change whether or not anything was written, because the writes go through a raw
    // pointer and cannot be seen here. Texels written after Unlock would leave the cached
    // conversions stale.
    ++mVersion;
    return D3DCode::Ok;
}

void Texture3D::SetPalette(std::shared_ptr<TexturePalette> palette) {
    mPalette = std::move(palette);
    // Needed besides the palette's own version: the new palette may carry the same version number
    // as the old one, and the sum in ContentVersion would then stay equal.
    ++mVersion;
}

uint64_t Texture3D::ContentVersion() const {
    // Palette versions only ever grow, so the sum changes with either part.
    return mVersion + (mPalette ? mPalette->Version() << 32 : 0);
}

// True when every texel on the four edges has alpha 0. Opposite edges are tested in pairs: OR-ing
// two texels and shifting by 24 gives 0 just when both alphas are 0. In a 4 x 3 texture last is 8,
// so x = 1 tests texels 1 and 9. The answer is kept until the content version changes.
bool Texture3D::ClearRim() const {
    const uint64_t version = ContentVersion();
    if (mRimVersion != version) {
        const uint32_t* t = ArgbPixels();
        const size_t w = size_t(mWidth), last = size_t(mHeight - 1) * w;
        bool clear = true;
        for (size_t x = 0; x < w && clear; ++x)
            clear = (t[x] | t[last + x]) >> 24 == 0;
        for (size_t y = 0; y < size_t(mHeight) && clear; ++y)
            clear = (t[y * w] | t[y * w + w - 1]) >> 24 == 0;
        mRimClear = clear;
        mRimVersion = version;
    }
    return mRimClear;
}

// True when each row holds a single colour; different rows may differ, and a texture one texel
// wide passes at once. Cached by content version like ClearRim.
bool Texture3D::UniformRows() const {
    const uint64_t version = ContentVersion();
    if (mUniformVersion != version) {
        const uint32_t* t = ArgbPixels();
        const size_t w = size_t(mWidth);
        bool uniform = true;
        for (size_t y = 0; y < size_t(mHeight) && uniform; ++y) {
            const uint32_t* row = t + y * w;
            for (size_t x = 1; x < w && uniform; ++x)
                uniform = row[x] == row[0];
        }
        mUniformRows = uniform;
        mUniformVersion = version;
    }
    return mUniformRows;
}

namespace {

// The byte-by-byte mean of two texels, each byte rounded up: (p + q + 1) >> 1
// without carries between the bytes.
inline uint32_t MeanRoundedUp(uint32_t p, uint32_t q) {
    // The OR minus half the XOR is the mean rounded up. The mask drops the lowest bit of each byte
    // so that the shift cannot push it into the byte below. For bytes 5 and 8: 13 - (12 >> 1) = 7,
    // the same as (5 + 8 + 1) >> 1.
    return (p | q) - (((p ^ q) & 0xFEFEFEFEu) >> 1);
}

// Index i of an axis of the given size, clamped or wrapped.
inline int AddressTexel(int i, int size, bool wrap) {
    if (wrap) {
        // The remainder keeps the sign of i in C++, hence the correction: with size 4, index -1
        // gives -1 and becomes 3. Clamping would give 0 for the same index.
        const int m = i % size;
        return m < 0 ? m + size : m;
    }
    return i < 0 ? 0 : (i >= size ? size - 1 : i);
}

}  // namespace

// Builds a grid of (width + 1) x (height + 1) values in which entry (i, j) averages the four
// texels meeting at that corner: columns i - 1 and i, rows j - 1 and j. Indices outside the
// texture are clamped or wrapped per axis. One grid is kept, so a call with other addressing
// overwrites what an earlier returned pointer shows.
const uint32_t* Texture3D::HalfTexelMeans(bool wrapU, bool wrapV) const {
    const uint64_t version = ContentVersion();
    const int addressing = (wrapU ? 1 : 0) | (wrapV ? 2 : 0);
    if (mMeansVersion == version && mMeansAddressing == addressing)
        return mMeans.data();
    const uint32_t* t = ArgbPixels();
    const size_t w = size_t(mWidth), pitch = w + 1;
    mMeans.resize(pitch * (size_t(mHeight) + 1));
    // The means along each texel row first, then down the columns.
    std::vector<uint32_t> across(pitch * size_t(mHeight));
    for (int y = 0; y < mHeight; ++y) {
        const uint32_t* row = t + size_t(y) * w;
        uint32_t* out = across.data() + size_t(y) * pitch;
        for (int i = 0; i <= mWidth; ++i)
            out[i] = MeanRoundedUp(row[AddressTexel(i - 1, mWidth, wrapU)], row[AddressTexel(i, mWidth, wrapU)]);
    }
    for (int j = 0; j <= mHeight; ++j) {
        const uint32_t* upper = across.data() + size_t(AddressTexel(j - 1, mHeight, wrapV)) * pitch;
        const uint32_t* lower = across.data() + size_t(AddressTexel(j, mHeight, wrapV)) * pitch;
        uint32_t* out = mMeans.data() + size_t(j) * pitch;
        // This is the second rounding up, so the result can lie above the true mean of four: bytes
        // 0, 0, 0 and 1 give 0 and 1 along the rows and then 1.
        for (size_t i = 0; i < pitch; ++i)
            out[i] = MeanRoundedUp(upper[i], lower[i]);
    }
    mMeansVersion = version;
    mMeansAddressing = addressing;
    return mMeans.data();
}

namespace {

// Widens an n-bit channel value to 8 bits by repeating its bits.
inline uint32_t Widen(uint32_t value, int bits) {
    // Repeating the top bits maps 0 to 0 and the largest value to 255: 5-bit 31 gives 248 | 7 =
    // 255, and 5-bit 16 gives 128 | 4 = 132. One repeat fills all 8 bits just for widths of 4 or
    // more.
    uint32_t v = value << (8 - bits);
    return v | (v >> bits);
}

}  // namespace

// Gives the texels as 32-bit ARGB, rows packed without gaps. The 32-bit format returns its own
// storage, which works because its pitch is exactly four bytes per texel; other formats are
// converted into mArgb and reused until the content version changes.
const uint32_t* Texture3D::ArgbPixels() const {
    if (mFormat == TextureA8R8G8B8)
        return reinterpret_cast<const uint32_t*>(mPixels.data());
    const uint64_t version = ContentVersion();
    if (mArgbVersion == version)
        return mArgb.data();
    mArgb.resize(size_t(mWidth) * size_t(mHeight));
    uint32_t lut[256];
    if (mFormat == TexturePalette8) {
        for (int i = 0; i < 256; ++i) {
            // Without a palette every index becomes opaque black, so the texture can still be
            // drawn.
            if (!mPalette) {
                lut[i] = 0xFF000000u;
                continue;
            }
            const PaletteEntry& e = mPalette->Entries()[size_t(i)];
            // The flags byte of an entry serves as its alpha.
            lut[i] = uint32_t(e.flags) << 24 | uint32_t(e.red) << 16 | uint32_t(e.green) << 8 | e.blue;
        }
    }
    for (int y = 0; y < mHeight; ++y) {
        const uint8_t* row = mPixels.data() + size_t(y) * size_t(mPitch);
        uint32_t* out = mArgb.data() + size_t(y) * size_t(mWidth);
        for (int x = 0; x < mWidth; ++x) {
            if (mFormat == TexturePalette8) {
                out[x] = lut[row[x]];
                continue;
            }
            uint16_t p;
            // Copied instead of read through a cast pointer, as the storage is a byte array.
            std::memcpy(&p, row + 2 * x, 2);
            if (mFormat == TextureA4R4G4B4) {
                // Each 4-bit channel is doubled up: 0xF80A becomes 0xFF8800AA.
                out[x] = Widen((p >> 12) & 15, 4) << 24 | Widen((p >> 8) & 15, 4) << 16 |
                         Widen((p >> 4) & 15, 4) << 8 | Widen(p & 15, 4);
            } else {
                // The 5-6-5 format has no alpha bits, so alpha is set to 255: 0xF800 becomes
                // 0xFFFF0000.
                out[x] = 0xFF000000u | Widen((p >> 11) & 31, 5) << 16 | Widen((p >> 5) & 63, 6) << 8 |
                         Widen(p & 31, 5);
            }
        }
    }
    mArgbVersion = version;
    return mArgb.data();
}

// ---- device -----------------------------------------------------------------

void ResetDevice3DState(Device3DState& state) {
    // States not named below end up as 0. The viewport is not touched by this reset.
    state.render.fill(0);
    state.render[size_t(RenderState::SrcBlend)] = BlendOne;
    state.render[size_t(RenderState::DestBlend)] = BlendZero;
    state.render[size_t(RenderState::CullMode)] = 2;
    state.render[size_t(RenderState::Lighting)] = 1;
    state.render[size_t(RenderState::ZEnable)] = 1;
    state.render[size_t(RenderState::ZWriteEnable)] = 1;
    for (int i = 0; i < kTextureStages; ++i) {
        auto& s = state.stage[size_t(i)];
        s.fill(0);
        // Stage 0 alone is active after a reset. Its alpha comes from the texture by itself, so
        // vertex alpha has no effect until the stage is set up for it, as ModulateTextureByDiffuse
        // does.
        s[size_t(StageState::ColorOp)] = i == 0 ? OpModulate : OpDisable;
        s[size_t(StageState::ColorArg1)] = ArgTexture;
        s[size_t(StageState::ColorArg2)] = ArgCurrent;
        s[size_t(StageState::AlphaOp)] = i == 0 ? OpSelectArg1 : OpDisable;
        s[size_t(StageState::AlphaArg1)] = ArgTexture;
        s[size_t(StageState::AlphaArg2)] = ArgCurrent;
        s[size_t(StageState::TexCoordIndex)] = uint32_t(i);
        s[size_t(StageState::AddressU)] = AddressWrap;
        s[size_t(StageState::AddressV)] = AddressWrap;
        s[size_t(StageState::MagFilter)] = FilterPoint;
        s[size_t(StageState::MinFilter)] = FilterPoint;
        s[size_t(StageState::MipFilter)] = FilterNone;
    }
    state.texture.fill(nullptr);
}

Device3D::Device3D(const Device3DCaps& caps) : mCaps(caps) {
    ResetDevice3DState(mState);
}

Device3D::~Device3D() = default;

D3DResult Device3D::GetCaps(Device3DCaps& out) {
    out = mCaps;
    return D3DCode::Ok;
}

// Adds up the textures that are still alive. The list holds weak pointers, so a texture's bytes
// are free again as soon as its last owner lets go, without any call to the device.
uint64_t Device3D::UsedVideoMemory() const {
    uint64_t used = 0;
    for (const auto& weak : mTextures) {
        if (auto t = weak.lock())
            used += uint64_t(t->Pitch()) * uint64_t(t->Height());
    }
    return used;
}

uint64_t Device3D::AvailableVideoMemory() const {
    const uint64_t used = UsedVideoMemory();
    // The test keeps the unsigned subtraction from wrapping to a huge value when use exceeds the
    // budget.
    return used >= mCaps.videoMemory ? 0 : mCaps.videoMemory - used;
}

D3DResult Device3D::CreateTexture(int width, int height, uint32_t format, std::shared_ptr<Texture3D>& out) {
    // Dropping the old texture first leaves null on failure, and if this was its last owner, its
    // memory already counts as free in the budget check below.
    out.reset();
    if (TextureBytesPerPixel(format) == 0 || !(mCaps.textureFormats & format))
        return D3DCode::InvalidPixelFormat;
    // A maximum of 0 in the caps means none was given; 65536 then serves as the bound.
    const int maxW = mCaps.maxTextureWidth > 0 ? mCaps.maxTextureWidth : 1 << 16;
    const int maxH = mCaps.maxTextureHeight > 0 ? mCaps.maxTextureHeight : 1 << 16;
    if (width < std::max(1, mCaps.minTextureWidth) || height < std::max(1, mCaps.minTextureHeight) ||
        width > maxW || height > maxH)
        return D3DCode::TextureBadSize;
    // With a limit of 8, 256 x 32 passes and 512 x 32 fails, as 512 > 256. The products are 64-bit
    // so that they cannot overflow, and a limit of 0 turns the test off.
    if (mCaps.maxTextureAspect > 0 &&
        (int64_t(width) > int64_t(height) * mCaps.maxTextureAspect ||
         int64_t(height) > int64_t(width) * mCaps.maxTextureAspect))
        return D3DCode::TextureBadSize;
    // Expired entries are swept out on each creation; otherwise the list would grow with every
    // texture ever made.
    mTextures.erase(std::remove_if(mTextures.begin(), mTextures.end(), [](const auto& w) { return w.expired(); }),
                    mTextures.end());
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * uint64_t(TextureBytesPerPixel(format));
    if (bytes > AvailableVideoMemory())
        return D3DCode::OutOfVideoMemory;
    auto texture = std::make_shared<Texture3D>(width, height, format);
    mTextures.push_back(texture);
    out = std::move(texture);
    return D3DCode::Ok;
}

D3DResult Device3D::CreatePalette(const PaletteEntry* entries, std::shared_ptr<TexturePalette>& out) {
    out.reset();
    if (!entries)
        return D3DCode::InvalidParams;
    if (!(mCaps.textureFormats & TexturePalette8))
        return D3DCode::Unsupported;
    // The entries are copied, so the caller's array, which must hold 256 of them, can go
    // afterwards.
    out = std::make_shared<TexturePalette>(entries);
    return D3DCode::Ok;
}

D3DResult Device3D::SetRenderTarget(Surface* target) {
    if (!target || !target->IsValid())
        return D3DCode::InvalidParams;
    if (target->Format().bitCount != 16 && target->Format().bitCount != 32)
        return D3DCode::InvalidPixelFormat;
    // Just the pointer is kept: the surface must outlive its use by this device. Null is refused
    // above, so this call can replace a target but not clear it.
    mTarget = target;
    return D3DCode::Ok;
}

D3DResult Device3D::SetViewport(const Viewport3D& viewport) {
    if (viewport.width < 0 || viewport.height < 0)
        return D3DCode::InvalidParams;
    mState.viewport = viewport;
    return D3DCode::Ok;
}

D3DResult Device3D::Clear(uint32_t argb) {
    // Clearing needs a target but no open scene, unlike DrawPrimitive.
    if (!mTarget)
        return D3DCode::Generic;
    DoClear(argb);
    return D3DCode::Ok;
}

D3DResult Device3D::BeginScene() {
    if (mInScene)
        return D3DCode::SceneInScene;
    if (!mTarget)
        return D3DCode::Generic;
    mInScene = true;
    return D3DCode::Ok;
}

D3DResult Device3D::EndScene() {
    if (!mInScene)
        return D3DCode::SceneNotInScene;
    mInScene = false;
    return D3DCode::Ok;
}

D3DResult Device3D::SetRenderState(RenderState state, uint32_t value) {
    if (uint32_t(state) >= kRenderStateCount)
        return D3DCode::InvalidParams;
    mState.render[size_t(state)] = value;
    return D3DCode::Ok;
}

// Makes both colour and alpha the product of texture and vertex colour, so that vertex alpha can
// fade a sprite. Results are ignored: a stage out of range simply changes nothing.
void Device3D::ModulateTextureByDiffuse(int stage) {
    SetStageState(stage, StageState::ColorOp, OpModulate);
    SetStageState(stage, StageState::ColorArg1, ArgTexture);
    SetStageState(stage, StageState::ColorArg2, ArgDiffuse);
    SetStageState(stage, StageState::AlphaOp, OpModulate);
    SetStageState(stage, StageState::AlphaArg1, ArgTexture);
    SetStageState(stage, StageState::AlphaArg2, ArgDiffuse);
}

D3DResult Device3D::SetStageState(int stage, StageState state, uint32_t value) {
    if (stage < 0 || stage >= kTextureStages || uint32_t(state) >= kStageStateCount)
        return D3DCode::InvalidParams;
    mState.stage[size_t(stage)][size_t(state)] = value;
    return D3DCode::Ok;
}

D3DResult Device3D::SetTexture(int stage, Texture3D* texture) {
    if (stage < 0 || stage >= kTextureStages)
        return D3DCode::InvalidParams;
    // The device does not own the texture. The caller keeps it alive while it is bound and passes
    // null to unbind it before letting it go.
    mState.texture[size_t(stage)] = texture;
    return D3DCode::Ok;
}

D3DResult Device3D::DrawPrimitive(PrimitiveType type, uint32_t vertexFormat, const void* vertices, int count) {
    // Formats are settled here, before any device reads the vertices; VertexSize relies on this,
    // as it treats each unlisted format as the dual-texture one.
    if (vertexFormat != kFormatTLVertex && vertexFormat != kFormatTLVertex2 && vertexFormat != kFormatDualVertex)
        return D3DCode::InvalidVertexFormat;
    if (type != PrimitiveType::LineStrip && type != PrimitiveType::TriangleList &&
        type != PrimitiveType::TriangleStrip && type != PrimitiveType::TriangleFan)
        return D3DCode::InvalidPrimitiveType;
    if (!mInScene)
        return D3DCode::SceneNotInScene;
    if (count < 0 || (count > 0 && !vertices))
        return D3DCode::InvalidParams;
    // Every stage is checked, including disabled ones, so a locked texture left bound to an unused
    // stage blocks the draw as well.
    for (const Texture3D* t : mState.texture) {
        if (t && t->IsLocked())
            return D3DCode::TextureLocked;
    }
    // An empty draw succeeds even with null vertices, but it must still pass the format, scene and
    // lock checks above.
    if (count > 0)
        DoDraw(type, vertexFormat, vertices, count);
    return D3DCode::Ok;
}

// ---- choosing a device -------------------------------------------------------

std::unique_ptr<Device3D> CreateDevice3D(Device3DKind kind, const Device3DCaps& caps) {
    switch (kind) {
    case Device3DKind::Off: return nullptr;
    case Device3DKind::Gl:
        // When no GL device can be made, control falls through to the software device, so asking
        // for GL does not end in null for that reason. Off is the kind that yields null on
        // purpose.
        if (auto gl = CreateGlDevice3D(caps))
            return gl;
        [[fallthrough]];
    case Device3DKind::Soft: return std::make_unique<SoftDevice3D>(caps);
    }
    return nullptr;
}

// ---- which device draws faster ---------------------------------------------------------

bool IsSoftwareRasterizer(std::string_view description) {
    std::string lower(description);
    // Lowers ASCII letters by hand, so the result does not depend on the locale. The names are
    // then searched as substrings, since drivers put other text around them.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    for (std::string_view name : {"llvmpipe", "softpipe", "software rasterizer", "swrast", "swiftshader"}) {
        if (lower.find(name) != std::string::npos)
            return true;
    }
    return false;
}

namespace {

double ProcessSeconds() {
    timespec t{};
    // Counts the processor time of all threads of the process together. Time spent waiting is left
    // out, and work spread over several threads is added up.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Processor time of the test draw on a device (the best of a few rounds,
// so that a busy machine disturbs it less). The device keeps a pointer to
// the target: it must be dropped before the target goes.
double TestDrawSeconds(Device3D& device, Surface& target) {
    const int width = target.Width(), height = target.Height();
    constexpr double kFailed = 1e9;  // a device that cannot draw the test is never the faster
    std::shared_ptr<Texture3D> texture;
    if (device.SetRenderTarget(&target) != D3DCode::Ok ||
        device.CreateTexture(64, 64, TextureA8R8G8B8, texture) != D3DCode::Ok)
        return kFailed;
    TextureLock lock;
    if (texture->Lock(lock) != D3DCode::Ok)
        return kFailed;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // Alpha rises with x and red with y, from 0 to 252, so blending meets many alpha
            // values instead of one constant. At x = 3, y = 1 the texel is 0x0C040008.
            const uint32_t argb = (uint32_t(x * 4) << 24) | (uint32_t(y * 4) << 16) | uint32_t((x ^ y) * 4);
            std::memcpy(lock.pixels + size_t(y) * size_t(lock.pitch) + size_t(x) * 4, &argb, 4);
        }
    }
    // Must come before the frames: DrawPrimitive refuses to draw while a bound texture is locked.
    texture->Unlock();
    device.SetViewport(Viewport3D{0, 0, width, height});
    device.SetTexture(0, texture.get());
    device.SetStageState(0, StageState::MagFilter, FilterLinear);
    device.SetStageState(0, StageState::MinFilter, FilterLinear);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    device.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);

    // A frame covered about twice over by sixteen quads of a quarter of its
    // size, as a menu or a level covers it with sprites.
    const float qw = float(width) / 2.0f, qh = float(height) / 2.0f;
    auto frame = [&] {
        device.BeginScene();
        device.Clear(0xFF203040u);
        for (int i = 0; i < 16; ++i) {
            // At a width of 800, qw is 400 and the columns start at 0, 200, 400 and 600.
            // Neighbours overlap by half, and the last column reaches 1000, past the right edge.
            const float x = float(i % 4) * qw / 2.0f, y = float(i / 4) * qh / 2.0f;
            const TLVertex quad[4] = {{x, y, 0.5f, 1.0f, 0xC0FFFFFFu, 0, 0.0f, 0.0f},
                                      {x + qw, y, 0.5f, 1.0f, 0xC0FFFFFFu, 0, 1.0f, 0.0f},
                                      {x, y + qh, 0.5f, 1.0f, 0xC0FFFFFFu, 0, 0.0f, 1.0f},
                                      {x + qw, y + qh, 0.5f, 1.0f, 0xC0FFFFFFu, 0, 1.0f, 1.0f}};
            device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, quad, 4);
        }
        device.EndScene();
        // Part of the timed frame, so that the cost of SyncTarget counts towards the device's
        // result.
        device.SyncTarget();
    };
    frame();  // the first frame uploads the texture and warms the caches
    double best = kFailed;
    for (int round = 0; round < 3; ++round) {
        const double start = ProcessSeconds();
        for (int i = 0; i < 3; ++i)
            frame();
        best = std::min(best, ProcessSeconds() - start);
    }
    // The texture is freed on return while the device lives on, so its raw pointer has to be
    // cleared first.
    device.SetTexture(0, nullptr);
    return best;
}

}  // namespace

// Takes over the other device and destroys it after its test. False when either device or the
// target is missing, on a tie and when both tests fail; if just the other one fails, its 1e9
// seconds lets the software device win.
bool SoftDrawsFaster(std::unique_ptr<Device3D> other, const Device3DFactory& makeSoft, int width, int height) {
    std::unique_ptr<Device3D> soft = makeSoft ? makeSoft() : nullptr;
    Surface target(width, height, PixelFormat::Xrgb8888());
    if (!other || !soft || !target.IsValid())
        return false;
    const double otherSeconds = TestDrawSeconds(*other, target);
    // Released by hand because target is destroyed before both device pointers at the end of the
    // function, and each device still holds a pointer to it.
    other.reset();
    const double softSeconds = TestDrawSeconds(*soft, target);
    soft.reset();
    return softSeconds < otherSeconds;
}

size_t VertexSize(uint32_t vertexFormat) {
    switch (vertexFormat) {
    case kFormatTLVertex: return sizeof(TLVertex);
    case kFormatTLVertex2: return sizeof(TLVertex2);
    default: return sizeof(DualTexVertex);
    }
}

// Gives a box inside clip that holds all the vertices with some margin. It reads the first two
// floats of each vertex as x and y, so each vertex format has to begin with them.
SurfaceRect DrawBounds(uint32_t vertexFormat, const void* vertices, int count, const SurfaceRect& clip) {
    const size_t stride = VertexSize(vertexFormat);
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (int i = 0; i < count; ++i) {
        float xy[2];
        std::memcpy(xy, static_cast<const uint8_t*>(vertices) + size_t(i) * stride, sizeof xy);
        // A position that is infinite or not a number cannot be bounded, so the whole clip is
        // returned.
        if (!std::isfinite(xy[0]) || !std::isfinite(xy[1]))
            return clip;
        minX = i == 0 ? xy[0] : std::min(minX, xy[0]);
        maxX = i == 0 ? xy[0] : std::max(maxX, xy[0]);
        minY = i == 0 ? xy[1] : std::min(minY, xy[1]);
        maxY = i == 0 ? xy[1] : std::max(maxY, xy[1]);
    }
    // Clamps as double before converting, since turning a float beyond the int range into an int
    // is undefined. The clip edges must be in order, or std::clamp is undefined too.
    const auto cut = [](double v, int lo, int hi) { return int(std::clamp(v, double(lo), double(hi))); };
    // Rounds outwards and adds a margin: x from 10.4 to 20.2 gives left 10 - 1 = 9 and right 21 +
    // 2 = 23, if clip allows it.
    return {cut(std::floor(minX) - 1, clip.left, clip.right), cut(std::floor(minY) - 1, clip.top, clip.bottom),
            cut(std::ceil(maxX) + 2, clip.left, clip.right), cut(std::ceil(maxY) + 2, clip.top, clip.bottom)};
}

}  // namespace Platform
