// The 3D device's common part: argument checks and result codes, texture
// memory, texel conversion, scenes, states, the recording device and the
// choice of backend.
#include "platform/draw/device3d.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/headless/recording_device3d.hpp"
#include "platform/draw/soft3d/soft_device3d.hpp"

using namespace Platform;

namespace {

// Device tests hand over only target.get(), so the caller has to keep this shared pointer alive
// while the device draws into the surface.
std::shared_ptr<Surface> Target32(int w = 8, int h = 8) {
    return std::make_shared<Surface>(w, h, PixelFormat::Xrgb8888());
}

TEST(Device3DTest, TextureCreationFollowsTheCaps) {
    Device3DCaps caps;
    caps.minTextureWidth = 2;
    caps.maxTextureWidth = 256;
    caps.maxTextureHeight = 256;
    caps.maxTextureAspect = 4;
    caps.textureFormats = TextureA8R8G8B8 | TextureR5G6B5;
    // This is 16384 + 100 = 16484 bytes, room for one 64x64 texture of 4-byte texels. With the
    // 64x16 texture held (4096 bytes) 12388 remain, too few for another 16384.
    caps.videoMemory = 64 * 64 * 4 + 100;
    SoftDevice3D device(caps);
    std::shared_ptr<Texture3D> t;

    struct Case {
        int w, h;
        uint32_t format;
        D3DResult expected;
    } cases[] = {
        {1, 4, TextureA8R8G8B8, D3DCode::TextureBadSize},       // below the minimum width
        {512, 64, TextureA8R8G8B8, D3DCode::TextureBadSize},    // above the maximum
        {64, 8, TextureA8R8G8B8, D3DCode::TextureBadSize},      // aspect 8 > 4
        {64, 64, TextureA4R4G4B4, D3DCode::InvalidPixelFormat}, // not offered
        {64, 64, 3, D3DCode::InvalidPixelFormat},               // no such format
        {64, 16, TextureA8R8G8B8, D3DCode::Ok},
    };
    // The Ok row must stay last. t starts null, so a refused row can be checked to leave it null,
    // and the texture made at the end is still held for the memory checks below.
    for (const auto& c : cases) {
        EXPECT_EQ(device.CreateTexture(c.w, c.h, c.format, t), c.expected) << c.w << "x" << c.h;
        EXPECT_EQ(t != nullptr, c.expected == D3DCode::Ok);
    }
    // 64x16x4 bytes held; a full 64x64 no longer fits until it is released.
    std::shared_ptr<Texture3D> big;
    EXPECT_EQ(device.CreateTexture(64, 64, TextureA8R8G8B8, big), D3DCode::OutOfVideoMemory);
    // Dropping the test's reference has to give the 4096 bytes back to the device; no call on the
    // device releases a texture here.
    t.reset();
    EXPECT_EQ(device.CreateTexture(64, 64, TextureA8R8G8B8, big), D3DCode::Ok);
    // 16484 - 16384 = 100. A smaller figure would mean that the released texture, or the attempt
    // that failed for want of memory, was still being counted.
    EXPECT_EQ(device.AvailableVideoMemory(), 100u);
}

// Walks one texture through its lock states: unlocking needs a lock, a second lock is refused
// without disturbing the first, and one Unlock then ends it.
TEST(Device3DTest, TextureLocksAreSingleAndCounted) {
    Texture3D t(4, 2, TextureR5G6B5);
    TextureLock lock;
    EXPECT_EQ(t.Unlock(), D3DCode::NotLocked);
    ASSERT_EQ(t.Lock(lock), D3DCode::Ok);
    // Four texels of two bytes each: the pitch is counted in bytes, not texels.
    EXPECT_EQ(lock.pitch, 8);
    EXPECT_EQ(t.Lock(lock), D3DCode::TextureLocked);
    // Read while the lock is held, so the change seen below comes from Unlock. Nothing is written
    // in between: the version moves because a lock ended, not because the pixels were found to
    // differ.
    const uint64_t before = t.ContentVersion();
    EXPECT_EQ(t.Unlock(), D3DCode::Ok);
    EXPECT_NE(t.ContentVersion(), before);
    // The injected result stays until it is set back to Ok. The lock refused this way must not
    // count as held, or the last Lock would answer TextureLocked.
    t.SetLockFailure(D3DCode::SurfaceBusy);
    EXPECT_EQ(t.Lock(lock), D3DCode::SurfaceBusy);
    t.SetLockFailure(D3DCode::Ok);
    EXPECT_EQ(t.Lock(lock), D3DCode::Ok);
}

// A narrow channel fills its byte by repeating its top bits below itself, so zero stays 0x00 and
// the maximum becomes 0xFF. Four bits 0x8 give 0x88. In 0x0821 every channel is 1: five bits give
// 1 << 3 | 1 >> 2 = 0x08, six bits give 1 << 2 | 1 >> 4 = 0x04. R5G6B5 has no alpha bits and reads
// as opaque.
TEST(Device3DTest, TexelsWidenByRepeatingTheirBits) {
    struct Case {
        uint32_t format;
        uint16_t raw;
        uint32_t argb;
    } cases[] = {
        {TextureA4R4G4B4, 0xF84C, 0xFF8844CC},
        {TextureA4R4G4B4, 0x0F00, 0x00FF0000},
        {TextureR5G6B5, 0xF800, 0xFFFF0000},
        {TextureR5G6B5, 0x0821, 0xFF080408},  // lowest bit of each channel
        {TextureR5G6B5, 0xFFFF, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        Texture3D t(1, 1, c.format);
        TextureLock lock;
        ASSERT_EQ(t.Lock(lock), D3DCode::Ok);
        // Two bytes are right for both formats in the table; a row with a wider format would need
        // a wider raw value and copy.
        std::memcpy(lock.pixels, &c.raw, 2);
        t.Unlock();
        EXPECT_EQ(t.ArgbPixels()[0], c.argb) << std::hex << c.raw;
    }
}

TEST(Device3DTest, PalettisedTexelsReadTheirPaletteAndFollowItsChanges) {
    Texture3D t(2, 1, TexturePalette8);
    TextureLock lock;
    ASSERT_EQ(t.Lock(lock), D3DCode::Ok);
    lock.pixels[0] = 0;
    lock.pixels[1] = 255;
    t.Unlock();
    EXPECT_EQ(t.ArgbPixels()[1], 0xFF000000u);  // no palette yet

    PaletteEntry entries[256] = {};
    // The flags byte of an entry serves as alpha: {10, 20, 30, 0} reads as 0x000A141E, and 128 in
    // entry 255 gives the leading 0x80.
    entries[0] = {10, 20, 30, 0};
    entries[255] = {1, 2, 3, 128};
    auto palette = std::make_shared<TexturePalette>(entries);
    t.SetPalette(palette);
    EXPECT_EQ(t.ArgbPixels()[0], 0x000A141Eu);
    EXPECT_EQ(t.ArgbPixels()[1], 0x80010203u);

    entries[255].flags = 255;
    // The texture is neither locked nor given its palette again. Its pixels were already read with
    // the old entries, so a conversion kept from then has to be noticed as stale through the
    // palette alone.
    palette->SetEntries(entries);
    EXPECT_EQ(t.ArgbPixels()[1], 0xFF010203u);
}

// The order of the calls matters: a target has to be set before a scene can begin, and a scene has
// to be open before a draw gets as far as having its format, primitive type and vertices checked.
TEST(Device3DTest, ScenesAndDrawsCheckTheirArguments) {
    SoftDevice3D device;
    const auto target = Target32();
    const TLVertex v[3] = {};
    EXPECT_EQ(device.BeginScene(), D3DCode::Generic);  // no render target
    EXPECT_EQ(device.SetRenderTarget(nullptr), D3DCode::InvalidParams);
    ASSERT_EQ(device.SetRenderTarget(target.get()), D3DCode::Ok);
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, v, 3), D3DCode::SceneNotInScene);
    EXPECT_EQ(device.EndScene(), D3DCode::SceneNotInScene);
    ASSERT_EQ(device.BeginScene(), D3DCode::Ok);
    EXPECT_EQ(device.BeginScene(), D3DCode::SceneInScene);
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, 0x142, v, 3), D3DCode::InvalidVertexFormat);
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType(1), kFormatTLVertex, v, 3), D3DCode::InvalidPrimitiveType);
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, nullptr, 3),
              D3DCode::InvalidParams);
    // Two vertices make no whole triangle, yet this is accepted: a short count is not an argument
    // error.
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, v, 2), D3DCode::Ok);
    EXPECT_EQ(device.SetStageState(2, StageState::ColorOp, OpDisable), D3DCode::InvalidParams);
    EXPECT_EQ(device.SetTexture(-1, nullptr), D3DCode::InvalidParams);

    // A texture still locked cannot be drawn with.
    std::shared_ptr<Texture3D> t;
    ASSERT_EQ(device.CreateTexture(4, 4, TextureA8R8G8B8, t), D3DCode::Ok);
    TextureLock lock;
    // The lock is left open on purpose; the draw below has to find it on the texture bound to
    // stage 0.
    t->Lock(lock);
    device.SetTexture(0, t.get());
    EXPECT_EQ(device.DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, v, 3), D3DCode::TextureLocked);
    // The refused draws leave the scene open, so it still ends normally.
    EXPECT_EQ(device.EndScene(), D3DCode::Ok);
}

