// World sprites: a frame of 5,000 sprite quads (plain, rotated and tiled
// instances) drawn through the 3D renderer into the software device at the
// game's 800x600, and animation stepping; both reported per item.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/instance.hpp"
#include "platform/soft3d/soft_device3d.hpp"

namespace {

constexpr int kSprites = 5000;

struct SpriteFrame {
    OrvoBench::HeadlessDisplay display{800, 600, 32};
    std::unique_ptr<Orvo::Graphics> graphics;
    std::unique_ptr<Orvo::MemoryImage> image;
    std::vector<std::unique_ptr<cProto>> protos;
    std::vector<std::unique_ptr<cInstance>> sprites;

    // kind 0 plain, 1 rotated, 2 tiled.
    explicit SpriteFrame(int kind)
    {
        display.dd->is3D = true;
        display.dd->GetD3DInterface()->deviceFactory = []() -> std::unique_ptr<Platform::Device3D> {
            return std::make_unique<Platform::SoftDevice3D>();
        };
        display.dd->Init(display.ws.MainWindow(), true);
        graphics = std::make_unique<Orvo::Graphics>(display.dd->GetScreenImage());
        image = std::make_unique<Orvo::MemoryImage>(&display.registry);
        std::vector<uint32_t> px(32 * 32);
        for (int i = 0; i < 32 * 32; ++i)
            px[size_t(i)] = (i % 5 == 0 ? 0x80000000u : 0xFF000000u) | uint32_t(i * 2654435761u >> 8);
        image->SetBits(px.data(), 32, 32, true);
        BuildSinCosTables();
        auto proto = std::make_unique<cProto>();
        proto->image = image.get();
        proto->flags = kind == 2 ? PROTO_TILED : 0;
        for (int i = 0; i < kSprites; ++i) {
            auto s = std::make_unique<cInstance>();
            s->Setup(nullptr, proto.get());
            s->x = float((i * 37) % 760) - 400;
            s->y = float((i * 53) % 560) - 300;
            s->width = kind == 2 ? 40 : 24;
            s->height = kind == 2 ? 40 : 24;
            s->rotation = kind == 1 ? float(i % 360) + 0.5f : 0.0f;
            s->flags = INSTANCE_ENABLED;
            sprites.push_back(std::move(s));
        }
        protos.push_back(std::move(proto));
    }

    void Draw()
    {
        Orvo::gCurrentGraphics = graphics.get();
        for (auto& s : sprites)
            s->Draw();
        display.dd->GetD3DInterface()->Flush();
        Orvo::gCurrentGraphics = nullptr;
    }
};

void BM_WorldSpriteFrame(benchmark::State& state)
{
    SpriteFrame frame(int(state.range(0)));
    for (auto _ : state)
        frame.Draw();
    state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_WorldSpriteFrame)->Arg(0)->Arg(1)->Arg(2)->ArgNames({"kind"})->Unit(benchmark::kMillisecond);

void BM_AnimationSteps(benchmark::State& state)
{
    Orvo::Image strip;
    strip.width = 32;
    strip.height = 256;
    cAnimDesc desc;
    desc.frames = 8;
    desc.time = 37;
    desc.image = &strip;
    std::vector<cAnimPlayer> players(1000);
    for (size_t i = 0; i < players.size(); ++i) {
        SetAnimationDesc(players[i], &desc, true);
        StartAnimation(players[i], int16_t(i % 8), i % 3 != 0, i % 2 == 0);
    }
    for (auto _ : state) {
        int wraps = 0;
        for (int round = 0; round < 100; ++round)
            for (cAnimPlayer& p : players)
                wraps += StepAnimation(p);
        benchmark::DoNotOptimize(wraps);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_AnimationSteps);

}  // namespace
