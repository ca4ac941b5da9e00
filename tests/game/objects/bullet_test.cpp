// The projectile in the hero's test level: bounce decay with landing
// explosions, the age and contact-time explosions, the speed cap, hits on
// objects, kicked and terrain-passing flight, and its launcher, which hears
// of the explosion once and never after it is gone.
#include <gtest/gtest.h>

#include <vector>

#include "game/effects/particle_system.hpp"
#include "game/objects/bullet.hpp"
#include "game/world/object_factory.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/kinematic_test_access.hpp"
#include "tests/support/particle_test_access.hpp"

namespace {

// An object that records the impacts it takes and the projectiles that
// report to it; it counts its own deletion.
class Target : public cKinematic {
public:
    explicit Target(int* deletions = nullptr) : mDeletions(deletions) {}
    ~Target() override
    {
        if (mDeletions != nullptr)
            ++*mDeletions;
    }
    bool OnImpact(float force, cInstance* source, const vec2& point, uint8_t) override
    {
        impacts.push_back({force, source, point});
        return true;
    }
    void OnProjectileDone(cInstance* projectile) override { done.push_back(projectile); }

    struct Impact {
        float force;
        cInstance* source;
        vec2 point;
    };
    std::vector<Impact> impacts;
    std::vector<cInstance*> done;

private:
    int* mDeletions;
};

// Emitters started in the last tick (an explosion's dust runs for 200 ms).
int FreshEmitters(cWorld& world)
{
    auto* system = dynamic_cast<cParticleSystem*>(world.GetParticles());
    int fresh = 0;
    for (int i = 0; system != nullptr && i < ParticleTestAccess::EmitterCount(*system); ++i)
        fresh += ParticleTestAccess::Emitters(*system)[i].IsActive() && ParticleTestAccess::Emitters(*system)[i].Elapsed() == 10;
    return fresh;
}

struct BulletOnHeroLevel : ::testing::Test {
    HeroTest::HeroLevel level;
    cWorld& world = level.harness.World();

    void SetUp() override { level.SkipSpawn(); }

    // A 16 x 16 projectile spawned at the point, still, without gravity;
    // initialised and listed by one tick.
    cBullet* Launch(float x, float y, uint16_t flags)
    {
        auto* bullet = dynamic_cast<cBullet*>(SpawnObject(kTypeBullet, &world));
        EXPECT_NE(bullet, nullptr);
        bullet->SetFlags(flags);
        bullet->SetAcceleration(0.0f, 0.0f);
        bullet->SetOutOfRangeLimit(100);
        bullet->SetPosition(x, y);
        bullet->SetImageSize(16.0f, 16.0f);
        bullet->SetScale(1, 1);
        return bullet;
    }
    // The world deletes a projectile in the tick that disables it: the
    // tests look at it through a checked handle.
    static bool Alive(const cObjectHandle& shot) { return shot.Get() != nullptr && shot.Get()->HasFlag(INSTANCE_ENABLED); }
};

}  // namespace

TEST(Bullet, AMaximumSpeedScalesTheVelocityDownToIt)
{
    cBullet bullet;
    bullet.Setup(nullptr, nullptr);
    bullet.SetAcceleration(0.0f, 0.0f);
    bullet.velocity = vec2{6, 8};
    bullet.SetMaxSpeed(5.0f);
    bullet.Update();
    EXPECT_FLOAT_EQ(bullet.velocity.x, 3.0f);
    EXPECT_FLOAT_EQ(bullet.velocity.y, 4.0f);
    bullet.velocity = vec2{0.6f, 0.8f};  // below the cap: unchanged
    bullet.Update();
    EXPECT_FLOAT_EQ(bullet.velocity.x, 0.6f);

    cBullet::SetFlags(&bullet, BULLET_THROUGH_TERRAIN);
    EXPECT_EQ(bullet.GetMask(), kBulletThroughContactMask);
    EXPECT_EQ(bullet.GetResponseMask(), 0);
    cBullet::SetFlags(&bullet, BULLET_BOUNCE_DECAY);
    EXPECT_EQ(bullet.GetMask(), kBulletContactMask);
    EXPECT_EQ(bullet.GetResponseMask(), kBulletCollisionMask);
}

// Left to itself a projectile falls by 2.0 per update and an update with a
// terrain contact halves its velocity; a spinning one turns by spin x bounce
// only while the bounce is above 0.1.
TEST(Bullet, ItFallsByTwoHalvesAtALandingAndSpinsOnlyAboveATenthOfItsBounce)
{
    cBullet bullet;
    bullet.Setup(nullptr, nullptr);
    bullet.Update();
    EXPECT_FLOAT_EQ(bullet.velocity.y, 2.0f);
    bullet.velocity = vec2{4.0f, 6.0f};
    bullet.SetAcceleration(0.0f, 0.0f);
    bullet.CountTerrainContact();
    bullet.Update();
    EXPECT_FLOAT_EQ(bullet.velocity.x, 2.0f);
    EXPECT_FLOAT_EQ(bullet.velocity.y, 3.0f);

    cBullet::SetFlags(&bullet, BULLET_SPIN);
    bullet.SetSpin(10.0f);
    struct Case {
        float bounce, turn;
    };
    const Case cases[] = {{0.1f, 0.0f}, {0.11f, 1.1f}, {0.35f, 3.5f}, {1.0f, 10.0f}};
    for (const Case& c : cases) {
        bullet.SetAngle(0.0f);
        KinematicTestAccess::Bounce(bullet) = c.bounce;
        bullet.Update();
        EXPECT_FLOAT_EQ(bullet.GetAngle(), c.turn) << c.bounce;
    }
}

