// Drawing of the enemy base, the projectile, the rolling items and the
// cannon, recorded through Orvo::Graphics: the frozen tint and its blink,
// turned sprites about their positions, and the cannon's barrel under its
// body.
#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/bullet.hpp"
#include "game/objects/cannon.hpp"
#include "game/objects/enemy_unit.hpp"
#include "game/objects/rolling_barell.hpp"
#include "game/world/world.hpp"
#include "tests/support/anim_test_access.hpp"
#include "tests/support/cannon_test_access.hpp"
#include "tests/support/enemy_unit_test_access.hpp"
#include "tests/support/level_harness.hpp"
#include "tests/support/rolling_item_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

// Keeps a freeze active for as long as the context lives. The remaining time is a public field, so
// a test can move through the blink between draws without updating the enemy again.
class FreezeContext : public TestSupport::TestContext {
public:
    bool IsFreezeActive() override { return true; }
    int32_t GetFreezeTime() override { return freezeTime; }
    int32_t freezeTime = 5000;
};



// Compares with a tolerance, because corners turned by a quarter turn in float arithmetic need not
// land exactly on whole numbers.
void ExpectPoint(const vec2& actual, float x, float y)
{
    EXPECT_NEAR(actual.x, x, 1e-3f);
    EXPECT_NEAR(actual.y, y, 1e-3f);
}

}  // namespace

TEST(ObjectDrawing, AFrozenEnemyDrawsIcyExceptInTheOffStepsOfItsLastSecond)
{
    TestSupport::LevelHarness harness;
    FreezeContext context;
    WorldTest::IdentityView();
    auto image = WorldTest::SizedImage(32, 32);
    cAnimDesc desc{};
    desc.frames = 1;
    desc.image = image.get();
    cEnemyUnit enemy;
    enemy.Setup(context.GetWorld(), nullptr);
    enemy.Init();
    // The player holds a pointer to the local description, which is declared before the enemy and
    // so outlives it.
    AnimTestAccess::Desc(AnimTestAccess::Player(enemy)) = &desc;
    InstanceFields(enemy).x = 100;
    InstanceFields(enemy).y = 100;
    InstanceFields(enemy).width = InstanceFields(enemy).height = 32;
    const uint32_t own = 0xFF336699u;
    std::fill(std::begin(InstanceFields(enemy).cornerColor), std::end(InstanceFields(enemy).cornerColor), own);
    // The update carries the context's freeze into the enemy's own frozen flag. The assertion
    // below confirms this before any drawing is judged.
    enemy.Update();
    ASSERT_EQ(EnemyOf(enemy).frozen, 1);

    // 5000 lies before the last second, so the tint is steady. 920 lies within it, and 920 / 80 =
    // 11 is odd, which is an off step.
    for (const int32_t time : {5000, 920}) {
        context.freezeTime = time;
        // A new pass for each time starts with an empty record, so the count of one quad belongs
        // to this draw alone.
        WorldTest::RecordingPass pass;
        enemy.Draw();
        ASSERT_EQ(pass.dest.quads.size(), 1u) << time;
        for (const SpriteVertex& vertex : pass.dest.quads[0].vertices) {
            EXPECT_EQ(vertex.color, time == 5000 ? kFreezeIceColor : own) << time;
            EXPECT_EQ(vertex.specular, time == 5000 ? kFreezeGlowColor : 0u) << time;
        }
        EXPECT_EQ(enemy.GetCornerColor(0), own);  // the own colours are kept
    }
}

TEST(ObjectDrawing, ProjectilesAndRollingItemsTurnAboutTheirPositions)
{
    TestSupport::LevelHarness harness;
    WorldTest::IdentityView();
    auto image = WorldTest::SizedImage(20, 10);
    cBullet bullet;
    bullet.Setup(harness.context.GetWorld(), nullptr);
    InstanceTestAccess::ProtoCopy(bullet).image = image.get();
    InstanceFields(bullet).x = 200;
    InstanceFields(bullet).y = 100;
    bullet.SetScale(1, 1);  // 20 x 10 about the position
    bullet.SetAngle(90.0f);  // a quarter turn counter-clockwise on the screen
    cRollingBarell barrel;
    barrel.Setup(harness.context.GetWorld(), nullptr);
    InstanceTestAccess::ProtoCopy(barrel).image = image.get();
    InstanceFields(barrel).x = 300;
    InstanceFields(barrel).y = 100;
    // Half the size, negated, centres the 20 x 10 box on (300, 100), the point it turns about.
    InstanceFields(barrel).offsetX = -10;
    InstanceFields(barrel).offsetY = -5;
    InstanceFields(barrel).width = 20;
    InstanceFields(barrel).height = 10;
    // The roll is in degrees and kept apart from the placed rotation, which is checked at the end.
    RollingOf(barrel).rollAngle = -90.0f;

    // Both objects share one pass, so quad 0 is the projectile and quad 1 the rolling item, in the
    // order drawn.
    WorldTest::RecordingPass pass;
    bullet.Draw();
    barrel.Draw();
    ASSERT_EQ(pass.dest.quads.size(), 2u);
    // The top-left corner (-10, -5) turned by +90: (-5, 10); by -90: (5, -10).
    ExpectPoint(WorldTest::CornerAt(pass.dest.quads[0], 0, 0), 195, 110);
    // The opposite corner (10, 5) turned by +90 becomes (5, -10), which gives (205, 90) from the
    // position (200, 100).
    ExpectPoint(WorldTest::CornerAt(pass.dest.quads[0], 1, 1), 205, 90);
    ExpectPoint(WorldTest::CornerAt(pass.dest.quads[1], 0, 0), 305, 90);
    EXPECT_EQ(barrel.GetRotation(), 0.0f);  // the placed rotation is left alone
}

TEST(ObjectDrawing, TheCannonDrawsItsRecoilingBarrelUnderItsBody)
{
    TestSupport::LevelHarness harness;
    WorldTest::IdentityView();
    auto body = WorldTest::SizedImage(64, 48);
    auto barrelImage = WorldTest::SizedImage(64, 24);
    cCannon cannon;
    cannon.Setup(harness.context.GetWorld(), nullptr);
    InstanceTestAccess::ProtoCopy(cannon).image = body.get();
    InstanceFields(cannon).x = 400;
    InstanceFields(cannon).y = 300;
    InstanceFields(cannon).width = 64;
    InstanceFields(cannon).height = 48;
    cannon.Init();
    // Set after Init, so nothing it assigns can replace the values under test.
    CannonOf(cannon).barrelImage = barrelImage.get();
    // In radians, unlike the degrees used for the projectile and the rolling item.
    CannonOf(cannon).angle = 3.14159265f / 2.0f;  // straight up
    CannonOf(cannon).reloadTimer = 100;           // mid-recoil: back at the rest

    WorldTest::RecordingPass pass;
    cannon.Draw();
    ASSERT_EQ(pass.dest.quads.size(), 2u);
    // Quads are recorded in drawing order, so the barrel coming first means the body covers it.
    EXPECT_EQ(pass.dest.quads[0].image, barrelImage.get());
    EXPECT_EQ(pass.dest.quads[1].image, body.get());
    // Local (0, -12) turned up: (-12, 0); the muzzle end (64, 12): (12, -64).
    ExpectPoint(WorldTest::CornerAt(pass.dest.quads[0], 0, 0), 388, 300);
    // From the position (400, 300) this is 400 + 12 and 300 - 64: the barrel's full length shows
    // above the pivot, with no recoil left in it.
    ExpectPoint(WorldTest::CornerAt(pass.dest.quads[0], 1, 1), 412, 236);
}
