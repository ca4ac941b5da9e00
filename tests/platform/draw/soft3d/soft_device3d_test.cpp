// The software device's span loops for sprite draws and fills against its
// general per-pixel pipeline: the same draws with the span loops switched
// off (which also draws every triangle on its own) must give exactly the
// same pixels, with the 4- and the 8-pixel kernels, whether a quad comes as
// a strip, a fan or a list of two triangles.
#include "platform/draw/soft3d/soft_device3d.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <span>
#include <utility>
#include <vector>

using namespace Platform;

namespace {

constexpr int kW = 80, kH = 64;
constexpr int kTexW = 32, kTexH = 24;

// A round sprite: clear outside, opaque inside with a few soft texels, and
// a soft edge with every kind of partial alpha, in a frame of texels that
// are not clear (or, clearRim, all clear, as a particle's are); colours
// vary on both axes.
std::vector<uint32_t> SpriteTexels(bool clearRim) {
    std::vector<uint32_t> t(size_t(kTexW * kTexH));
    const uint32_t soft[] = {128, 1, 254, 77, 200, 30};
    for (int y = 0; y < kTexH; ++y) {
        for (int x = 0; x < kTexW; ++x) {
            const int dx = 2 * x + 1 - kTexW, dy = 2 * y + 1 - kTexH, r2 = dx * dx + dy * dy;
            uint32_t a = r2 < 18 * 18 ? 255u : r2 < 22 * 22 ? soft[(x + 2 * y) % 6] : 0u;
            if (a == 255 && (x * 7 + y * 3) % 23 == 0)
                a = soft[x % 6];
            // A frame of varied texels round the edge, where addressing shows.
            if (x == 0 || y == 0 || x == kTexW - 1 || y == kTexH - 1)
                a = clearRim ? 0u : (x + y) % 3 == 0 ? 255u : soft[(x * 5 + y) % 6];
            t[size_t(y * kTexW + x)] = a << 24 | uint32_t(x * 8 + 7) << 16 | uint32_t(255 - y * 10) << 8 |
                                       uint32_t((x * y * 13) & 255);
        }
    }
    return t;
}

// Texels width x height, row by row.
struct Texels {
    int width, height;
    std::vector<uint32_t> argb;
};

// One device drawing onto its own 32-bit target over a patterned
// background, set up as sprite draws are, with the sprite texture or the
// texels given.
struct Rig {
    SoftDevice3D device;
    Surface target;
    std::shared_ptr<Texture3D> texture;

    explicit Rig(bool fastSpans, bool clearRim = false, int width = kW, int height = kH)
        : Rig(fastSpans, Texels{kTexW, kTexH, SpriteTexels(clearRim)}, width, height) {}
    Rig(bool fastSpans, const Texels& texels, int width = kW, int height = kH)
        : target(width, height, PixelFormat::Xrgb8888()) {
        device.SetFastSpans(fastSpans);
        EXPECT_EQ(device.SetRenderTarget(&target), D3DCode::Ok);
        device.SetViewport({0, 0, width, height, 0, 1});
        device.SetRenderState(RenderState::CullMode, CullNone);
        device.SetRenderState(RenderState::Lighting, 0);
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        EXPECT_EQ(device.CreateTexture(texels.width, texels.height, TextureA8R8G8B8, texture), D3DCode::Ok);
        TextureLock lock;
        EXPECT_EQ(texture->Lock(lock), D3DCode::Ok);
        for (int y = 0; y < texels.height; ++y)
            std::memcpy(lock.pixels + y * lock.pitch, &texels.argb[size_t(y * texels.width)],
                        size_t(texels.width) * 4);
        texture->Unlock();
        device.SetTexture(0, texture.get());
        device.ModulateTextureByDiffuse(0);
        PaintBackground();
        EXPECT_EQ(device.BeginScene(), D3DCode::Ok);
    }

    // The patterned background over the whole target.
    void PaintBackground() {
        SurfaceLock s;
        EXPECT_EQ(target.Lock(s), SurfaceCode::Ok);
        for (int y = 0; y < s.height; ++y)
            for (int x = 0; x < s.width; ++x) {
                const uint32_t v = uint32_t(x * 3 & 255) << 16 | uint32_t(y * 4 & 255) << 8 | uint32_t((x ^ y) * 9 & 255);
                std::memcpy(s.pixels + y * s.pitch + x * 4, &v, 4);
            }
        target.Unlock();
    }
};

struct SpriteCase {
    const char* name;
    float x0, y0, x1, y1;  // the quad on the target
    float u0, v0, u1, v1;
    uint32_t corner[4];    // diffuse at top-left, bottom-left, top-right, bottom-right
    float turn = 0;        // radians about the quad's centre
    bool textured = true;  // false: a fill of the diffuse colour
    bool blend = true;
};

constexpr uint32_t kWhite = 0xFFFFFFFF;

// How a case's quad is sent to the device.
enum class Shape { Strip, Fan, List, ListOtherDiagonal };
constexpr const char* kShapeNames[] = {" strip", " fan", " list", " list on the other diagonal"};

// The target's pixels, row after row.
std::vector<uint32_t> PixelsOf(Surface& target) {
    std::vector<uint32_t> pixels(size_t(target.Width()) * size_t(target.Height()));
    SurfaceLock lock;
    EXPECT_EQ(target.Lock(lock), SurfaceCode::Ok);
    for (int y = 0; y < lock.height; ++y)
        std::memcpy(&pixels[size_t(y) * size_t(lock.width)], lock.pixels + size_t(y) * size_t(lock.pitch),
                    size_t(lock.width) * 4);
    target.Unlock();
    return pixels;
}

// Sends the quad of a strip's four corners as the shape says: the strip
// itself, the same two triangles as a fan about the top-left corner, as a
// list in a sprite quad's order (top-left, top-right, bottom-right, then
// bottom-right, bottom-left, top-left), or as a list of the two triangles
// on the other diagonal.
D3DResult DrawQuad(SoftDevice3D& device, const TLVertex (&strip)[4], Shape shape) {
    const TLVertex fanOrder[] = {strip[0], strip[1], strip[3], strip[2]};
    const TLVertex list[] = {strip[0], strip[2], strip[3], strip[3], strip[1], strip[0]};
    const TLVertex otherList[] = {strip[1], strip[3], strip[2], strip[2], strip[0], strip[1]};
    switch (shape) {
    case Shape::Strip: return device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, strip, 4);
    case Shape::Fan: return device.DrawPrimitive(PrimitiveType::TriangleFan, kFormatTLVertex, fanOrder, 4);
    case Shape::List: return device.DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, list, 6);
    case Shape::ListOtherDiagonal:
        return device.DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, otherList, 6);
    }
    return D3DCode::InvalidParams;
}

// The case's quad, turned about its centre, sent as the shape says.
void DrawCase(Rig& rig, const SpriteCase& c, Shape shape) {
    TLVertex strip[] = {
        {c.x0, c.y0, 0, 1, c.corner[0], 0, c.u0, c.v0},
        {c.x0, c.y1, 0, 1, c.corner[1], 0, c.u0, c.v1},
        {c.x1, c.y0, 0, 1, c.corner[2], 0, c.u1, c.v0},
        {c.x1, c.y1, 0, 1, c.corner[3], 0, c.u1, c.v1},
    };
    const float cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2;
    const float cs = std::cos(c.turn), sn = std::sin(c.turn);
    for (TLVertex& v : strip) {
        const float dx = v.x - cx, dy = v.y - cy;
        v.x = cx + dx * cs - dy * sn;
        v.y = cy + dx * sn + dy * cs;
    }
    ASSERT_EQ(DrawQuad(rig.device, strip, shape), D3DCode::Ok);
    rig.device.SyncTarget();
}

// c drawn as a list, over an untextured fill drawn first where overFill.
void DrawCaseOverFill(Rig& rig, const SpriteCase& fill, const SpriteCase& c, bool overFill) {
    if (overFill) {
        rig.device.SetTexture(0, nullptr);
        DrawCase(rig, fill, Shape::List);
        rig.device.SetTexture(0, rig.texture.get());
    }
    DrawCase(rig, c, Shape::List);
}

// The span loops' target against the general pipeline's, pixel for pixel;
// the general one must have drawn something over the untouched target.
void ExpectSamePixels(const Rig& fast, const Rig& general, const Rig& untouched) {
    int differing = 0, drawn = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            drawn += general.target.PixelAt(x, y) != untouched.target.PixelAt(x, y);
            if (fast.target.PixelAt(x, y) != general.target.PixelAt(x, y) && ++differing <= 4)
                ADD_FAILURE() << "pixel " << x << "," << y << " fast " << std::hex << fast.target.PixelAt(x, y)
                              << " general " << general.target.PixelAt(x, y);
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(drawn, 0);
}

// Sets the rig's filter, addressing and blend.
void SetSampling(Rig& rig, bool linear, bool wrap, uint32_t destBlend, uint32_t srcBlend = BlendSrcAlpha) {
    const uint32_t filter = linear ? FilterLinear : FilterPoint;
    const uint32_t address = wrap ? AddressWrap : AddressClamp;
    rig.device.SetStageState(0, StageState::MagFilter, filter);
    rig.device.SetStageState(0, StageState::MinFilter, filter);
    rig.device.SetStageState(0, StageState::AddressU, address);
    rig.device.SetStageState(0, StageState::AddressV, address);
    rig.device.SetRenderState(RenderState::DestBlend, destBlend);
    rig.device.SetRenderState(RenderState::SrcBlend, srcBlend);
}

// The blends sprites are drawn with: normal, additive, and double multiply
// (source times target colour twice over, alpha left out), as the water's
// light patterns are drawn.
struct SpriteBlend {
    const char* name;
    uint32_t srcBlend, destBlend;
};
constexpr SpriteBlend kSpriteBlends[] = {{" normal", BlendSrcAlpha, BlendInvSrcAlpha},
                                         {" additive", BlendSrcAlpha, BlendOne},
                                         {" double multiply", BlendDestColor, BlendSrcColor}};

