// The generated rolling test level read by the factory: the barrel, the
// boulder with its push, delay and push time from the map, and the cannon
// with its barrel image; the boulder sets itself rolling after its delay
// and breaks on the hero.
#include "game/objects/cannon.hpp"
#include "game/objects/rolling_barell.hpp"
#include "game/objects/rolling_stone.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tools/datagen/content/enemy_data.hpp"
#include "tools/datagen/levels/rolling_level.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/cannon_test_access.hpp"
#include "tests/support/rolling_item_test_access.hpp"

using ObjectsTest::LevelFixture;

namespace {

template <typename T>
T* FirstOf(cWorld& world)
{
    for (uint32_t i = 0; i < world.GetObjectList().count; ++i)
        if (auto* object = dynamic_cast<T*>(world.GetObjectList().At<cInstance>(i)))
            return object;
    return nullptr;
}

}  // namespace

TEST_F(LevelFixture, TheRollingLevelsObjectsTakeTheirMapPropertiesAndTheBoulderStartsAfterItsDelay)
{
    Load(std::string(TestSupport::GameDataDir()) + "/" + DataGen::kRollingLevelPath);
    ASSERT_NE(Hero(), nullptr);
    context.GetCamera().SetSnap(true);
    cWorld& world = *context.GetWorld();
    auto* barrel = FirstOf<cRollingBarell>(world);
    auto* stone = FirstOf<cRollingStone>(world);
    auto* cannon = FirstOf<cCannon>(world);
    ASSERT_NE(barrel, nullptr);
    ASSERT_NE(stone, nullptr);
    ASSERT_NE(cannon, nullptr);
    const DataGen::RollingLevelLayout layout;
    EXPECT_EQ(StoneOf(*stone).pushX, layout.stonePushX);
    EXPECT_EQ(StoneOf(*stone).pushY, 0);
    EXPECT_EQ(StoneOf(*stone).startDelay, layout.stoneDelayMs);
    EXPECT_EQ(StoneOf(*stone).pushTime, layout.stonePushMs);
    EXPECT_EQ(RollingOf(*stone).kind, 1);
    EXPECT_EQ(stone->GetCollisionCategory(), kRollingItemCategory);
    EXPECT_EQ(stone->GetProtoCopy().flags & PROTO_SWITCHABLE_EDGES, 0);
    ASSERT_NE(CannonOf(*cannon).barrelImage, nullptr);
    EXPECT_EQ(CannonOf(*cannon).barrelImage->GetCelWidth(), 64);

    Tick(50);
    EXPECT_EQ(RollingOf(*stone).rolling, 0);
    EXPECT_EQ(RollingOf(*barrel).rolling, 0);
    Tick(2);
    EXPECT_EQ(RollingOf(*stone).rolling, 1);
    // It rolls left on the dusty floor to the hero and breaks on it.
    const float start = stone->GetX();
    bool dusty = false;
    for (int tick = 0; tick < 600 && stone->HasFlag(INSTANCE_ENABLED); ++tick) {
        Tick();
        dusty = dusty || stone->Dust().EmittedCount() > 0;
    }
    EXPECT_FALSE(stone->HasFlag(INSTANCE_ENABLED));
    EXPECT_LT(stone->GetX(), start - 100.0f);
    EXPECT_NEAR(stone->GetCenter().x, Hero()->GetX(), 40.0f);  // broken on the hero
    EXPECT_TRUE(dusty);
    EXPECT_EQ(RollingOf(*barrel).rolling, 0);
}
