// The level harness: set-up, loading through the map writer and ticking.
#include "tests/support/level_harness.hpp"

#include "framework/app/rand.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/level_objects.hpp"
#include "game/world/map_file.hpp"
#include "game/world/math_helpers.hpp"
#include "game/world/object_factory.hpp"
#include "platform/system/clock.hpp"

namespace TestSupport {

TestContext::TestContext() { world = std::make_unique<cWorld>(this); }

void TestContext::OnLifeLost() { ++lifeLostReports; }
void TestContext::OnLevelWon() { ++levelWonReports; }
void TestContext::OnGameOver() { ++gameOverReports; }
void TestContext::OnTimeOut() { ++timeOutReports; }
void TestContext::OnItemsGathered() { ++itemsGatheredReports; }

LevelHarness::LevelHarness(uint32_t randSeed)
{
    // This generator starts from the same constant in every harness; randSeed reaches only the one
    // behind SeedRand.
    gRandomState = kRandomSeed;
    SeedRand(randSeed);
    BuildSinCosTables();
    ResetObjectFactory();
    InstallLevelObjects();
    InstallWorldParticles();
    Platform::UseVirtualClock(true, 0);
}

LevelHarness::~LevelHarness()
{
    // Objects go before the classes are forgotten.
    context.DropLevel();
    ResetObjectFactory();
    SetWorldParticlesMaker(nullptr);
    // Clears the reader as well, so that none set during a test outlives its harness.
    SetStaticCoinOrderReader(nullptr);
    Platform::UseVirtualClock(false);
}

bool LevelHarness::Load(const MapWriter::Map& map, float centerX, float centerY, std::string* error)
{
    // Every load writes to the same file name, so a second load replaces the first map on disk,
    // and MapPath names it even when the load fails.
    mMapPath = folder.File("level.map");
    if (!MapWriter::WriteMap(map, mMapPath, error))
        return false;
    if (!LoadMap(context.GetWorld(), mMapPath, error))
        return false;
    // Runs only once the map is written and loaded; either failure above returns before objects
    // are enabled or the view is set.
    EnableAllObjects(context.GetWorld());
    SetView(800, 600, context.GetWorld(), centerX, centerY);
    return true;
}

void LevelHarness::Tick(int count)
{
    for (int i = 0; i < count; ++i) {
        // Time moves before the world updates, so a fresh harness runs its first update at 10 ms,
        // and Tick(100) covers one second.
        Platform::AdvanceVirtualClock(10);
        context.AddPlayTime(10);
        SetViewCenter(context.GetWorld()->GetViewCenterX(), context.GetWorld()->GetViewCenterY(), context.GetWorld());
        UpdateWorld(context.GetWorld());
    }
}

void LevelHarness::MoveView(float centerX, float centerY) { SetViewCenter(centerX, centerY, context.GetWorld()); }

}  // namespace TestSupport
