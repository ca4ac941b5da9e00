// The OpenGL device draws the same scene as the software reference device
// within a small tolerance (it runs on Mesa's software rasteriser through
// SDL's offscreen video driver; the test is skipped where no OpenGL context
// can be made).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <cstring>
#include <vector>

#include "platform/draw/device3d.hpp"
#include "platform/draw/soft3d/soft_device3d.hpp"
#include "tests/support/gl_sanitizer.hpp"

using namespace Platform;

namespace {

constexpr int kW = 96, kH = 64;

// Each device makes its own copy, since textures belong to the device that draws with them. The
// texels depend only on position, size and format, so both copies hold the same picture. EXPECT is
// used because ASSERT cannot return from a function that gives back a value.
std::shared_ptr<Texture3D> MakeTexture(Device3D& device, int w, int h, uint32_t format) {
    std::shared_ptr<Texture3D> t;
    EXPECT_EQ(device.CreateTexture(w, h, format, t), D3DCode::Ok);
    TextureLock lock;
    EXPECT_EQ(t->Lock(lock), D3DCode::Ok);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The pitch counts bytes from row to row and need not equal the width times the texel
            // size.
            uint8_t* at = lock.pixels + y * lock.pitch + x * TextureBytesPerPixel(format);
            // Indices stay within 0 to 3, the four entries filled in below: x 3, y 1 gives 5 & 3 =
            // 1, the half transparent green.
            if (format == TexturePalette8) {
                *at = uint8_t((x + 2 * y) & 3);
            } else {
                // Alpha varies from texel to texel and wraps at 256 (x 7, y 0 gives 259, so 3).
                // Red rises to the right, green downwards, and blue is a checkerboard of 0 and
                // 200, which shows up filtering and swapped axes.
                const uint32_t p = uint32_t((x * 37 + y * 11) & 255) << 24 | uint32_t(x * 255 / w) << 16 |
                                   uint32_t(y * 255 / h) << 8 | uint32_t((x ^ y) & 1) * 200;
                std::memcpy(at, &p, 4);
            }
        }
    }
    t->Unlock();
    if (format == TexturePalette8) {
        // The entries from 4 on stay zero, as no texel refers to them. The alphas 255, 128, 0 and
        // 200 make blending show opaque, partly covered and invisible texels.
        PaletteEntry entries[256] = {};
        entries[0] = {255, 0, 0, 255};
        entries[1] = {0, 255, 0, 128};
        entries[2] = {0, 0, 255, 0};
        entries[3] = {255, 255, 255, 200};
        std::shared_ptr<TexturePalette> palette;
        EXPECT_EQ(device.CreatePalette(entries, palette), D3DCode::Ok);
        t->SetPalette(palette);
    }
    return t;
}

// The position is already in screen pixels; a w term of 1 keeps texture interpolation free of
// perspective. The specular colour comes last here for its default, but sits before u and v in the
// vertex.
TLVertex V(float x, float y, float u, float v, uint32_t diffuse, uint32_t specular = 0) {
    return {x, y, 0, 1, diffuse, specular, u, v};
}