TEST(SoftDevice3DTest, SpanLoopsGiveThePixelsOfTheGeneralPipeline) {
    constexpr float kTw = kTexW, kTh = kTexH;
    const SpriteCase cases[] = {
        // Texel centres on pixel centres: whole rows of the texture.
        {"aligned", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"aligned tinted", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1,
         {0xC080FF40, 0xC080FF40, 0xC080FF40, 0xC080FF40}},
        {"aligned half alpha", 40.5f, 2.5f, 40.5f + kTw, 2.5f + kTh, 0, 0, 1, 1,
         {0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF}},
        {"aligned part of the texture", 0.5f, 0.5f, 0.5f + kTw / 2, 0.5f + kTh / 2, 0.25f, 0.25f, 0.75f, 0.75f,
         {kWhite, kWhite, kWhite, kWhite}},
        {"cut by the target edges", -12.5f, -7.5f, -12.5f + kTw, -7.5f + kTh, 0, 0, 1, 1,
         {kWhite, kWhite, kWhite, kWhite}},
        {"cut by the far edges", 60.5f, 50.5f, 60.5f + kTw, 50.5f + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        // Pixel centres on texel corners: filtering mixes four texels.
        {"on texel corners", 4, 5, 4 + kTw, 5 + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"on texel corners tinted", 4, 5, 4 + kTw, 5 + kTh, 0, 0, 1, 1,
         {0xC080FF40, 0xC080FF40, 0xC080FF40, 0xC080FF40}},
        {"on texel corners shaded", 4, 5, 4 + kTw, 5 + kTh, 0, 0, 1, 1, {0xFFFF0000, 0x8000FF00, 0x400000FF, kWhite}},
        {"on texel corners cut by the target edges", -9, -6, -9 + kTw, -6 + kTh, 0, 0, 1, 1,
         {kWhite, kWhite, kWhite, kWhite}},
        {"on texel corners past the texture", 3, 2, 3 + 2 * kTw, 2 + 2 * kTh, -0.5f, -0.5f, 1.5f, 1.5f,
         {kWhite, kWhite, kWhite, kWhite}},
        {"on texel corners part of the texture", 1, 1, 1 + kTw / 2, 1 + kTh / 2, 0.25f, 0.25f, 0.75f, 0.75f,
         {kWhite, kWhite, kWhite, kWhite}},
        {"on texel corners half alpha cut by the far edges", 60, 50, 60 + kTw, 50 + kTh, 0, 0, 1, 1,
         {0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF}},
        {"on texel corners one texel past the texture", 7, 3, 7 + kTw + 1, 3 + kTh + 1, 0, 0, 1 + 1 / kTw,
         1 + 1 / kTh, {kWhite, kWhite, kWhite, kWhite}},
        // Texel centres a quarter off across and on pixel centres down: one
        // weight mixes each texel pair along the rows, the rows unmixed.
        {"a quarter texel across", 3.25f, 4.5f, 3.25f + kTw, 4.5f + kTh, 0, 0, 1, 1,
         {0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF, 0x80FFFFFF}},
        {"odd weights tinted", 3.3f, 4.9f, 3.3f + kTw, 4.9f + kTh, 0, 0, 1, 1,
         {0xFE80FF40, 0xFE80FF40, 0xFE80FF40, 0xFE80FF40}},
        // Alpha 254 and white, as world sprites are drawn: opaque texels
        // blend with one alpha and no modulation of their colour.
        {"aligned nearly opaque", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1,
         {0xFEFFFFFF, 0xFEFFFFFF, 0xFEFFFFFF, 0xFEFFFFFF}},
        {"on texel corners nearly opaque", 4, 5, 4 + kTw, 5 + kTh, 0, 0, 1, 1,
         {0xFEFFFFFF, 0xFEFFFFFF, 0xFEFFFFFF, 0xFEFFFFFF}},
        {"stretched down nearly opaque", 3.5f, 1.5f, 3.5f + kTw, 61.5f, 0, 0, 1, 1,
         {0xFEFFFFFF, 0xFEFFFFFF, 0xFEFFFFFF, 0xFEFFFFFF}},
        {"turned nearly opaque", 20.5f, 20.5f, 20.5f + kTw, 20.5f + kTh, 0, 0, 1, 1,
         {0xFEFFFFFF, 0xFEFFFFFF, 0xFEFFFFFF, 0xFEFFFFFF}, 0.3f},
        // Two texels a pixel: each pixel's texel pair sits next to the last one's.
        {"halved", 4, 5, 4 + kTw / 2, 5 + kTh / 2, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"halved tinted past the texture", 3.25f, 2.5f, 3.25f + kTw, 2.5f + kTh, -0.5f, -0.5f, 1.5f, 1.5f,
         {0xC080FF40, 0xC080FF40, 0xC080FF40, 0xC080FF40}},
        {"a quarter texel down", 3.5f, 4.75f, 3.5f + kTw, 4.75f + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        // Coordinates beyond the texture: addressing wraps or clamps.
        {"past the texture", 2.5f, 2.5f, 2.5f + 2 * kTw, 2.5f + 2 * kTh, -0.5f, -0.5f, 1.5f, 1.5f,
         {kWhite, kWhite, kWhite, kWhite}},
        // Over the texture twice from an odd place, tinted, stretched
        // down more than across (a water surface's light pattern).
        {"tinted, twice over the texture", 1.5f, 2.5f, 78.5f, 61.5f, 0.21f, 0.15f, 1.93f, 1.6f,
         {0xFF80C0E0, 0xFF80C0E0, 0xFF80C0E0, 0xFF80C0E0}},
        {"stretched", 1.5f, 1.5f, 77.5f, 61.5f, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"shrunk", 5.5f, 5.5f, 21.5f, 17.5f, 0, 0, 1, 1, {0xE0FFC0A0, 0xE0FFC0A0, 0xE0FFC0A0, 0xE0FFC0A0}},
        {"mirrored", 3.5f + kTw, 4.5f, 3.5f, 4.5f + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"shaded", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1, {0xFFFF0000, 0x8000FF00, 0x400000FF, kWhite}},
        // Shaded down the rows only, as a fade: each row has one colour.
        {"faded in down the rows", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1,
         {0x58FFFFFF, kWhite, 0x58FFFFFF, kWhite}},
        {"faded out and tinted down the rows on texel corners", 4, 5, 4 + kTw, 5 + kTh, 0, 0, 1, 1,
         {0xC080FF40, 0x002080C0, 0xC080FF40, 0x002080C0}},
        {"faded down the rows, stretched past the texture", 2.3f, 1.5f, 77.9f, 61.5f, -0.25f, 0, 1.25f, 1,
         {0xFE102030, 0x30FFFFFF, 0xFE102030, 0x30FFFFFF}},
        {"faded down the rows and turned", 20.5f, 20.5f, 20.5f + kTw, 20.5f + kTh, 0, 0, 1, 1,
         {0x58FFFFFF, kWhite, 0x58FFFFFF, kWhite}, 0.4f},
        // Turned: every step moves across texture rows and columns at once.
        {"turned a little", 20.5f, 20.5f, 20.5f + kTw, 20.5f + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite},
         0.3f},
        {"turned far and tinted", 20, 18, 20 + kTw, 18 + kTh, 0, 0, 1, 1,
         {0xC080FF40, 0xC080FF40, 0xC080FF40, 0xC080FF40}, 2.0f},
        {"turned over the edge", -4.5f, 40.5f, -4.5f + kTw, 40.5f + kTh, -0.25f, 0, 1.25f, 1,
         {kWhite, kWhite, kWhite, kWhite}, -0.7f},
        {"turned and shaded", 30.5f, 10.5f, 30.5f + kTw, 10.5f + kTh, 0, 0, 1, 1,
         {0xFFFF0000, 0x8000FF00, 0x400000FF, kWhite}, 1.1f},
        // A rectangle whose texture steps are not whole fixed-point steps:
        // rows split where the two triangles meet.
        {"stepped by a third", 2.5f, 3.5f, 74.5f, 40.5f, 0.1f, 0.05f, 0.9f, 0.95f, {kWhite, kWhite, kWhite, kWhite}},
        {"on odd corners", 2.3f, 3.7f, 30.1f, 50.9f, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        // Fills of one colour: no texture.
        {"opaque fill", 5.5f, 6.5f, 70.5f, 50.5f, 0, 0, 1, 1, {0xFF4080C0, 0xFF4080C0, 0xFF4080C0, 0xFF4080C0}, 0,
         false},
        {"translucent fill", -3.5f, 6.5f, 90.5f, 50.5f, 0, 0, 1, 1, {0x7F4080C0, 0x7F4080C0, 0x7F4080C0, 0x7F4080C0},
         0, false},
        {"faint fill on odd corners", 5.2f, 6.9f, 33.7f, 70.1f, 0, 0, 1, 1,
         {0x01FFFFFF, 0x01FFFFFF, 0x01FFFFFF, 0x01FFFFFF}, 0, false},
        {"fill without blending", 5.5f, 6.5f, 70.5f, 50.5f, 0, 0, 1, 1,
         {0x204080C0, 0x204080C0, 0x204080C0, 0x204080C0}, 0, false, false},
        {"turned fill", 20.5f, 20.5f, 50.5f, 40.5f, 0, 0, 1, 1, {0xC0FF8000, 0xC0FF8000, 0xC0FF8000, 0xC0FF8000}, 0.6f,
         false},
        {"shaded fill", 5.5f, 6.5f, 70.5f, 50.5f, 0, 0, 1, 1, {0xFFFF0000, 0x8000FF00, 0x400000FF, kWhite}, 0, false},
    };
    const Rig untouched(false);
    for (const auto& c : cases) {
        for (const bool linear : {false, true}) {
            for (const bool wrap : {false, true}) {
                for (const SpriteBlend& blend : kSpriteBlends) {
                  for (const Shape shape : {Shape::Strip, Shape::Fan, Shape::List, Shape::ListOtherDiagonal}) {
                   for (const bool wide : {false, true}) {
                    for (const bool clearRim : {false, true}) {
                    // A clear rim only counts where filtering reaches past the texture.
                    if (clearRim && !linear)
                        continue;
                    SCOPED_TRACE(testing::Message() << c.name << (linear ? " linear" : " point")
                                                    << (wrap ? " wrap" : " clamp") << blend.name
                                                    << kShapeNames[int(shape)] << (wide ? " wide" : " narrow")
                                                    << (clearRim ? " clear rim" : ""));
                    SoftDevice3D::AllowWideSpans(wide);
                    Rig fast(true, clearRim), general(false, clearRim);
                    for (Rig* rig : {&fast, &general}) {
                        if (!c.textured)
                            rig->device.SetTexture(0, nullptr);
                        rig->device.SetRenderState(RenderState::AlphaBlendEnable, c.blend ? 1 : 0);
                        SetSampling(*rig, linear, wrap, blend.destBlend, blend.srcBlend);
                        DrawCase(*rig, c, shape);
                    }
                    ExpectSamePixels(fast, general, untouched);
                    }
                   }
                  }
                }
            }
        }
    }
    SoftDevice3D::AllowWideSpans(true);
}

// A sprite quad whose specular colour is not black at one corner only: the
// triangle holding that corner adds specular, the other, of the same
// diffuse and texture planes, adds none, so the two are not one rectangle
// drawn by one span loop. With specular on, for that corner at each place
// and the quad sent every way, the span loops give the pixels of the
// general pipeline.
TEST(SoftDevice3DTest, AQuadWithSpecularInOneTriangleGivesThePixelsOfTheGeneralPipeline) {
    const Rig untouched(false);
    for (int lit = 0; lit < 4; ++lit) {
        for (const Shape shape : {Shape::Strip, Shape::Fan, Shape::List, Shape::ListOtherDiagonal}) {
            SCOPED_TRACE(testing::Message() << "specular at corner " << lit << kShapeNames[int(shape)]);
            TLVertex strip[] = {
                {4, 5, 0, 1, kWhite, 0, 0, 0},
                {4, 5 + kTexH, 0, 1, kWhite, 0, 0, 1},
                {4 + kTexW, 5, 0, 1, kWhite, 0, 1, 0},
                {4 + kTexW, 5 + kTexH, 0, 1, kWhite, 0, 1, 1},
            };
            strip[lit].specular = 0xFF60A0E0;
            Rig fast(true), general(false);
            for (Rig* rig : {&fast, &general}) {
                rig->device.SetRenderState(RenderState::SpecularEnable, 1);
                SetSampling(*rig, true, false, BlendInvSrcAlpha);
                ASSERT_EQ(DrawQuad(rig->device, strip, shape), D3DCode::Ok);
                rig->device.SyncTarget();
            }
            ExpectSamePixels(fast, general, untouched);
        }
    }
}

// Sprites drawn 1:1 on texel corners sample the texture's half-texel
// means, which are kept with the texture, as are the blend planes made of
// them on a second draw: after its texels change, and when the addressing
// changes between draws, the pixels are still those of the general
// pipeline.
TEST(SoftDevice3DTest, SpritesOnTexelCornersFollowChangedTexelsAndAddressing) {
    const SpriteCase onCorners = {"on texel corners", 4, 5, 4 + kTexW, 5 + kTexH, 0, 0, 1, 1,
                                  {kWhite, kWhite, kWhite, kWhite}};
    const SpriteCase pastTheTexture = {"past the texture", 30, 20, 30 + 2 * kTexW, 20 + 2 * kTexH, -0.5f, -0.5f,
                                       1.5f, 1.5f, {kWhite, kWhite, kWhite, kWhite}};
    const Rig untouched(false);
    Rig fast(true), general(false);
    for (Rig* rig : {&fast, &general}) {
        SetSampling(*rig, true, false, BlendInvSrcAlpha);
        DrawCase(*rig, onCorners, Shape::Strip);
        DrawCase(*rig, onCorners, Shape::Strip);
        // New texels: every texel's colour turned round.
        TextureLock lock;
        ASSERT_EQ(rig->texture->Lock(lock), D3DCode::Ok);
        for (int y = 0; y < kTexH; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(lock.pixels + y * lock.pitch);
            for (int x = 0; x < kTexW; ++x)
                row[x] = (row[x] & 0xFF000000u) | (~row[x] & 0x00FFFFFFu);
        }
        rig->texture->Unlock();
        DrawCase(*rig, onCorners, Shape::Strip);
        DrawCase(*rig, onCorners, Shape::Strip);
        SetSampling(*rig, true, true, BlendInvSrcAlpha);
        DrawCase(*rig, pastTheTexture, Shape::Strip);
        DrawCase(*rig, pastTheTexture, Shape::Strip);
        SetSampling(*rig, true, false, BlendOne);
        DrawCase(*rig, pastTheTexture, Shape::Strip);
    }
    ExpectSamePixels(fast, general, untouched);
}

// Textures whose rows are each one value (bands, a vertical gradient), a
// texture one texel high, and bands with one texel out of line: drawn
// stretched, shrunk, turned and past their edges, the span loops give the
// pixels of the general pipeline.
TEST(SoftDevice3DTest, TexturesOfOneValueARowDrawAsTheGeneralPipelineDoes) {
    Texels bands{kTexW, kTexH, {}}, brokenBands{kTexW, kTexH, {}}, oneHigh{kTexW, 1, {}};
    const uint32_t alphas[] = {255, 0, 254, 128, 1, 255, 77, 0, 200};
    for (int y = 0; y < kTexH; ++y)
        for (int x = 0; x < kTexW; ++x)
            bands.argb.push_back(alphas[y % 9] << 24 | uint32_t(y * 10) << 16 | uint32_t(255 - y * 7) << 8 |
                                 uint32_t(y * 37 & 255));
    brokenBands.argb = bands.argb;
    brokenBands.argb[size_t(5 * kTexW + 17)] = 0xFF102030;
    for (int x = 0; x < kTexW; ++x)
        oneHigh.argb.push_back(alphas[x % 9] << 24 | uint32_t(x * 8) << 16 | uint32_t(x * 5) << 8 | 0x40);
    const struct {
        const char* name;
        const Texels& texels;
    } textures[] = {{"bands", bands}, {"bands with a texel out of line", brokenBands}, {"one texel high", oneHigh}};

    constexpr float kTw = kTexW, kTh = kTexH;
    const uint32_t tint = 0xC080FF40, nearlyOpaque = 0xFEFFFFFF;
    const SpriteCase cases[] = {
        {"aligned", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"stretched down past the target, nearly opaque", -2.5f, -30.5f, 77.5f, 90.5f, 0, 0, 1, 1,
         {nearlyOpaque, nearlyOpaque, nearlyOpaque, nearlyOpaque}},
        {"on texel corners tinted", 4, 5, 4 + kTw, 5 + kTh, 0, 0, 1, 1, {tint, tint, tint, tint}},
        {"shrunk on odd corners", 5.3f, 6.8f, 21.1f, 17.4f, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"past the texture", 2.5f, 2.5f, 2.5f + 2 * kTw, 2.5f + 2 * kTh, -0.5f, -0.5f, 1.5f, 1.5f,
         {tint, tint, tint, tint}},
        {"stretched down past the texture", 2.5f, 3.3f, 2.5f + kTw, 3.3f + 1.37f * 1.25f * kTh, 0, -0.25f, 1, 1.25f,
         {kWhite, kWhite, kWhite, kWhite}},
        {"mirrored", 3.5f + kTw, 4.5f, 3.5f, 4.5f + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"turned", 20.5f, 20.5f, 20.5f + kTw, 20.5f + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}, 0.3f},
        {"shaded", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1, {0xFFFF0000, 0x8000FF00, 0x400000FF, kWhite}},
    };
    for (const auto& texture : textures) {
        const Rig untouched(false, texture.texels);
        for (const auto& c : cases) {
            for (const bool linear : {false, true}) {
                for (const bool wrap : {false, true}) {
                    for (const uint32_t destBlend : {BlendInvSrcAlpha, BlendOne}) {
                        // A strip and a list split on the other diagonal: the
                        // quad's two ways into the device.
                        for (const Shape shape : {Shape::Strip, Shape::ListOtherDiagonal}) {
                            for (const bool wide : {false, true}) {
                                SCOPED_TRACE(testing::Message()
                                             << texture.name << ", " << c.name << (linear ? " linear" : " point")
                                             << (wrap ? " wrap" : " clamp")
                                             << (destBlend == BlendOne ? " additive" : " normal")
                                             << kShapeNames[int(shape)] << (wide ? " wide" : " narrow"));
                                SoftDevice3D::AllowWideSpans(wide);
                                Rig fast(true, texture.texels), general(false, texture.texels);
                                for (Rig* rig : {&fast, &general}) {
                                    SetSampling(*rig, linear, wrap, destBlend);
                                    DrawCase(*rig, c, shape);
                                }
                                ExpectSamePixels(fast, general, untouched);
                            }
                        }
                    }
                }
            }
        }
    }
    SoftDevice3D::AllowWideSpans(true);
}

// Sprites drawn 1:1, on texel centres or on texel corners (where each
// sample is one of the texture's half-texel means), blend through the
// texture's blend planes under a white tint of alpha 255 or 254, flipped or
// not: over a table of textures (opaque, clear, mixed alpha with stretches
// of clear, opaque and nearly opaque texels, mixed alpha texel by texel,
// bands of opaque, 254 and clear texels in every row) and of placements
// (cut at each edge of the target, flipped either way, part of the
// texture), under those tints and others, the span loops give the pixels
// of the general pipeline.
TEST(SoftDevice3DTest, SpritesDrawn1To1GiveThePixelsOfTheGeneralPipeline) {
    // Odd sizes: rows end in steps of 4 and single pixels too.
    constexpr int kSw = 37, kSh = 21;
    const auto texels = [](auto alphaOf) {
        Texels t{kSw, kSh, {}};
        for (int y = 0; y < kSh; ++y)
            for (int x = 0; x < kSw; ++x)
                t.argb.push_back(uint32_t(alphaOf(x, y)) << 24 | uint32_t(x * 7 + 3) << 16 |
                                 uint32_t(250 - y * 11) << 8 | uint32_t((x * y * 29 + 5) & 255));
        return t;
    };
    const Texels opaque = texels([](int, int) { return 255; });
    const Texels clear = texels([](int, int) { return 0; });
    // A sprite's shape: a clear margin, an opaque body with a stretch of
    // texels at 254 and a soft rim.
    const Texels shaped = texels([](int x, int y) {
        if (x < 3 || x >= kSw - 3 || y < 2)
            return 0;
        if (y == 10 && x >= 5 && x < 30)
            return 254;
        return x == 3 || x == kSw - 4 || y == 2 ? 96 + x : 255;
    });
    // One texel in five half clear, in a pattern that runs across the rows.
    const Texels speckled = texels([](int x, int y) { return (y * kSw + x) % 5 == 0 ? 128 : 255; });
    // Stretches of opaque texels, of texels at 254 and of clear ones in
    // every row: under a tint of alpha 254 the texels at 254 blend at 253,
    // under 255 at 254.
    const Texels banded = texels([](int x, int y) { return x < 12 ? 255 : x < 24 ? 254 : y % 2 == 0 ? 0 : 99; });
    const struct {
        const char* name;
        const Texels& texels;
    } textures[] = {{"opaque", opaque}, {"clear", clear}, {"shaped", shaped}, {"speckled", speckled},
                    {"banded", banded}};

    constexpr float kTw = kSw, kTh = kSh;
    struct Placement {
        const char* name;
        float x0, y0, x1, y1, u0, v0, u1, v1;
    };
    // Corners on whole pixels, or on half pixels (texel centres).
    const Placement placements[] = {
        {"on texel corners", 4, 5, 4 + kTw, 5 + kTh, 0, 0, 1, 1},
        {"on texel centres", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1},
        {"cut at the left edge", -9, 5, -9 + kTw, 5 + kTh, 0, 0, 1, 1},
        {"cut at the right edge", kW - 20, 5, kW - 20 + kTw, 5 + kTh, 0, 0, 1, 1},
        {"cut at the top edge", 6, -7, 6 + kTw, -7 + kTh, 0, 0, 1, 1},
        {"cut at the bottom edge", 6, kH - 9, 6 + kTw, kH - 9 + kTh, 0, 0, 1, 1},
        {"flipped left to right", 4, 5, 4 + kTw, 5 + kTh, 1, 0, 0, 1},
        {"flipped left to right on texel centres", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 1, 0, 0, 1},
        {"flipped left to right, cut at the left and top", -5, -3, -5 + kTw, -3 + kTh, 1, 0, 0, 1},
        {"flipped left to right, cut at the right and bottom", kW - 17, kH - 11, kW - 17 + kTw, kH - 11 + kTh, 1,
         0, 0, 1},
        {"flipped upside down", 4, 5, 4 + kTw, 5 + kTh, 0, 1, 1, 0},
        {"flipped both ways", 30, 20, 30 + kTw, 20 + kTh, 1, 1, 0, 0},
        {"part of the texture, flipped", 10, 12, 10 + 17, 12 + 9, 25 / kTw, 4 / kTh, 8 / kTw, 13 / kTh},
        // Half between texels across, a quarter or three down.
        {"on texel corners across, not down", 4, 5.25f, 4 + kTw, 5.25f + kTh, 0, 0, 1, 1},
        {"on texel corners across, not down, flipped left to right", 4, 5.75f, 4 + kTw, 5.75f + kTh, 1, 0, 0, 1},
        {"on texel corners across, not down, cut at the top and left", -6, -6.75f, -6 + kTw, -6.75f + kTh, 0, 0, 1,
         1},
        {"on texel corners across, not down, flipped upside down", 8, 9.75f, 8 + kTw, 9.75f + kTh, 0, 1, 1, 0},
    };
    const uint32_t tints[] = {kWhite, 0xFEFFFFFF, 0xC0FFFFFF, 0xFE80FF40, 0xFFC0E0A0};
    for (const auto& texture : textures) {
        Rig untouched(false, texture.texels);
        for (const Placement& at : placements) {
            for (const uint32_t tint : tints) {
                const SpriteCase c = {at.name, at.x0, at.y0, at.x1, at.y1, at.u0, at.v0, at.u1, at.v1,
                                      {tint, tint, tint, tint}};
                for (const bool linear : {true, false}) {
                    for (const bool wrap : {false, true}) {
                        if (wrap && !linear)
                            continue;  // addressing shows only where filtering reaches past the texture
                        for (const uint32_t destBlend : {BlendInvSrcAlpha, BlendOne}) {
                            for (const Shape shape : {Shape::List, Shape::Strip}) {
                                for (const bool wide : {false, true}) {
                                    SCOPED_TRACE(testing::Message()
                                                 << texture.name << ", " << at.name << std::hex << " tint " << tint
                                                 << (linear ? " linear" : " point") << (wrap ? " wrap" : " clamp")
                                                 << (destBlend == BlendOne ? " additive" : " normal")
                                                 << kShapeNames[int(shape)] << (wide ? " wide" : " narrow"));
                                    SoftDevice3D::AllowWideSpans(wide);
                                    Rig fast(true, texture.texels), general(false, texture.texels);
                                    // Twice, in two scenes: the planes and the means
                                    // are made the second time (those of a tint with a
                                    // colour in a later scene), which draws over the
                                    // background again (over the first draw, a nearly
                                    // opaque one would match the pixels it drew).
                                    for (Rig* rig : {&fast, &general}) {
                                        SetSampling(*rig, linear, wrap, destBlend);
                                        DrawCase(*rig, c, shape);
                                        rig->device.EndScene();
                                        rig->PaintBackground();
                                        rig->device.BeginScene();
                                        DrawCase(*rig, c, shape);
                                    }
                                    if (&texture.texels == &clear) {
                                        // Nothing shows: both leave the target as it was.
                                        EXPECT_EQ(PixelsOf(fast.target), PixelsOf(untouched.target));
                                        EXPECT_EQ(PixelsOf(general.target), PixelsOf(untouched.target));
                                    } else {
                                        ExpectSamePixels(fast, general, untouched);
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    SoftDevice3D::AllowWideSpans(true);
}

// Sprites drawn 1:1 through blend planes are drawn 8 pixels a step and the
// last pixels of each row (the 8-pixel kernels: as one masked step that
// reads and writes no pixel past the row's): for every width from 1 to 23
// (every count of pixels left after whole steps, with none or one whole
// step before them), forward and flipped left to right, from a texture
// whose rows are all opaque, all at 254, all clear (the checked rows) and
// of mixed alpha (the unchecked ones), the span loops give the pixels of
// the general pipeline.
TEST(SoftDevice3DTest, SpritesDrawn1To1OfEveryWidthGiveThePixelsOfTheGeneralPipeline) {
    constexpr int kSw = 40, kSh = 6;
    Texels texture{kSw, kSh, {}};
    for (int y = 0; y < kSh; ++y)
        for (int x = 0; x < kSw; ++x) {
            const uint32_t alpha[kSh] = {255, 254, 0, uint32_t(x * 37 % 256), x < 20 ? 255u : 0u,
                                         x % 9 == 4 ? 254u : 255u};
            texture.argb.push_back(alpha[y] << 24 | uint32_t(x * 6 + 11) << 16 | uint32_t(200 - y * 30) << 8 |
                                   uint32_t((x * 53 + y * 7) & 255));
        }
    constexpr int kFirst = 9;  // the first texel column the sprite shows
    Rig untouched(false, texture);
    for (int width = 1; width <= 23; ++width) {
        if (width == 16)
            continue;  // two whole steps: nothing left at the row's end
        for (const bool flipped : {false, true}) {
            // On texel corners (half-texel means, filtered) and on texel
            // centres.
            for (const float offset : {0.0f, 0.5f}) {
                for (const uint32_t tint : {kWhite, 0xFEFFFFFFu}) {
                    const float u0 = float(kFirst) / kSw, u1 = float(kFirst + width) / kSw;
                    const float x0 = 30 - offset, y0 = 20 - offset;
                    const SpriteCase c = {"", x0, y0, x0 + float(width), y0 + kSh, flipped ? u1 : u0, 0,
                                          flipped ? u0 : u1, 1, {tint, tint, tint, tint}};
                    for (const bool wide : {false, true}) {
                        SCOPED_TRACE(testing::Message() << "width " << width << (flipped ? " flipped" : "")
                                                        << (offset == 0 ? " on texel corners" : " on texel centres")
                                                        << std::hex << " tint " << tint
                                                        << (wide ? " wide" : " narrow"));
                        SoftDevice3D::AllowWideSpans(wide);
                        Rig fast(true, texture), general(false, texture);
                        // Twice: the planes are made the second time.
                        for (Rig* rig : {&fast, &general}) {
                            SetSampling(*rig, true, false, BlendInvSrcAlpha);
                            DrawCase(*rig, c, Shape::List);
                            rig->PaintBackground();
                            DrawCase(*rig, c, Shape::List);
                        }
                        ExpectSamePixels(fast, general, untouched);
                    }
                }
            }
        }
    }
    SoftDevice3D::AllowWideSpans(true);
}

// Rows of texels of the kinds the span loops tell apart, top down: rows
// [0, bandTo) opaque but for a clear stretch [clearFrom, clearTo); row
// clearRow all clear; the other rows up to softTo of every alpha; rows up
// to mixedTo at 254 left of column mixedAt and opaque from it, column
// clearColumn clear.
struct RowKinds {
    int bandTo, clearFrom, clearTo, clearRow, softTo, mixedTo, mixedAt, clearColumn;
};

// The alpha of texel (x, y) in rows of those kinds; rest below them.
uint32_t KindedAlpha(const RowKinds& k, int x, int y, uint32_t rest) {
    if (y < k.bandTo)
        return x >= k.clearFrom && x < k.clearTo ? 0u : 255u;
    if (y == k.clearRow)
        return 0u;
    if (y < k.softTo)
        return uint32_t(x * 37 + y * 11) % 256;
    if (y < k.mixedTo)
        return x == k.clearColumn ? 0u : x < k.mixedAt ? 254u : 255u;
    return rest;
}

// A width x height texture whose texels' alpha alpha(x, y) gives, their
// colours a ramp across and down (red stepping redStep a column, green
// greenStep a row) with blue scattered.
template <typename Alpha>
Texels PatternedTexels(int width, int height, int redStep, int greenStep, Alpha alpha) {
    Texels t{width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            t.argb.push_back(uint32_t(alpha(x, y)) << 24 | uint32_t(x * redStep + 7) << 16 |
                             uint32_t(230 - y * greenStep) << 8 | uint32_t((x * 29 + y * 53) & 255));
    return t;
}

// A sprite quad's place for the tables of scaled sprites: its top-left
// corner on the target, its pixels a texel each way and the part of the
// texture it shows.
struct Placement {
    const char* name;
    float x, y;
    float sx, sy;
    float u0, v0, u1, v1;
};

// Each placement of a table under each tint, over each texture at its
// scale, handed to check with the texture and its untouched target.
template <typename Check>
void ForEachPlacedCase(std::span<const Texels> textures, std::span<const Placement> placements,
                       std::span<const uint32_t> tints, Check check) {
    for (const Texels& texture : textures) {
        const Rig untouched(false, texture);
        for (const Placement& at : placements) {
            const float w = float(texture.width) * at.sx * std::abs(at.u1 - at.u0);
            const float h = float(texture.height) * at.sy * std::abs(at.v1 - at.v0);
            for (const uint32_t tint : tints) {
                const SpriteCase c = {at.name, at.x, at.y, at.x + w, at.y + h, at.u0, at.v0, at.u1, at.v1,
                                      {tint, tint, tint, tint}};
                check(texture, untouched, c);
            }
        }
    }
}

// The case drawn with the span loops and by the general pipeline,
// filtered, with wrapped and clamped addressing, blended normally and
// added, sent as each of `shapes`, with the 4- and the 8-pixel kernels:
// the same pixels every time.
void ExpectFilteredSpansAsTheGeneralPipeline(const Texels& texture, const Rig& untouched, const SpriteCase& c,
                                             std::initializer_list<Shape> shapes) {
    for (const bool wrap : {false, true}) {
        for (const SpriteBlend& blend : kSpriteBlends) {
            for (const Shape shape : shapes) {
                for (const bool wide : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << texture.width << "x" << texture.height << ", " << c.name << std::hex << " tint "
                                 << c.corner[0] << (wrap ? " wrap" : " clamp") << blend.name
                                 << kShapeNames[int(shape)] << (wide ? " wide" : " narrow"));
                    SoftDevice3D::AllowWideSpans(wide);
                    Rig fast(true, texture), general(false, texture);
                    for (Rig* rig : {&fast, &general}) {
                        SetSampling(*rig, true, wrap, blend.destBlend, blend.srcBlend);
                        DrawCase(*rig, c, shape);
                    }
                    ExpectSamePixels(fast, general, untouched);
                }
            }
        }
    }
}

// Sprites drawn along texture rows at scales near 1 and down to a half (the
// 8-pixel filtered loop takes each step's texels from one stretch of the
// row where they lie within 8 or 16 columns): scales just above and below
// 1 and a half and those where a step spans 7, 8, 9, 15, 16 or 17 texels,
// at fractional offsets, flipped, reaching past the texture, over textures
// as narrow as a step and wider, with clear margins (which clamped
// addressing leaves clear) or not, under tints and every sprite blend: the
// span loops give the pixels of the general pipeline.
TEST(SoftDevice3DTest, SpritesScaledNearOneOrAHalfGiveThePixelsOfTheGeneralPipeline) {
    const auto texels = [](int width, int height, bool clearMargin) {
        Texels t{width, height, {}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool margin = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                const uint32_t a = margin && clearMargin ? 0u : (x + 3 * y) % 7 == 0 ? 0u : (x * y) % 5 == 1 ? 140u : 255u;
                t.argb.push_back(a << 24 | uint32_t(x * 23 + 9) << 16 | uint32_t(240 - y * 13) << 8 |
                                 uint32_t((x * 31 + y * 17) & 255));
            }
        return t;
    };
    const Texels textures[] = {texels(8, 12, false), texels(9, 12, true),   texels(10, 11, false),
                               texels(16, 9, true),  texels(17, 10, false), texels(37, 19, true),
                               texels(37, 19, false)};
    const Placement placements[] = {
        {"just above 1", 3.3f, 4.7f, 1.03f, 1, 0, 0, 1, 1},
        {"just below 1", 2.6f, 3.2f, 0.97f, 1, 0, 0, 1, 1},
        {"8 pixels over 7 texels", 5.45f, 2.5f, 8 / 7.f, 1.25f, 0, 0, 1, 1},
        {"8 pixels over 9 texels", 1.1f, 6.9f, 8 / 9.f, 0.9f, 0, 0, 1, 1},
        {"7 pixels over 8 texels", 4.8f, 1.35f, 7 / 8.f, 1, 0, 0, 1, 1},
        {"just above 1, flipped", 6.2f, 5.5f, 1.02f, 1, 1, 0, 0, 1},
        {"just below 1, flipped both ways", 3.9f, 4.4f, 0.98f, 1.1f, 1, 1, 0, 0},
        {"just above 1, past the texture", 2.7f, 3.3f, 1.04f, 1, -0.2f, -0.1f, 1.2f, 1.1f},
        {"just below 1, cut at the left edge", -6.3f, 8.6f, 0.99f, 1, 0, 0, 1, 1},
        {"just above 1, cut at the right edge", kW - 21.4f, 8.6f, 1.01f, 1, 0, 0, 1, 1},
        {"8 pixels over 15 texels", 2.4f, 3.6f, 8 / 15.f, 1, 0, 0, 1, 1},
        {"8 pixels over 16 texels", 3.5f, 2.2f, 0.5f, 0.5f, 0, 0, 1, 1},
        {"8 pixels over 17 texels", 1.7f, 4.1f, 8 / 17.f, 1, 0, 0, 1, 1},
        {"just above a half, flipped", 5.3f, 1.6f, 0.52f, 1, 1, 0, 0, 1},
        {"just below a half, past the texture", 2.2f, 6.7f, 0.49f, 1, -0.3f, -0.1f, 1.3f, 1.1f},
        {"just above a half, cut at the left edge", -3.2f, 2.4f, 0.55f, 1, 0, 0, 1, 1},
    };
    const uint32_t tints[] = {kWhite, 0xFEFFFFFF, 0xC080FF40};
    const auto check = [](const Texels& texture, const Rig& untouched, const SpriteCase& c) {
        ExpectFilteredSpansAsTheGeneralPipeline(texture, untouched, c, {Shape::List});
    };
    ForEachPlacedCase(textures, placements, tints, check);
    SoftDevice3D::AllowWideSpans(true);
}

// Sprites magnified down their rows (two rows of pixels or more a texel,
// as a backdrop stretched over the screen is drawn), stepping along
// texture rows alone: scales from two to five down, above or below one
// across, at corners on pixel edges (where the quad's two triangles find
// planes that may differ in their last bits) and off them, flipped either way, reaching past the texture, cut by the
// target's edges, over textures as small as one texel across or down,
// with clear margins or not, under tints, every sprite blend, both kinds of
// addressing, the 4- and the 8-pixel kernels and every way a quad is
// sent: the span loops give the pixels of the general pipeline.
TEST(SoftDevice3DTest, SpritesMagnifiedDownTheRowsGiveThePixelsOfTheGeneralPipeline) {
    const auto texels = [](int width, int height, bool clearMargin) {
        Texels t{width, height, {}};
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool margin = x == 0 || y == 0 || x == width - 1 || y == height - 1;
                const uint32_t a = margin && clearMargin ? 0u
                                   : (2 * x + y) % 5 == 0 ? 0u
                                   : (x + y) % 4 == 1     ? 90u + uint32_t(x * 37 % 160)
                                                          : 255u;
                t.argb.push_back(a << 24 | uint32_t(x * 41 + 3) << 16 | uint32_t(250 - y * 29) << 8 |
                                 uint32_t((x * 67 + y * 11) & 255));
            }
        return t;
    };
    // A texture one texel high and wide enough for whole 8-pixel steps
    // at every scale: every row of pixels samples its one row.
    const Texels textures[] = {texels(9, 7, false),  texels(12, 10, true), texels(1, 6, false),
                               texels(7, 1, false),  texels(30, 5, true),  texels(30, 1, false)};
    // Corners on pixel edges with steps across of a whole number of
    // 1/65536 texels give every column's u by stepping from the left.
    const Placement placements[] = {
        {"4 across and 3 down, on pixel edges", 4.5f, 3.5f, 4, 3, 0, 0, 1, 1},
        {"8/3 across and 2.5 down", 2.5f, 1.5f, 8 / 3.f, 2.5f, 0, 0, 1, 1},
        {"a half across and 4 down", 3.5f, 2.5f, 0.5f, 4, 0, 0, 1, 1},
        {"8/5 across and 2 down", 1.5f, 0.5f, 1.6f, 2, 0, 0, 1, 1},
        {"1 across and 5 down, off the texel centres", 10.5f, 0.5f, 1, 5, 0.01f, 0, 1.01f, 1},
        {"a part of the texture, 4 across and 3.3 down", 6.5f, 5.5f, 4, 3.3f, 0.25f, 0.2f, 0.75f, 0.9f},
        {"4 across and 3 down, off pixel edges", 6.1f, 4.9f, 4, 3, 0, 0, 1, 1},
        {"2.3 across and 2.1 down, off pixel edges", 3.3f, 2.8f, 2.3f, 2.1f, 0, 0, 1, 1},
        {"flipped upside down", 7.5f, 2.5f, 4, 3.3f, 0, 1, 1, 0},
        {"flipped left to right", 8.5f, 6.5f, 2, 4, 1, 0, 0, 1},
        {"past the texture on every side", 5.5f, 4.5f, 4, 4, -0.25f, -0.25f, 1.25f, 1.25f},
        {"cut by the top and left edges", -13.5f, -9.5f, 4, 3, 0, 0, 1, 1},
        {"cut by the bottom and right edges", 30.5f, 20.5f, 4, 3.5f, 0, 0, 1, 1},
        {"the whole target and more", -20.5f, -20.5f, 16, 12, 0, 0, 1, 1},
    };
    const uint32_t tints[] = {kWhite, 0xFEFFFFFF, 0xC080FF40};
    for (const Texels& texture : textures) {
        const Rig untouched(false, texture);
        for (const Placement& at : placements) {
            for (const uint32_t tint : tints) {
                // A texture one texel across or down drawn 8 times as large
                // that way, so that every placement shows on the target.
                const float zoomX = texture.width == 1 ? 8.f : 1.f, zoomY = texture.height == 1 ? 8.f : 1.f;
                const float w = float(texture.width) * at.sx * zoomX * std::abs(at.u1 - at.u0);
                const float h = float(texture.height) * at.sy * zoomY * std::abs(at.v1 - at.v0);
                const SpriteCase c = {at.name, at.x, at.y, at.x + w, at.y + h, at.u0, at.v0, at.u1, at.v1,
                                      {tint, tint, tint, tint}};
                ExpectFilteredSpansAsTheGeneralPipeline(
                    texture, untouched, c, {Shape::Strip, Shape::Fan, Shape::List, Shape::ListOtherDiagonal});
            }
        }
    }
    SoftDevice3D::AllowWideSpans(true);
}

// Opaque fills on a target of a screen's size: where a fill covers whole
// rows, it goes out as one run of the rows, long enough to be written by
// the processor's string store; the pixels are those of the general
// pipeline all the same, and the rows above and below stay as they were.
TEST(SoftDevice3DTest, OpaqueFillsOfWholeRowsGiveThePixelsOfTheGeneralPipeline) {
    constexpr int kWide = 1024, kTall = 300;  // 1.2 MB of pixels
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
    };
    const Case cases[] = {
        {"the whole target", -0.5f, -0.5f, kWide - 0.5f, kTall - 0.5f},
        {"cut by every edge", -20.5f, -7.5f, kWide + 60.5f, kTall + 9.5f},
        {"whole rows, most of them", -0.5f, 10.5f, kWide - 0.5f, 280.5f},
        {"whole rows, just too few for one long run", -0.5f, 10.5f, kWide - 0.5f, 265.5f},
        {"whole rows on odd corners", -3.3f, 2.7f, kWide + 0.2f, 290.1f},
        {"rows one pixel short of the target's", 0.5f, -0.5f, kWide - 0.5f, kTall - 0.5f},
    };
    Rig untouched(false, false, kWide, kTall);
    const std::vector<uint32_t> before = PixelsOf(untouched.target);
    for (const auto& c : cases) {
        for (const bool blend : {false, true}) {
            const uint32_t colour = 0xFF4080C0;
            const TLVertex strip[] = {
                {c.x0, c.y0, 0, 1, colour, 0, 0, 0},
                {c.x0, c.y1, 0, 1, colour, 0, 0, 1},
                {c.x1, c.y0, 0, 1, colour, 0, 1, 0},
                {c.x1, c.y1, 0, 1, colour, 0, 1, 1},
            };
            // The general pipeline draws each triangle on its own, whatever
            // shape the quad comes in.
            const auto draw = [&](bool fastSpans, Shape shape) {
                Rig rig(fastSpans, false, kWide, kTall);
                rig.device.SetTexture(0, nullptr);
                rig.device.SetRenderState(RenderState::AlphaBlendEnable, blend ? 1 : 0);
                rig.device.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
                EXPECT_EQ(DrawQuad(rig.device, strip, shape), D3DCode::Ok);
                rig.device.SyncTarget();
                return PixelsOf(rig.target);
            };
            const std::vector<uint32_t> general = draw(false, Shape::Strip);
            EXPECT_NE(general, before) << c.name;
            for (const Shape shape : {Shape::Strip, Shape::List}) {
                SCOPED_TRACE(testing::Message() << c.name << (blend ? " blended" : " replaced")
                                                << kShapeNames[int(shape)]);
                const std::vector<uint32_t> fast = draw(true, shape);
                int differing = 0;
                for (size_t i = 0; i < fast.size(); ++i)
                    if (fast[i] != general[i] && ++differing <= 4)
                        ADD_FAILURE() << "pixel " << i % kWide << "," << i / kWide << " fast " << std::hex << fast[i]
                                      << " general " << general[i];
                EXPECT_EQ(differing, 0);
            }
        }
    }
}

// Sprites of alpha 0 and quads beside the target cover no pixel with a
// visible texel: with the span loops or without, the target stays as it
// was, also where a quad ends a fraction of a pixel from it; one that
// reaches a fraction of a pixel into it draws the same either way.
TEST(SoftDevice3DTest, DrawsThatShowNothingLeaveTheTargetAsItWas) {
    struct Case {
        const char* name;
        float x0, y0, x1, y1;
        uint32_t diffuse;
        float turn;
        bool shows;
    };
    const Case cases[] = {
        {"clear", 3.5f, 4.5f, 40.5f, 30.5f, 0x00FFFFFF, 0, false},
        {"clear, tinted and turned", 10, 10, 50, 40, 0x0080FF40, 0.7f, false},
        {"left of the target", -40.5f, 4.5f, -0.5f, 30.5f, 0xFFFFFFFF, 0, false},
        {"far left of the target", -90.5f, 4.5f, -50.5f, 30.5f, 0xFFFFFFFF, 0, false},
        {"just inside the left edge", -30.5f, 4.5f, 0.2f, 30.5f, 0xFFFFFFFF, 0, true},
        {"just right of the target", kW + 0.2f, 4.5f, kW + 30.2f, 30.5f, 0xFFFFFFFF, 0, false},
        {"just inside the right edge", kW - 1.2f, 4.5f, kW + 30.2f, 30.5f, 0xFFFFFFFF, 0, true},
        {"above the target", 3.5f, -30.5f, 40.5f, -0.3f, 0xC080FF40, 0, false},
        {"just inside the top", 3.5f, -30.5f, 40.5f, 0.1f, 0xC080FF40, 0, true},
        {"far below the target", 3.5f, kH + 3.0f, 40.5f, kH + 30.0f, 0xFFFFFFFF, 0, false},
        {"turned beyond a corner", -60, -60, -20, -30, 0xFFFFFFFF, 0.8f, false},
    };
    const Rig untouched(false);
    for (const auto& c : cases) {
        for (const bool list : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (list ? " list" : " strip"));
            Rig fast(true), general(false);
            for (Rig* rig : {&fast, &general}) {
                rig->device.SetStageState(0, StageState::MagFilter, FilterLinear);
                rig->device.SetStageState(0, StageState::MinFilter, FilterLinear);
                rig->device.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
                TLVertex strip[] = {
                    {c.x0, c.y0, 0, 1, c.diffuse, 0, 0, 0},
                    {c.x0, c.y1, 0, 1, c.diffuse, 0, 0, 1},
                    {c.x1, c.y0, 0, 1, c.diffuse, 0, 1, 0},
                    {c.x1, c.y1, 0, 1, c.diffuse, 0, 1, 1},
                };
                const float cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2;
                for (TLVertex& v : strip) {
                    const float dx = v.x - cx, dy = v.y - cy;
                    v.x = cx + dx * std::cos(c.turn) - dy * std::sin(c.turn);
                    v.y = cy + dx * std::sin(c.turn) + dy * std::cos(c.turn);
                }
                const TLVertex triangles[] = {strip[0], strip[2], strip[3], strip[3], strip[1], strip[0]};
                ASSERT_EQ(list ? rig->device.DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, triangles, 6)
                               : rig->device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, strip, 4),
                          D3DCode::Ok);
                rig->device.SyncTarget();
            }
            int differing = 0, changed = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    changed += general.target.PixelAt(x, y) != untouched.target.PixelAt(x, y);
                    if (fast.target.PixelAt(x, y) != general.target.PixelAt(x, y) && ++differing <= 4)
                        ADD_FAILURE() << "pixel " << x << "," << y << " fast " << std::hex
                                      << fast.target.PixelAt(x, y) << " general " << general.target.PixelAt(x, y);
                }
            EXPECT_EQ(differing, 0);
            EXPECT_EQ(changed > 0, c.shows) << changed << " pixels changed";
        }
    }
}

// A draw marks only the pixels around its vertices, within the viewport,
// and every pixel it changes lies in what it marked.
TEST(SoftDevice3DTest, ADrawMarksOnlyThePixelsAroundItsVertices) {
    struct Case {
        const char* name;
        PrimitiveType type;
        std::vector<std::pair<float, float>> points;
        Viewport3D viewport;
        bool marksAll;  // the whole viewport (a position that is no number)
    };
    const Viewport3D all{0, 0, kW, kH, 0, 1}, inner{10, 8, 40, 30, 0, 1};
    const float nan = std::nanf("");
    const Case cases[] = {
        {"a sprite strip", PrimitiveType::TriangleStrip, {{20.5f, 10.5f}, {20.5f, 30.5f}, {44.5f, 10.5f}, {44.5f, 30.5f}}, all, false},
        {"a fan", PrimitiveType::TriangleFan, {{30, 30}, {10, 12}, {50, 20}, {40, 50}, {12, 44}}, all, false},
        {"a list of two far apart", PrimitiveType::TriangleList,
         {{2, 2}, {9, 2}, {2, 9}, {70, 50}, {78, 50}, {70, 60}}, all, false},
        {"a line strip", PrimitiveType::LineStrip, {{5, 60}, {60, 3}, {75, 40}}, all, false},
        {"half outside the target", PrimitiveType::TriangleStrip, {{-20, -9}, {-20, 20}, {25, -9}, {25, 20}}, all, false},
        {"cut by the viewport", PrimitiveType::TriangleStrip, {{0, 0}, {0, 60}, {70, 0}, {70, 60}}, inner, false},
        {"outside the viewport", PrimitiveType::TriangleStrip, {{60, 45}, {60, 60}, {75, 45}, {75, 60}}, inner, false},
        {"a position that is no number", PrimitiveType::TriangleList, {{10, 10}, {nan, 20}, {20, 30}}, inner, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(true);
        rig.device.SetViewport(c.viewport);
        rig.device.SetRenderState(RenderState::AlphaBlendEnable, 0);
        rig.device.SetStageState(0, StageState::ColorOp, OpSelectArg2);
        rig.device.SetStageState(0, StageState::AlphaOp, OpSelectArg2);
        const std::vector<uint32_t> before = PixelsOf(rig.target);
        rig.target.ForgetChanged();
        std::vector<TLVertex> vertices;
        for (const auto& [x, y] : c.points)
            vertices.push_back({x, y, 0, 1, 0xFF20C040, 0, 0, 0});
        ASSERT_EQ(rig.device.DrawPrimitive(c.type, kFormatTLVertex, vertices.data(), int(vertices.size())),
                  D3DCode::Ok);
        rig.device.SyncTarget();
        const ChangedRegion marked = rig.target.Changed();
        const std::vector<uint32_t> after = PixelsOf(rig.target);
        rig.target.ForgetChanged();
        // The bounds allowed: the vertices' rectangle two pixels wider, cut
        // to the viewport.
        SurfaceRect allowed{c.viewport.x, c.viewport.y, c.viewport.x + c.viewport.width,
                            c.viewport.y + c.viewport.height};
        if (!c.marksAll) {
            float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
            for (const auto& [x, y] : c.points) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
            allowed = {std::max(allowed.left, int(std::floor(minX)) - 2), std::max(allowed.top, int(std::floor(minY)) - 2),
                       std::min(allowed.right, int(std::ceil(maxX)) + 2), std::min(allowed.bottom, int(std::ceil(maxY)) + 2)};
        }
        int changed = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool inside = std::any_of(marked.Rects().begin(), marked.Rects().end(), [&](const SurfaceRect& r) {
                    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                });
                if (after[size_t(y * kW + x)] != before[size_t(y * kW + x)]) {
                    ++changed;
                    ASSERT_TRUE(inside) << "changed but not marked: " << x << "," << y;
                }
                if (inside) {
                    ASSERT_TRUE(x >= allowed.left && x < allowed.right && y >= allowed.top && y < allowed.bottom)
                        << "marked beyond the vertices: " << x << "," << y;
                }
            }
        if (allowed.left >= allowed.right || allowed.top >= allowed.bottom) {
            EXPECT_TRUE(marked.Empty());
            EXPECT_EQ(changed, 0);
        } else if (c.marksAll) {
            EXPECT_EQ(marked.Area(), int64_t(c.viewport.width) * c.viewport.height);
        } else {
            EXPECT_GT(changed, 0);
        }
    }
}

// An opaque fill is left to the target and written only where what comes
// next needs it; a quad of one value a row drawn over it writes what
// blending over the fill comes to. Through sequences of a fill and draws
// over it, beside it and over part of it, the target ends with the pixels
// of the general pipeline, which does every fill at once; where a fill is
// still kept, and what of it, is checked along the way.
TEST(SoftDevice3DTest, AFillLeftToTheTargetGivesThePixelsOfTheGeneralPipelineWhateverIsDrawnOverIt) {
    Texels bands{kTexW, kTexH, {}};
    const uint32_t alphas[] = {255, 0, 254, 128, 1, 255, 77, 0, 200};
    for (int y = 0; y < kTexH; ++y)
        for (int x = 0; x < kTexW; ++x)
            bands.argb.push_back(alphas[y % 9] << 24 | uint32_t(y * 10) << 16 | uint32_t(255 - y * 7) << 8 |
                                 uint32_t(y * 37 & 255));
    // Strip: a texture of one texel row, stretched down over the rows.
    enum class Kind { Fill, Blended, Bands, Added, Sprite, Line, Turned, Strip, Kept, EndScene };
    struct Step {
        Kind kind;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        uint32_t colour = kWhite;
        SurfaceRect kept{};    // Kept: what the target keeps (empty: nothing)
        SurfaceRect beside{};  // and what it keeps beside that
    };
    constexpr float kL = -0.5f, kT = -0.5f, kR = kW - 0.5f, kB = kH - 0.5f;
    const uint32_t sky = 0xFEFFFFFF, tint = 0xC080FF40, black = 0xFF000000;
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        // The first quad's rows are kept beside the rest of the fill; the
        // second, giving the same rows, joins them into one fill.
        {"a sky of two quads side by side over a fill of the whole target",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {.kind = Kind::Kept, .kept = {0, 0, kW, kH}},
          {Kind::Bands, kL, kT, 30.5f, kB, sky},
          {.kind = Kind::Kept, .kept = {31, 0, kW, kH}, .beside = {0, 0, 31, kH}},
          {Kind::Bands, 30.5f, kT, kR, kB, sky},
          {.kind = Kind::Kept, .kept = {0, 0, kW, kH}},
          {Kind::Sprite, 10.5f, 12.5f, 42.5f, 36.5f},
          {.kind = Kind::Kept, .kept = {0, 37, kW, kH}}}},
        {"a sky of two quads, the right one first, then tiles and a sprite",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, 50.5f, kT, kR, kB, sky},
          {.kind = Kind::Kept, .kept = {0, 0, 51, kH}, .beside = {51, 0, kW, kH}},
          {Kind::Bands, kL, kT, 50.5f, kB, sky},
          {.kind = Kind::Kept, .kept = {0, 0, kW, kH}},
          {Kind::Sprite, 8.5f, 4.5f, 72.5f, 52.5f, sky},
          {Kind::EndScene},
          {Kind::Kept}}},
        // Rows that differ (another tint, or rows placed otherwise) are not
        // joined: the first quad's are written.
        {"a sky of two quads whose rows differ",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, 30.5f, kB, sky},
          {Kind::Bands, 30.5f, kT, kR, kB, tint},
          {.kind = Kind::Kept, .kept = {31, 0, kW, kH}},
          {Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, 30.5f, kB, sky},
          {Kind::Bands, 30.5f, 3.5f, kR, kB + 4, sky},
          {.kind = Kind::Kept, .kept = {31, 0, kW, 4}},
          {Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, 30.5f, kB, sky},
          {Kind::Strip, 40, 0.5f, 40 + kTexW, 62.5f, sky},
          {.kind = Kind::Kept, .kept = {31, 1, 40, 63}}}},
        // Whatever else is drawn between the two finds the rows kept beside
        // written; so does a scene's end.
        {"a sky's first quad, then other draws over and beside its rows",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, 30.5f, kB, sky},
          {Kind::Sprite, 10.5f, 12.5f, 42.5f, 36.5f, tint},
          {.kind = Kind::Kept, .kept = {31, 37, kW, kH}},
          {Kind::Bands, 30.5f, kT, kR, kB, sky},
          {.kind = Kind::Kept, .kept = {31, 37, kW, kH}},
          {Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, 30.5f, kB, sky},
          {Kind::Line, 3, 60, 75, 4},
          {Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, 30.5f, kB, sky},
          {Kind::Added, 40.5f, 5.5f, 70.5f, 30.5f, tint},
          {.kind = Kind::Kept, .kept = {31, 31, kW, kH}},
          {Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, 30.5f, kB, sky},
          {Kind::EndScene},
          {Kind::Kept},
          {Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, 30.5f, kB, sky},
          {Kind::Bands, 20.5f, kT, kR, kB, sky},
          {.kind = Kind::Kept, .kept = {31, 0, kW, kH}},
          {Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, 10.5f, 30.5f, kB, sky},
          {.kind = Kind::Kept, .kept = {31, 11, kW, kH}}}},
        {"sprites of each loop over a sky kept as one value a row, each leaving the largest part around it",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, kR, kB, sky},
          {.kind = Kind::Kept, .kept = {0, 0, kW, kH}},
          {Kind::Sprite, 40.5f, 2.5f, 72.5f, 26.5f},
          {.kind = Kind::Kept, .kept = {0, 27, kW, kH}},
          {Kind::Sprite, 4.5f, 30.5f, 36.5f, 54.5f},
          {.kind = Kind::Kept, .kept = {37, 31, kW, 55}},
          {Kind::Sprite, 72.5f, 30.5f, 40.5f, 54.5f, sky},
          {.kind = Kind::Kept, .kept = {73, 31, kW, 55}},
          {Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, kR, kB, tint},
          {Kind::Bands, kL, 20.5f, kR, kB, sky},
          {.kind = Kind::Kept, .kept = {0, 0, kW, 21}},
          {Kind::Sprite, 8.5f, 4.5f, 72.5f, 52.5f, sky},
          {.kind = Kind::Kept, .kept = {0, 0, kW, 5}},
          {Kind::Sprite, 20.25f, 44.5f, 51.75f, 70.5f, tint},
          {Kind::EndScene},
          {Kind::Kept}}},
        {"sprites cut off at the target's sides, rows not whole steps, over a sky kept as one value a row",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, kR, kB, sky},
          {Kind::Sprite, 60.5f, 2.5f, 92.5f, 26.5f},
          {.kind = Kind::Kept, .kept = {0, 27, kW, kH}},
          {Kind::Sprite, 27.5f, 30.5f, -4.5f, 54.5f},
          {.kind = Kind::Kept, .kept = {28, 31, kW, 55}},
          {Kind::Sprite, 70.5f, 30.5f, 102.5f, 54.5f, sky},
          {.kind = Kind::Kept, .kept = {28, 31, 71, 55}},
          {Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, kR, kB, sky},
          // Magnified three times down the rows (every third row samples
          // one texture row as it is) and twice across.
          {Kind::Sprite, 8.5f, -4.5f, 72.5f, 67.5f, tint},
          {.kind = Kind::Kept, .kept = {0, 0, 9, kH}},
          {Kind::EndScene},
          {Kind::Kept}}},
        {"a tinted sprite cut off at the target's side, rows not whole steps, over a sky kept as one value a row",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, kR, kB, sky},
          {Kind::Sprite, 60.5f, 2.5f, 92.5f, 26.5f, tint},
          {.kind = Kind::Kept, .kept = {0, 27, kW, kH}},
          {Kind::EndScene},
          {Kind::Kept}}},
        {"bands over the middle of a fill, sprites over and beside what is left",
         {{Kind::Fill, kL, kT, kR, kB, 0xFF336699},
          {Kind::Bands, 10.5f, 8.5f, 50.5f, 40.5f, tint},
          {.kind = Kind::Kept, .kept = {0, 41, kW, kH}},
          {Kind::Sprite, 60.5f, 2.5f, 70.5f, 20.5f},
          {Kind::Sprite, 5.5f, 38.5f, 30.5f, 60.5f},
          {.kind = Kind::Kept, .kept = {31, 41, kW, 61}}}},
        {"bands beside a fill of part of the target, then added over its edge",
         {{Kind::Fill, 20.5f, 10.5f, 60.5f, 50.5f, black},
          {Kind::Bands, kL, kT, 15.5f, kB, sky},
          {.kind = Kind::Kept, .kept = {21, 11, 61, 51}},
          {Kind::Added, 10.5f, 5.5f, 40.5f, 30.5f, tint},
          {.kind = Kind::Kept, .kept = {21, 31, 61, 51}},
          {Kind::EndScene},
          {Kind::Kept}}},
        {"a fill over a fill, bands of every alpha over both, a blended fill",
         {{Kind::Fill, 20.5f, 10.5f, 60.5f, 50.5f, 0xFF102030},
          {Kind::Fill, kL, kT, kR, kB, 0xFFE0D0C0},
          {.kind = Kind::Kept, .kept = {0, 0, kW, kH}},
          {Kind::Bands, kL, kT, kR, 30.5f, kWhite},
          {Kind::Blended, 5.5f, 35.5f, 70.5f, 55.5f, 0x80FF0000},
          {Kind::Bands, kL, 30.5f, kR, kB, tint}}},
        {"a line and a turned sprite over a fill",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Line, 3, 60, 75, 4},
          {Kind::Kept},
          {Kind::Fill, 10.5f, 10.5f, 70.5f, 50.5f, 0xFF445566},
          {Kind::Turned, 20.5f, 20.5f, 52.5f, 44.5f},
          {Kind::Bands, kL, kT, kR, kB, sky}}},
        {"two fills side by side",
         {{Kind::Fill, kL, kT, 20.5f, kB, 0xFF102030},
          {Kind::Fill, 20.5f, kT, kR, kB, black},
          {.kind = Kind::Kept, .kept = {21, 0, kW, kH}},
          {Kind::Bands, kL, kT, kR, kB, sky}}},
        {"a fill apart from a kept one, which is written: the newer is kept",
         {{Kind::Fill, kL, kT, 20.5f, kB, 0xFF102030},
          {Kind::Fill, 40.5f, kT, kR, kB, black},
          {.kind = Kind::Kept, .kept = {41, 0, kW, kH}},
          {Kind::Bands, kL, kT, kR, kB, sky}}},
        // Each row of a texture of one row (1:1 across, half between texels)
        // comes from its sample and the value the row is owed: rows owed
        // the same value come out alike.
        {"a texture of one row stretched down over a fill",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Strip, 4, 3.5f, 4 + kTexW, 60.5f, tint},
          {Kind::Strip, 30, 1.5f, 30 + kTexW, 50.5f, sky},
          {Kind::EndScene},
          {Kind::Kept}}},
        {"a texture of one row stretched down over a sky kept as one value a row",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Bands, kL, kT, kR, kB, sky},
          {Kind::Strip, 4, 3.5f, 4 + kTexW, 60.5f, tint},
          {Kind::Strip, 40, 0.5f, 40 + kTexW, 62.5f, sky},
          {Kind::EndScene},
          {Kind::Kept}}},
        {"a fill of part of a fill",
         {{Kind::Fill, kL, kT, kR, kB, black},
          {Kind::Fill, 20.5f, 10.5f, 60.5f, 50.5f, 0xFF445566},
          {.kind = Kind::Kept, .kept = {21, 11, 61, 51}},
          {Kind::Bands, kL, kT, kR, kB, sky}}},
    };
    const Rig untouched(false, bands);
    for (const auto& c : cases) {
        for (const Shape shape : {Shape::Strip, Shape::List}) {
            SCOPED_TRACE(testing::Message() << c.name << kShapeNames[int(shape)]);
            Rig fast(true, bands), general(false, bands);
            for (Rig* rig : {&fast, &general}) {
                SetSampling(*rig, true, false, BlendInvSrcAlpha);
                // Sprites of a texture whose rows are not of one value.
                std::shared_ptr<Texture3D> sprite;
                ASSERT_EQ(rig->device.CreateTexture(kTexW, kTexH, TextureA8R8G8B8, sprite), D3DCode::Ok);
                TextureLock lock;
                ASSERT_EQ(sprite->Lock(lock), D3DCode::Ok);
                const std::vector<uint32_t> texels = SpriteTexels(false);
                for (int y = 0; y < kTexH; ++y)
                    std::memcpy(lock.pixels + y * lock.pitch, &texels[size_t(y * kTexW)], size_t(kTexW) * 4);
                sprite->Unlock();
                // A texture of one texel row, of varied alpha and colour.
                std::shared_ptr<Texture3D> oneRow;
                ASSERT_EQ(rig->device.CreateTexture(kTexW, 1, TextureA8R8G8B8, oneRow), D3DCode::Ok);
                ASSERT_EQ(oneRow->Lock(lock), D3DCode::Ok);
                for (int x = 0; x < kTexW; ++x) {
                    const uint32_t texel = alphas[x % 9] << 24 | uint32_t(x * 9) << 16 | uint32_t(200 - x * 3) << 8 |
                                           uint32_t(x * 53 & 255);
                    std::memcpy(lock.pixels + x * 4, &texel, 4);
                }
                oneRow->Unlock();
                for (size_t i = 0; i < c.steps.size(); ++i) {
                    const Step& s = c.steps[i];
                    SCOPED_TRACE(testing::Message() << "step " << i << (rig == &fast ? " fast" : " general"));
                    SoftDevice3D& device = rig->device;
                    const auto quad = [&](uint32_t colour) {
                        const SpriteCase q{"", s.x0, s.y0, s.x1, s.y1, 0, 0, 1, 1, {colour, colour, colour, colour},
                                           s.kind == Kind::Turned ? 0.4f : 0.0f};
                        DrawCase(*rig, q, shape);
                    };
                    device.SetTexture(0, s.kind == Kind::Fill || s.kind == Kind::Blended || s.kind == Kind::Line
                                             ? nullptr
                                         : s.kind == Kind::Sprite || s.kind == Kind::Turned ? sprite.get()
                                         : s.kind == Kind::Strip                            ? oneRow.get()
                                                                                            : rig->texture.get());
                    device.SetRenderState(RenderState::DestBlend, s.kind == Kind::Added ? BlendOne : BlendInvSrcAlpha);
                    switch (s.kind) {
                    case Kind::Fill:
                    case Kind::Blended:
                    case Kind::Bands:
                    case Kind::Added:
                    case Kind::Sprite:
                    case Kind::Strip:
                    case Kind::Turned: quad(s.colour); break;
                    case Kind::Line: {
                        const TLVertex line[] = {{s.x0, s.y0, 0, 1, 0xFF20C040, 0, 0, 0},
                                                 {s.x1, s.y1, 0, 1, 0xFF20C040, 0, 0, 0}};
                        ASSERT_EQ(device.DrawPrimitive(PrimitiveType::LineStrip, kFormatTLVertex, line, 2), D3DCode::Ok);
                        break;
                    }
                    case Kind::Kept: {
                        if (rig != &fast)
                            break;
                        PendingFill kept, beside;
                        const bool keeps = rig->target.TakeFill(kept);
                        const bool keepsBeside = rig->target.TakeFillBeside(beside);
                        ASSERT_EQ(keeps, s.kept.right > s.kept.left);
                        ASSERT_EQ(keepsBeside, s.beside.right > s.beside.left);
                        const auto expectRect = [](const SurfaceRect& got, const SurfaceRect& want) {
                            EXPECT_EQ(got.left, want.left);
                            EXPECT_EQ(got.top, want.top);
                            EXPECT_EQ(got.right, want.right);
                            EXPECT_EQ(got.bottom, want.bottom);
                        };
                        if (keeps) {
                            expectRect(kept.rect, s.kept);
                            ASSERT_TRUE(rig->target.DeferFill(kept));
                        }
                        if (keepsBeside) {
                            expectRect(beside.rect, s.beside);
                            ASSERT_TRUE(rig->target.DeferFillBeside(std::move(beside)));
                        }
                        break;
                    }
                    case Kind::EndScene:
                        ASSERT_EQ(device.EndScene(), D3DCode::Ok);
                        ASSERT_EQ(device.BeginScene(), D3DCode::Ok);
                        break;
                    }
                }
            }
            int differing = 0;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x)
                    if (fast.target.PixelAt(x, y) != general.target.PixelAt(x, y) && ++differing <= 4)
                        ADD_FAILURE() << "pixel " << x << "," << y << " fast " << std::hex << fast.target.PixelAt(x, y)
                                      << " general " << general.target.PixelAt(x, y);
            EXPECT_EQ(differing, 0);
            EXPECT_NE(PixelsOf(general.target), PixelsOf(const_cast<Rig&>(untouched).target));
        }
    }
}

}  // namespace

