// The world container: loading a generated map of 10,000 objects and 20,000
// terrain segments, one UpdateWorld with 300 active objects among 5,000
// static sprites, and drawing that world's 800x600 view through the software
// 3D device (and through a device that draws nothing, for the world's share);
// 1k / 10k / 30k objects on one screen loaded and listed, today's way (one
// object at a time) and at once, with the ratio printed when the run ends.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <map>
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
#include "game/world/view_grid.hpp"
#include "game/world/world.hpp"
#include "tools/mapwriter/sample_level.hpp"
#include "tests/support/grid_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/layer_test_access.hpp"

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
        benchmark::DoNotOptimize(world.GetObjectList().count);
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
    for (uint32_t i = 0; i < busy.world.GetActiveList().count; ++i)
        active += busy.world.GetActiveList().At<cInstance>(i)->HasFlag(INSTANCE_ACTIVE) ? 1 : 0;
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
    for (uint32_t i = 0; i < busy.world.GetProtoCount(); ++i)
        busy.world.GetProtos()[i].image = &image;
    for (uint32_t i = 0; i < busy.world.GetObjectList().count; ++i)
        busy.world.GetObjectList().At<cInstance>(i)->GetProto()->image = &image;
    Orvo::gCurrentGraphics = &graphics;
    uint32_t listed = 0;
    for (uint32_t i = 0; i < busy.world.GetLayers().count; ++i)
        listed += busy.world.GetLayers().At<cLayer>(i)->GetDrawList().count;
    for (auto _ : state) {
        DrawWorld(0, 0, &busy.world);
        display.dd->GetD3DInterface()->Flush();
    }
    state.counters["drawn"] = double(listed);
    Orvo::gCurrentGraphics = nullptr;
}
BENCHMARK(BM_DrawWorld)->Arg(1)->Arg(0)->ArgNames({"soft"})->Unit(benchmark::kMillisecond);

// Processor milliseconds per run of the one-screen cases, by case and way,
// printed side by side when the run ends (the best run of each: other work
// on the machine only ever slows a run down).
struct ListingTable {
    std::map<std::string, double> oneByOne, atOnce;
    void Record(const std::string& name, bool together, double ms)
    {
        double& slot = (together ? atOnce : oneByOne)[name];
        if (slot == 0 || ms < slot)
            slot = ms;
    }
    ~ListingTable()
    {
        if (oneByOne.empty())
            return;
        std::printf("\n%-24s %12s %12s %8s\n", "objects on one screen", "one by one", "at once", "ratio");
        for (const auto& [name, ms] : oneByOne) {
            const auto it = atOnce.find(name);
            if (it != atOnce.end())
                std::printf("%-24s %12.3f %12.3f %8.3f\n", name.c_str(), ms, it->second, it->second / ms);
        }
    }
};
ListingTable gListing;

double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) * 1e-6;
}

// Today's way of putting the view on a loaded world, kept as the reference:
// the steps of SetView, with every object that comes into view listed on its
// own (a walk of its layer's draw list and a shift of the entries after it).
void SetViewOneByOne(cWorld* world, float centerX, float centerY)
{
    world->PlaceViewSize(800, 600);
    SetViewRect(world, centerX, centerY);
    for (uint32_t i = 0; i < world->GetViewGrids().count; ++i)
        SetGridView(centerX, centerY, 800, 600, world->GetViewGrids().At<cViewGrid>(i));
    PruneVisibleLists(world);
    for (uint32_t g = 0; g < world->GetViewGrids().count; ++g) {
        cViewGrid& grid = *world->GetViewGrids().At<cViewGrid>(g);
        const CellRange& r = grid.Current();
        for (int32_t row = std::max(r.row0, 0); row <= std::min(r.row1, grid.Rows() - 1); ++row) {
            for (int32_t column = std::max(r.column0, 0); column <= std::min(r.column1, grid.Columns() - 1); ++column) {
                const cViewCell& cell = ViewGridTestAccess::Cell(grid, column, row);
                for (uint32_t i = 0; i < cell.count; ++i) {
                    cInstance* object = cell.items[i];
                    if (object->HasFlag(INSTANCE_ENABLED) && !object->HasFlag(INSTANCE_LISTED)) {
                        ListWorldObject(world, object);
                        InstanceFields(object).flags |= INSTANCE_LISTED;
                    }
                }
            }
        }
    }
}