TEST(Device3DTest, RecordingDeviceKeepsCallsVerticesAndInjectedFailures) {
    RecordingDevice3D device;
    const auto target = Target32();
    device.SetRenderTarget(target.get());
    device.BeginScene();
    device.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    device.SetStageState(1, StageState::AddressU, AddressWrap);
    TLVertex v[3] = {};
    v[2].x = 7.5f;
    v[2].diffuse = 0x80FF0000;
    device.DrawPrimitive(PrimitiveType::TriangleFan, kFormatTLVertex, v, 3);

    // The target, the scene, the render state, the stage state and the draw make five calls, in
    // that order; the indices 2 and 3 below depend on it.
    ASSERT_EQ(device.calls.size(), 5u);
    EXPECT_EQ(device.calls[2].kind, Device3DCall::RenderState);
    EXPECT_EQ(device.calls[2].state, 19u);
    EXPECT_EQ(device.calls[3].stage, 1);
    const auto draws = device.CallsOf(Device3DCall::Draw);
    ASSERT_EQ(draws.size(), 1u);
    // The recorded draw is read back as typed vertices. The marked values sit in the third one, so
    // a wrong vertex size or a cut-off copy would show.
    const auto vertices = draws[0].Vertices<TLVertex>();
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[2].x, 7.5f);
    EXPECT_EQ(vertices[2].diffuse, 0x80FF0000u);
    EXPECT_EQ(device.State().Render(RenderState::SrcBlend), uint32_t(BlendSrcAlpha));

    // A failure is set for one kind of call and lasts until Ok is set for it. The failed call is
    // still recorded, with the result it returned.
    device.Fail(Device3DCall::SetTexture, D3DCode::InvalidParams);
    EXPECT_EQ(device.SetTexture(0, nullptr), D3DCode::InvalidParams);
    EXPECT_EQ(device.calls.back().result, D3DCode::InvalidParams);
    device.Fail(Device3DCall::SetTexture, D3DCode::Ok);
    EXPECT_EQ(device.SetTexture(0, nullptr), D3DCode::Ok);
}

