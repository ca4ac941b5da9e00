// Rolling items: a barrel kicked by the real hero rolls, raises dust, stops
// at a wall and breaks after 200 ms of stillness; the kick's sides and
// strength; the stones' delayed push and their hits; the sprite's roll; a
// thrown stone's thrower and size.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/effects/builtin_presets.hpp"
#include "game/effects/particle_system.hpp"
#include "game/objects/launch_stone.hpp"
#include "game/objects/rolling_barell.hpp"
#include "game/objects/rolling_stone.hpp"
#include "game/world/collision_grid.hpp"
#include "game/world/contact.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/emitter_area_test_access.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/particle_test_access.hpp"
#include "tests/support/rolling_item_test_access.hpp"

namespace {

// Something with a category that records the hits it takes.
class Struck : public cKinematic {
public:
    // The category is what the items' OnContact tells its targets apart by: here 4 stands for a
    // warrior and 8 for something that is not hit.
    explicit Struck(uint16_t category) { collisionCategory = category; }
    bool OnImpact(float force, cInstance* source, const vec2&, uint8_t) override
    {
        // Only the force and the source are kept. The tests mostly count the entries, so one
        // contact that hits must leave exactly one.
        hits.push_back({force, source});
        return true;
    }
    std::vector<std::pair<float, cInstance*>> hits;
};

// A loose item outside any world, its box 48 x 48 about the position.
template <typename T>
struct Loose {
    T item;
    Loose()
    {
        // Neither a proto nor a world is given, so the tests set by hand the fields and flags that
        // loading a level would fill in.
        item.Setup(nullptr, nullptr);
        // Half of 48 to the left and above puts the box centre on the position itself. The kick
        // tests rely on this when they set x and y relative to the hero's centre.
        InstanceTestAccess::BoxX(item) = InstanceTestAccess::BoxY(item) = -24;
        InstanceTestAccess::BoxWidth(item) = InstanceTestAccess::BoxHeight(item) = 48;
    }
};

// Gives the object a 10 x 10 box centred on the point: x = 60 covers 55 to 65.
void PlaceBox(cKinematic& object, float x, float y)
{
    InstanceFields(object).x = x;
    InstanceFields(object).y = y;
    InstanceTestAccess::BoxX(object) = InstanceTestAccess::BoxY(object) = -5;
    InstanceTestAccess::BoxWidth(object) = InstanceTestAccess::BoxHeight(object) = 10;
}

// The first barrel of the world; null when there is none.
cRollingBarell* FirstBarrel(cWorld& world)
{
    for (uint32_t i = 0; i < world.GetObjectList().count; ++i)
        if (auto* barrel = dynamic_cast<cRollingBarell*>(world.GetObjectList().At<cInstance>(i)))
            return barrel;
    return nullptr;
}

}  // namespace