// Columns limited (LimitColumns): every draw gives each pixel in the
// columns the one it gives without the limit and leaves every other pixel
// as it was, whichever loop draws it, with the limit's edges at the quad's
// edges, a column inside or outside them, one column wide, or past the
// target; a clear fills only the columns too.
TEST(SoftDevice3DTest, LimitedColumnsGetTheDrawsPixelsAndNoOthers) {
    constexpr float kTw = kTexW, kTh = kTexH;
    const uint32_t tint = 0xC080FF40, nearlyOpaque = 0xFEFFFFFF;
    const SpriteCase cases[] = {
        {"aligned", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"aligned tinted", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1, {tint, tint, tint, tint}},
        {"aligned nearly opaque", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1,
         {nearlyOpaque, nearlyOpaque, nearlyOpaque, nearlyOpaque}},
        {"on texel corners", 4, 5, 4 + kTw, 5 + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"on texel corners past the texture", 3, 2, 3 + 2 * kTw, 2 + 2 * kTh, -0.5f, -0.5f, 1.5f, 1.5f,
         {kWhite, kWhite, kWhite, kWhite}},
        {"stretched down nearly opaque", 3.5f, 1.5f, 3.5f + kTw, 61.5f, 0, 0, 1, 1,
         {nearlyOpaque, nearlyOpaque, nearlyOpaque, nearlyOpaque}},
        {"tinted, twice over the texture", 1.5f, 2.5f, 78.5f, 61.5f, 0.21f, 0.15f, 1.93f, 1.6f,
         {0xFF80C0E0, 0xFF80C0E0, 0xFF80C0E0, 0xFF80C0E0}},
        {"halved", 4, 5, 4 + kTw / 2, 5 + kTh / 2, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"a quarter texel across", 3.25f, 4.5f, 3.25f + kTw, 4.5f + kTh, 0, 0, 1, 1, {tint, tint, tint, tint}},
        {"mirrored", 3.5f + kTw, 4.5f, 3.5f, 4.5f + kTh, 0, 0, 1, 1, {kWhite, kWhite, kWhite, kWhite}},
        {"shaded", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1, {0xFFFF0000, 0x8000FF00, 0x400000FF, kWhite}},
        {"faded in down the rows", 3.5f, 4.5f, 3.5f + kTw, 4.5f + kTh, 0, 0, 1, 1,
         {0x58FFFFFF, kWhite, 0x58FFFFFF, kWhite}},
        {"turned far and tinted", 20, 18, 20 + kTw, 18 + kTh, 0, 0, 1, 1, {tint, tint, tint, tint}, 2.0f},
        {"stepped by a third", 2.5f, 3.5f, 74.5f, 40.5f, 0.1f, 0.05f, 0.9f, 0.95f, {kWhite, kWhite, kWhite, kWhite}},
        {"opaque fill", 5.5f, 6.5f, 70.5f, 50.5f, 0, 0, 1, 1, {0xFF4080C0, 0xFF4080C0, 0xFF4080C0, 0xFF4080C0}, 0,
         false},
        {"translucent fill", -3.5f, 6.5f, 90.5f, 50.5f, 0, 0, 1, 1, {0x7F4080C0, 0x7F4080C0, 0x7F4080C0, 0x7F4080C0},
         0, false},
        {"shaded fill", 5.5f, 6.5f, 70.5f, 50.5f, 0, 0, 1, 1, {0xFFFF0000, 0x8000FF00, 0x400000FF, kWhite}, 0, false},
    };
    // [left, right) of the limit: the aligned quads cover columns 4 to 35.
    const std::pair<int, int> limits[] = {{0, 80},  {4, 36},    {5, 35},  {3, 37}, {17, 18},
                                          {4, 5},   {35, 36},   {10, 30}, {36, 80}, {-20, 11},
                                          {60, 200}, {40, 41}};
    Rig untouched(false);
    const std::vector<uint32_t> before = PixelsOf(untouched.target);
    // The limited draw's pixels against the whole draw's: the same inside
    // the columns, the target's before outside them.
    const auto expectLimited = [&](Rig& limited, Rig& whole, int left, int right) {
        const std::vector<uint32_t> got = PixelsOf(limited.target), want = PixelsOf(whole.target);
        int differing = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const size_t at = size_t(y * kW + x);
                const uint32_t expected = x >= left && x < right ? want[at] : before[at];
                if (got[at] != expected && ++differing <= 4)
                    ADD_FAILURE() << "pixel " << x << "," << y << " got " << std::hex << got[at] << " expected "
                                  << expected;
            }
        EXPECT_EQ(differing, 0);
    };
    for (const auto& c : cases) {
        for (const bool linear : {false, true}) {
            for (const SpriteBlend& blend : kSpriteBlends) {
                for (const Shape shape : {Shape::Strip, Shape::Fan, Shape::List, Shape::ListOtherDiagonal}) {
                    for (const bool fastSpans : {true, false}) {
                        const auto prepare = [&](Rig& rig) {
                            if (!c.textured)
                                rig.device.SetTexture(0, nullptr);
                            rig.device.SetRenderState(RenderState::AlphaBlendEnable, c.blend ? 1 : 0);
                            SetSampling(rig, linear, false, blend.destBlend, blend.srcBlend);
                        };
                        Rig whole(fastSpans);
                        prepare(whole);
                        ASSERT_NO_FATAL_FAILURE(DrawCase(whole, c, shape));
                        for (const auto& [left, right] : limits) {
                            SCOPED_TRACE(testing::Message()
                                         << c.name << (linear ? " linear" : " point") << blend.name
                                         << kShapeNames[int(shape)] << (fastSpans ? "" : " general") << " columns "
                                         << left << "-" << right);
                            Rig limited(fastSpans);
                            prepare(limited);
                            limited.device.LimitColumns(left, right);
                            ASSERT_NO_FATAL_FAILURE(DrawCase(limited, c, shape));
                            expectLimited(limited, whole, left, right);
                        }
                    }
                }
            }
        }
    }
    // A line strip and a clear.
    const TLVertex line[3] = {{1.5f, 62.5f, 0, 1, 0xFFFFFF00, 0, 0, 0},
                              {40.2f, 2.5f, 0, 1, 0xFF00FFFF, 0, 0, 0},
                              {79.5f, 50.5f, 0, 1, 0xFFFF00FF, 0, 0, 0}};
    Rig whole(true);
    whole.device.SetTexture(0, nullptr);
    ASSERT_EQ(whole.device.DrawPrimitive(PrimitiveType::LineStrip, kFormatTLVertex, line, 3), D3DCode::Ok);
    for (const auto& [left, right] : limits) {
        SCOPED_TRACE(testing::Message() << "columns " << left << "-" << right);
        Rig limited(true), cleared(true), clearedWhole(true);
        limited.device.SetTexture(0, nullptr);
        limited.device.LimitColumns(left, right);
        ASSERT_EQ(limited.device.DrawPrimitive(PrimitiveType::LineStrip, kFormatTLVertex, line, 3), D3DCode::Ok);
        expectLimited(limited, whole, left, right);
        cleared.device.LimitColumns(left, right);
        ASSERT_EQ(cleared.device.Clear(0xFF336699), D3DCode::Ok);
        ASSERT_EQ(clearedWhole.device.Clear(0xFF336699), D3DCode::Ok);
        expectLimited(cleared, clearedWhole, left, right);
        // Lifted, the next draw writes everywhere again.
        cleared.device.UnlimitColumns();
        ASSERT_EQ(cleared.device.Clear(0xFF336699), D3DCode::Ok);
        expectLimited(cleared, clearedWhole, 0, kW);
    }
}

