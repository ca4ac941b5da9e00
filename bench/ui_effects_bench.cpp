// The menu decorations: the sample screen holding every effect sprite
// (clouds, leaf, eyes, arrow, glow, animation, particles, fish horde, fish
// area, water through its mask, caustic, wave, skew) updated and drawn
// through the software 3D device at 800x600, and the fish horde's steering,
// whose separation compares every fish with every other of its squad, for
// squads of 10, 50 and 200 fish. Speed goal: the whole screen in under
// 10 ms a frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/bench_support.hpp"
#include "framework/app/rand.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/graphics/memory_image.hpp"
#include "game/ui/dtm_database.hpp"
#include "game/ui/sprite_horde.hpp"
#include "game/world/math_helpers.hpp"
#include "platform/files/files.hpp"
#include "tests/support/dtm_image_host.hpp"

namespace {

void BM_EffectsScreenUpdateAndDrawSoftDevice(benchmark::State& state)
{
    const std::string oldFolder = Platform::GetWorkingDirectory();
    if (!Platform::SetWorkingDirectory(ORVO_GAMEDATA_DIR)) {
        state.SkipWithError("no sample data");
        return;
    }
    OrvoBench::HeadlessDisplay display(800, 600, 32);
    display.InitIn3D(true);
    TestSupport::DtmDisplayImages host(&display.registry);
    ObjectList list;
    if (!OpenResourceDatabase() || !LoadObjectTree("mnEffects", list)) {
        state.SkipWithError("the effects screen does not load");
        Platform::SetWorkingDirectory(oldFolder);
        return;
    }
    sListener listener;
    AttachObjectList(list, &listener);
    Orvo::Graphics g(display.dd->GetScreenImage());
    int update = 0;
    for (auto _ : state) {
        UpdateObjectList(list, update++);
        DrawObjectList(list, &g);
        display.dd->GetD3DInterface()->Flush();
    }
    DestroyObjectList(list);
    CloseResourceDatabase();
    Platform::SetWorkingDirectory(oldFolder);
}
BENCHMARK(BM_EffectsScreenUpdateAndDrawSoftDevice)->Unit(benchmark::kMillisecond);

// One update of a squad of M fish of a 30 x 10 image (no drawing).
void BM_HordeSquadSteering(benchmark::State& state)
{
    const int fish = int(state.range(0));
    Orvo::Image image;
    image.width = 30;
    image.height = 10;
    sSpriteHorde horde;
    horde.x = 0, horde.y = 0, horde.width = 800, horde.height = 600;
    horde.SetImage(&image);
    horde.properties = {{"_intNumFish0", std::to_string(fish)}, {"_intNumFish1", std::to_string(fish)}};
    gRandomState = kRandomSeed;
    horde.ReadOwnProperties();
    for (auto _ : state)
        horde.Update(0);
    state.SetItemsProcessed(state.iterations() * fish);
}
BENCHMARK(BM_HordeSquadSteering)->Arg(10)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