// Runs a whole barrel life in a loaded level: touch, kick, roll, wall, rest, break. The loop
// records the ticks of the last two steps, and their distance is checked afterwards.
TEST(RollingBarell, AKickByTheHeroRollsItWithDustUntilAWallThenItBreaksAfter200MsStill)
{
    MapWriter::HeroLevelLayout layout;
    // Bit 0x2 is the one that OnCollide turns into onGround, as the contact test further down
    // shows. The same layout goes to the level and to the map, so both agree on the floor.
    layout.floorFlags = SEGMENT_SOLID | 0x2;  // dusty ground
    HeroTest::HeroLevel level(layout);
    // The presets must exist before the level loads, because a loaded barrel already holds the
    // preset of its trail.
    CreateBuiltinParticlePresets(nullptr);
    MapWriter::Map map = MapWriter::MakeHeroTestLevel(layout);
    // Both bodies meet with their whole boxes.
    const MapWriter::Property body = MapWriter::Byte(PROP_CONTACT_SHAPE, 1);
    // The hero's proto comes ready made from MakeHeroTestLevel, so the property is added to it
    // afterwards, but still before the map is loaded.
    for (MapWriter::Proto& proto : map.protos)
        if (proto.type == kTypeHero)
            proto.properties.push_back(body);
    const uint16_t barrelProto = MapWriter::AddProto(map, kTypeRollingBarell,
                                                     {body, MapWriter::Byte(PROP_DYNAMIC, 1),
                                                      MapWriter::Byte(PROP_UPDATED, 1),
                                                      MapWriter::String(PROP_IMAGE, "data/objects/other/barrel.tga")});
    // Touching the hero's right side, resting on the floor; a wall ahead.
    MapWriter::AddObject(map, barrelProto, 1, 4, 152, 48, 48);
    // Runs from the floor at y = 200 up to y = 100, the same direction as the left edge of a solid
    // rectangle, so it faces the barrel coming from the left.
    map.segments.push_back({400, 200, 400, 100, 9, SEGMENT_SOLID, 0});
    level.Load(map);
    cWorld& world = level.harness.World();
    cRollingBarell* barrel = FirstBarrel(world);
    ASSERT_NE(barrel, nullptr);

    level.Tick();
    ASSERT_EQ(RollingOf(*barrel).rolling, 1);  // kicked at the first touch
    EXPECT_FLOAT_EQ(RollingOf(*barrel).pushVector.x, 0.2f);
    EXPECT_EQ(RollingOf(*barrel).pushDuration, 300u);
    // -1 means not seen yet; the loop relies on it to keep the first still tick and to end at the
    // break.
    int firstStill = -1, broken = -1;
    float fastest = 0.0f;
    for (int tick = 1; tick < 400 && broken < 0; ++tick) {
        level.Tick();
        fastest = std::max(fastest, barrel->velocity.x);
        // The rest timer grows by 10 ms per tick, so it reads 10 in the first tick of stillness.
        if (firstStill < 0 && RollingOf(*barrel).restTimer == 10)
            firstStill = tick;
        if (!barrel->HasFlag(INSTANCE_ENABLED))
            broken = tick;
    }
    // Taken as a maximum over the run, since the wall has stopped the barrel by the time of this
    // check.
    EXPECT_GT(fastest, 2.5f);
    EXPECT_GT(barrel->Dust().EmittedCount(), 0);
    // Position plus box offset plus box width is the right edge of the barrel.
    EXPECT_NEAR(barrel->GetX() + InstanceTestAccess::BoxX(*barrel) + InstanceTestAccess::BoxWidth(*barrel), 400.0f, 1.0f);  // against the wall
    ASSERT_GT(firstStill, 0);
    ASSERT_GT(broken, 0);
    // The timer goes from 10 to 200 in 19 ticks, and the barrel breaks in the tick after that: 19
    // + 1 = 20. The timer is left at 200, as the next check shows.
    EXPECT_EQ(broken - firstStill, 20);
    EXPECT_EQ(RollingOf(*barrel).restTimer, 200u);
    // Broken: wood splinters and dust start, and the world no longer runs it.
    auto* system = dynamic_cast<cParticleSystem*>(world.GetParticles());
    ASSERT_NE(system, nullptr);
    int started = 0;
    // The loop above ended in the tick of the break, so an emitter started by it has run for one
    // step of 10 ms. This tells the splinters and dust from emitters that were already running,
    // and it must be counted before the level ticks again.
    for (int i = 0; i < ParticleTestAccess::EmitterCount(*system); ++i)
        started += ParticleTestAccess::Emitters(*system)[i].IsActive() && ParticleTestAccess::Emitters(*system)[i].Elapsed() == 10;
    EXPECT_GT(started, 0);
    const float at = barrel->GetX();
    level.Tick(10);
    EXPECT_EQ(barrel->GetX(), at);
    DestroyBuiltinParticlePresets();
}

