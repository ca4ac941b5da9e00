// The generated hazard level with a stand-in hero standing between the dog
// and the crushers: the dog patrols its 200 pixels, the mine drifts and the
// crushers keep half a cycle apart.
#include <algorithm>

#include "game/objects/mine.hpp"
#include "game/objects/press_unit.hpp"
#include "game/objects/warrior.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tools/datagen/content/warrior_data.hpp"
#include "tools/datagen/levels/hazard_level.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/hazard_test_access.hpp"

using ObjectsTest::LevelFixture;

namespace {

// The numbers of the generated level's objects (1-based, in map order).
enum HazardObject : uint32_t { HERO = 1, DOG = 2, MINE = 4, PRESS_A = 5, PRESS_B = 6 };

}  // namespace

TEST_F(LevelFixture, TheGeneratedDogPatrolsTwoHundredPixelsAndTheHazardsRun)
{
    Load(std::string(TestSupport::GameDataDir()) + "/" + DataGen::kHazardLevelPath);
    ASSERT_NE(Hero(), nullptr);
    auto* dog = Object<cWarrior>(DOG);
    auto* mine = Object<cMine>(MINE);
    auto* a = Object<cPressUnit>(PRESS_A);
    auto* b = Object<cPressUnit>(PRESS_B);
    ASSERT_NE(dog, nullptr);
    ASSERT_NE(mine, nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    const DataGen::HazardLevelLayout layout;
    // The first tick puts the hero on its start; then it stands where the
    // view takes in the dog, the mine and the crushers.
    Tick();
    Hero()->MoveTo(-300, layout.floorY);
    float left = 1e9f, right = -1e9f;
    int turns = 0;
    int previousFacing = 0;
    bool pressesApart = false;
    for (int i = 0; i < 3000; ++i) {
        Tick();
        ASSERT_NE(dog->State(), WARRIOR_STATE_DEAD);
        left = std::min(left, dog->GetX());
        right = std::max(right, dog->GetX());
        if (previousFacing != 0 && dog->Facing() != previousFacing)
            ++turns;
        previousFacing = dog->Facing();
        pressesApart = pressesApart || (PressOf(a).state == PRESS_PRESS && PressOf(b).state != PRESS_PRESS);
    }
    // Each leg overshoots its end by a step and the idle's slide.
    EXPECT_GE(left, layout.dogX - 10.0f);
    EXPECT_LE(right, layout.dogX + 200.0f + 10.0f);
    EXPECT_GT(right - left, 190.0f);
    EXPECT_GE(turns, 4);
    EXPECT_TRUE(pressesApart);
    EXPECT_NE(mine->GetX(), mine->GetSpawn().x);
    EXPECT_TRUE(mine->HasFlag(INSTANCE_ENABLED));
}
