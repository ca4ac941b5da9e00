// The particle engine at the size of the world's system: one tick and one
// draw of 5,000 live particles, drawn into a destination that discards the
// draws (the engine's and the drawing context's own work) and into the
// software 3D device at the game's 800x600 (adding that device's fill
// time); and emission against a nearly full pool. Speed goal: 5,000
// particles updated and drawn in under 1 ms plus the device's fill time
// (the null-device case shows the engine and renderer without the fill),
// and a full pool costs emitters next to nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/app/rand.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/effects/particle_system.hpp"
#include "game/effects/water_mesh.hpp"
#include "platform/draw/soft3d/soft_device3d.hpp"
#include "tests/support/particle_test_access.hpp"

namespace {

constexpr int kParticles = 5000;

// Four presets, one per draw path (plain, rotated, scaled and turned,
// matrix), the colourised ones additive; a 16 x 16 image of four cels.
struct Presets {
    cParticlePreset preset[4];

    explicit Presets(Orvo::Image* image)
    {
        const uint16_t flags[4] = {
            kParticleInUse,
            kParticleInUse | kParticleRotated | kParticleColorize,
            kParticleInUse | kParticleTransform | kParticleRotated | kParticleColorize | kParticleAdditive,
            kParticleInUse | kParticleMatrix | kParticleBounce,
        };
        for (int i = 0; i < 4; ++i) {
            preset[i].Init(image, 0.0f, 0.01f, flags[i], 0.99f, 0.3f, 1);
            preset[i].keys[2].alpha = 0;
            preset[i].keys[1].size = 1.5f;
            preset[i].floorLine = 590;
        }
    }
};

std::unique_ptr<Orvo::MemoryImage> Sprite(Orvo::ImageRegistry* registry)
{
    auto image = std::make_unique<Orvo::MemoryImage>(registry);
    std::vector<uint32_t> px(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            px[size_t(y * 16 + x)] = uint32_t((x + y) * 8) << 24 | 0x00FFC040u;
    image->SetBits(px.data(), 16, 16, true);
    image->celRows = 4;
    return image;
}

// The world's system (250 emitters, 5,000 particles) holding `live`
// long-lived particles spread over the screen, of the four presets.
struct ParticleRig {
    std::unique_ptr<Orvo::MemoryImage> sprite;
    Presets presets;
    cParticleSystem system;

    ParticleRig(Orvo::ImageRegistry* registry, int live) : sprite(Sprite(registry)), presets(sprite.get())
    {
        SeedRand(1);
        system.Init(250, std::max(live, kParticles));
        cEmitterArea screen;
        screen.SetRect(0, 0, 800, 600);
        cEmitterArea speed;
        speed.SetRing(0, 0, 0, 1, 1, 1);
        cParticleEmitter* e = system.FindFreeEmitter();
        e->Start(0, screen, speed, float(live), &presets.preset[0], 1000000000, 1000, 0);
        for (int i = 1; i < 4; ++i)
            e->AddPreset(&presets.preset[i]);
        system.Update();
    }
};

void BM_Particles5000UpdateAndDrawIntoNothing(benchmark::State& state)
{
    Orvo::ImageRegistry registry;
    ParticleRig rig(&registry, kParticles);
    Orvo::Image dest;  // draws nothing
    dest.width = 800;
    dest.height = 600;
    Orvo::Graphics g(&dest);
    for (auto _ : state) {
        rig.system.Update();
        rig.system.Draw(g);
    }
    state.SetItemsProcessed(state.iterations() * rig.system.LiveCount());
}
BENCHMARK(BM_Particles5000UpdateAndDrawIntoNothing)->Unit(benchmark::kMicrosecond);

// Through the 3D renderer at 800x600: on the null device (the engine's and
// the renderer's own work) and on the software device (adding its fill).
void ParticlesThrough3D(benchmark::State& state, bool soft, int live = kParticles)
{
    OrvoBench::HeadlessDisplay display(800, 600, 32);
    display.InitIn3D(soft);
    ParticleRig rig(&display.registry, live);
    Orvo::Graphics g(display.dd->GetScreenImage());
    for (auto _ : state) {
        rig.system.Update();
        rig.system.Draw(g);
        display.dd->GetD3DInterface()->Flush();
    }
    state.SetItemsProcessed(state.iterations() * rig.system.LiveCount());
}

void BM_Particles5000UpdateAndDrawNullDevice(benchmark::State& state) { ParticlesThrough3D(state, false); }
BENCHMARK(BM_Particles5000UpdateAndDrawNullDevice)->Unit(benchmark::kMicrosecond);

void BM_Particles5000UpdateAndDrawSoftDevice(benchmark::State& state) { ParticlesThrough3D(state, true); }
BENCHMARK(BM_Particles5000UpdateAndDrawSoftDevice)->Unit(benchmark::kMillisecond);

// The same on the software device for 100, 1,000 and 10,000 live
// particles: a steady items/s shows the cost growing linearly with them.
void BM_ParticlesGrowthSoftDevice(benchmark::State& state) { ParticlesThrough3D(state, true, int(state.range(0))); }
BENCHMARK(BM_ParticlesGrowthSoftDevice)->Arg(100)->Arg(1000)->Arg(10000)->ArgNames({"live"})->Unit(benchmark::kMillisecond);

// 4,990 of 5,000 slots taken by particles that never die, and 50 endless
// emitters that each ask for many particles per tick: per step ten slots
// spread over the pool are freed, the first emitter refills them and the
// other 49 find the pool full.
void BM_EmissionIntoANearlyFullPool(benchmark::State& state)
{
    Orvo::ImageRegistry registry;
    ParticleRig rig(&registry, kParticles - 10);
    cEmitterArea point;
    std::vector<cParticleEmitter*> emitters;
    for (int i = 0; i < 50; ++i) {
        emitters.push_back(rig.system.FindFreeEmitter());
        emitters.back()->Start(-1, point, point, 10000.0f, &rig.presets.preset[0], 1000000000, 0, 0);
    }
    for (auto _ : state) {
        for (cParticleEmitter* e : emitters)
            e->Update();
        for (int i = 0; i < 10; ++i) {
            cParticle* p = &ParticleTestAccess::Particles(rig.system)[size_t(i * 499)];
            if (p->flags)
                rig.system.FreeParticle(p);
        }
    }
    state.SetItemsProcessed(state.iterations() * int64_t(emitters.size()));
}
BENCHMARK(BM_EmissionIntoANearlyFullPool)->Unit(benchmark::kMicrosecond);

void BM_WaterMeshUpdate(benchmark::State& state)
{
    Orvo::Image image;
    image.width = 128;
    image.height = 64;
    cWaterMesh mesh;
    mesh.BuildPlane(5, 5, &image, 0, 300, 800, 300, 0, 0);
    float scroll = 0;
    for (auto _ : state) {
        mesh.UpdatePlane(scroll, 0, 800, 300, 0, 300);
        scroll += 1.5f;
        benchmark::DoNotOptimize(mesh.TriangleCount());
    }
}
BENCHMARK(BM_WaterMeshUpdate);

}  // namespace