// Calls Kick directly on a barrel outside the world, so no floor or wall takes part and the push
// can be measured exactly.
TEST(RollingBarell, AKickPushesAwayFromTheHeroAndAddsTwoPointNineOver300Ms)
{
    HeroTest::HeroLevel level;
    cHero& hero = *level.hero;
    Loose<cRollingBarell> loose;
    cRollingBarell& barrel = loose.item;
    const float heroCentreX = hero.GetCenter().x;

    InstanceFields(barrel).x = heroCentreX + 0.5f;  // within a pixel: nothing
    InstanceFields(barrel).y = hero.GetCenter().y;
    barrel.Kick(&hero);
    EXPECT_EQ(RollingOf(barrel).rolling, 0);
    // Only the side matters: the barrel's centre is left of the hero's, so the push is negative.
    InstanceFields(barrel).x = heroCentreX - 30.0f;  // the hero on its right: pushed left
    barrel.Kick(&hero);
    EXPECT_EQ(RollingOf(barrel).rolling, 1);
    EXPECT_FLOAT_EQ(RollingOf(barrel).pushVector.x, -0.2f);

    barrel.Stop();
    InstanceFields(barrel).x = heroCentreX + 30.0f;
    barrel.Kick(&hero);
    EXPECT_FLOAT_EQ(RollingOf(barrel).pushVector.x, 0.2f);
    // 400 ms at 10 ms per update, longer than the 300 ms push, so the speed below holds the whole
    // kick.
    for (int i = 0; i < 40; ++i)
        barrel.Update();
    EXPECT_NEAR(barrel.velocity.x, 2.9f, 1e-4f);

    // A rolling barrel hits warriors (category 4) only, never the hero.
    Struck warrior(4), other(8);
    barrel.OnContact(&warrior);
    barrel.OnContact(&other);
    barrel.OnContact(&hero);
    EXPECT_EQ(warrior.hits.size(), 1u);
    EXPECT_TRUE(other.hits.empty());
    // The full starting health: the contact with the hero cost nothing.
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 4.0f);
}

TEST(RollingBarell, AKickWithinOnePixelOfTheCentreDoesNothing)
{
    HeroTest::HeroLevel level;
    cHero& hero = *level.hero;
    struct Case {
        float barrelDx;  // the barrel's centre right of the hero's
        float push;      // 0: not kicked
    };
    // The limit is exclusive: at exactly 1 pixel on either side nothing happens, at 1.5 the barrel
    // is kicked. The distance does not scale the push, which is 0.2 at 1.5 pixels just as at 30 in
    // the test above.
    const Case cases[] = {{0.0f, 0}, {0.75f, 0}, {1.0f, 0}, {-1.0f, 0}, {1.5f, 0.2f}, {-1.5f, -0.2f}, {-0.75f, 0}};
    for (const Case& c : cases) {
        // A new barrel for every case, so that neither the roll nor the push of a former kick
        // carries over.
        Loose<cRollingBarell> loose;
        cRollingBarell& barrel = loose.item;
        InstanceFields(barrel).x = hero.GetCenter().x + c.barrelDx;
        InstanceFields(barrel).y = hero.GetCenter().y;
        barrel.Kick(&hero);
        EXPECT_EQ(RollingOf(barrel).rolling, c.push != 0 ? 1 : 0) << c.barrelDx;
        EXPECT_FLOAT_EQ(RollingOf(barrel).pushVector.x, c.push) << c.barrelDx;
    }
}