// Two targets' pixels, the first against the second, where the second
// must differ from the untouched target somewhere.
void ExpectSameTargets(Surface& fast, Surface& general, Surface& untouched) {
    const std::vector<uint32_t> got = PixelsOf(fast), want = PixelsOf(general), before = PixelsOf(untouched);
    int differing = 0;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i] != want[i] && ++differing <= 4)
            ADD_FAILURE() << "pixel " << i % size_t(fast.Width()) << "," << i / size_t(fast.Width()) << " fast "
                          << std::hex << got[i] << " general " << want[i];
    EXPECT_EQ(differing, 0);
    EXPECT_NE(want, before);
}

// Sprites drawn 1:1 through blend planes pass stretches of clear texels
// by the rows' record of which texels are clear, without reading them:
// from texels whose clear stretches are of every length from 1 to 17 and
// far longer, start and end on the words of that record (columns 31, 32,
// 63, 64 ...) and at the rows' ends, drawn whole and in part (a first
// column inside a word), forward and flipped left to right, on texel
// centres and on texel corners (the planes of the means), at the tints the
// planes take, over the target and over a fill left to it, the span loops
// give the pixels of the general pipeline.
TEST(SoftDevice3DTest, SpritesWithStretchesOfClearTexelsGiveThePixelsOfTheGeneralPipeline) {
    constexpr int kSw = 150, kSh = 9, kTargetW = 180, kTargetH = 24;
    Texels texture{kSw, kSh, {}};
    for (int y = 0; y < kSh; ++y)
        for (int x = 0; x < kSw; ++x) {
            // Clear stretches of 1, 2, ... 17 texels, each after a shown one.
            int n = 1, at = 0;
            while (at + n + 1 <= x) {
                at += n + 1;
                ++n;
            }
            const bool stretch = x != at;
            const uint32_t alphas[kSh] = {
                x % 32 == 0 || x % 32 == 31 || x == kSw - 1 ? 255u : 0u,  // shown only at the words' ends
                stretch ? 0u : 255u,
                stretch ? 0u : x % 3 == 0 ? 254u : 160u,
                x == kSw - 1 ? 255u : 0u,  // one texel, the last
                x == 0 ? 254u : 0u,        // one texel, the first
                x < 70 ? 255u : 0u,
                x < 9 || (x >= 49 && x < 119) ? 0u : x % 2 == 0 ? 254u : 255u,
                uint32_t(x * 37 % 256),  // no stretch: no checks
                0u,                      // all clear
            };
            texture.argb.push_back(alphas[y] << 24 | uint32_t(x * 5 + 3) << 16 | uint32_t(220 - y * 20) << 8 |
                                   uint32_t((x * 29 + y * 11) & 255));
        }
    struct Part {
        const char* name;
        int first, width;  // texel columns shown
    };
    const Part parts[] = {{"whole", 0, kSw}, {"from column 29", 29, 100}, {"from column 33 to 64", 33, 31}};
    Surface untouched(kTargetW, kTargetH, PixelFormat::Xrgb8888());
    {
        Rig paint(false, texture, kTargetW, kTargetH);
        const std::vector<uint32_t> pixels = PixelsOf(paint.target);
        SurfaceLock lock;
        ASSERT_EQ(untouched.Lock(lock), SurfaceCode::Ok);
        for (int y = 0; y < kTargetH; ++y)
            std::memcpy(lock.pixels + y * lock.pitch, &pixels[size_t(y * kTargetW)], size_t(kTargetW) * 4);
        untouched.Unlock();
    }
    for (const Part& part : parts) {
        for (const bool flipped : {false, true}) {
            for (const float offset : {0.0f, 0.5f}) {
                for (const uint32_t tint : {kWhite, 0xFEFFFFFFu, 0xFEFFEEDCu, 0xFFC0E0A0u}) {
                    for (const bool overFill : {false, true}) {
                        for (const bool wide : {false, true}) {
                            SCOPED_TRACE(testing::Message()
                                         << part.name << (flipped ? " flipped" : "")
                                         << (offset == 0 ? " on texel corners" : " on texel centres") << std::hex
                                         << " tint " << tint << (overFill ? " over a fill" : "")
                                         << (wide ? " wide" : " narrow"));
                            SoftDevice3D::AllowWideSpans(wide);
                            const float u0 = float(part.first) / kSw, u1 = float(part.first + part.width) / kSw;
                            const float x0 = 7 - offset, y0 = 6 - offset;
                            const SpriteCase c = {"", x0, y0, x0 + float(part.width), y0 + kSh, flipped ? u1 : u0,
                                                  0, flipped ? u0 : u1, 1, {tint, tint, tint, tint}};
                            const SpriteCase fill = {"", -0.5f, -0.5f, kTargetW - 0.5f, kTargetH - 0.5f, 0, 0, 1, 1,
                                                     {0xFF305070, 0xFF305070, 0xFF305070, 0xFF305070}};
                            Rig fast(true, texture, kTargetW, kTargetH), general(false, texture, kTargetW, kTargetH);
                            // Twice, in two scenes: the planes are made the second time.
                            for (Rig* rig : {&fast, &general}) {
                                SetSampling(*rig, true, false, BlendInvSrcAlpha);
                                for (int round = 0; round < 2; ++round) {
                                    if (round == 1) {
                                        rig->device.EndScene();
                                        rig->PaintBackground();
                                        rig->device.BeginScene();
                                    }
                                    DrawCaseOverFill(*rig, fill, c, overFill);
                                }
                                rig->device.EndScene();
                            }
                            ExpectSameTargets(fast.target, general.target, untouched);
                        }
                    }
                }
            }
        }
    }
    SoftDevice3D::AllowWideSpans(true);
}

