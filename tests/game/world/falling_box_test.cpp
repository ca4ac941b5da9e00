/*
 * Generates a level with one box above a floor, loads it and ticks until the box lies still. The
 * type number links the steps: the factory table maps it to FallingBox::Create and the level
 * options place an object of that type, so the table is installed before the load. The box's
 * Update supplies gravity, and the world's collision has to stop it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "game/world/kinematic.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/world.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/level_harness.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace {

// A box that falls under gravity and collides with solid terrain.
class FallingBox : public cKinematic {
public:
    static std::unique_ptr<cInstance> Create() { return std::make_unique<FallingBox>(); }
    void Init() override
    {
        cInstance::Init();
        boxFollowsAnimation = 0;
        UpdateBox();
        InitAtPosition();
        mask = MASK_SOLID_TERRAIN;
    }
    // Gravity is added at rest too, so the collision must cancel it again each tick; the final
    // check allows a speed below 1, not just 0.
    void Update() override { velocity.y += 0.5f; }
};

constexpr int16_t kFallingBox = 950;
const ObjectFactoryEntry kBoxTable[] = {{kFallingBox, &FallingBox::Create}};

}  // namespace

TEST(FallingBox, AGeneratedLevelLoadsAndItsBoxComesToRestOnTheFloor)
{
    TestSupport::LevelHarness harness;
    InstallObjectFactory(kBoxTable, 1);
    MapWriter::SampleLevelOptions options;
    options.sprites = 200;
    options.boxes = 1;
    options.boxType = kFallingBox;
    options.segments = 0;
    options.floorY = 500;
    std::string error;
    ASSERT_TRUE(harness.Load(MapWriter::MakeSampleLevel(options), 0, 0, &error)) << error;
    cWorld& world = harness.World();
    // 200 sprites plus the box; the one collision segment is the floor, since options.segments is
    // 0.
    EXPECT_EQ(world.GetObjectList().count, 201u);
    EXPECT_EQ(world.GetCollisionGrid().Segments().size(), 1u);

    FallingBox* box = nullptr;
    for (uint32_t i = 0; i < world.GetObjectList().count; ++i)
        if (auto* found = dynamic_cast<FallingBox*>(world.GetObjectList().At<cInstance>(i)))
            box = found;
    ASSERT_NE(box, nullptr);
    const float startY = box->GetY();
    harness.MoveView(box->GetX(), 400);

    // Falls, lands and stays: the same position for the last 50 ticks.
    int stillTicks = 0;
    float lastY = box->GetY();
    for (int tick = 0; tick < 2000 && stillTicks < 50; ++tick) {
        harness.Tick();
        // Any movement restarts the count.
        stillTicks = box->GetY() == lastY ? stillTicks + 1 : 0;
        lastY = box->GetY();
    }
    EXPECT_EQ(stillTicks, 50);
    // A box that never moved would also count 50 still ticks; this check rules that out.
    EXPECT_GT(box->GetY(), startY + 100);
    EXPECT_TRUE(box->HasFlag(INSTANCE_ACTIVE));
    EXPECT_NEAR(box->GetY() + InstanceTestAccess::BoxY(*box) + InstanceTestAccess::BoxHeight(*box), options.floorY, 0.5f);
    EXPECT_LT(std::fabs(box->velocity.y), 1.0f);
}