TEST(RollingItem, TheSpriteTurnsWithTheSpeedUpToFortyDegreesAndAFastShoveStartsARoll)
{
    Loose<cRollingBarell> loose;
    cRollingBarell& barrel = loose.item;
    // Set by hand because a speed of 3 is too low to start a roll by itself.
    RollingOf(barrel).rolling = 1;
    RollingOf(barrel).rollAngle = 0.0f;
    barrel.velocity = vec2{3, 0};
    barrel.Update();
    // Moving right turns the angle negative: speed 3 takes 8 degrees off in one update.
    EXPECT_FLOAT_EQ(RollingOf(barrel).rollAngle, -8.0f);
    barrel.velocity = vec2{-30, 0};
    barrel.Update();
    // Moving left adds to the angle, and one update turns it by at most 40 degrees: -8 + 40 = 32.
    EXPECT_FLOAT_EQ(RollingOf(barrel).rollAngle, 32.0f);

    Loose<cRollingBarell> resting;
    resting.item.velocity = vec2{0, 5.5f};
    resting.item.Update();
    EXPECT_EQ(RollingOf(resting.item).rolling, 1);
    Loose<cRollingBarell> slow;
    slow.item.velocity = vec2{4, 0};
    slow.item.Update();
    EXPECT_EQ(RollingOf(slow.item).rolling, 0);
    // Too slow to roll, so it is damped: 4 * 0.98 = 3.92.
    EXPECT_FLOAT_EQ(slow.item.velocity.x, 3.92f);
}

TEST(RollingItem, OnlyAShoveFasterThanFiveStartsARestingItemRolling)
{
    struct Case {
        vec2 velocity;
        uint8_t rolls;
    };
    // The length of the velocity counts and must exceed 5: (3, 4) is exactly 5 and rests, while
    // (4, -3.1) is about 5.06 and rolls though neither axis reaches 5. It is judged before damping
    // and gravity, since 5.06 * 0.98 is about 4.96, and (3, 4.3) would already be over 5.
    const Case cases[] = {{{-4.5f, 0}, 0}, {{5, 0}, 0}, {{3, 4}, 0}, {{0, 5.01f}, 1}, {{4, -3.1f}, 1}, {{-8, 0}, 1}};
    for (const Case& c : cases) {
        Loose<cRollingBarell> loose;
        loose.item.velocity = c.velocity;
        loose.item.Update();
        EXPECT_EQ(RollingOf(loose.item).rolling, c.rolls) << c.velocity.x << ", " << c.velocity.y;
        // Damped by 0.98 on both axes in the tick it rests, then falling.
        EXPECT_FLOAT_EQ(loose.item.velocity.x, c.velocity.x * 0.98f) << c.velocity.x << ", " << c.velocity.y;
        // The 0.3 is added after the damping: a y of 4 becomes 3.92 + 0.3 = 4.22. This holds for
        // the cases that start rolling as well.
        EXPECT_FLOAT_EQ(loose.item.velocity.y, c.velocity.y * 0.98f + 0.3f) << c.velocity.x << ", " << c.velocity.y;
    }
}

TEST(RollingItem, AContactPointingUpMoreThanAFifthIsStandingAndDustyGroundIsMarked)
{
    struct Case {
        float normalY;
        uint8_t segmentFlags;  // 0xFF: an object, not terrain
        bool standing, onGround;
    };
    // Standing needs a normal y below -0.2, and -0.2 itself does not count. The ground mark
    // depends on bit 0x2 of the segment alone: it is set at 0.5 with flags 3, where the item does
    // not stand, and not at -1 with flags 0, where it does.
    const Case cases[] = {{-1.0f, 0, true, false},   {-0.25f, 0, true, false}, {-0.2f, 0, false, false},
                          {-0.1f, 2, false, true},   {0.5f, 3, false, true},   {-0.6f, 1, true, false},
                          {-1.0f, 0xFF, true, false}};
    for (const Case& c : cases) {
        Loose<cRollingBarell> loose;
        cRollingBarell& barrel = loose.item;
        // A count other than 0, so that a reset by standing can be told from a contact that leaves
        // it alone.
        RollingOf(barrel).ticksSinceStanding = 5;
        cCollisionSegment segment;
        // For the object case the segment is dusty but is not put into the contact, so a ground
        // mark there would be wrong.
        segment.flags = c.segmentFlags == 0xFF ? 2 : c.segmentFlags;
        Struck other(8);
        cContact contact;
        // Completes the normal to unit length: y = -0.6 gives x = 0.8.
        contact.normal = {std::sqrt(1.0f - c.normalY * c.normalY), c.normalY};
        if (c.segmentFlags == 0xFF)
            contact.object = &other;
        else
            contact.segment = &segment;
        // OnCollide gets these by pointer and may change them; the test looks only at the item's
        // own state.
        vec2 position{barrel.GetX(), barrel.GetY()}, velocity{1, 0};
        barrel.OnCollide(&contact, &position, &velocity);
        EXPECT_EQ(RollingOf(barrel).ticksSinceStanding, c.standing ? 0u : 5u)
            << c.normalY << " " << int(c.segmentFlags);
        EXPECT_EQ(RollingOf(barrel).onGround, c.onGround ? 1 : 0) << c.normalY << " " << int(c.segmentFlags);
    }
}