// Filtered draws 1:1 on whole columns whose spans are not a rectangle's
// rows (a slope's fan of triangles, each row its own span), and rectangles
// placed a fraction of a row down whose rows' texel rows are each found on
// their own: their samples are the texture's means (half between texels
// both ways, or half across and any weight down), which once made stand
// for the filtered loop. Drawn twice in two scenes (the row means are made
// the second time), at the edges of the texture where addressing clamps
// or wraps, the span loops give the pixels of the general pipeline.
TEST(SoftDevice3DTest, SlopesAndRowsOnWholeColumnsGiveThePixelsOfTheGeneralPipeline) {
    constexpr float kTw = kTexW, kTh = kTexH;
    const uint32_t tints[] = {kWhite, 0xFEFFFAE8u, 0xC080FF40u};
    for (const float down : {0.0f, 0.25f, 0.4f, 0.5f, 0.6f, 0.75f}) {
        for (const bool slope : {true, false}) {
            for (const uint32_t tint : tints) {
                for (const bool wrap : {false, true}) {
                    for (const bool wide : {false, true}) {
                        SCOPED_TRACE(testing::Message() << (slope ? "a slope" : "a rectangle") << " " << down
                                                        << " of a row down" << std::hex << " tint " << tint
                                                        << (wrap ? " wrap" : " clamp") << (wide ? " wide" : " narrow"));
                        SoftDevice3D::AllowWideSpans(wide);
                        // The texture 1:1 from (x0, y0), its right side rising
                        // by rise rows: the corners' texel coordinates follow
                        // their places.
                        const float x0 = 6, y0 = 9 + down, rise = slope ? 7.0f : 0.0f;
                        const auto vertex = [&](float x, float y) {
                            return TLVertex{x, y, 0, 1, tint, 0, (x - x0) / kTw, (y - y0) / kTh};
                        };
                        const TLVertex fan[] = {vertex(x0, y0), vertex(x0 + kTw, y0 - rise),
                                                vertex(x0 + kTw, y0 + kTh), vertex(x0, y0 + kTh)};
                        Rig fast(true), general(false), untouched(false);
                        for (Rig* rig : {&fast, &general}) {
                            SetSampling(*rig, true, wrap, BlendInvSrcAlpha);
                            // The means are made in the second scene, their
                            // tinted texels in the third.
                            for (int round = 0; round < 3; ++round) {
                                if (round > 0) {
                                    rig->device.EndScene();
                                    rig->PaintBackground();
                                    rig->device.BeginScene();
                                }
                                ASSERT_EQ(
                                    rig->device.DrawPrimitive(PrimitiveType::TriangleFan, kFormatTLVertex, fan, 4),
                                    D3DCode::Ok);
                            }
                            rig->device.EndScene();
                        }
                        ExpectSameTargets(fast.target, general.target, untouched.target);
                    }
                }
            }
        }
    }
    SoftDevice3D::AllowWideSpans(true);
}

