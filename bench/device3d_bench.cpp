// The 3D devices: a frame of 300 textured, alpha-blended 64x64 sprites on an
// 800x600 target (the game's busiest ordinary frame), and the rate of small
// textured triangles.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "platform/draw/device3d.hpp"

using namespace Platform;

namespace {

constexpr int kScreenW = 800;
constexpr int kScreenH = 600;

// The device is handed plain pointers to the target and the texture, so both must stay alive for
// as long as it draws. The states are set once here and hold for every frame, as the benchmark
// loops set none.
struct Scene {
    std::unique_ptr<Device3D> device;
    std::shared_ptr<Surface> target;
    std::shared_ptr<Texture3D> texture;

    explicit Scene(Device3DKind kind) {
        device = CreateDevice3D(kind);
        target = std::make_shared<Surface>(kScreenW, kScreenH, PixelFormat::Xrgb8888());
        device->SetRenderTarget(target.get());
        device->SetViewport({0, 0, kScreenW, kScreenH, 0, 1});
        device->CreateTexture(64, 64, TextureA8R8G8B8, texture);
        TextureLock lock;
        texture->Lock(lock);
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const int dx = x - 32, dy = y - 32;
                // An opaque disc with a half-transparent rim and clear corners, so blending meets
                // all three cases: at y = 32, x = 61 gives 841 and alpha 255, x = 62 gives 900 and
                // 128, x = 0 gives 1024 and 0.
                const uint32_t a = dx * dx + dy * dy < 900 ? 255 : (dx * dx + dy * dy < 1024 ? 128 : 0);
                // x and y end at 63, so each channel ends at 252 and can't spill into the one
                // above.
                const uint32_t p = a << 24 | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | 0x80;
                std::memcpy(lock.pixels + y * lock.pitch + x * 4, &p, 4);
            }
        }
        texture->Unlock();
        // The renderer's per-scene states.
        device->SetRenderState(RenderState::AlphaBlendEnable, 1);
        device->SetRenderState(RenderState::SrcBlend, BlendSrcAlpha);
        device->SetRenderState(RenderState::DestBlend, BlendInvSrcAlpha);
        device->SetRenderState(RenderState::SpecularEnable, 1);
        device->ModulateTextureByDiffuse(0);
        device->SetStageState(0, StageState::AddressU, AddressClamp);
        device->SetStageState(0, StageState::AddressV, AddressClamp);
        device->SetStageState(0, StageState::MagFilter, FilterLinear);
        device->SetStageState(0, StageState::MinFilter, FilterLinear);
        device->SetTexture(0, texture.get());
    }
};

// The OpenGL runs measure nothing when no OpenGL context could be made: the
// software device would stand in for it under the "gl" label.
bool SkipWithoutTheAskedDevice(benchmark::State& state, const Scene& scene, Device3DKind kind) {
    if (kind != Device3DKind::Gl || std::strcmp(scene.device->BackendName(), "gl") == 0)
        return false;
    // The caller has to return on true, before it enters its timing loop.
    state.SkipWithError("skipped: no OpenGL context could be made, so the software device would run");
    return true;
}

void SpriteFrame(benchmark::State& state, Device3DKind kind) {
    Scene scene(kind);
    if (SkipWithoutTheAskedDevice(state, scene, kind))
        return;
    // The fixed seed gives both devices the same sprites on every run.
    std::mt19937 rng(7);
    std::vector<TLVertex> quads;
    for (int i = 0; i < 300; ++i) {
        // x ends at 735.25 and the right edge at 798.75, so no sprite is cut by the target. The
        // quarter pixel keeps texels and pixels from lining up, which leaves the linear filter
        // real blending to do.
        const float x = float(rng() % (kScreenW - 64)) + 0.25f, y = float(rng() % (kScreenH - 64)) + 0.5f;
        const uint32_t c = 0xFF000000u | (rng() & 0xFFFFFF);
        // Strip order: left top, left bottom, right top, right bottom, two triangles per sprite.
        quads.push_back({x - 0.5f, y - 0.5f, 0, 1, c, 0, 0, 0});
        quads.push_back({x - 0.5f, y + 63.5f, 0, 1, c, 0, 0, 1});
        quads.push_back({x + 63.5f, y - 0.5f, 0, 1, c, 0, 1, 0});
        quads.push_back({x + 63.5f, y + 63.5f, 0, 1, c, 0, 1, 1});
    }
    for (auto _ : state) {
        scene.device->BeginScene();
        scene.device->Clear(0xFF203040);
        // One draw call per sprite, so the cost of 300 separate calls is part of the frame.
        for (size_t i = 0; i < quads.size(); i += 4)
            scene.device->DrawPrimitive(PrimitiveType::TriangleStrip, kFormatTLVertex, &quads[i], 4);
        scene.device->EndScene();
        // Inside the loop, so its cost counts towards each frame.
        scene.device->SyncTarget();
        benchmark::DoNotOptimize(scene.target->Pixels());
    }
    // kIsRate divides the total by the measured time: 100 frames in 0.5 s give 60,000 sprites/s.
    state.counters["sprites/s"] = benchmark::Counter(300.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

void Triangles(benchmark::State& state, Device3DKind kind) {
    Scene scene(kind);
    if (SkipWithoutTheAskedDevice(state, scene, kind))
        return;
    std::mt19937 rng(11);
    std::vector<TLVertex> list;
    for (int i = 0; i < 300; ++i) {
        const float x = float(rng() % (kScreenW - 16)), y = float(rng() % (kScreenH - 16));
        // Each triangle covers 112.5 pixels (half of 16 * 15 - 3 * 5), so setup weighs heavily
        // against filling.
        list.push_back({x, y, 0, 1, 0xFFFFFFFF, 0, 0, 0});
        list.push_back({x + 16, y + 3, 0, 1, 0xFFFFFFFF, 0, 1, 0});
        list.push_back({x + 5, y + 15, 0, 1, 0xFFFFFFFF, 0, 0, 1});
    }
    // One scene spans the whole loop, so the time holds the draw calls alone, each with all 300
    // triangles; ending the scene and syncing fall outside it.
    scene.device->BeginScene();
    for (auto _ : state)
        scene.device->DrawPrimitive(PrimitiveType::TriangleList, kFormatTLVertex, list.data(), int(list.size()));
    scene.device->EndScene();
    scene.device->SyncTarget();
    state.counters["triangles/s"] = benchmark::Counter(300.0 * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(SpriteFrame, soft, Device3DKind::Soft)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(SpriteFrame, gl, Device3DKind::Gl)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Triangles, soft, Device3DKind::Soft)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Triangles, gl, Device3DKind::Gl)->Unit(benchmark::kMicrosecond);

}  // namespace