TEST(RollingItem, ItCountsAsAirborneAfterSevenTicksWithoutStandingUntilItStandsAgain)
{
    struct Case {
        uint8_t airborne;
        uint32_t ticksSinceStanding;
        uint8_t airborneAfter;
    };
    // Two thresholds keep the state from flickering: from 7 ticks on the item is airborne, and
    // only a count of 0 brings it down again. In between the old state stays, so a count of 1
    // leaves an airborne item airborne.
    const Case cases[] = {{0, 0, 0}, {0, 6, 0}, {0, 7, 1}, {0, 8, 1}, {1, 0, 0}, {1, 1, 1}, {1, 7, 1}};
    for (const Case& c : cases) {
        Loose<cRollingBarell> loose;
        cRollingBarell& barrel = loose.item;
        RollingOf(barrel).airborne = c.airborne;
        RollingOf(barrel).ticksSinceStanding = c.ticksSinceStanding;
        barrel.Update();
        // Holds the state from before this update, so a landing shows as wasAirborne 1 with
        // airborne 0.
        EXPECT_EQ(RollingOf(barrel).wasAirborne, c.airborne) << int(c.airborne) << " " << c.ticksSinceStanding;
        EXPECT_EQ(RollingOf(barrel).airborne, c.airborneAfter) << int(c.airborne) << " " << c.ticksSinceStanding;
    }
}

TEST(RollingStone, ItStartsOnceItsDelayHasPassedAndOnlyWithAPush)
{
    Loose<cRollingStone> idle;
    for (int i = 0; i < 50; ++i) {
        // Without this the fall would start a roll: a resting item gains 0.3 per update after
        // damping by 0.98 and would pass the speed of 5 after 21 updates, well within these 50.
        idle.item.velocity = vec2{0, 0};  // resting on the ground
        idle.item.Update();
    }
    EXPECT_EQ(RollingOf(idle.item).rolling, 0);  // push (0, 0)

    Loose<cRollingStone> loose;
    cRollingStone& stone = loose.item;
    // In hundredths: 300 becomes a push vector of 3.0. The delay and the push time are in
    // milliseconds.
    StoneOf(stone).pushX = 300;
    StoneOf(stone).startDelay = 100;
    StoneOf(stone).pushTime = 200;
    // Ten updates of 10 ms use up the delay of 100 ms, and the eleventh starts the roll. The fall
    // reaches a speed of only about 2.7 by then, so it is the delay that starts the stone and not
    // a shove.
    for (int update = 1; update <= 10; ++update) {
        stone.Update();
        EXPECT_EQ(RollingOf(stone).rolling, 0) << update;
    }
    stone.Update();
    EXPECT_EQ(RollingOf(stone).rolling, 1);
    EXPECT_FLOAT_EQ(RollingOf(stone).pushVector.x, 3.0f);
    EXPECT_EQ(RollingOf(stone).pushDuration, 200u);
    // A stop lets it push again at once.
    stone.Stop();
    // A single update is enough, so the delay is not waited for a second time.
    stone.Update();
    EXPECT_EQ(RollingOf(stone).rolling, 1);
}