// Filtered rectangles 1:1 across at fractional places (both weights not
// 0), whose rows step one texture row down (or less, or up): each texture
// row is mixed along once and each row of pixels lerps between two such
// rows. From a texture whose rows hold stretches of clear texels (of
// colours other than black), opaque ones, ones at 254 and see-through ones,
// and a row all clear between rows that are not, drawn whole (the pixels
// at either end need addressing) and in part (runs starting and ending off
// the 8-pixel steps), cut at the top and left, magnified down and flipped
// upside down, under tints (alpha 254 with a colour, as backdrops are
// drawn), over the target and over a fill left owed to it, with clamped
// and wrapped addressing, every sprite blend, and the device's columns
// limited (as a band of a scene is drawn again) or not: the span loops
// give the pixels of the general pipeline.
TEST(SoftDevice3DTest, FilteredRectanglesOfTextureRowsMixedOnceGiveThePixelsOfTheGeneralPipeline) {
    constexpr int kSw = 61, kSh = 13;
    const Texels texture = PatternedTexels(kSw, kSh, 4, 15, [](int x, int y) {
        // Below the kinds' rows, clear columns and a clear stretch.
        const uint32_t rest = x % 11 == 0 || (y == 11 && x >= 8 && x < 24) ? 0u : 255u;
        return KindedAlpha({3, 20, 36, 3, 6, 9, 30, 44}, x, y, rest);
    });
    constexpr float kTw = kSw, kTh = kSh;
    const struct {
        const char* name;
        float x0, y0, x1, y1, u0, v0, u1, v1;
    } placements[] = {
        {"whole", 5.3f, 4.6f, 5.3f + kTw, 4.6f + kTh, 0, 0, 1, 1},
        {"part", 11.7f, 3.2f, 11.7f + 43, 3.2f + 11, 7 / kTw, 1 / kTh, 50 / kTw, 12 / kTh},
        {"part from column 13", 2.45f, 20.85f, 2.45f + 29, 20.85f + 9, 13 / kTw, 2 / kTh, 42 / kTw, 11 / kTh},
        {"cut at the top and left", -6.4f, -3.3f, -6.4f + kTw, -3.3f + kTh, 0, 0, 1, 1},
        {"magnified down", 8.9f, 30.4f, 8.9f + kTw, 30.4f + 2 * kTh, 0, 0, 1, 1},
        {"flipped upside down", 6.2f, 40.7f, 6.2f + kTw, 40.7f + kTh, 0, 1, 1, 0},
    };
    Rig untouched(false, texture);
    for (const auto& at : placements) {
        for (const uint32_t tint : {kWhite, 0xFEFFEEDCu, 0xFEFFFFFFu, 0xC080FF40u}) {
            const SpriteCase c = {at.name, at.x0, at.y0, at.x1, at.y1, at.u0, at.v0, at.u1, at.v1,
                                  {tint, tint, tint, tint}};
            const SpriteCase fill = {"", -0.5f, -0.5f, kW - 0.5f, kH - 0.5f, 0, 0, 1, 1,
                                     {0xFF305070, 0xFF305070, 0xFF305070, 0xFF305070}};
            for (const bool wrap : {false, true}) {
                for (const SpriteBlend& blend : kSpriteBlends) {
                    for (const bool overFill : {false, true}) {
                        // Columns [left, right) written: all, from inside the
                        // first pixels (whose texels need addressing), or a
                        // stretch starting and ending off the 8-pixel steps.
                        for (const auto& [left, right] : {std::pair{0, kW}, std::pair{6, 71}, std::pair{17, 53}}) {
                            for (const bool wide : {false, true}) {
                                SCOPED_TRACE(testing::Message()
                                             << at.name << std::hex << " tint " << tint << (wrap ? " wrap" : " clamp")
                                             << blend.name << (overFill ? " over a fill" : "") << std::dec
                                             << " columns " << left << "-" << right << (wide ? " wide" : " narrow"));
                                SoftDevice3D::AllowWideSpans(wide);
                                Rig fast(true, texture), general(false, texture);
                                for (Rig* rig : {&fast, &general}) {
                                    SetSampling(*rig, true, wrap, blend.destBlend, blend.srcBlend);
                                    if (right - left < kW)
                                        rig->device.LimitColumns(left, right);
                                    DrawCaseOverFill(*rig, fill, c, overFill);
                                    rig->device.EndScene();
                                }
                                ExpectSamePixels(fast, general, untouched);
                            }
                        }
                    }
                }
            }
        }
    }
    SoftDevice3D::AllowWideSpans(true);
}