// Layer order of every draw list, to check that both ways agree.
std::vector<cInstance*> DrawOrder(const cWorld& world)
{
    std::vector<cInstance*> order;
    for (uint32_t l = 0; l < world.GetLayers().count; ++l) {
        const cPtrList& list = world.GetLayers().At<cLayer>(l)->GetDrawList();
        order.insert(order.end(), reinterpret_cast<cInstance**>(list.items),
                     reinterpret_cast<cInstance**>(list.items) + list.count);
    }
    return order;
}

// A level of one screen holding range(0) static sprites: loaded, enabled and
// viewed (the view lists them all), today's way (way 0) or at once (way 1).
void BM_LoadOneScreen(benchmark::State& state)
{
    MapWriter::SampleLevelOptions options;
    options.width = 800;
    options.height = 600;
    options.sprites = int32_t(state.range(0));
    const std::string path = WriteLevel(options, ("one_screen_" + std::to_string(state.range(0))).c_str());
    BuildSinCosTables();
    const bool atOnce = state.range(1) != 0;
    uint32_t listed = 0;
    double best = 0;
    for (auto _ : state) {
        const double start = ProcessCpuMs();
        cWorld world;
        if (!LoadMap(&world, path))
            state.SkipWithError("the generated map did not load");
        EnableAllObjects(&world);
        if (atOnce)
            SetView(800, 600, &world, 0, 0);
        else
            SetViewOneByOne(&world, 0, 0);
        const double ms = ProcessCpuMs() - start;
        best = best == 0 || ms < best ? ms : best;
        listed = uint32_t(DrawOrder(world).size());
    }
    gListing.Record("load " + std::to_string(state.range(0)), atOnce, best);
    state.counters["listed"] = double(listed);
}
BENCHMARK(BM_LoadOneScreen)
    ->ArgsProduct({{1000, 10000, 30000}, {0, 1}})
    ->ArgNames({"objects", "at_once"})
    ->Unit(benchmark::kMillisecond);

// range(0) dynamic objects of one layer over eight image pairs taken in turn
// (every object lands inside the list, not at its end), listed into empty
// lists today's way (way 0) or at once (way 1).
void BM_ListObjects(benchmark::State& state)
{
    const int count = int(state.range(0));
    const bool atOnce = state.range(1) != 0;
    cLayer layer;
    std::vector<Orvo::Image> images(8);
    std::vector<std::unique_ptr<cDynamic>> objects;
    std::vector<cInstance*> batch;
    for (int i = 0; i < count; ++i) {
        cProto proto(kTypePlain);
        proto.image = &images[size_t(i) % images.size()];
        proto.flags = PROTO_DYNAMIC | (i % 4 == 0 ? PROTO_UPDATED : 0);
        objects.push_back(std::make_unique<cDynamic>());
        objects.back()->Setup(nullptr, &proto);
        InstanceFields(objects.back()).id = i;
        InstanceFields(objects.back()).layer = &layer;
        batch.push_back(objects.back().get());
    }
    std::vector<cInstance*> reference;
    double best = 0;
    for (auto _ : state) {
        cWorld world;
        const double start = ProcessCpuMs();
        if (atOnce) {
            ListWorldObjects(&world, batch);
        } else {
            for (cInstance* object : batch)
                ListWorldObject(&world, object);
        }
        const double ms = ProcessCpuMs() - start;
        best = best == 0 || ms < best ? ms : best;
        reference.assign(reinterpret_cast<cInstance**>(layer.GetDrawList().items),
                         reinterpret_cast<cInstance**>(layer.GetDrawList().items) + layer.GetDrawList().count);
        LayerTestAccess::DrawList(layer).count = 0;
    }
    gListing.Record("list " + std::to_string(count), atOnce, best);
    state.counters["listed"] = double(reference.size());
}
BENCHMARK(BM_ListObjects)
    ->ArgsProduct({{1000, 10000, 30000}, {0, 1}})
    ->ArgNames({"objects", "at_once"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
