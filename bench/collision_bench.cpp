// Terrain and object collision per tick: Move of N active kinematic objects
// over a map of 10,000 segments, and one object-pair pass over them, for
// N = 300, 1,000 and 3,000 (the objects spread over a width that grows with
// N, so the density near each object stays that of a level).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/bench_terrain.hpp"
#include "game/world/collision_grid.hpp"
#include "game/world/kinematic.hpp"
#include "game/world/object_pairs.hpp"
#include "game/world/world.hpp"
#include "tests/support/grid_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/kinematic_test_access.hpp"
#include "tests/support/world_test_access.hpp"

namespace {

using OrvoBench::kMapWidth;
using OrvoBench::Lcg;
using OrvoBench::MakeTerrain;

// A world holding the terrain and `count` falling boxes, a fifth of them
// passive, spread 40 units apart on average around the map's centre.
struct Level {
    cWorld world;
    std::vector<std::unique_ptr<cKinematic>> objects;

    explicit Level(int count)
    {
        InitCollisionGrid(kCollisionCellSize, int32_t(kMapWidth), 2048, world.GetCollisionGrid());
        CollisionGridTestAccess::Segments(world.GetCollisionGrid()) = MakeTerrain();
        FillCollisionCells(world.GetCollisionGrid());
        Lcg random;
        const float span = 40.0f * float(count);
        for (int i = 0; i < count; ++i) {
            auto object = std::make_unique<cKinematic>();
            object->Setup(&world, nullptr);
            InstanceTestAccess::BoxX(*object) = -10;
            InstanceTestAccess::BoxY(*object) = -20;
            InstanceTestAccess::BoxWidth(*object) = 20;
            InstanceTestAccess::BoxHeight(*object) = 20;
            InstanceFields(object).flags = INSTANCE_ENABLED | INSTANCE_ACTIVE;
            InstanceFields(object).collisionCategory = 0x02;
            KinematicTestAccess::Mask(*object) = MASK_SOLID_TERRAIN | MASK_ONE_WAY_TERRAIN | 0x02;
            KinematicTestAccess::ResponseMask(*object) = 0x02;
            KinematicTestAccess::Mass(*object) = 1.0f;
            KinematicTestAccess::Friction(*object) = 0.1f;
            if (i % 5 != 0)
                InstanceTestAccess::ProtoCopy(object).flags |= PROTO_CONTACT_SHAPE;
            object->SetPosition(random.Range(-span / 2, span / 2), random.Range(-900.0f, 500.0f));
            object->velocity = {random.Range(-3.0f, 3.0f), random.Range(-2.0f, 4.0f)};
            PushObject(WorldTestAccess::ActiveList(world), object.get());
            objects.push_back(std::move(object));
        }
    }
    void MoveAll()
    {
        for (auto& object : objects) {
            object->velocity.y += 0.3f;
            object->Move();
            object->Advance();
        }
    }
    // Settles the boxes onto the ground and the platforms.
    void WarmUp()
    {
        for (int tick = 0; tick < 300; ++tick) {
            CollideObjectPairs(world);
            MoveAll();
        }
    }
};

void BM_CollisionTick(benchmark::State& state)
{
    Level level(int(state.range(0)));
    level.WarmUp();
    for (auto _ : state) {
        CollideObjectPairs(level.world);
        level.MoveAll();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_CollisionTick)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_MoveTick(benchmark::State& state)
{
    Level level(int(state.range(0)));
    level.WarmUp();
    for (auto _ : state)
        level.MoveAll();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_MoveTick)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_ObjectPairs(benchmark::State& state)
{
    Level level(int(state.range(0)));
    level.WarmUp();
    for (auto _ : state)
        CollideObjectPairs(level.world);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ObjectPairs)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMicrosecond)->Complexity();

void BM_LoadCollisionGrid(benchmark::State& state)
{
    const std::vector<cCollisionSegment> terrain = MakeTerrain();
    cCollisionGrid grid;
    for (auto _ : state) {
        InitCollisionGrid(kCollisionCellSize, int32_t(kMapWidth), 2048, grid);
        CollisionGridTestAccess::Segments(grid) = terrain;
        FillCollisionCells(grid);
        benchmark::DoNotOptimize(CollisionGridTestAccess::Items(grid).data());
    }
}
BENCHMARK(BM_LoadCollisionGrid)->Unit(benchmark::kMicrosecond);

}  // namespace
