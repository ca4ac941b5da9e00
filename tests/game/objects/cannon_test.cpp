// The cannon: the barrel's swing and its bounce off the horizontal, the
// spring towards the rest angle, the shot from the muzzle with its reload,
// and the recoil of the drawn barrel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/objects/bullet.hpp"
#include "game/objects/cannon.hpp"
#include "game/world/object_factory.hpp"
#include "platform/files/files.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/cannon_test_access.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

constexpr float kPi = 3.14159265f;

// The data folder's images by their game names (any case, '\' separators),
// as plain images of their size.
Orvo::Image* GameNameLoader(const char* name)
{
    std::string path = name;
    std::replace(path.begin(), path.end(), '\\', '/');
    return HeroTest::SizeOnlyLoader(Platform::ResolvePath(path).c_str());
}

struct CannonOnHeroLevel : ::testing::Test {
    HeroTest::HeroLevel level{MapWriter::HeroLevelLayout{}, GameNameLoader};
    std::unique_ptr<cCannon> cannon = level.MakeObject<cCannon>(kTypeCannon);

    void SetUp() override
    {
        ASSERT_NE(cannon, nullptr);
        InstanceFields(cannon).x = 300;
        InstanceFields(cannon).y = 150;
        cannon->Init();
    }
};

}  // namespace

TEST_F(CannonOnHeroLevel, PassingTheHorizontalBouncesBackAtHalfSpeedToExactlyZeroOrPi)
{
    EXPECT_EQ(cannon->GetBarrelAngle(), 0.0f);
    EXPECT_EQ(CannonOf(cannon).restAngle, 0.0f);
    EXPECT_EQ(CannonOf(cannon).held, 0);

    CannonOf(cannon).held = 1;
    CannonOf(cannon).angle = 0.01f;
    CannonOf(cannon).angularSpeed = -0.05f;
    cannon->Update();
    EXPECT_EQ(CannonOf(cannon).angle, 0.0f);
    EXPECT_FLOAT_EQ(CannonOf(cannon).angularSpeed, 0.05f * 0.95f * 0.5f);

    CannonOf(cannon).angle = kPi - 0.01f;
    CannonOf(cannon).angularSpeed = 0.05f;
    cannon->Update();
    EXPECT_EQ(CannonOf(cannon).angle, kPi);
    EXPECT_FLOAT_EQ(CannonOf(cannon).angularSpeed, -0.05f * 0.95f * 0.5f);

    // Inside the upper half-turn it just swings on.
    CannonOf(cannon).angle = 1.0f;
    CannonOf(cannon).angularSpeed = 0.1f;
    cannon->Update();
    EXPECT_FLOAT_EQ(CannonOf(cannon).angle, 1.095f);
}

TEST_F(CannonOnHeroLevel, KeyTurnsHoldTheBarrelAndPointerAimsLetTheSpringTurnIt)
{
    cannon->TurnBarrel(0.0021991148f);
    EXPECT_EQ(CannonOf(cannon).held, 1);
    EXPECT_FLOAT_EQ(CannonOf(cannon).angularSpeed, 0.0021991148f);
    for (int i = 0; i < 500; ++i)
        cannon->Update();
    const float coasted = CannonOf(cannon).angle;
    EXPECT_GT(coasted, 0.04f);  // kept coasting, the damping alone stopped it
    EXPECT_NEAR(CannonOf(cannon).angularSpeed, 0.0f, 1e-6f);

    cannon->AimBarrel(1.2f);
    EXPECT_EQ(CannonOf(cannon).held, 0);
    for (int i = 0; i < 3000; ++i)
        cannon->Update();
    EXPECT_NEAR(CannonOf(cannon).angle, 1.2f, 1e-3f);
}

