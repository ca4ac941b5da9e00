// Ground warriors on the 10,000-segment terrain: one tick of 100 warriors
// (their state machine, with the path probe of every patrol step: one sweep
// of the leading edge and two ground probes, then their terrain Move and
// Advance, as the world runs them), and the path probes of 100 warriors
// alone. On the rolling ground most of them find the ground uneven and turn
// (the probe's tolerance is 0), so the probe case is the bound.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_terrain.hpp"
#include "framework/graphics/image.hpp"
#include "game/objects/warrior.hpp"
#include "game/world/context.hpp"
#include "game/world/kinematic.hpp"
#include "game/world/world.hpp"
#include "tests/support/enemy_unit_test_access.hpp"
#include "tests/support/grid_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/warrior_test_access.hpp"
#include "tests/support/world_test_access.hpp"

namespace {

using OrvoBench::GroundHeight;
using OrvoBench::kMapWidth;
using OrvoBench::Lcg;
using OrvoBench::MakeTerrain;

// A context with its own world from the start.
struct BenchContext : cContext {
    BenchContext() { world = std::make_unique<cWorld>(this); }
};

struct PatrolLevel {
    BenchContext context;
    Orvo::Image sprite;
    std::vector<std::unique_ptr<cWarrior>> warriors;

    explicit PatrolLevel(int count)
    {
        cWorld& world = *context.GetWorld();
        InitCollisionGrid(kCollisionCellSize, int32_t(kMapWidth), 2048, world.GetCollisionGrid());
        CollisionGridTestAccess::Segments(world.GetCollisionGrid()) = MakeTerrain();
        FillCollisionCells(world.GetCollisionGrid());

        // The dog's preset as the level would hold it: idling and walking
        // strips, a patrol speed of 1.5 pixels per tick.
        sprite.width = sprite.height = 48;
        auto preset = std::make_unique<cWarriorPreset>();
        preset->name = kWarriorKinds[0].presetKey;
        for (int action : {WARRIOR_IDLE0, WARRIOR_MOVE}) {
            cAnimDesc& desc = preset->animations[action];
            desc.image = &sprite;
            desc.frames = 1;
            desc.time = 40;
            desc.sprx = desc.spry = -48;
            desc.bbx = -18;
            desc.bby = -36;
            desc.bbxs = desc.bbys = 36;
        }
        preset->gravity = 0.5f;
        preset->accel = 0.3f;
        preset->maxVelocity = 1.5f;
        preset->damp = 0.9f;
        preset->idleDamp = 0.8f;
        context.GetPresets().push_back(std::move(preset));

        Lcg random;
        const float span = 40.0f * float(count);
        for (int i = 0; i < count; ++i) {
            auto warrior = std::make_unique<cWarrior>();
            warrior->Setup(&world, nullptr);
            InstanceTestAccess::ProtoCopy(warrior).type = kTypeWarrior;
            const float x = random.Range(-span / 2, span / 2);
            InstanceFields(warrior).x = x;
            InstanceFields(warrior).y = GroundHeight(x);
            EnemyOf(warrior).patrolExtentX = int16_t(random.Range(200.0f, 600.0f));
            WarriorOf(*warrior).idleTime = 200;
            warrior->Init();
            InstanceFields(warrior).flags = INSTANCE_ENABLED | INSTANCE_ACTIVE;
            warrior->Reset();
            PushObject(WorldTestAccess::ActiveList(world), warrior.get());
            warriors.push_back(std::move(warrior));
        }
    }
    ~PatrolLevel()
    {
        // The warriors are the benchmark's, not the world's.
        WorldTestAccess::ActiveList(*context.GetWorld()).count = 0;
        context.DropLevel();
    }
    void Tick()
    {
        for (auto& warrior : warriors)
            warrior->Update();
        for (auto& warrior : warriors) {
            warrior->Move();
            warrior->Advance();
        }
    }
};

void BM_WarriorPatrolTick(benchmark::State& state)
{
    PatrolLevel level(int(state.range(0)));
    // Into their patrols.
    for (int tick = 0; tick < 300; ++tick)
        level.Tick();
    int patrolling = 0;
    for (auto _ : state) {
        level.Tick();
        for (auto& warrior : level.warriors)
            patrolling += warrior->State() == WARRIOR_STATE_PATROL;
    }
    state.counters["patrolling"] =
        benchmark::Counter(double(patrolling) / double(state.iterations()), benchmark::Counter::kDefaults);
}
BENCHMARK(BM_WarriorPatrolTick)->Arg(100)->Unit(benchmark::kMicrosecond);

// The probes alone: every warrior asks once per tick whether its way ahead
// is blocked (three sweeps each), whatever its state.
void BM_WarriorPathProbes(benchmark::State& state)
{
    PatrolLevel level(int(state.range(0)));
    int blocked = 0;
    for (auto _ : state)
        for (auto& warrior : level.warriors)
            blocked += warrior->IsPathBlocked(float(warrior->Facing()), 1.5f);
    benchmark::DoNotOptimize(blocked);
}
BENCHMARK(BM_WarriorPathProbes)->Arg(100)->Unit(benchmark::kMicrosecond);

}  // namespace
