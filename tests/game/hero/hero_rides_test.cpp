// The hero in tunnels and on rides: the shaft test's width limit, climbing
// out of the top with a jump, and the jump pad and cannon seen through
// small stand-ins of their links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/hero/hero_links.hpp"
#include "game/world/unit.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tests/support/instance_test_access.hpp"

using HeroTest::HeroLevel;

namespace {

// The hero test level with a vertical shaft above the hero: walls at the
// given x from their bottom (the floor unless given) up to y -200 (a side at
// NAN has no wall).
struct ShaftLevel : HeroLevel {
    ShaftLevel(float leftWall, float rightWall, float floor = MapWriter::HeroLevelLayout{}.floorY)
    {
        MapWriter::Map map = MapWriter::MakeHeroTestLevel();
        if (!std::isnan(leftWall))
            map.segments.push_back({leftWall, -200.0f, leftWall, floor, 0, SEGMENT_SOLID, 0});
        if (!std::isnan(rightWall))
            map.segments.push_back({rightWall, floor, rightWall, -200.0f, 0, SEGMENT_SOLID, 0});
        Load(map);
        SkipSpawn();
    }
    // Holds jump from the floor until the hero is airborne a while; true
    // when it entered the tunnel.
    bool JumpIntoShaft()
    {
        Press(CONTROL_JUMP_KEY);
        for (int i = 0; i < 30 && !hero->GetTunnel().inTunnel; ++i)
            Tick();
        return hero->GetTunnel().inTunnel != 0;
    }
};

TEST(HeroTunnel, AShaftOfAHundredIsClimbableAndOneOfAHundredAndOneIsNot)
{
    struct Case {
        float left, right;
        bool climbable;
    };
    const Case cases[] = {
        {-50.0f, 50.0f, true},    {-30.0f, 70.0f, true},   {-50.5f, 50.5f, false},
        {-30.0f, 71.0f, false},   {-50.0f, NAN, false},    {NAN, 50.0f, false},
    };
    for (const Case& c : cases) {
        ShaftLevel level(c.left, c.right);
        EXPECT_EQ(level.JumpIntoShaft(), c.climbable) << c.left << " " << c.right;
        if (c.climbable) {
            // Entered, the hero's middle is snapped to the shaft's.
            level.Tick();
            const float middle = level.hero->GetX() + InstanceTestAccess::BoxX(*level.hero) + InstanceTestAccess::BoxWidth(*level.hero) / 2.0f;
            EXPECT_NEAR(middle, (c.left + c.right) / 2.0f, 0.01f);
            EXPECT_EQ(level.hero->GetAction(), HERO_TUNNEL);
        }
    }
}

TEST(HeroTunnel, ClimbingOutOfTheTopStartsASingleJumpAndTheBottomNone)
{
    ShaftLevel level(-50.0f, 50.0f);
    cHero& hero = *level.hero;
    ASSERT_TRUE(level.JumpIntoShaft());
    // Without gravity the hero hangs in the shaft between pushes.
    level.Tick(60);
    ASSERT_TRUE(hero.GetTunnel().inTunnel);
    for (int i = 0; i < 600 && hero.GetTunnel().inTunnel; ++i)
        level.Tick();
    ASSERT_EQ(hero.GetTunnel().inTunnel, 0);
    // Out when the box's top passed the walls' top.
    EXPECT_LT(hero.GetY() + InstanceTestAccess::BoxY(hero), -200.0f);
    EXPECT_GT(hero.GetY() + InstanceTestAccess::BoxY(hero) + InstanceTestAccess::BoxHeight(hero), -200.0f);
    EXPECT_EQ(HeroTestAccess::Land(hero).impulseState, 1);
    EXPECT_EQ(HeroTestAccess::Land(hero).doubleJumpUsed, 0);
    EXPECT_EQ(hero.GetAction(), HERO_JUMP_UP);

    // Down in a shaft whose walls end 100 above the floor: out of its
    // bottom without a jump.
    ShaftLevel low(-50.0f, 50.0f, 100.0f);
    cHero& faller = *low.hero;
    InstanceFields(faller).x = 0.0f;
    InstanceFields(faller).y = 60.0f;
    faller.velocity = {0, 0};
    HeroTestAccess::Land(faller).airtimeTicks = 20;
    HeroTestAccess::Land(faller).airborne = 1;
    ASSERT_TRUE(faller.IsInTunnelShaft());
    faller.EnterTunnel();
    low.Press(CONTROL_DOWN);
    for (int i = 0; i < 200 && faller.GetTunnel().inTunnel; ++i)
        low.Tick();
    EXPECT_EQ(faller.GetTunnel().inTunnel, 0);
    EXPECT_EQ(HeroTestAccess::Land(faller).impulseState, 0);
    EXPECT_NE(faller.GetAction(), HERO_JUMP_UP);
}

// In a tunnel a press pushes with 0.2 a tick at its start, fading over 50
// ticks, while the speed is damped by 0.9 a tick; the push adds nothing
// once the speed is 3 or more, and never takes it past 3. Up and jump push
// up, down and slink push down.
TEST(HeroTunnel, APushFadesOverFiftyTicksUpToThree)
{
    const struct {
        int key;
        float startVy;
        int ticks;  // followed
    } cases[] = {
        {CONTROL_UP, 0.0f, 55}, {CONTROL_JUMP_KEY, 0.0f, 8}, {CONTROL_DOWN, 0.0f, 8}, {CONTROL_SLINK_KEY, 0.0f, 8},
        {CONTROL_UP, -3.2f, 3}, {CONTROL_UP, -3.4f, 3},      {CONTROL_DOWN, 3.2f, 2}, {CONTROL_UP, 3.5f, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.startVy);
        ShaftLevel level(-50.0f, 50.0f);
        cHero& hero = *level.hero;
        ASSERT_TRUE(level.JumpIntoShaft());
        level.Release(CONTROL_JUMP_KEY);
        level.Tick(60);
        ASSERT_TRUE(hero.GetTunnel().inTunnel);
        ASSERT_EQ(hero.GetTunnel().rampTicks, 0u);
        const float direction = (c.key == CONTROL_UP || c.key == CONTROL_JUMP_KEY) ? -1.0f : 1.0f;
        float vy = hero.velocity.y + c.startVy;
        hero.velocity.y = vy;
        level.Press(c.key);
        for (int tick = 1; tick <= c.ticks; ++tick) {
            level.Tick();
            if (tick == 1)
                level.Release(c.key);
            ASSERT_TRUE(hero.GetTunnel().inTunnel) << tick;
            vy *= 0.9f;
            const int left = std::max(0, 50 - tick);
            if (tick <= 50 && std::fabs(vy) < 3.0f)
                vy = std::clamp(vy + direction * 0.2f * float(left) / 50.0f, -3.0f, 3.0f);
            EXPECT_NEAR(hero.velocity.y, vy, 1e-4f) << tick;
            EXPECT_EQ(hero.GetTunnel().rampTicks, uint32_t(left)) << tick;
        }
    }
}

// ---- rides

class FakeJumpad : public cUnit, public cHeroJumpad {
public:
    bool IsJumpadActive() override { return active; }
    void Launch(cHero* hero) override
    {
        ++launches;
        hero->ApplyImpulse(vec2{0.0f, -1.0f}, vec2{0.0f, -8.0f}, 300);
    }
    bool active = true;
    int launches = 0;
};

class FakeCannon : public cUnit, public cHeroCannon {
public:
    float GetBarrelAngle() override { return angle; }
    void TurnBarrel(float step) override { turns.push_back(step); }
    void AimBarrel(float rest) override { aims.push_back(rest); }
    void Fire() override { ++shots; }
    float angle = 0.0f;
    std::vector<float> turns, aims;
    int shots = 0;
};

// The hero in the air over the floor with a ride chosen as its candidate.
template <typename Ride>
struct RideLevel : HeroLevel {
    RideLevel()
    {
        SkipSpawn();
        ride.Setup(&harness.World(), nullptr);
        InstanceFields(ride).x = 0.0f;
        InstanceFields(ride).y = 100.0f;
        HeroTestAccess::Land(*hero).airtimeTicks = 20;
        HeroTestAccess::Land(*hero).airborne = 1;
        hero->velocity = {0.0f, 1.0f};
        HeroTestAccess::Ride(*hero).attachedObject.Set(&ride);
    }
    Ride ride;
};

// A jump pad or cannon met is taken in the air, on the ground only with
// down pressed (a key or the pointer below); never while rising or still
// with jump held, nor when it is the one last left.
template <typename Ride>
void CheckRideGrabs()
{
    const struct {
        bool airborne;
        int8_t vertical;
        int16_t steerY;
        bool jump;
        float vy;
        bool lastHung;
        bool grabs;
    } cases[] = {
        {true, 0, 0, false, 1.0f, false, true},   {true, 0, 0, false, -1.0f, false, true},
        {false, 0, 0, false, 0.0f, false, false}, {false, 1, 0, false, 0.0f, false, true},
        {false, 0, 10, false, 0.0f, false, true}, {false, -1, 0, false, 0.0f, false, false},
        {false, 0, -10, false, 0.0f, false, false}, {true, 0, 0, true, -1.0f, false, false},
        {true, 0, 0, true, 0.0f, false, false},   {true, 0, 0, true, 0.5f, false, true},
        {true, 0, 0, false, 1.0f, true, false},   {false, 1, 0, false, 0.0f, true, false},
    };
    for (const auto& c : cases) {
        RideLevel<Ride> level;
        cHero& hero = *level.hero;
        HeroTestAccess::Land(hero).airborne = c.airborne ? 1 : 0;
        HeroTestAccess::Controls(hero).vertical = c.vertical;
        HeroTestAccess::Controls(hero).steerY = c.steerY;
        HeroTestAccess::Controls(hero).jump = c.jump ? 1 : 0;
        hero.velocity = {0.0f, c.vy};
        if (c.lastHung)
            HeroTestAccess::Ride(hero).lastHungObject.Set(&level.ride);
        EXPECT_EQ(hero.CanGrabRide(), c.grabs) << c.airborne << " " << int(c.vertical) << " " << c.steerY << " "
                                               << c.jump << " " << c.vy << " " << c.lastHung;
    }
}

TEST(HeroRides, APadOrCannonIsGrabbedInTheAirOrWithDownAndNotRisingWithJump)
{
    CheckRideGrabs<FakeJumpad>();
    CheckRideGrabs<FakeCannon>();
}

// A jump pad with a 10 by 10 box from its position.
class BoxedJumpad : public FakeJumpad {
public:
    void GetLocalBox(vec2& origin, vec2& size) override
    {
        origin = {0.0f, 0.0f};
        size = {10.0f, 10.0f};
    }
};

// The hero's grab zone at rest runs from x + box x / 4 over a quarter of
// the box's width and from the box's top over a sixth of its height; a ride
// whose box overlaps it (strictly) on both axes becomes the candidate.
TEST(HeroRides, ARideIsTakenWhereItsBoxOverlapsTheGrabZone)
{
    enum Edge { PadLeftAtZoneRight, PadRightAtZoneLeft, PadTopAtZoneBottom, PadBottomAtZoneTop };
    const struct {
        Edge edge;
        float offset;
        bool taken;
    } cases[] = {
        {PadLeftAtZoneRight, -1.0f, true},  {PadLeftAtZoneRight, 0.0f, false},  {PadLeftAtZoneRight, 1.0f, false},
        {PadRightAtZoneLeft, 1.0f, true},   {PadRightAtZoneLeft, 0.0f, false},  {PadRightAtZoneLeft, -1.0f, false},
        {PadTopAtZoneBottom, -1.0f, true},  {PadTopAtZoneBottom, 0.0f, false},  {PadTopAtZoneBottom, 1.0f, false},
        {PadBottomAtZoneTop, 1.0f, true},   {PadBottomAtZoneTop, 0.0f, false},  {PadBottomAtZoneTop, -1.0f, false},
    };
    for (const auto& c : cases) {
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        hero.velocity = {0.0f, 0.0f};
        HeroTestAccess::Ride(hero).attachedObject.Clear();
        const float zoneLeft = hero.GetX() + 0.25f * InstanceTestAccess::BoxX(hero), zoneRight = zoneLeft + 0.25f * InstanceTestAccess::BoxWidth(hero);
        const float zoneTop = hero.GetY() + InstanceTestAccess::BoxY(hero), zoneBottom = zoneTop + InstanceTestAccess::BoxHeight(hero) / 6.0f;
        ASSERT_GT(zoneRight - zoneLeft, 2.0f);
        ASSERT_GT(zoneBottom - zoneTop, 2.0f);
        BoxedJumpad pad;
        pad.Setup(&level.harness.World(), nullptr);
        InstanceFields(pad).x = zoneLeft;
        InstanceFields(pad).y = zoneTop;
        switch (c.edge) {
        case PadLeftAtZoneRight: InstanceFields(pad).x = zoneRight + c.offset; break;
        case PadRightAtZoneLeft: InstanceFields(pad).x = zoneLeft - 10.0f + c.offset; break;
        case PadTopAtZoneBottom: InstanceFields(pad).y = zoneBottom + c.offset; break;
        case PadBottomAtZoneTop: InstanceFields(pad).y = zoneTop - 10.0f + c.offset; break;
        }
        EXPECT_TRUE(hero.OfferGrabCandidate(&pad));
        EXPECT_EQ(HeroTestAccess::Ride(hero).attachedObject.Get() == &pad, c.taken) << int(c.edge) << " " << c.offset;
        HeroTestAccess::Ride(hero).attachedObject.Clear();
    }
}

// Of two rides in the grab zone in one tick the one whose bottom-right
// corner is nearer the hero's is kept, whichever comes first; a second one
// as near as the first does not replace it.
TEST(HeroRides, OfTwoRidesInTheGrabZoneTheNearerOneIsKept)
{
    enum Offered { NearFirst, FarFirst, SamePlaceTwice };
    for (const Offered offered : {NearFirst, FarFirst, SamePlaceTwice}) {
        HeroLevel level;
        cHero& hero = *level.hero;
        level.SkipSpawn();
        hero.velocity = {0.0f, 0.0f};
        HeroTestAccess::Ride(hero).attachedObject.Clear();
        const float zoneLeft = hero.GetX() + 0.25f * InstanceTestAccess::BoxX(hero), zoneTop = hero.GetY() + InstanceTestAccess::BoxY(hero);
        BoxedJumpad nearPad, farPad;
        for (BoxedJumpad* pad : {&nearPad, &farPad})
            pad->Setup(&level.harness.World(), nullptr);
        // Both boxes overlap the zone; the far one's corner lies 5 up and
        // left of the near one's, away from the hero's bottom-right corner.
        InstanceFields(nearPad).x = zoneLeft;
        InstanceFields(nearPad).y = zoneTop;
        InstanceFields(farPad).x = offered == SamePlaceTwice ? zoneLeft : zoneLeft - 5.0f;
        InstanceFields(farPad).y = offered == SamePlaceTwice ? zoneTop : zoneTop - 5.0f;
        const float cornerX = hero.GetX() + InstanceTestAccess::BoxX(hero) + InstanceTestAccess::BoxWidth(hero), cornerY = hero.GetY() + InstanceTestAccess::BoxY(hero) + InstanceTestAccess::BoxHeight(hero);
        const auto d2 = [&](const BoxedJumpad& pad) {
            return std::pow(pad.GetX() + 10.0f - cornerX, 2.0f) + std::pow(pad.GetY() + 10.0f - cornerY, 2.0f);
        };
        if (offered != SamePlaceTwice) {
            ASSERT_LT(d2(nearPad), d2(farPad));
        }

        BoxedJumpad* first = offered == FarFirst ? &farPad : &nearPad;
        BoxedJumpad* second = offered == FarFirst ? &nearPad : &farPad;
        EXPECT_TRUE(hero.OfferGrabCandidate(first));
        ASSERT_EQ(HeroTestAccess::Ride(hero).attachedObject.Get(), first) << int(offered);
        EXPECT_TRUE(hero.OfferGrabCandidate(second));
        EXPECT_EQ(HeroTestAccess::Ride(hero).attachedObject.Get(), offered == SamePlaceTwice ? first : &nearPad)
            << int(offered);
        EXPECT_FLOAT_EQ(HeroTestAccess::Ride(hero).attachDistance, d2(nearPad)) << int(offered);
        HeroTestAccess::Ride(hero).attachedObject.Clear();
    }
}

TEST(HeroRides, OnAJumpPadTheHeroStandsUntilJumpIsPressedThenThePadThrowsIt)
{
    RideLevel<FakeJumpad> level;
    cHero& hero = *level.hero;
    InstanceFields(level.ride).rotation = 12.0f;
    level.Tick();
    ASSERT_TRUE(hero.IsOnJumpad());
    const vec2 centre = hero.GetCenter();
    EXPECT_NEAR(centre.x, 0.0f, 0.001f);
    EXPECT_NEAR(centre.y, 100.0f, 0.001f);
    level.Tick(30);
    EXPECT_TRUE(hero.IsOnJumpad());
    EXPECT_NEAR(hero.GetCenter().y, 100.0f, 0.001f);
    EXPECT_EQ(hero.GetRotation(), 12.0f);
    EXPECT_EQ(HeroTestAccess::Ride(hero).lastHungObject.Get(), &level.ride);
    EXPECT_EQ(level.ride.launches, 0);

    level.Press(CONTROL_JUMP_KEY);
    level.Tick();
    EXPECT_EQ(level.ride.launches, 1);
    EXPECT_FALSE(hero.IsOnJumpad());
    EXPECT_EQ(hero.GetRotation(), 0.0f);
    EXPECT_LT(hero.velocity.y, -5.0f);
    // The pad stays the last one hung on: touching it in the air again does
    // not grab it.
    level.Release(CONTROL_JUMP_KEY);
    HeroTestAccess::Ride(hero).attachedObject.Set(&level.ride);
    EXPECT_FALSE(hero.CanGrabRide());
}

TEST(HeroRides, OnACannonKeysTurnThePointerAimsSlinkFiresAndJumpLeaves)
{
    RideLevel<FakeCannon> level;
    cHero& hero = *level.hero;
    level.ride.angle = 2.5f;  // pointing up-left
    level.Tick();
    ASSERT_TRUE(hero.IsOnCannon());
    level.Tick();
    EXPECT_EQ(HeroTestAccess::Land(hero).facing, 1);
    EXPECT_TRUE(level.ride.turns.empty());

    // Keys: of both, the vertical one decides; right alone turns clockwise.
    level.Press(CONTROL_RIGHT);
    level.Press(CONTROL_UP);
    level.Tick();
    level.Release(CONTROL_UP);
    level.Tick();
    level.Release(CONTROL_RIGHT);
    level.Tick();
    ASSERT_EQ(level.ride.turns.size(), 2u);
    EXPECT_FLOAT_EQ(level.ride.turns[0], 0.0021991148f);
    EXPECT_FLOAT_EQ(level.ride.turns[1], -0.0021991148f);
    EXPECT_TRUE(level.ride.aims.empty());

    // The pointer: the barrel's rest angle follows the hero's aim.
    HeroTestAccess::Controls(hero).keyboardMode = 0;
    HeroTestAccess::Ride(hero).aimAngle = 0.7f;
    level.Tick();
    ASSERT_FALSE(level.ride.aims.empty());
    EXPECT_FLOAT_EQ(level.ride.aims.back(), 0.7f);
    EXPECT_EQ(level.ride.turns.size(), 2u);

    // Slink held fires every tick; the cannon decides when it shoots.
    level.Press(CONTROL_SLINK_KEY);
    level.Tick(3);
    EXPECT_EQ(level.ride.shots, 3);
    level.Release(CONTROL_SLINK_KEY);

    level.Press(CONTROL_JUMP_KEY);
    level.Tick();
    EXPECT_FALSE(hero.IsOnCannon());
    EXPECT_EQ(HeroTestAccess::Ride(hero).attached, 0);
    EXPECT_LT(hero.velocity.y, -2.0f);
}

// On a cannon the hero faces left while the barrel points more than a
// quarter turn away from the right (the angle taken round the circle), and
// right otherwise, whichever way it faced before.
TEST(HeroRides, OnACannonTheHeroFacesTheSideItsBarrelPointsTo)
{
    constexpr float kQuarter = 1.5707964f, kTurn = 6.2831853f;
    const struct {
        float angle;
        int32_t facing;  // 0 right, 1 left
    } cases[] = {
        {0.0f, 0},         {kQuarter - 0.01f, 0},  {kQuarter, 0},   {kQuarter + 0.01f, 1},
        {-kQuarter + 0.01f, 0}, {-kQuarter, 0},     {-kQuarter - 0.01f, 1}, {3.1415927f, 1},
        {2.5f, 1},         {-1.0f, 0},             {kTurn - 0.1f, 0}, {kTurn + kQuarter + 0.01f, 1},
    };
    for (const auto& c : cases) {
        RideLevel<FakeCannon> level;
        cHero& hero = *level.hero;
        level.ride.angle = c.angle;
        level.Tick();
        ASSERT_TRUE(hero.IsOnCannon()) << c.angle;
        HeroTestAccess::Land(hero).facing = 1 - c.facing;
        level.Tick();
        EXPECT_EQ(HeroTestAccess::Land(hero).facing, c.facing) << c.angle;
    }
}

// Only a new jump press (input not locked) leaves a cannon, with a boost of
// 1.7 up for 500 ms and a throw of 3 up.
TEST(HeroRides, ANewJumpPressLeavesACannonWithABoostOfOnePointSeven)
{
    enum Input { NewPress, Held, Nothing, LockedPress };
    for (const Input input : {NewPress, Held, Nothing, LockedPress}) {
        RideLevel<FakeCannon> level;
        cHero& hero = *level.hero;
        level.Tick();
        ASSERT_TRUE(hero.IsOnCannon()) << int(input);
        HeroTestAccess::Controls(hero).jump = input == Nothing ? 0 : 1;
        HeroTestAccess::Controls(hero).previousJump = input == Held ? 1 : 0;
        HeroTestAccess::Controls(hero).inputLocked = input == LockedPress ? 1 : 0;
        HeroTestAccess::Land(hero).boost = {0.0f, 0.0f};
        HeroTestAccess::Land(hero).boostTicksLeft = 0;
        const vec2 before = hero.velocity;
        const bool leaves = input == NewPress;
        EXPECT_EQ(hero.LeaveCannon(), leaves) << int(input);
        EXPECT_EQ(hero.velocity.x, before.x) << int(input);
        EXPECT_NEAR(hero.velocity.y - before.y, leaves ? -3.0f : 0.0f, 1e-5f) << int(input);
        EXPECT_EQ(HeroTestAccess::Land(hero).boost.x, 0.0f) << int(input);
        EXPECT_EQ(HeroTestAccess::Land(hero).boost.y, leaves ? -1.7f : 0.0f) << int(input);
        // 500 ms less the impulse's tick
        EXPECT_EQ(HeroTestAccess::Land(hero).boostTicksLeft, leaves ? 49u : 0u) << int(input);
    }
}

// A ride chosen as the candidate is ridden once the hero's centre has come
// within 0.001 of its position on both axes; farther off the hero lets it go.
TEST(HeroRides, ARideIsReachedWithTheCentreWithinAThousandthOfIt)
{
    const struct {
        float dx, dy;
        bool arrives;
    } cases[] = {
        {0.0f, 0.0f, true},        {0.0009f, 0.0f, true},     {0.0011f, 0.0f, false},   {-0.0009f, 0.0f, true},
        {-0.0011f, 0.0f, false},   {0.0f, 0.0009f, true},     {0.0f, 0.0011f, false},   {0.0f, -0.0009f, true},
        {0.0f, -0.0011f, false},   {0.0009f, -0.0009f, true}, {0.4f, 0.0f, false},      {0.0f, -0.4f, false},
    };
    for (const auto& c : cases) {
        RideLevel<FakeJumpad> level;
        cHero& hero = *level.hero;
        HeroTestAccess::Ride(hero).attached = 1;
        HeroTestAccess::Ride(hero).riding = 0;
        hero.velocity = {0.0f, 0.0f};
        const vec2 centre = hero.GetCenter();
        InstanceFields(hero).x += level.ride.GetX() + c.dx - centre.x;
        InstanceFields(hero).y += level.ride.GetY() + c.dy - centre.y;
        hero.Advance();
        EXPECT_EQ(HeroTestAccess::Ride(hero).riding != 0, c.arrives) << c.dx << " " << c.dy;
        EXPECT_EQ(HeroTestAccess::Ride(hero).attached != 0, c.arrives) << c.dx << " " << c.dy;
        EXPECT_EQ(HeroTestAccess::Ride(hero).attachedObject.Get() == &level.ride, c.arrives) << c.dx << " " << c.dy;
        EXPECT_EQ(hero.velocity.x, 0.0f);
        EXPECT_EQ(hero.velocity.y, 0.0f);
    }
}

// Off every ride, the object last hung on is kept while the hero still
// touches it, and forgotten when it stands (no airtime) or a fall has just
// ended (falling the tick before, not falling now).
TEST(HeroRides, TheLastHungObjectIsForgottenOnTheGroundOrWhenAFallEnds)
{
    const struct {
        uint32_t airtime;
        float previousVy, vy;
        bool touched, kept;
    } cases[] = {
        {0, 0.0f, 0.0f, true, false},     {1, 0.0f, 0.0f, true, true},      {20, 1.0f, 1.0f, true, true},
        {20, 1.0f, 0.01f, true, true},    {20, 1.0f, 0.0f, true, false},    {20, 1.0f, -0.5f, true, false},
        {20, 0.01f, 0.0f, true, false},   {20, 0.0f, 0.0f, true, true},     {20, -1.0f, -1.0f, true, true},
        {20, -1.0f, 1.0f, true, true},    {20, 1.0f, 1.0f, false, false},
    };
    for (const auto& c : cases) {
        RideLevel<FakeJumpad> level;
        cHero& hero = *level.hero;
        HeroTestAccess::Ride(hero).attachedObject.Clear();
        HeroTestAccess::Ride(hero).attached = HeroTestAccess::Ride(hero).riding = 0;
        HeroTestAccess::Ride(hero).lastHungObject.Set(&level.ride);
        if (c.touched)
            HeroTestAccess::Ride(hero).touchedLastObject.Set(&level.ride);
        else
            HeroTestAccess::Ride(hero).touchedLastObject.Clear();
        HeroTestAccess::Land(hero).airtimeTicks = c.airtime;
        HeroTestAccess::Land(hero).previousVelocity = {0.0f, c.previousVy};
        hero.velocity = {0.0f, c.vy};
        hero.Advance();
        EXPECT_EQ(HeroTestAccess::Ride(hero).lastHungObject.Get() == &level.ride, c.kept)
            << c.airtime << " " << c.previousVy << " " << c.vy << " " << c.touched;
    }
}

}  // namespace