// The scene: the renderer's blend modes over a textured, bilinear,
// modulated background, a palettised clamped sprite, a wrapped repeat,
// specular, and a second stage adding a texture.
void DrawScene(Device3D& device, Surface& target) {
    ASSERT_EQ(device.SetRenderTarget(&target), D3DCode::Ok);
    device.SetViewport({0, 0, kW, kH, 0, 1});
    ASSERT_EQ(device.BeginScene(), D3DCode::Ok);
    // The comparing test checks a pixel against this same colour, so both must change together.
    device.Clear(0xFF304050);
    // These pointers keep the textures alive while the device is handed only raw ones.
    const auto tex = MakeTexture(device, 16, 16, TextureA8R8G8B8);
    const auto pal = MakeTexture(device, 4, 4, TexturePalette8);
    device.SetRenderState(RenderState::AlphaBlendEnable, 1);
    device.SetRenderState(RenderState::CullMode, CullNone);
    // This stays on for the whole scene; vertices with a specular of 0 add nothing, so only the
    // wrapped quad shows it.
    device.SetRenderState(RenderState::SpecularEnable, 1);
    device.ModulateTextureByDiffuse(0);
    device.SetStageState(0, StageState::MagFilter, FilterLinear);
    device.SetStageState(0, StageState::MinFilter, FilterLinear);
    // Without clamping, filtering at u 0 or 1 would mix in texels from the opposite edge.
    device.SetStageState(0, StageState::AddressU, AddressClamp);
    device.SetStageState(0, StageState::AddressV, AddressClamp);
    device.SetTexture(0, tex.get());

    // Source and destination factors: ordinary transparency, adding, multiplying the target by the
    // source, and twice that product (source times target, summed from both sides).
    const uint32_t modes[4][2] = {{BlendSrcAlpha, BlendInvSrcAlpha},
                                  {BlendSrcAlpha, BlendOne},
                                  {BlendZero, BlendSrcColor},
                                  {BlendDestColor, BlendSrcColor}};
    for (int m = 0; m < 4; ++m) {
        device.SetRenderState(RenderState::SrcBlend, modes[m][0]);
        device.SetRenderState(RenderState::DestBlend, modes[m][1]);
        // The quads start at 2.5, 25.5, 48.5 and 71.5, each 20 wide with a gap of 3, so no blend
        // mode draws over another's result.
        const float x = 2.5f + 23.0f * m;
        const TLVertex quad[4] = {V(x, 2.5f, 0, 0, 0xFFFFC080), V(x, 30.5f, 0, 1, 0xC08080FF),
                                  V(x + 20, 2.5f, 1, 0, 0xFFFFFFFF), V(x + 20, 30.5f, 1, 1, 0x80FFFFFF)};
        ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, quad, 4), D3DCode::Ok);
    }

    // The loop leaves the doubling multiply set.
    device.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
    device.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
    // Palette alpha, point sampled.
    device.SetStageState(0, StageState::MagFilter, FilterPoint);
    device.SetStageState(0, StageState::MinFilter, FilterPoint);
    device.SetTexture(0, pal.get());
    // Four texels over 24 pixels give six pixels each, and pixel centres fall at odd twelfths of a
    // texel, never on an edge where point sampling could go either way.
    const TLVertex palQuad[4] = {V(3.5f, 34.5f, 0, 0, 0xFFFFFFFF), V(3.5f, 58.5f, 0, 1, 0xFFFFFFFF),
                                 V(27.5f, 34.5f, 1, 0, 0xFFFFFFFF), V(27.5f, 58.5f, 1, 1, 0xFFFFFFFF)};
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, palQuad, 4), D3DCode::Ok);

    // Wrapped repeat with a specular add.
    device.SetStageState(0, StageState::AddressU, AddressWrap);
    device.SetStageState(0, StageState::AddressV, AddressWrap);
    device.SetTexture(0, tex.get());
    // Two repeats of 16 texels over 32 pixels, and one and a half over 24, give one texel per
    // pixel. The specular colour changes from left to right, so its interpolation is compared too.
    const TLVertex wrapQuad[4] = {V(31.5f, 34.5f, 0, 0, 0xFFFFFFFF, 0xFF402000), V(31.5f, 58.5f, 0, 1.5f, 0xFFFFFFFF, 0xFF402000),
                                  V(63.5f, 34.5f, 2, 0, 0xFFFFFFFF, 0xFF002040), V(63.5f, 58.5f, 2, 1.5f, 0xFFFFFFFF, 0xFF002040)};
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, wrapQuad, 4), D3DCode::Ok);

    // Second stage adds the palettised texture through its own coordinates
    // (stage 0 filtered again: point samples exactly on texel edges are
    // ties that rasterisers may break either way).
    device.SetStageState(0, StageState::MagFilter, FilterLinear);
    device.SetStageState(0, StageState::MinFilter, FilterLinear);
    device.SetStageState(0, StageState::AddressU, AddressClamp);
    device.SetStageState(0, StageState::AddressV, AddressClamp);
    device.SetStageState(1, StageState::ColorOp, OpAdd);
    device.SetStageState(1, StageState::ColorArg1, ArgTexture);
    device.SetStageState(1, StageState::ColorArg2, ArgCurrent);
    // Only colour is added; the alpha used for blending remains the one from stage 0.
    device.SetStageState(1, StageState::AlphaOp, OpDisable);
    device.SetStageState(1, StageState::TexCoordIndex, 1);
    device.SetStageState(1, StageState::AddressU, AddressWrap);
    device.SetStageState(1, StageState::AddressV, AddressWrap);
    device.SetTexture(1, pal.get());
    // The first coordinate pair spans stage 0's texture once, the second runs to 2 so that stage 1
    // repeats. The grey diffuse halves stage 0's colour, leaving room for the sum before it
    // saturates.
    const DualTexVertex dual[4] = {{67.5f, 34.5f, 0, 1, 0xFF808080, 0, 0, 0, 0},
                                   {67.5f, 58.5f, 0, 1, 0xFF808080, 0, 1, 0, 2},
                                   {91.5f, 34.5f, 0, 1, 0xFF808080, 1, 0, 2, 0},
                                   {91.5f, 58.5f, 0, 1, 0xFF808080, 1, 1, 2, 2}};
    ASSERT_EQ(device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatDualVertex, dual, 4), D3DCode::Ok);
    ASSERT_EQ(device.EndScene(), D3DCode::Ok);
    device.SyncTarget();
}