TEST(Bullet, LeavingTheRangeRemovesItUnlessItIsKeptOutOfRange)
{
    for (const uint16_t flags : {uint16_t(0), uint16_t(BULLET_KEEP_OUT_OF_RANGE)}) {
        cBullet bullet;
        bullet.Setup(nullptr, nullptr);
        InstanceFields(bullet).flags |= INSTANCE_ENABLED;
        cBullet::SetFlags(&bullet, flags);
        bullet.Deactivate();
        EXPECT_EQ(bullet.HasFlag(INSTANCE_ENABLED), flags != 0) << flags;
    }
}

TEST_F(BulletOnHeroLevel, BouncesDecayByAQuarterAndOnlyTheFirstTwoLandingsExplode)
{
    cBullet* bullet = Launch(300, 150, BULLET_BOUNCE_DECAY);
    bullet->SetAcceleration(0.0f, 0.5f);
    bullet->SetLandingDamping(1.0f, 1.0f);
    bullet->SetLandingExplosion(2);
    const cObjectHandle shot(bullet);
    level.Tick();
    ASSERT_TRUE(Alive(shot));

    std::vector<float> restitution, bounceAfter;
    std::vector<int> explosions;  // fresh emitters in the update after each landing
    for (int tick = 0; tick < 400 && restitution.size() < 3 && Alive(shot); ++tick) {
        const float vin = bullet->velocity.y + bullet->GetVerticalAcceleration();
        level.Tick();
        if (bullet->GetContacts() == 0)
            continue;
        restitution.push_back(-bullet->velocity.y / vin);
        bounceAfter.push_back(bullet->GetBounce());
        level.Tick();
        explosions.push_back(FreshEmitters(world));
    }
    ASSERT_EQ(restitution.size(), 3u);
    const float expected[] = {1.0f, 0.75f, 0.5625f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(restitution[size_t(i)], expected[i], 1e-4f) << i;
        EXPECT_FLOAT_EQ(bounceAfter[size_t(i)], expected[i] * 0.75f) << i;
    }
    EXPECT_GT(explosions[0], 0);
    EXPECT_GT(explosions[1], 0);
    EXPECT_EQ(explosions[2], 0);
}

TEST_F(BulletOnHeroLevel, AnAgedProjectileExplodesOnItsUpdate202AndTellsItsLauncherOnce)
{
    Target launcher;
    launcher.Setup(&world, nullptr);
    cBullet* bullet = Launch(300, 0, BULLET_TIMED);
    bullet->SetExplodeTime(2000);
    bullet->SetLauncher(&launcher);
    const cObjectHandle shot(bullet);
    level.Tick();  // initialised; its updates start with the next tick
    int updates = 0;
    while (Alive(shot) && updates < 300) {
        level.Tick();
        ++updates;
    }
    EXPECT_EQ(updates, 202);
    EXPECT_EQ(shot.Get(), nullptr);  // removed by the world
    ASSERT_EQ(launcher.done.size(), 1u);
    EXPECT_EQ(launcher.done[0], bullet);

    // Landing (0x2) in the update in which it is also past its time: once.
    cBullet* twice = Launch(300, 0, BULLET_TIMED | BULLET_EXPLODE_ON_LAND);
    twice->SetLauncher(&launcher);
    twice->AddAge(3000);
    twice->SetExplodeTime(2000);
    level.Tick();
    cContact landing;
    vec2 at{300, 0}, still{0, 0};
    twice->OnCollide(&landing, &at, &still);
    EXPECT_EQ(launcher.done.size(), 2u);
    twice->Update();
    twice->OnCollide(&landing, &at, &still);
    EXPECT_EQ(launcher.done.size(), 2u);
    level.Tick();
}

TEST_F(BulletOnHeroLevel, ARestingProjectileExplodesOnItsUpdate102WithContacts)
{
    cBullet* bullet = Launch(300, 150, 0);
    bullet->SetAcceleration(0.0f, 2.0f);
    KinematicTestAccess::Bounce(*bullet) = 0.0f;
    bullet->SetExplodeTime(1000);
    const cObjectHandle shot(bullet);
    level.Tick();
    int contactUpdates = 0;
    int32_t lastContactTime = 0;
    for (int tick = 0; tick < 400 && Alive(shot); ++tick) {
        contactUpdates += bullet->GetContacts() > 0;
        lastContactTime = bullet->GetContactTime();
        level.Tick();
    }
    EXPECT_EQ(shot.Get(), nullptr);
    EXPECT_EQ(contactUpdates, 102);
    EXPECT_EQ(lastContactTime, 1010);  // compared before it advances
}

