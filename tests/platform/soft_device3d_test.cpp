// The software device's span loops for sprite draws against its general
// per-pixel pipeline: the same draws with the span loops switched off must
// give exactly the same pixels.
#include "platform/soft3d/soft_device3d.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace Platform;

namespace {

// The target is larger than the texture, and neither is square, so a mix-up of width and height
// changes the picture.
constexpr int kW = 40, kH = 32;
constexpr int kTexW = 16, kTexH = 12;

// Texels with every kind of alpha a sprite has: clear, opaque and the
// partial values of soft edges, with colours that vary on both axes.
std::vector<uint32_t> SpriteTexels() {
    std::vector<uint32_t> t(size_t(kTexW * kTexH));
    // The index (x + 2 * y) % 9 moves on by two per row, so alpha varies down a column as well as
    // along a row. Texel (1, 1) takes entry 3, alpha 128, with red 23, green 235 and blue 13:
    // 0x8017EB0D. Red reaches at most 247 and green stays at 35 or more, so only blue needs the
    // mask to stay within its byte.
    const uint32_t alphas[] = {0, 255, 255, 128, 1, 254, 255, 0, 77};
    for (int y = 0; y < kTexH; ++y)
        for (int x = 0; x < kTexW; ++x)
            t[size_t(y * kTexW + x)] = alphas[(x + 2 * y) % 9] << 24 | uint32_t(x * 16 + 7) << 16 |
                                       uint32_t(255 - y * 20) << 8 | uint32_t((x * y * 13) & 255);
    return t;
}

// One device drawing onto its own 32-bit target over a patterned
// background, set up as sprite draws are.
struct Rig {
    // The device is handed plain pointers to the target and the texture, so both live beside it
    // here for as long as it draws.
    SoftDevice3D device;
    Surface target{kW, kH, PixelFormat::Xrgb8888()};
    std::shared_ptr<Texture3D> texture;

    // The flag is the only thing in which two rigs differ; texture, background and state come out
    // identical, so a differing pixel must come from the span loops.
    explicit Rig(bool fastSpans) {
        device.SetFastSpans(fastSpans);
        EXPECT_EQ(device.SetRenderTarget(&target), D3DCode::Ok);
        device.SetViewport({0, 0, kW, kH, 0, 1});
        // The mirrored case has x0 greater than x1, which reverses the winding of its triangles;
        // culling by winding could drop them.
        device.SetRenderState(RenderState::CullMode, CullNone);
        device.SetRenderState(RenderState::Lighting, 0);
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        // The destination factor is left open here because the test sets it for each combination.
        device.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        EXPECT_EQ(device.CreateTexture(kTexW, kTexH, TextureA8R8G8B8, texture), D3DCode::Ok);
        TextureLock lock;
        EXPECT_EQ(texture->Lock(lock), D3DCode::Ok);
        const auto texels = SpriteTexels();
        // Rows are copied one at a time because the pitch of the locked texture need not equal
        // kTexW * 4.
        for (int y = 0; y < kTexH; ++y)
            std::memcpy(lock.pixels + y * lock.pitch, &texels[size_t(y * kTexW)], size_t(kTexW) * 4);
        texture->Unlock();
        device.SetTexture(0, texture.get());
        // Colour and alpha are both texel times diffuse. White corners therefore leave the texel
        // as it is, while a corner alpha of 0x80 roughly halves the texel's alpha.
        device.SetStageState(0, StageState::ColorOp, OpModulate);
        device.SetStageState(0, StageState::ColorArg1, ArgTexture);
        device.SetStageState(0, StageState::ColorArg2, ArgDiffuse);
        device.SetStageState(0, StageState::AlphaOp, OpModulate);
        device.SetStageState(0, StageState::AlphaArg1, ArgTexture);
        device.SetStageState(0, StageState::AlphaArg2, ArgDiffuse);
        SurfaceLock s;
        EXPECT_EQ(target.Lock(s), SurfaceCode::Ok);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // Red reaches 234 and green 248, so they fit their bytes, while (x ^ y) * 9 can
                // reach 567 and is masked. The product is taken before the mask. A background that
                // changes from pixel to pixel lets a blend that reads the wrong destination pixel
                // show up.
                const uint32_t v = uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | uint32_t((x ^ y) * 9 & 255);
                std::memcpy(s.pixels + y * s.pitch + x * 4, &v, 4);
            }
        target.Unlock();
        EXPECT_EQ(device.BeginScene(), D3DCode::Ok);
    }
};

// The corner colours are in the order in which the test emits the strip's vertices, so the two
// must change together.
struct SpriteCase {
    const char* name;
    float x0, y0, x1, y1;  // the quad on the target
    float u0, v0, u1, v1;
    uint32_t corner[4];    // diffuse at top-left, bottom-left, top-right, bottom-right
};

constexpr uint32_t kWhite = 0xFFFFFFFF;