TEST(Device3DGlTest, SameSceneAsTheSoftwareDeviceWithinTolerance) {
    if (kGlUnderSanitizer)
        GTEST_SKIP() << "OpenGL cases run without the sanitizers";
    // SDL reads the variable when its video starts, so it must be set before the device is made.
    // An existing display or driver choice is respected.
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto gl = CreateDevice3D(Device3DKind::Gl);
    ASSERT_NE(gl, nullptr);
    // The factory can hand back another backend, and comparing that with the software device would
    // say nothing about OpenGL.
    if (std::string(gl->BackendName()) != "gl")
        GTEST_SKIP() << "no OpenGL context here";
    SoftDevice3D soft;
    Surface softTarget(kW, kH, PixelFormat::Xrgb8888());
    Surface glTarget(kW, kH, PixelFormat::Xrgb8888());
    DrawScene(soft, softTarget);
    DrawScene(*gl, glTarget);

    int far = 0, differing = 0;
    int worst = 0;
    for (int y = 0; y < kH; ++y) {
        for (int x = 0; x < kW; ++x) {
            const uint32_t a = softTarget.PixelAt(x, y), b = glTarget.PixelAt(x, y);
            int d = 0;
            // The largest difference among the three colour bytes counts; the top byte is unused
            // in this format. For 304050 against 304856 the differences are 0, 8 and 6, giving 8.
            for (int shift = 0; shift < 24; shift += 8)
                d = std::max(d, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
            worst = std::max(worst, d);
            differing += d > 0;
            // A difference of 6 is still tolerated, 7 is not; at most 61 of the 6144 pixels may
            // exceed it.
            far += d > 6;
        }
    }
    // Prints a map of the differences, with # beyond the tolerance, a dot for smaller ones and a
    // blank for equal pixels. Every other row is left out because characters are taller than wide.
    if (std::getenv("ORVO_GL_TEST_DUMP")) {
        for (int y = 0; y < kH; y += 2) {
            std::string line;
            for (int x = 0; x < kW; ++x) {
                const uint32_t a = softTarget.PixelAt(x, y), b = glTarget.PixelAt(x, y);
                int d = 0;
                for (int shift = 0; shift < 24; shift += 8)
                    d = std::max(d, std::abs(int((a >> shift) & 255) - int((b >> shift) & 255)));
                line += d > 6 ? '#' : (d > 0 ? '.' : ' ');
            }
            std::printf("%s|\n", line.c_str());
        }
        // The three samples lie in the first blended quad, in the wrapped quad and on the bare
        // background.
        std::printf("soft %08x gl %08x\n", softTarget.PixelAt(10, 10), glTarget.PixelAt(10, 10));
        std::printf("soft %08x gl %08x\n", softTarget.PixelAt(40, 40), glTarget.PixelAt(40, 40));
        std::printf("soft %08x gl %08x\n", softTarget.PixelAt(1, 1), glTarget.PixelAt(1, 1));
    }
    // Bilinear weights and blend rounding differ by a few steps; edges of
    // the two rasterisers agree.
    EXPECT_LE(far, kW * kH / 100) << "worst channel difference " << worst << ", pixels differing " << differing;
    // The scene is not trivially equal to the cleared background.
    EXPECT_NE(softTarget.PixelAt(10, 10), 0xFF304050u);
}

// The scene has no clear, so whatever it does not cover must still show what the CPU wrote.
TEST(Device3DGlTest, CpuDrawingBetweenScenesIsKept) {
    if (kGlUnderSanitizer)
        GTEST_SKIP() << "OpenGL cases run without the sanitizers";
    if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER"))
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
    auto gl = CreateDevice3D(Device3DKind::Gl);
    if (std::string(gl->BackendName()) != "gl")
        GTEST_SKIP() << "no OpenGL context here";
    Surface target(8, 8, PixelFormat::Rgb565());
    ASSERT_EQ(gl->SetRenderTarget(&target), D3DCode::Ok);
    gl->SetViewport({0, 0, 8, 8, 0, 1});
    SurfaceRect r{0, 0, 4, 8};
    // The fill comes after the target was set, so a copy of the pixels taken at that moment would
    // lack the red.
    target.ColorFill(&r, 0xF800);  // the CPU draws red into the left half
    ASSERT_EQ(gl->BeginScene(), D3DCode::Ok);
    // With pixel centres on whole coordinates, as in Direct3D 9 and earlier, this covers columns 4
    // to 7 of all eight rows and stops just short of the red half.
    const TLVertex quad[4] = {V(3.5f, -0.5f, 0, 0, 0xFF0000FF), V(3.5f, 7.5f, 0, 0, 0xFF0000FF),
                              V(7.5f, -0.5f, 0, 0, 0xFF0000FF), V(7.5f, 7.5f, 0, 0, 0xFF0000FF)};
    ASSERT_EQ(gl->DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, quad, 4), D3DCode::Ok);
    ASSERT_EQ(gl->EndScene(), D3DCode::Ok);
    // Exact values can be expected because full red and full blue convert to 16 bits without
    // rounding: 255 becomes 31, in the top five bits or the lowest five.
    EXPECT_EQ(target.PixelAt(1, 1), 0xF800u);
    EXPECT_EQ(target.PixelAt(6, 6), 0x001Fu);
}

}  // namespace