// Filtered rectangles magnified (or near 1:1) whose columns do not step
// exactly, so that each row's second part (from where the quad's diagonal
// crosses it) steps from its own u: the rows down the rectangle read each
// texture row more than once at nearly the same columns, and each texture
// row is mixed along once for the rows that read it at the same ones. As a
// level's landmark is drawn (1.5 across, 224/150 down, on whole columns
// and a fraction of a row down) and at other scales across and down (1:1
// down, 65/64, a part of the texture), at fractional places, flipped either
// way, reaching past the texture, cut by the target's edges, and minified
// down (no rows shared) beside them; from textures with stretches of clear
// texels (of colours other than black), opaque ones, ones at 254 and
// see-through ones, with a clear margin (which clamped addressing leaves
// clear) or not; under white, 254 and coloured tints, with clamped and
// wrapped addressing, every sprite blend, over the target and over a fill
// left owed to it, sent on either diagonal: the span loops give the pixels
// of the general pipeline.
TEST(SoftDevice3DTest, MagnifiedRectanglesOfTextureRowsMixedOnceGiveThePixelsOfTheGeneralPipeline) {
    const auto texels = [](int width, int height, bool clearMargin) {
        return PatternedTexels(width, height, 9, 11, [=](int x, int y) {
            const bool margin = x == 0 || y == 0 || x == width - 1 || y == height - 1;
            return margin && clearMargin ? 0u : KindedAlpha({4, 5, 14, 6, 10, 13, 12, 9}, x, y, 255u);
        });
    };
    const Texels textures[] = {texels(23, 17, false), texels(26, 15, true)};
    const Placement placements[] = {
        {"1.5 across and 224/150 down, on whole columns", 6.0f, 3.16f, 1.5f, 224 / 150.f, 0, 0, 1, 1},
        {"1.5 across and 224/150 down, on pixel edges", 5.5f, 4.14f, 1.5f, 224 / 150.f, 0, 0, 1, 1},
        {"65/64 across and 66/64 down", 3.3f, 2.6f, 65 / 64.f, 66 / 64.f, 0, 0, 1, 1},
        {"1.3 across and 1 down", 7.7f, 5.25f, 1.3f, 1, 0, 0, 1, 1},
        {"2.3 across and 1.7 down, a part of the texture", 2.6f, 1.45f, 2.3f, 1.7f, 0.2f, 0.1f, 0.8f, 0.9f},
        {"1.5 across and 1.4 down, flipped left to right", 4.2f, 3.7f, 1.5f, 1.4f, 1, 0, 0, 1},
        {"1.5 across and 1.4 down, flipped upside down", 6.6f, 2.3f, 1.5f, 1.4f, 0, 1, 1, 0},
        {"1.6 across and 1.2 down, past the texture", 3.4f, 2.9f, 1.6f, 1.2f, -0.2f, -0.15f, 1.2f, 1.15f},
        {"1.5 across and 1.5 down, cut at the top and left", -9.4f, -7.7f, 1.5f, 1.5f, 0, 0, 1, 1},
        {"1.5 across and 1.5 down, cut at the bottom and right", kW - 20.3f, kH - 14.6f, 1.5f, 1.5f, 0, 0, 1, 1},
        {"1.5 across and 0.8 down", 4.9f, 6.35f, 1.5f, 0.8f, 0, 0, 1, 1},
    };
    const uint32_t tints[] = {kWhite, 0xFEFFFFFFu, 0xFEFFEEDCu, 0xC080FF40u};
    const auto check = [](const Texels& texture, const Rig& untouched, const SpriteCase& c) {
        const SpriteCase fill = {"", -0.5f, -0.5f, kW - 0.5f, kH - 0.5f, 0, 0, 1, 1,
                                 {0xFF305070, 0xFF305070, 0xFF305070, 0xFF305070}};
        for (const bool wrap : {false, true}) {
            for (const SpriteBlend& blend : kSpriteBlends) {
                for (const bool overFill : {false, true}) {
                    for (const Shape shape : {Shape::List, Shape::ListOtherDiagonal}) {
                        SCOPED_TRACE(testing::Message()
                                     << texture.width << "x" << texture.height << ", " << c.name << std::hex
                                     << " tint " << c.corner[0] << (wrap ? " wrap" : " clamp") << blend.name
                                     << (overFill ? " over a fill" : "") << kShapeNames[int(shape)]);
                        Rig fast(true, texture), general(false, texture);
                        for (Rig* rig : {&fast, &general}) {
                            SetSampling(*rig, true, wrap, blend.destBlend, blend.srcBlend);
                            if (overFill) {
                                rig->device.SetTexture(0, nullptr);
                                DrawCase(*rig, fill, Shape::List);
                                rig->device.SetTexture(0, rig->texture.get());
                            }
                            DrawCase(*rig, c, shape);
                            rig->device.EndScene();
                        }
                        ExpectSamePixels(fast, general, untouched);
                    }
                }
            }
        }
    };
    ForEachPlacedCase(textures, placements, tints, check);
}