TEST_F(BulletOnHeroLevel, ALauncherRemovedWhileItsProjectileFliesIsNeverCalled)
{
    int deletions = 0;
    auto* launcher = new Target(&deletions);
    launcher->Setup(&world, nullptr);
    cBullet* bullet = Launch(300, 150, BULLET_EXPLODE_ON_LAND);
    bullet->SetAcceleration(0.0f, 1.0f);
    bullet->SetLauncher(launcher);
    bullet->SetOwner(launcher);
    const cObjectHandle shot(bullet);
    level.Tick();
    delete launcher;  // defeated and removed by the world
    ASSERT_EQ(deletions, 1);
    EXPECT_EQ(bullet->GetLauncher(), nullptr);
    EXPECT_EQ(bullet->GetOwner(), nullptr);
    for (int tick = 0; tick < 100 && Alive(shot); ++tick)
        level.Tick();
    EXPECT_EQ(shot.Get(), nullptr);  // exploded on landing without calling anyone
}

TEST_F(BulletOnHeroLevel, HitsPushAlongTheLineOfCentresAndSpareOwnersAndWhatStandsAbove)
{
    cBullet* bullet = Launch(300, 100, 0);
    bullet->SetKnockBack(3.0f, 2.0f);
    Target target, owner;
    target.Setup(&world, nullptr);
    owner.Setup(&world, nullptr);
    bullet->SetSecondOwner(&owner);
    // A 10 x 10 box 30 right and 40 below the projectile's centre.
    InstanceTestAccess::BoxX(target) = InstanceTestAccess::BoxY(target) = -5;
    InstanceTestAccess::BoxWidth(target) = InstanceTestAccess::BoxHeight(target) = 10;
    InstanceFields(target).x = 330;
    InstanceFields(target).y = 140;
    bullet->OnContact(&target);
    ASSERT_EQ(target.impacts.size(), 1u);
    EXPECT_FLOAT_EQ(target.impacts[0].force, -1.0f);
    EXPECT_EQ(target.impacts[0].source, bullet);
    EXPECT_FLOAT_EQ(target.impacts[0].point.x, 30.0f * 3.0f / 50.0f);
    EXPECT_FLOAT_EQ(target.impacts[0].point.y, 40.0f * 2.0f / 50.0f);
    bullet->OnContact(&owner);
    EXPECT_TRUE(owner.impacts.empty());

    // With 0x200 an object whose top is above the projectile's is spared;
    // one level with it is hit.
    bullet->SetFlags(BULLET_STEP_ON);
    InstanceFields(target).y = 100 - 8 - 1 + 5;  // top one above the projectile's top (92)
    bullet->OnContact(&target);
    EXPECT_EQ(target.impacts.size(), 1u);
    InstanceFields(target).y = 100 - 8 + 5;
    bullet->OnContact(&target);
    EXPECT_EQ(target.impacts.size(), 2u);

    // Knock-back factors 0: damage with no push; centres together: scaled
    // by 0.0001 instead of divided by 0.
    bullet->SetKnockBack(0.0f, 0.0f);
    InstanceFields(target).y = 100;
    InstanceFields(target).x = 300;
    bullet->OnContact(&target);
    ASSERT_EQ(target.impacts.size(), 3u);
    EXPECT_EQ(target.impacts[2].point.x, 0.0f);
    EXPECT_EQ(target.impacts[2].point.y, 0.0f);
}

TEST_F(BulletOnHeroLevel, AKickedProjectileFallsThroughTheGroundAndGoesOnceOutOfView)
{
    cBullet* kicked = Launch(300, 150, BULLET_KICKED);
    kicked->SetAcceleration(0.0f, 2.0f);
    cBullet* passing = Launch(-300, 150, BULLET_THROUGH_TERRAIN | BULLET_SURFACING);
    passing->SetAcceleration(0.0f, -0.5f);  // rising out of the floor it overlaps
    passing->SetPosition(-300, 205);
    const cObjectHandle shot(kicked), rising(passing);
    level.Tick();
    float lowest = 0.0f;
    int ticks = 0;
    while (Alive(shot) && ticks < 200) {
        lowest = kicked->GetY();
        level.Tick();
        ++ticks;
        if (ticks == 1) {
            EXPECT_NE(passing->GetBulletFlags() & BULLET_THROUGH_TERRAIN, 0);  // still in the floor
        }
    }
    EXPECT_EQ(shot.Get(), nullptr);
    EXPECT_GT(lowest, 400.0f);  // far below the floor at 200, never stopped by it
    // The rising one collides again once clear of the floor.
    ASSERT_TRUE(Alive(rising));
    EXPECT_LT(passing->GetY() + InstanceTestAccess::BoxY(*passing) + InstanceTestAccess::BoxHeight(*passing), 200.0f);
    EXPECT_EQ(passing->GetBulletFlags() & BULLET_THROUGH_TERRAIN, 0);
    EXPECT_EQ(passing->GetMask(), kBulletContactMask);
}