// Twelve quads, each with two filters, two address modes and two destination blends, give 96
// combinations, each drawn by both paths and compared pixel by pixel.
TEST(SoftDevice3DTest, SpanLoopsGiveThePixelsOfTheGeneralPipeline) {
    // The aligned quad spans 16 by 12 pixels, one per texel. Pixel 4 lies 0.5 from the edge at
    // 3.5, so u is 0.5 / 16, the centre of texel 0. With the edge at 4 the same pixel gets u = 0,
    // a texel border. The part-texture case keeps the one-to-one scale: half of 16 by 12 texels
    // over 8 by 6 pixels.
    const SpriteCase cases[] = {
        // Texel centres on pixel centres: whole rows of the texture.
        {"aligned", 3.5f, 4.5f, 19.5f, 16.5f, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"aligned tinted", 3.5f, 4.5f, 19.5f, 16.5f, 0, 0, 1, 1,
         {0xC080FF40, 0xC080FF40, 0xC080FF40, 0xC080FF40}},
        {"aligned half alpha", 10.5f, 2.5f, 26.5f, 14.5f, 0, 0, 1, 1,
         {0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF}},
        {"aligned part of the texture", 0.5f, 0.5f, 8.5f, 6.5f, 0.25f, 0.25f, 0.75f, 0.75f,
         {kWhite, kWhite, kWhite, kWhite}},
        {"cut by the target edges", -6.5f, -3.5f, 9.5f, 8.5f, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"cut by the far edges", 30.5f, 25.5f, 46.5f, 37.5f, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        // Pixel centres on texel corners: filtering mixes four texels.
        {"on texel corners", 4, 5, 20, 17, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        // Coordinates beyond the texture: addressing wraps or clamps.
        {"past the texture", 2.5f, 2.5f, 34.5f, 26.5f, -0.5f, -0.5f, 1.5f, 1.5f, {kWhite, kWhite, kWhite, kWhite}},
        {"stretched", 1.5f, 1.5f, 37.5f, 29.5f, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"shrunk", 5.5f, 5.5f, 13.5f, 11.5f, 0, 0, 1, 1, {0xE0FFC0A0, 0xE0FFC0A0, 0xE0FFC0A0, 0xE0FFC0A0}},
        {"mirrored", 19.5f, 4.5f, 3.5f, 16.5f, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"shaded", 3.5f, 4.5f, 19.5f, 16.5f, 0, 0, 1, 1, {0xFFFF0000, 0x8000FF00, 0x400000FF, kWhite}},
    };
    // This rig is never drawn on, so its target keeps the bare background against which drawn
    // pixels are counted.
    const Rig untouched(false);
    for (const auto& c : cases) {
        for (const bool linear : {false, true}) {
            for (const bool wrap : {false, true}) {
                for (const uint32_t destBlend : {BlendInvSrcAlpha, BlendOne}) {
                    SCOPED_TRACE(testing::Message() << c.name << (linear ? " linear" : " point")
                                                    << (wrap ? " wrap" : " clamp")
                                                    << (destBlend == BlendOne ? " additive" : " normal"));
                    // Fresh rigs for each combination make every blend start from the same
                    // background; reused ones would carry over earlier sprites.
                    Rig fast(true), general(false);
                    for (Rig* rig : {&fast, &general}) {
                        const uint32_t filter = linear ? FilterLinear : FilterPoint;
                        const uint32_t address = wrap ? AddressWrap : AddressClamp;
                        rig->device.SetStageState(0, StageState::MagFilter, filter);
                        rig->device.SetStageState(0, StageState::MinFilter, filter);
                        rig->device.SetStageState(0, StageState::AddressU, address);
                        rig->device.SetStageState(0, StageState::AddressV, address);
                        rig->device.SetRenderState(RenderState::DestBlend, destBlend);
                        // Each vertex is already in target coordinates, with depth 0 and
                        // reciprocal w 1, so no perspective enters the texture mapping. The order
                        // top-left, bottom-left, top-right, bottom-right makes a strip of two
                        // triangles sharing one diagonal.
                        const TLVertex strip[] = {
                            {c.x0, c.y0, 0, 1, c.corner[0], 0, c.u0, c.v0},
                            {c.x0, c.y1, 0, 1, c.corner[1], 0, c.u0, c.v1},
                            {c.x1, c.y0, 0, 1, c.corner[2], 0, c.u1, c.v0},
                            {c.x1, c.y1, 0, 1, c.corner[3], 0, c.u1, c.v1},
                        };
                        ASSERT_EQ(rig->device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, strip, 4),
                                  D3DCode::Ok);
                        // The target is synchronised before the comparison below reads its pixels.
                        rig->device.SyncTarget();
                    }
                    int differing = 0, drawn = 0;
                    for (int y = 0; y < kH; ++y)
                        for (int x = 0; x < kW; ++x) {
                            // The comparison yields 0 or 1, so this counts the pixels that the
                            // general path changed.
                            drawn += general.target.PixelAt(x, y) != untouched.target.PixelAt(x, y);
                            // The counter is raised only when the pixels differ, because && stops
                            // early. The first four differences are printed and the rest merely
                            // counted, which keeps a broad failure readable.
                            if (fast.target.PixelAt(x, y) != general.target.PixelAt(x, y) && ++differing <= 4)
                                ADD_FAILURE() << "pixel " << x << "," << y << " fast " << std::hex
                                              << fast.target.PixelAt(x, y) << " general "
                                              << general.target.PixelAt(x, y);
                        }
                    EXPECT_EQ(differing, 0);
                    // Without this, two paths that both drew nothing would agree and pass.
                    EXPECT_GT(drawn, 0);
                }
            }
        }
    }
}

}  // namespace
