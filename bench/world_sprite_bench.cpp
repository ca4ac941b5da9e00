// World sprites: a frame of 5,000 sprite quads (plain, rotated and tiled
// instances) drawn through the 3D renderer into the software device at the
// game's 800x600, and animation stepping; both reported per item.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/world/anim_desc.hpp"
#include "game/world/instance.hpp"
#include "platform/draw/soft3d/soft_device3d.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

using OrvoBench::ThreadCpuMs;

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
            InstanceFields(s).x = float((i * 37) % 760) - 400;
            InstanceFields(s).y = float((i * 53) % 560) - 300;
            InstanceFields(s).width = kind == 2 ? 40 : 24;
            InstanceFields(s).height = kind == 2 ? 40 : 24;
            InstanceFields(s).rotation = kind == 1 ? float(i % 360) + 0.5f : 0.0f;
            InstanceFields(s).flags = INSTANCE_ENABLED;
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

// Processor milliseconds per frame of the 64-pixel sprite cases by way,
// printed side by side when the run ends (the best run of each).
struct SpriteTable {
    std::map<int, double> ways[4];
    void Record(int sprites, int way, double ms)
    {
        double& slot = ways[way][sprites];
        if (slot == 0 || ms < slot)
            slot = ms;
    }
    ~SpriteTable()
    {
        if (ways[0].empty())
            return;
        std::printf("\n%-16s %14s %14s %14s %14s %8s %8s\n", "64-pixel sprites", "filtered us", "runs us",
                    "world us", "renderer us", "vs runs", "vs bare");
        const auto us = [this](int way, int sprites) {
            return ways[way].count(sprites) ? ways[way][sprites] * 1000 / sprites : 0.0;
        };
        for (const auto& entry : ways[0]) {
            const int sprites = entry.first;
            const double filtered = us(0, sprites), runs = us(3, sprites), world = us(1, sprites),
                         bare = us(2, sprites);
            std::printf("%-16d %14.3f %14.3f %14.3f %14.3f %8.3f %8.3f\n", sprites, filtered, runs, world, bare,
                        runs > 0 ? world / runs : 0, bare > 0 ? world / bare : 0);
        }
    }
};
SpriteTable gSprites;

// range(0) world sprites of 64x64 pixels showing a 64x64 image 1:1 (white
// corners, as loaded objects have them), all on the screen: what a busy
// layer of tiles and decorations costs per sprite. Way 0 draws them as
// before the half-texel means (filtered runs), way 3 as texel runs over the
// means without blend planes (each pixel's blend worked out from its
// texel), way 1 as the world does now, way 2 sends the same quads straight
// to the device (the bare renderer: no world, no Graphics, no image
// pieces).
void BM_WorldSprites(benchmark::State& state)
{
    const int count = int(state.range(0));
    const int way = int(state.range(1));
    OrvoBench::HeadlessDisplay display{800, 600, 32};
    display.dd->is3D = true;
    display.dd->GetD3DInterface()->deviceFactory = [way]() -> std::unique_ptr<Platform::Device3D> {
        auto device = std::make_unique<Platform::SoftDevice3D>();
        device->SetHalfTexelMeans(way != 0);
        device->SetBlendPlanes(way != 3);
        return device;
    };
    display.dd->Init(display.ws.MainWindow(), true);
    Orvo::Graphics graphics(display.dd->GetScreenImage());
    Orvo::MemoryImage image(&display.registry);
    std::vector<uint32_t> px(64 * 64);
    for (int i = 0; i < 64 * 64; ++i)
        px[size_t(i)] = (i % 5 == 0 ? 0x80000000u : 0xFF000000u) | uint32_t(i * 2654435761u >> 8);
    image.SetBits(px.data(), 64, 64, true);
    BuildSinCosTables();
    cProto proto;
    proto.image = &image;
    std::vector<std::unique_ptr<cInstance>> sprites;
    for (int i = 0; i < count; ++i) {
        auto s = std::make_unique<cInstance>();
        s->Setup(nullptr, &proto);
        InstanceFields(s).x = float((i * 37) % 736) - 400;
        InstanceFields(s).y = float((i * 53) % 536) - 300;
        InstanceFields(s).width = InstanceFields(s).height = 64;
        InstanceFields(s).flags = INSTANCE_ENABLED;
        for (uint32_t& c : InstanceFields(s).secondColor)
            c = 0xFF000000u;
        sprites.push_back(std::move(s));
    }
    Orvo::gCurrentGraphics = &graphics;
    // The bare renderer: the device and the image's texture as the world's
    // first draw leaves them, then the quads as vertex lists.
    Orvo::D3DInterface* renderer = display.dd->GetD3DInterface();
    sprites.front()->Draw();
    renderer->Flush();
    Platform::Device3D* device = renderer->GetDevice();
    std::vector<Platform::TLVertex> quads;
    for (const auto& s : sprites) {
        const float x = s->GetX() + 400, y = s->GetY() + 300;
        const uint32_t white = 0xFFFFFFFFu, black = 0xFF000000u;
        const Platform::TLVertex q[6] = {{x, y, 0, 1, white, black, 0, 0},           {x + 64, y, 0, 1, white, black, 1, 0},
                                         {x + 64, y + 64, 0, 1, white, black, 1, 1}, {x + 64, y + 64, 0, 1, white, black, 1, 1},
                                         {x, y + 64, 0, 1, white, black, 0, 1},      {x, y, 0, 1, white, black, 0, 0}};
        quads.insert(quads.end(), std::begin(q), std::end(q));
    }
    double best = 0;
    for (auto _ : state) {
        const double start = ThreadCpuMs();
        if (way == 2) {
            renderer->PreDraw();
            for (size_t i = 0; i < quads.size(); i += 6)
                device->DrawPrimitive(Platform::PrimitiveType::TriangleList, Platform::kFormatTLVertex, &quads[i], 6);
        } else {
            for (auto& s : sprites)
                s->Draw();
        }
        renderer->Flush();
        const double ms = ThreadCpuMs() - start;
        best = best == 0 || ms < best ? ms : best;
    }
    Orvo::gCurrentGraphics = nullptr;
    gSprites.Record(count, way, best);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_WorldSprites)
    ->ArgsProduct({{100, 1000, 10000}, {0, 3, 1, 2}})
    ->ArgNames({"sprites", "way"})
    ->Unit(benchmark::kMillisecond);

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
