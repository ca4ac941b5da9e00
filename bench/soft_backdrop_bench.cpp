// The backdrop layers of a played level on the software device at the
// game's 800x600, each drawn the way the world draws it, at alpha 254: a
// ridge of hills (a texture 1024x256, clear above a ridge line and opaque
// below it, with a soft band along the ridge) drawn 1:1 with pixel centres
// on texel corners, through the blend planes of its half-texel means; and
// a band of ground, a texture one texel high, stretched down 248 rows and
// filtered, its pixel centres between texel centres. Reports the pixels
// of the rectangle drawn a second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/draw/soft3d/soft_device3d.hpp"

using namespace Platform;

namespace {

constexpr int kScreenW = 800, kScreenH = 600;

// The hills: alpha 0 above a ridge that rises and falls along the row,
// 255 below it, a few soft texels on the ridge; colours varying on both
// axes. The ground: one row of opaque texels.
std::vector<uint32_t> Texels(int width, int height, bool ridge) {
    std::vector<uint32_t> t(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int top = int(height * (0.45 + 0.3 * std::sin(x * 0.013) + 0.1 * std::sin(x * 0.071)));
            const uint32_t a = !ridge || y > top + 2 ? 255u : y < top ? 0u : 96u + uint32_t(x % 5) * 30u;
            t[size_t(y) * size_t(width) + size_t(x)] =
                a << 24 | uint32_t(x * 3 & 255) << 16 | uint32_t(y * 5 & 255) << 8 | uint32_t((x ^ y) & 255);
        }
    return t;
}

struct Rig {
    SoftDevice3D device;
    Surface target{kScreenW, kScreenH, PixelFormat::Xrgb8888()};
    std::shared_ptr<Texture3D> texture;
    bool ready = false;  // the target and the texture set up

    Rig(int width, int height, bool ridge) {
        if (device.SetRenderTarget(&target) != D3DCode::Ok ||
            device.CreateTexture(width, height, TextureA8R8G8B8, texture) != D3DCode::Ok)
            return;
        device.SetViewport({0, 0, kScreenW, kScreenH, 0, 1});
        device.SetRenderState(RenderState::CullMode, CullNone);
        device.SetRenderState(RenderState::Lighting, 0);
        device.SetRenderState(RenderState::AlphaBlendEnable, 1);
        device.SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        device.SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        const std::vector<uint32_t> texels = Texels(width, height, ridge);
        TextureLock lock;
        if (texture->Lock(lock) != D3DCode::Ok)
            return;
        for (int y = 0; y < height; ++y)
            std::memcpy(lock.pixels + y * lock.pitch, &texels[size_t(y) * size_t(width)], size_t(width) * 4);
        texture->Unlock();
        device.SetTexture(0, texture.get());
        device.ModulateTextureByDiffuse(0);
        device.SetStageState(0, StageState::MagFilter, FilterLinear);
        device.SetStageState(0, StageState::MinFilter, FilterLinear);
        device.SetStageState(0, StageState::AddressU, AddressClamp);
        device.SetStageState(0, StageState::AddressV, AddressClamp);
        ready = device.BeginScene() == D3DCode::Ok;
    }

    // The texture's texels [u0, u1) x [v0, v1) (in texels) over the
    // target's [x0, x1) x [y0, y1), at the world's tint.
    D3DResult Draw(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
        const float w = float(texture->Width()), h = float(texture->Height());
        const uint32_t tint = 0xFEFFFFFF;
        const TLVertex strip[] = {{x0, y0, 0, 1, tint, 0, u0 / w, v0 / h},
                                  {x0, y1, 0, 1, tint, 0, u0 / w, v1 / h},
                                  {x1, y0, 0, 1, tint, 0, u1 / w, v0 / h},
                                  {x1, y1, 0, 1, tint, 0, u1 / w, v1 / h}};
        return device.DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, strip, 4);
    }
};

// Draws the texels [u0, u1) x [v0, v1) of a texture of the rig's over the
// target's [x0, x1) x [y0, y1) each iteration.
void DrawBackdrop(benchmark::State& state, Rig& rig, const char* what, float x0, float y0, float x1, float y1,
                  float u0, float v0, float u1, float v1) {
    for (auto _ : state) {
        if (!rig.ready || rig.Draw(x0, y0, x1, y1, u0, v0, u1, v1) != D3DCode::Ok) {
            state.SkipWithError(what);
            break;
        }
        rig.device.SyncTarget();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(x1 - x0) * int64_t(y1 - y0));
}

void BM_SoftBackdropHills(benchmark::State& state) {
    Rig rig(1024, 256, true);
    // Corners on pixel corners, pixel centres on texel corners: the
    // half-texel means of the texture, through their blend planes.
    DrawBackdrop(state, rig, "the hills were not drawn", 0, 96, 800, 352, 99.5f, 0.5f, 899.5f, 256.5f);
}
BENCHMARK(BM_SoftBackdropHills)->Unit(benchmark::kMicrosecond);

void BM_SoftBackdropGround(benchmark::State& state) {
    Rig rig(1024, 1, false);
    DrawBackdrop(state, rig, "the ground was not drawn", 0, 352, 800, 600, 100.5f, 0, 900.5f, 1);
}
BENCHMARK(BM_SoftBackdropGround)->Unit(benchmark::kMicrosecond);

}  // namespace