TEST(Device3DTest, EachKindMakesItsDeviceAndARasterizerOnTheProcessorIsKnownByItsName) {
    const struct {
        const char* description;
        bool onProcessor;
    } rasterizers[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"Google SwiftShader", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600", false},
        {"", false},
    };
    // Names are matched by a part of them, since drivers add versions and sizes. An empty name
    // counts as no software rasterizer.
    for (const auto& r : rasterizers)
        EXPECT_EQ(IsSoftwareRasterizer(r.description), r.onProcessor) << r.description;

    // Off yields a null pointer rather than a device that does nothing, so whoever creates a
    // device has to check for it.
    EXPECT_EQ(CreateDevice3D(Device3DKind::Off), nullptr);
    auto soft = CreateDevice3D(Device3DKind::Soft);
    ASSERT_NE(soft, nullptr);
    EXPECT_STREQ(soft->BackendName(), "soft");
    // The software device says it draws on the processor, exactly and repeatably.
    Device3DCaps caps;
    // Cleared first because a fresh Device3DCaps has all three set; otherwise the check would pass
    // even if GetCaps wrote nothing.
    caps.onProcessor = caps.deterministic = caps.exactReadBack = false;
    ASSERT_EQ(soft->GetCaps(caps), D3DCode::Ok);
    EXPECT_TRUE(caps.onProcessor && caps.deterministic && caps.exactReadBack);
}

}  // namespace
