// The world container: loading a generated map of 10,000 objects and 20,000
// terrain segments, one UpdateWorld with 300 active objects among 5,000
// static sprites, and drawing that world's 800x600 view through the software
// 3D device (and through a device that draws nothing, for the world's share).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.hpp"
#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/world/instance.hpp"
#include "game/world/layer.hpp"
#include "game/world/map_file.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/world.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace {

// A generated map written once into the temporary folder.
std::string WriteLevel(const MapWriter::SampleLevelOptions& options, const char* name)
{
    const std::string path = std::string(P_tmpdir) + "/orvo_bench_" + name + ".map";
    if (!MapWriter::WriteMap(MapWriter::MakeSampleLevel(options), path))
        return {};
    return path;
}

void BM_LoadMap(benchmark::State& state)
{
    MapWriter::SampleLevelOptions options;
    options.width = 20000;
    options.height = 8000;
    options.sprites = 9000;
    options.boxes = 1000;
    options.segments = 20000;
    const std::string path = WriteLevel(options, "load");
    BuildSinCosTables();
    for (auto _ : state) {
        cWorld world;
        if (!LoadMap(&world, path))
            state.SkipWithError("the generated map did not load");
        benchmark::DoNotOptimize(world.objectList.count);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_LoadMap)->Unit(benchmark::kMillisecond);

// 5,000 static sprites over a level of 16 screens (the view lists those in
// its cells) and 300 dynamic, updated objects, all in range of the view.
struct BusyWorld {
    cWorld world;
    BusyWorld()
    {
        MapWriter::SampleLevelOptions options;
        options.width = 3200;
        options.height = 2400;
        options.sprites = 5000;
        options.boxes = 300;
        options.boxSpan = 700;
        options.floorY = 250;
        BuildSinCosTables();
        LoadMap(&world, WriteLevel(options, "busy"));
        EnableAllObjects(&world);
        SetView(800, 600, &world, 0, 0);
    }
};

void BM_UpdateWorld(benchmark::State& state)
{
    BusyWorld busy;
    UpdateWorld(&busy.world);
    uint32_t active = 0;
    for (uint32_t i = 0; i < busy.world.activeList.count; ++i)
        active += busy.world.activeList.At<cInstance>(i)->HasFlag(INSTANCE_ACTIVE) ? 1 : 0;
    for (auto _ : state)
        UpdateWorld(&busy.world);
    state.counters["active"] = double(active);
}
BENCHMARK(BM_UpdateWorld)->Unit(benchmark::kMicrosecond);

// Device 1 is the software device; device 0 draws nothing, which leaves the
// world's and the renderer's own work.
void BM_DrawWorld(benchmark::State& state)
{
    OrvoBench::HeadlessDisplay display{800, 600, 32};
    display.InitIn3D(state.range(0) != 0);
    Orvo::Graphics graphics(display.dd->GetScreenImage());
    Orvo::MemoryImage image(&display.registry);
    std::vector<uint32_t> px(64 * 64);
    for (size_t i = 0; i < px.size(); ++i)
        px[i] = (i % 7 == 0 ? 0x80000000u : 0xFF000000u) | uint32_t(i * 2654435761u >> 8);
    image.SetBits(px.data(), 64, 64, true);

    BusyWorld busy;
    for (uint32_t i = 0; i < busy.world.protoCount; ++i)
        busy.world.protos[i].image = &image;
    for (uint32_t i = 0; i < busy.world.objectList.count; ++i)
        busy.world.objectList.At<cInstance>(i)->proto->image = &image;
    Orvo::gCurrentGraphics = &graphics;
    uint32_t listed = 0;
    for (uint32_t i = 0; i < busy.world.layers.count; ++i)
        listed += busy.world.layers.At<cLayer>(i)->drawList.count;
    for (auto _ : state) {
        DrawWorld(0, 0, &busy.world);
        display.dd->GetD3DInterface()->Flush();
    }
    state.counters["drawn"] = double(listed);
    Orvo::gCurrentGraphics = nullptr;
}
BENCHMARK(BM_DrawWorld)->Arg(1)->Arg(0)->ArgNames({"soft"})->Unit(benchmark::kMillisecond);

}  // namespace