TEST(RollingStone, RollingItBreaksOnTheHeroAndHitsOnlyTheWarriorsAhead)
{
    HeroTest::HeroLevel level;
    level.SkipSpawn();
    cHero& hero = *level.hero;
    Loose<cRollingStone> loose;
    cRollingStone& stone = loose.item;
    // A loose item is not enabled by a level, and the last check needs the flag set to see the
    // break clear it.
    InstanceFields(stone).flags |= INSTANCE_ENABLED;
    Struck ahead(4), behind(4);
    // On either side of the stone at x = 0. Which of the two is ahead depends on the direction of
    // the roll.
    PlaceBox(ahead, 60, 0);
    PlaceBox(behind, -60, 0);

    stone.OnContact(&hero);  // not rolling: touches nothing
    stone.OnContact(&ahead);
    EXPECT_TRUE(ahead.hits.empty());
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 4.0f);

    // Sets the stone rolling to the right, which puts the warrior at 60 ahead of it and the one at
    // -60 behind.
    stone.ApplyImpulse(vec2{3, 0}, 0);
    stone.OnContact(&ahead);
    stone.OnContact(&behind);
    EXPECT_EQ(ahead.hits.size(), 1u);
    EXPECT_TRUE(behind.hits.empty());
    // Comes last because it breaks the stone. The hit costs one health, 4 to 3.
    stone.OnContact(&hero);
    EXPECT_FLOAT_EQ(level.harness.context.GetHealth(), 3.0f);
    EXPECT_FALSE(stone.HasFlag(INSTANCE_ENABLED));
}

TEST(LaunchStone, ItSparesItsThrowerAndSizesItselfAroundItsPosition)
{
    TestSupport::LevelHarness harness;
    Struck thrower(4), victim(4);
    // Both stand at the same place and have the same category, so being the thrower is the only
    // thing that can spare one of them.
    PlaceBox(thrower, 40, 0);
    PlaceBox(victim, 40, 0);
    Loose<cLaunchStone> loose;
    cLaunchStone& stone = loose.item;
    EXPECT_EQ(stone.GetCollisionCategory(), kLaunchStoneCategory);
    stone.SetThrower(&thrower);
    InstanceFields(stone).flags |= INSTANCE_ENABLED;
    // The contacts below need a rolling stone, and both boxes lie to the right, the way it now
    // flies. They also come before Advance, while the thrower is still known.
    stone.ApplyImpulse(vec2{5, -7}, 0);
    stone.OnContact(&thrower);
    stone.OnContact(&victim);
    EXPECT_TRUE(thrower.hits.empty());
    EXPECT_EQ(victim.hits.size(), 1u);
    // The thrower is forgotten once it is no longer enabled.
    stone.Advance();
    EXPECT_EQ(ThrowerOf(stone).Get(), nullptr);

    Orvo::Image image;
    image.width = 16;
    image.height = 32;
    // Two rows in a height of 32 make one cel 16 x 16, and the size is taken from the cel, not
    // from the whole image.
    image.celRows = 2;
    InstanceTestAccess::ProtoCopy(stone).image = &image;
    // Scales the cel to 32 x 16 and centres the box on the position again, hence the offsets -16
    // and -8.
    stone.SetScale(vec2{2, 1});
    EXPECT_FLOAT_EQ(stone.GetWidth(), 32.0f);
    EXPECT_FLOAT_EQ(stone.GetHeight(), 16.0f);
    EXPECT_FLOAT_EQ(stone.GetOffsetX(), -16.0f);
    EXPECT_FLOAT_EQ(InstanceTestAccess::BoxY(stone), -8.0f);
    // Reset keeps it rolling; leaving the range removes it.
    stone.Reset();
    EXPECT_EQ(RollingOf(stone).rolling, 1);
    stone.Deactivate();
    EXPECT_FALSE(stone.HasFlag(INSTANCE_ENABLED));
}

