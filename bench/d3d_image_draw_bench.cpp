// The 3D renderer's own work per image draw, on a device that draws
// nothing (walking the texture pieces, building and clipping vertices,
// batching triangles). Speed goal: the renderer's own work for a sprite
// blit stays well under a microsecond, so that hundreds of sprites cost it
// a fraction of the 10 ms update step. Frames on the software device, set
// against pixman, are in soft_device_bench.cpp.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/memory_image.hpp"

using namespace Orvo;

namespace {

struct Rig {
    OrvoBench::HeadlessDisplay display;
    D3DInterface* renderer = nullptr;

    Rig() : display(800, 600, 32) {
        display.InitIn3D(false);
        renderer = display.dd->GetD3DInterface();
    }

    std::unique_ptr<MemoryImage> Image(int w, int h, bool alpha) {
        auto image = std::make_unique<MemoryImage>(&display.registry);
        std::vector<uint32_t> px(size_t(w) * size_t(h));
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const int dx = 2 * x - w, dy = 2 * y - h;
                const uint32_t a = !alpha || dx * dx + dy * dy < w * w ? 255 : 0;
                px[size_t(y * w + x)] = a << 24 | uint32_t(x * 7) << 16 | uint32_t(y * 5) << 8 | 0x40;
            }
        }
        image->SetBits(px.data(), w, h, true);
        return image;
    }
};

void BM_BltSprite(benchmark::State& state) {
    Rig rig;
    auto sprite = rig.Image(64, 64, true);
    float x = 0;
    for (auto _ : state) {
        rig.renderer->Blt(sprite.get(), x, 100, Rect(0, 0, 64, 64), Color::White, 0);
        x = x > 700 ? 0 : x + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BltSprite);

void BM_BltWholeScreenImage(benchmark::State& state) {
    // 800 x 600 is 4 x 10 texture pieces.
    Rig rig;
    auto backdrop = rig.Image(800, 600, false);
    for (auto _ : state)
        rig.renderer->Blt(backdrop.get(), 0, 0, Rect(0, 0, 800, 600), Color::White, 0);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BltWholeScreenImage);

void BM_BltRotatedCutByTheClip(benchmark::State& state) {
    Rig rig;
    auto sprite = rig.Image(64, 64, true);
    const Rect clip(0, 0, 800, 600);
    double angle = 0;
    for (auto _ : state) {
        // Half outside the left edge: every piece goes through the clipper.
        rig.renderer->BltRotated(sprite.get(), -32, 200, &clip, Color::White, 0, 32, 32, Rect(0, 0, 64, 64), angle);
        angle += 0.01;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BltRotatedCutByTheClip);

std::vector<TexturedVertex> Quads(int count, float uScale) {
    std::vector<TexturedVertex> v;
    for (int i = 0; i < count; ++i) {
        const float x = float(i % 40) * 20, y = float(i / 40) * 20;
        const float u0 = float(i % 7) / 7 * uScale, u1 = u0 + 0.1f * uScale;
        v.push_back({x, y, u0, 0, 0});
        v.push_back({x + 16, y, u1, 0, 0});
        v.push_back({x, y + 16, u0, 0.2f, 0});
    }
    return v;
}

void BM_TrianglesOfOnePieceImage(benchmark::State& state) {
    Rig rig;
    auto sprite = rig.Image(64, 64, true);
    const auto tris = Quads(1000, 1.0f);
    for (auto _ : state)
        rig.renderer->BltTrianglesTex(sprite.get(), tris.data(), 1000, Color::White, 0, 0, 0);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_TrianglesOfOnePieceImage);

void BM_TrianglesCutAcrossPieces(benchmark::State& state) {
    Rig rig;
    auto wide = rig.Image(800, 64, true);
    const auto tris = Quads(200, 1.0f);
    for (auto _ : state)
        rig.renderer->BltTrianglesTex(wide.get(), tris.data(), 200, Color::White, 0, 0, 0);
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_TrianglesCutAcrossPieces);

}  // namespace