TEST_F(CannonOnHeroLevel, TheSpringPullsByTwoThousandthsOfTheAngleLeftUnlessHeld)
{
    // One tick: speed x 0.95, plus 0.002 x (rest - angle) taken the short
    // way round unless held, then the angle moves by the speed.
    const struct {
        uint8_t held;
        float angle, rest, speed;
        float expectedSpeed;
    } cases[] = {
        {0, 1.0f, 1.2f, 0.0f, 0.002f * 0.2f},
        {0, 1.0f, 0.5f, 0.01f, 0.0095f - 0.002f * 0.5f},
        {1, 1.0f, 1.2f, 0.0f, 0.0f},
        {1, 1.0f, 0.5f, 0.01f, 0.0095f},
        {0, 0.2f, 2.0f * kPi - 0.1f, 0.0f, -0.002f * 0.3f},  // across the wrap
    };
    for (const auto& c : cases) {
        CannonOf(cannon).held = c.held;
        CannonOf(cannon).angle = c.angle;
        CannonOf(cannon).restAngle = c.rest;
        CannonOf(cannon).angularSpeed = c.speed;
        cannon->Update();
        EXPECT_NEAR(CannonOf(cannon).angularSpeed, c.expectedSpeed, 1e-6f) << int(c.held) << " " << c.angle << " " << c.rest;
        EXPECT_NEAR(CannonOf(cannon).angle, c.angle + c.expectedSpeed, 1e-6f) << int(c.held) << " " << c.angle << " " << c.rest;
    }
}

TEST_F(CannonOnHeroLevel, AShotLeavesTheMuzzleAndASecondWithin200MsDoesNothing)
{
    cWorld& world = level.harness.World();
    ASSERT_NE(CannonOf(cannon).barrelImage, nullptr);
    const float muzzle = float(CannonOf(cannon).barrelImage->GetCelWidth());
    CannonOf(cannon).angle = kPi / 4.0f;
    cannon->Fire();
    ASSERT_EQ(world.GetSpawnQueue().count, 1u);
    auto* shot = dynamic_cast<cBullet*>(world.GetSpawnQueue().At<cInstance>(0));
    ASSERT_NE(shot, nullptr);
    EXPECT_TRUE(shot->IsOwnedBy(cannon.get()));
    EXPECT_EQ(shot->GetBulletFlags(), BULLET_BOUNCE_DECAY);
    EXPECT_EQ(shot->GetMask(), kBulletContactMask);
    EXPECT_EQ(shot->GetExplodeTime(), 500);
    EXPECT_EQ(shot->GetOutOfRangeLimit(), 100);
    EXPECT_FLOAT_EQ(shot->GetVerticalAcceleration(), 0.3f);
    EXPECT_FLOAT_EQ(shot->velocity.x, 10.0f * std::cos(kPi / 4.0f));
    EXPECT_FLOAT_EQ(shot->velocity.y, -10.0f * std::sin(kPi / 4.0f));  // up and to the right
    EXPECT_FLOAT_EQ(shot->GetX(), 300.0f + muzzle * std::cos(kPi / 4.0f));
    EXPECT_FLOAT_EQ(shot->GetY(), 150.0f - muzzle * std::sin(kPi / 4.0f));
    EXPECT_FLOAT_EQ(shot->GetWidth(), 16.0f);
    EXPECT_FLOAT_EQ(shot->GetOffsetX(), -8.0f);

    for (int i = 0; i < 19; ++i) {
        cannon->Update();
        cannon->Fire();
    }
    EXPECT_EQ(world.GetSpawnQueue().count, 1u);
    EXPECT_EQ(CannonOf(cannon).reloadTimer, 10);
    cannon->Update();
    cannon->Fire();
    EXPECT_EQ(world.GetSpawnQueue().count, 2u);
    level.Tick();  // the world takes the shots
}

TEST_F(CannonOnHeroLevel, TheBarrelRecoilsBackAndOvershootsOverTheReload)
{
    CannonOf(cannon).angle = 0.0f;  // pointing right: recoil moves the pivot left
    const struct {
        int32_t reload;
        float shift;  // the pivot's x offset
    } cases[] = {{0, 0.0f}, {200, 0.0f}, {160, -50.0f * std::sin(0.4f * kPi) * 0.8f}, {100, 0.0f},
                 {60, 50.0f * std::sin(0.4f * kPi) * 0.3f}};
    for (const auto& c : cases) {
        CannonOf(cannon).reloadTimer = c.reload;
        const vec2 pivot = cannon->BarrelPivot();
        EXPECT_NEAR(pivot.x - 300.0f, c.shift, 1e-3f) << c.reload;
        EXPECT_NEAR(pivot.y, 150.0f, 1e-3f) << c.reload;
    }
    CannonOf(cannon).angle = kPi / 2.0f;  // pointing up: recoil moves it down
    CannonOf(cannon).reloadTimer = 160;
    EXPECT_NEAR(cannon->BarrelPivot().y - 150.0f, 50.0f * std::sin(0.4f * kPi) * 0.8f, 1e-3f);
}