TEST(RollingItem, EveryStageRaisesItsOwnTrailAndLandingDust)
{
    struct Case {
        uint8_t stage;
        int trail, landing;
    };
    // Stage 0 has a pair of its own, stages 1 and 2 share one and stage 3 has the third. Numbers
    // beyond 3 fall back to the pair of stage 0.
    const Case cases[] = {{0, 40, 41}, {1, 43, 44}, {2, 43, 44}, {3, 46, 47}, {4, 40, 41}, {7, 40, 41}};
    for (const Case& c : cases) {
        HeroTest::HeroLevel level;
        CreateBuiltinParticlePresets(nullptr);
        for (int i = 40; i <= 47; ++i)
            ASSERT_NE(gBuiltinParticlePresets[i], nullptr) << i;
        MapWriter::Map map = MapWriter::MakeHeroTestLevel(MapWriter::HeroLevelLayout{});
        const uint16_t barrelProto = MapWriter::AddProto(map, kTypeRollingBarell,
                                                         {MapWriter::Byte(PROP_DYNAMIC, 1),
                                                          MapWriter::Byte(PROP_UPDATED, 1)});
        // Away from the hero. No tick runs in this test, so the barrel is not kicked and raises no
        // dust by itself.
        MapWriter::AddObject(map, barrelProto, 1, 300, 152, 48, 48);
        // Must come before Load: the trail preset is already chosen when the level has loaded, as
        // the check below reads it without a tick.
        level.harness.context.SetStage(c.stage);
        level.Load(map);
        cWorld& world = level.harness.World();
        cRollingBarell* barrel = FirstBarrel(world);
        ASSERT_NE(barrel, nullptr);
        // Compares pointers, so the trail has to be the shared preset itself and not an equal
        // copy.
        EXPECT_EQ(barrel->Dust().Preset(0), gBuiltinParticlePresets[c.trail]) << int(c.stage);

        barrel->LandingDust();
        auto* system = dynamic_cast<cParticleSystem*>(world.GetParticles());
        ASSERT_NE(system, nullptr);
        const cParticleEmitter* landed = nullptr;
        // The trail is read from the barrel's own emitter, but landing dust starts in the world's
        // particle system, so it is looked up there by its preset. The search ends at the first
        // match.
        for (int32_t i = 0; i < ParticleTestAccess::EmitterCount(*system) && landed == nullptr; ++i)
            if (ParticleTestAccess::Emitters(*system)[i].IsActive() && ParticleTestAccess::Emitters(*system)[i].Preset(0) == gBuiltinParticlePresets[c.landing])
                landed = &ParticleTestAccess::Emitters(*system)[i];
        ASSERT_NE(landed, nullptr) << int(c.stage);
        // One burst of 10, spread five times wider than high, rising.
        EXPECT_EQ(landed->Duration(), 0);
        // With a duration of 0 this is the size of the burst.
        EXPECT_FLOAT_EQ(landed->Rate(), 10.0f);
        EXPECT_EQ(landed->LifetimeBase(), 500);
        EXPECT_EQ(landed->LifetimeRange(), 250);
        EXPECT_EQ(AreaOf(landed->VelocityArea()).kind, kAreaRing);
        EXPECT_FLOAT_EQ(AreaOf(landed->VelocityArea()).y, -0.5f);
        EXPECT_FLOAT_EQ(AreaOf(landed->VelocityArea()).outerRadius, 0.5f);
        EXPECT_FLOAT_EQ(AreaOf(landed->VelocityArea()).e1x, 5.0f);
        EXPECT_FLOAT_EQ(AreaOf(landed->VelocityArea()).e1y, 1.0f);
        DestroyBuiltinParticlePresets();
    }
}
