// The hero on paths: climbing a ladder along its way points, hanging on a
// straight rope that sags under him, letting go and not grabbing the same
// path again before landing, and the guards of a rope without length.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "game/hero/hero_links.hpp"
#include "game/world/folder.hpp"
#include "tests/game/hero/hero_fixture.hpp"
#include "tests/support/hero_test_access.hpp"
#include "tools/mapwriter/stair_chain.hpp"
#include "tests/support/instance_test_access.hpp"

using HeroTest::HeroLevel;

namespace {

constexpr int32_t kPlayerLayer = 1;

// The hero test level with chains added.
struct PathLevel : HeroLevel {
    explicit PathLevel(const std::vector<MapWriter::StairChain>& chains,
                       const MapWriter::HeroLevelLayout& layout = MapWriter::HeroLevelLayout{})
        : HeroLevel(layout)
    {
        MapWriter::Map map = MapWriter::MakeHeroTestLevel(layout);
        for (const MapWriter::StairChain& chain : chains)
            MapWriter::AddStairChain(map, kPlayerLayer, chain);
        Load(map);
        SkipSpawn();
    }
    // The n-th link (0 first) of the chain whose first link is the map's
    // object `first`.
    cInstance* Link(uint32_t n)
    {
        cFolder* folder = Folder();
        return folder != nullptr && n < folder->GetChildren().count ? folder->GetChildren().At<cInstance>(n) : nullptr;
    }
    // The folder of the first chain.
    cFolder* Folder()
    {
        for (uint32_t i = 0; i < harness.World().GetObjectList().count; ++i)
            if (cFolder* folder = harness.World().GetObjectList().At<cInstance>(i)->AsFolder())
                return folder;
        return nullptr;
    }
    vec2 Hand() const { return {hero->GetX(), hero->GetY() + InstanceTestAccess::BoxY(*hero) + HeroTestAccess::Rope(*hero).handOffset}; }
    // Puts the hero in the air, still, with its feet at the point.
    void PlaceInAir(float feetX, float feetY)
    {
        InstanceFields(hero).x = feetX;
        InstanceFields(hero).y = feetY;
        hero->velocity = {0, 0};
    }
};

// Points from a to b, `count` of them, evenly spaced.
std::vector<std::array<float, 2>> Line(float ax, float ay, float bx, float by, int count)
{
    std::vector<std::array<float, 2>> points;
    for (int i = 0; i < count; ++i) {
        const float f = float(i) / float(count - 1);
        points.push_back({ax + (bx - ax) * f, ay + (by - ay) * f});
    }
    return points;
}

MapWriter::StairChain Ladder(std::vector<std::array<float, 2>> points)
{
    MapWriter::StairChain chain;
    chain.points = std::move(points);
    chain.isStatic = chain.swinging = true;
    return chain;
}

MapWriter::StairChain StraightRope(std::vector<std::array<float, 2>> points)
{
    MapWriter::StairChain chain;
    chain.points = std::move(points);
    return chain;
}

// A swinging rope of 180 hanging from (-300, -250), its 7 points 30 apart.
MapWriter::StairChain LongSwingingRope()
{
    MapWriter::StairChain rope = StraightRope(Line(-300, -250, -300, -70, 7));
    rope.swinging = true;
    return rope;
}

// The three kinds of path the hero hangs on: a swinging rope and a ladder
// hanging from (0, -100) to (0, 200), a straight rope across at y 100.
enum Path { SwingingRope, LadderPath, Straight };

MapWriter::StairChain PathOfKind(Path path)
{
    if (path == LadderPath)
        return Ladder(Line(0, -100, 0, 200, 11));
    if (path == SwingingRope) {
        MapWriter::StairChain chain = StraightRope(Line(0, -100, 0, 200, 11));
        chain.swinging = true;
        return chain;
    }
    return StraightRope(Line(-200, 100, 200, 100, 9));
}

// The test level with its floor at 400, well below the paths.
MapWriter::HeroLevelLayout LowFloor()
{
    MapWriter::HeroLevelLayout layout;
    layout.floorY = 400;
    layout.heroY = 396;
    return layout;
}

// Drops the hero onto the path of that kind and lets it settle; true when
// it hangs on it.
bool HangOn(PathLevel& level, Path path)
{
    if (!level.DropOntoPath(0.0f, path == Straight ? 60.0f : 40.0f))
        return false;
    level.Tick(5);
    return level.hero->IsOnStair();
}

TEST(HeroPaths, TheHeroGrabsALadderInAJumpAndClimbsAlongItsWayPoints)
{
    // A ladder from the floor up to (0, -250), then slanting up-left to
    // (-80, -330); its first point is the top.
    std::vector<std::array<float, 2>> points{{-80, -330}, {-40, -290}};
    for (const auto& p : Line(0, -250, 0, 180, 22))
        points.push_back(p);
    PathLevel level({Ladder(points)});
    cHero& hero = *level.hero;

    ASSERT_TRUE(level.JumpOntoPath());
    EXPECT_EQ(HeroTestAccess::Rope(hero).handOffset, 0.0f);
    EXPECT_NEAR(level.Hand().x, 0.0f, 0.001f);
    EXPECT_EQ(hero.GetMask() & MASK_ONE_WAY_TERRAIN, 0);

    // Hanging still: no gravity.
    level.Tick(20);
    const vec2 still = level.Hand();
    level.Tick(20);
    EXPECT_NEAR(level.Hand().y, still.y, 0.001f);
    EXPECT_EQ(hero.GetAction(), HERO_STAIR);

    // Up: 1.5 per tick along the vertical part.
    level.Press(CONTROL_UP);
    level.Tick(10);
    level.Release(CONTROL_UP);
    EXPECT_NEAR(level.Hand().y, still.y - 15.0f, 0.01f);
    EXPECT_NEAR(level.Hand().x, 0.0f, 0.001f);

    // Let go with a jump: up and down along the ladder, touching it all the
    // way, without grabbing it again before the hero lands.
    level.Tick();
    level.Press(CONTROL_JUMP_KEY);
    level.Tick();
    level.Release(CONTROL_JUMP_KEY);
    EXPECT_FALSE(hero.IsOnStair());
    EXPECT_EQ(HeroTestAccess::Ride(hero).attached, 0);
    EXPECT_NE(hero.GetMask() & MASK_ONE_WAY_TERRAIN, 0);
    EXPECT_LT(hero.velocity.y, 0.0f);
    bool regrabbed = false;
    for (int i = 0; i < 300 && HeroTestAccess::Land(hero).airtimeTicks != 0; ++i) {
        level.Tick();
        regrabbed = regrabbed || HeroTestAccess::Ride(hero).attached;
    }
    EXPECT_FALSE(regrabbed);
    EXPECT_EQ(HeroTestAccess::Land(hero).airtimeTicks, 0u);
    EXPECT_EQ(HeroTestAccess::Ride(hero).lastHungObject.Get(), nullptr);

    // Landed, a new jump grabs it again; climbing on past the bend the hand
    // follows the slanting segment.
    level.Tick(10);
    ASSERT_TRUE(level.JumpOntoPath());
    level.Press(CONTROL_UP);
    level.Tick(330);
    ASSERT_TRUE(hero.IsOnStair());
    const vec2 high = level.Hand();
    EXPECT_LT(high.x, -10.0f);
    EXPECT_NEAR(high.y, high.x - 250.0f, 0.01f);
    EXPECT_GE(high.x, -80.001f);
    // The ladder's links never move.
    EXPECT_NEAR(level.Link(0)->GetCenter().x, -80.0f, 0.001f);
    EXPECT_NEAR(level.Link(2)->GetCenter().y, -250.0f, 0.001f);
}

// On a ladder down outranks up: with the up key held and the mouse below
// the hero, or the down key held and the mouse above, the hero climbs down.
TEST(HeroPaths, OnALadderDownOutranksUp)
{
    const struct {
        int key;  // -1: none
        int16_t steerY;
        float move;  // of the hand in ten ticks
    } cases[] = {
        {CONTROL_UP, 40, 15.0f}, {CONTROL_DOWN, -40, 15.0f}, {-1, -40, -15.0f}, {-1, 40, 15.0f}, {CONTROL_UP, 0, -15.0f},
    };
    for (const auto& c : cases) {
        PathLevel level({Ladder(Line(0, -250, 0, 180, 22))});
        cHero& hero = *level.hero;
        ASSERT_TRUE(level.JumpOntoPath());
        level.Tick(20);
        const float before = level.Hand().y;
        if (c.key >= 0)
            level.Press(c.key);
        for (int i = 0; i < 10; ++i) {
            HeroTestAccess::Controls(hero).steerY = c.steerY;
            level.Tick();
        }
        ASSERT_TRUE(hero.IsOnStair());
        EXPECT_NEAR(level.Hand().y - before, c.move, 0.01f) << c.key << " " << c.steerY;
    }
}

// A straight rope counts as flat while its slope is within 0.01 of 0: the
// hero hangs in "h_rope" there and slides in "d_rope" on a steeper one.
TEST(HeroPaths, ARopeIsFlatUpToASlopeOfAHundredth)
{
    // The rise of a rope 1600 long.
    const struct {
        float rise;
        int action;
    } cases[] = {
        {0.0f, HERO_H_ROPE},   {15.84f, HERO_H_ROPE},  {16.0f, HERO_H_ROPE},  {16.16f, HERO_D_ROPE},
        {-15.84f, HERO_H_ROPE}, {-16.0f, HERO_H_ROPE}, {-16.16f, HERO_D_ROPE},
    };
    for (const auto& c : cases) {
        PathLevel level({StraightRope(Line(-800, -300, 800, -300 + c.rise, 33))});
        cHero& hero = *level.hero;
        HeroTestAccess::Ride(hero).attachedObject.Set(level.Link(2));
        const float slope = c.rise / 1600.0f;
        InstanceFields(hero).x = -700.0f;
        InstanceFields(hero).y = -300.0f + 100.0f * slope - InstanceTestAccess::BoxY(hero) + 15.0f;  // the hand on the rope
        vec2 point;
        ASSERT_TRUE(hero.FindAttachPoint(point)) << c.rise;
        hero.Attach();
        HeroTestAccess::Ride(hero).attached = 1;
        hero.velocity = {point.x - hero.GetX(), point.y - hero.GetY()};
        HeroTestAccess::Land(hero).airtimeTicks = 20;
        HeroTestAccess::Land(hero).airborne = 1;
        level.Tick();
        ASSERT_TRUE(hero.IsOnStair()) << c.rise;
        EXPECT_EQ(hero.GetAction(), c.action) << c.rise;
    }
}

// A straight rope gives an attach point only between the x of its ends:
// beyond either end it offers that end, and no grab.
TEST(HeroPaths, AStraightRopeIsGrabbedOnlyBetweenItsEnds)
{
    PathLevel level({StraightRope(Line(-200, 100, 200, 100, 9))});
    cHero& hero = *level.hero;
    const struct {
        float x;
        bool grabs;
        float pointX;
    } cases[] = {
        {-202.0f, false, -200.0f}, {-200.5f, false, -200.0f}, {-200.0f, true, -200.0f}, {-199.5f, true, -199.5f},
        {0.0f, true, 0.0f},        {199.5f, true, 199.5f},    {200.0f, true, 200.0f},   {200.5f, false, 200.0f},
        {202.0f, false, 200.0f},
    };
    for (const auto& c : cases) {
        HeroTestAccess::Ride(hero).attachedObject.Set(level.Link(3));
        InstanceFields(hero).x = c.x;
        InstanceFields(hero).y = 120.0f;
        vec2 point;
        EXPECT_EQ(hero.FindAttachPoint(point), c.grabs) << c.x;
        EXPECT_FLOAT_EQ(point.x, c.pointX) << c.x;
        EXPECT_FLOAT_EQ(HeroTestAccess::Rope(hero).pathLength, 400.0f) << c.x;
    }
}

// In the air a swinging rope is grabbed whichever way the hero moves; a
// path without the swinging flag only while the hero falls. With jump held
// neither is grabbed unless the hero falls.
TEST(HeroPaths, InTheAirARopeWithoutSwingIsGrabbedOnlyFalling)
{
    MapWriter::StairChain swinging;
    swinging.swinging = true;
    swinging.points = Line(0, -250, 0, -70, 7);
    for (const bool swings : {false, true}) {
        for (const bool jump : {false, true}) {
            for (const float vy : {-1.0f, 0.0f, 0.01f, 1.0f}) {
                PathLevel level({swings ? swinging : StraightRope(Line(-200, 100, 200, 100, 9))});
                cHero& hero = *level.hero;
                HeroTestAccess::Land(hero).airborne = 1;
                HeroTestAccess::Land(hero).airtimeTicks = 20;
                HeroTestAccess::Ride(hero).attachedObject.Set(level.Link(3));
                hero.velocity = {0.0f, vy};
                HeroTestAccess::Controls(hero).jump = jump ? 1 : 0;
                EXPECT_EQ(hero.CanGrabPath(), (swings && !jump) || vy > 0.0f) << swings << " " << jump << " " << vy;
            }
        }
    }
}

// On the ground only a ladder is grabbed, with down pressed, and not at its
// last point.
TEST(HeroPaths, OnTheGroundALadderIsGrabbedWithDownButNotAtItsLastPoint)
{
    const struct {
        bool ladder;
        uint32_t link;
        int8_t vertical;
        bool grabs;
    } cases[] = {
        {true, 3, 1, true}, {true, 20, 1, true}, {true, 21, 1, false}, {true, 3, 0, false}, {true, 3, -1, false},
        {false, 3, 1, false},
    };
    for (const auto& c : cases) {
        MapWriter::StairChain rope;
        rope.swinging = true;
        rope.points = Line(0, -250, 0, 180, 22);
        PathLevel level({c.ladder ? Ladder(Line(0, -250, 0, 180, 22)) : rope});
        cHero& hero = *level.hero;
        ASSERT_EQ(HeroTestAccess::Land(hero).airborne, 0);
        HeroTestAccess::Ride(hero).attachedObject.Set(level.Link(c.link));
        HeroTestAccess::Controls(hero).vertical = c.vertical;
        EXPECT_EQ(hero.CanGrabPath(), c.grabs) << c.ladder << " " << c.link << " " << int(c.vertical);
    }
}

TEST(HeroPaths, AStraightRopeSagsThirtyAtItsMiddleAndBendsToTheHand)
{
    MapWriter::HeroLevelLayout layout;
    layout.floorY = 400;
    layout.heroY = 396;
    PathLevel level({StraightRope(Line(-200, 100, 200, 100, 9))}, layout);
    cHero& hero = *level.hero;

    // Thrown up past the rope with jump held it is not taken; falling back
    // it is, jump still held.
    level.PlaceInAir(0, 180);
    level.Press(CONTROL_JUMP_KEY);
    hero.velocity.y = -9.0f;
    bool takenRising = false;
    for (int i = 0; i < 200 && !hero.IsOnStair(); ++i) {
        level.Tick();
        takenRising = takenRising ||
                      (HeroTestAccess::Ride(hero).attached && HeroTestAccess::Land(hero).previousVelocity.y < 0.0f);
    }
    EXPECT_FALSE(takenRising);
    ASSERT_TRUE(hero.IsOnStair());
    level.Release(CONTROL_JUMP_KEY);
    EXPECT_EQ(HeroTestAccess::Rope(hero).handOffset, -15.0f);

    level.Tick(5);
    EXPECT_EQ(hero.GetAction(), HERO_H_ROPE);
    EXPECT_NEAR(level.Hand().x, 0.0f, 0.001f);
    EXPECT_NEAR(level.Hand().y, 130.0f, 0.01f);
    // The inner links lie on the lines from the ends to the hand.
    EXPECT_NEAR(level.Link(4)->GetCenter().y, 130.0f, 0.01f);
    EXPECT_NEAR(level.Link(2)->GetCenter().y, 115.0f, 0.01f);
    EXPECT_NEAR(level.Link(7)->GetCenter().y, 107.5f, 0.01f);
    EXPECT_NEAR(level.Link(8)->GetCenter().y, 100.0f, 0.001f);

    // A hundred to the right of the middle the rope sags 15.
    level.Press(CONTROL_RIGHT);
    for (int i = 0; i < 200 && level.Hand().x < 100.0f - 0.75f; ++i)
        level.Tick();
    level.Release(CONTROL_RIGHT);
    level.Tick();
    EXPECT_NEAR(level.Hand().x, 100.0f, 0.75f);
    EXPECT_NEAR(level.Hand().y, 100.0f + 30.0f * (1.0f - (level.Hand().x - 0.0f) / 200.0f), 0.01f);
    EXPECT_EQ(HeroTestAccess::Land(hero).facing, 0);

    // Down lets go.
    level.Press(CONTROL_DOWN);
    level.Tick();
    EXPECT_FALSE(hero.IsOnStair());
    EXPECT_EQ(HeroTestAccess::Ride(hero).attached, 0);
}

// What leaves a path, and how. A new jump press: on a swinging rope or a
// ladder the hero is thrown up by 3 and sideways by the rope's swing over
// its length, with a boost of 1.7 for 500 ms, unless steered down (then it
// only lets go); on a straight rope up by 3 with a boost of 2, unless the
// pointer is below its feet. Slink pressed or released lets go. On a
// straight rope a new up press jumps off as a jump does and down lets go;
// ropes and ladders take no notice of them. On a ladder a new sideways
// press jumps off with up held, else steps off by the swing's share.
TEST(HeroPaths, EachInputLeavesAPathWithTheImpulseOfItsKind)
{
    enum Input { Jump, SlinkPress, SlinkRelease, UpPress, DownPress, SideWithUp, Side, Nothing };
    enum Throw { Stays, LetsGo, Swung, Jumped, StepsOff };
    const struct {
        Path path;
        Input input;
        int16_t steerY, pointerOffsetY;
        Throw expected;
    } cases[] = {
        {SwingingRope, Jump, 0, 0, Swung},        {SwingingRope, Jump, -1, 0, Swung},
        {SwingingRope, Jump, 1, 0, LetsGo},       {SwingingRope, SlinkPress, 0, 0, LetsGo},
        {SwingingRope, SlinkRelease, 0, 0, LetsGo}, {SwingingRope, UpPress, 0, 0, Stays},
        {SwingingRope, DownPress, 0, 0, Stays},   {SwingingRope, Side, 0, 0, Stays},
        {SwingingRope, Nothing, 0, 0, Stays},     {LadderPath, Jump, 0, 0, Swung},
        {LadderPath, Jump, 1, 0, LetsGo},         {LadderPath, SideWithUp, 0, 0, Swung},
        {LadderPath, Side, 0, 0, StepsOff},       {LadderPath, UpPress, 0, 0, Stays},
        {Straight, Jump, 0, 0, Jumped},           {Straight, Jump, 0, -1, Jumped},
        {Straight, Jump, 0, 1, LetsGo},           {Straight, UpPress, 0, 0, Jumped},
        {Straight, DownPress, 0, 0, LetsGo},      {Straight, SlinkRelease, 0, 0, LetsGo},
        {Straight, Side, 0, 0, Stays},            {Straight, Nothing, 0, 0, Stays},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.path) << " " << int(c.input) << " " << c.steerY << " "
                                        << c.pointerOffsetY);
        PathLevel level({PathOfKind(c.path)}, LowFloor());
        cHero& hero = *level.hero;
        ASSERT_TRUE(HangOn(level, c.path));

        const HeroControlsState in = HeroTestAccess::Controls(hero);
        cHeroLand& land = HeroTestAccess::Land(hero);
        HeroTestAccess::Rope(hero).swing = c.path == Straight ? 0.0f : 0.2f;
        in.jump = in.previousJump = 0;
        in.slink = in.previousSlink = 0;
        in.vertical = in.previousVertical = 0;
        in.keyboardHorizontal = in.previousKeyboardHorizontal = 0;
        switch (c.input) {
        case Jump: in.jump = 1; break;
        case SlinkPress: in.slink = 1; break;
        case SlinkRelease: in.previousSlink = 1; break;
        case UpPress: in.vertical = -1; break;
        case DownPress: in.vertical = 1; break;
        case SideWithUp: in.vertical = in.previousVertical = -1; [[fallthrough]];
        case Side: in.keyboardHorizontal = 1; break;
        case Nothing: break;
        }
        in.steerY = c.steerY;
        hero.SetPointerOffset(hero.GetView().pointerOffsetX, c.pointerOffsetY);
        land.boost = {0.0f, 0.0f};
        land.boostTicksLeft = 0;
        const vec2 before = hero.velocity;
        const float sideways = std::sin(HeroTestAccess::Rope(hero).swing) * HeroTestAccess::Rope(hero).pathLength;
        EXPECT_EQ(hero.LeavePath(), c.expected != Stays);
        const vec2 gained{hero.velocity.x - before.x, hero.velocity.y - before.y};
        const bool thrown = c.expected == Swung || c.expected == Jumped;
        EXPECT_NEAR(gained.x, c.expected == Swung || c.expected == StepsOff ? sideways : 0.0f, 1e-4f);
        EXPECT_NEAR(gained.y, thrown ? -3.0f : 0.0f, 1e-5f);
        EXPECT_EQ(land.boost.x, 0.0f);
        EXPECT_EQ(land.boost.y, c.expected == Swung ? -1.7f : c.expected == Jumped ? -2.0f : 0.0f);
        EXPECT_EQ(land.boostTicksLeft, thrown ? 49u : 0u);  // 500 ms less the impulse's own tick
    }
}

TEST(HeroPaths, ARopeWithoutLengthGivesNoSwingAndNoSag)
{
    // A swinging rope whose last point is back at its first, and a straight
    // one standing upright (its ends share x).
    MapWriter::StairChain loop;
    loop.points = {{0, -100}, {20, -80}, {0, -100}};
    loop.swinging = true;
    PathLevel level({loop, StraightRope({{300, -200}, {300, -150}, {300, -100}})});
    cHero& hero = *level.hero;
    cInstance* ropeLink = level.Link(1);
    ASSERT_NE(ropeLink, nullptr);

    // The chain swung since the level started: its ends are put together.
    cInstance* last = level.Link(2);
    InstanceFields(last).x = level.Link(0)->GetX();
    InstanceFields(last).y = level.Link(0)->GetY();
    HeroTestAccess::Ride(hero).attachedObject.Set(ropeLink);
    InstanceFields(hero).x = 0;
    InstanceFields(hero).y = -50 - InstanceTestAccess::BoxY(hero);  // the hand 50 below the anchor
    hero.velocity = {3.0f, 0.0f};
    vec2 point;
    hero.FindAttachPoint(point);
    EXPECT_FLOAT_EQ(HeroTestAccess::Rope(hero).pathLength, 0.0f);
    HeroTestAccess::Rope(hero).pathPosition = 50.0f;
    hero.SwingFromMomentum();
    EXPECT_EQ(HeroTestAccess::Rope(hero).swing, 0.0f);

    // The upright straight rope: the hand exactly at its x.
    cFolder* upright = nullptr;
    for (uint32_t i = 0; i < level.harness.World().GetObjectList().count; ++i)
        if (cFolder* folder = level.harness.World().GetObjectList().At<cInstance>(i)->AsFolder())
            upright = folder;
    ASSERT_NE(upright, nullptr);
    HeroTestAccess::Ride(hero).attachedObject.Set(upright->GetChildren().At<cInstance>(1));
    InstanceFields(hero).x = 300.0f;
    InstanceFields(hero).y = -120.0f;
    ASSERT_TRUE(hero.FindAttachPoint(point));
    hero.Attach();
    HeroTestAccess::Ride(hero).attached = 1;
    EXPECT_FLOAT_EQ(HeroTestAccess::Rope(hero).pathLength, 0.0f);
    ASSERT_TRUE(hero.UpdateHanging());
    EXPECT_TRUE(std::isfinite(hero.velocity.x) && std::isfinite(hero.velocity.y));
}

// Between its ends a sloped straight rope offers the point of the rope
// under the hero (its first point's height plus the slope times the way
// along), beyond either end that end; the hand hangs 15 above the box top,
// so the hero's own point lies box y - 15 above it.
TEST(HeroPaths, AStraightRopesAttachPointFollowsItsSlope)
{
    // A rope from (-200, 100) down to (200, 200): slope 0.25.
    PathLevel level({StraightRope(Line(-200, 100, 200, 200, 9))});
    cHero& hero = *level.hero;
    const struct {
        float x;
        bool grabs;
        float ropeY;
    } cases[] = {
        {-201.0f, false, 100.0f}, {-200.0f, true, 100.0f}, {-199.0f, true, 100.25f}, {-100.0f, true, 125.0f},
        {0.0f, true, 150.0f},     {120.0f, true, 180.0f},  {200.0f, true, 200.0f},   {201.0f, false, 200.0f},
    };
    for (const auto& c : cases) {
        HeroTestAccess::Ride(hero).attachedObject.Set(level.Link(3));
        InstanceFields(hero).x = c.x;
        InstanceFields(hero).y = 120.0f;
        vec2 point;
        EXPECT_EQ(hero.FindAttachPoint(point), c.grabs) << c.x;
        EXPECT_FLOAT_EQ(HeroTestAccess::Rope(hero).handOffset, -15.0f);
        EXPECT_NEAR(point.y, c.ropeY - InstanceTestAccess::BoxY(hero) + 15.0f, 1e-3f) << c.x;
    }
}

// Grabbing a swinging rope the hero takes its angle from straight down
// under the anchor to the hand (pi/2 - atan2 of the hand's offset); an
// angle past pi, with the hand above and left of the anchor, folds to pi
// minus itself. Only a hand below the anchor's level (|angle| < pi/2) turns
// the hero's speed into swing.
TEST(HeroPaths, GrabbingASwingingRopeTakesTheAngleOfTheHand)
{
    constexpr float kPi = 3.14159265f;
    const struct {
        float dx, dy;  // the hand from the anchor
        float angle;
    } cases[] = {
        {0.0f, 60.0f, 0.0f},           {60.0f, 60.0f, kPi / 4},        {60.0f, 0.0f, kPi / 2},
        {60.0f, -60.0f, 3 * kPi / 4},  {0.0f, -60.0f, kPi},            {-60.0f, -60.0f, -kPi / 4},
        {-60.0f, -1.0f, -kPi / 2 + std::atan2(1.0f, 60.0f)},           {-60.0f, 0.0f, -kPi / 2},
        {-60.0f, 60.0f, -kPi / 4},
    };
    MapWriter::StairChain chain;
    chain.points = Line(0, -200, 0, -80, 5);
    chain.swinging = true;
    for (const auto& c : cases) {
        PathLevel level({chain});
        cHero& hero = *level.hero;
        HeroTestAccess::Ride(hero).attachedObject.Set(level.Link(2));
        InstanceFields(hero).x = 0;
        InstanceFields(hero).y = -140 - InstanceTestAccess::BoxY(hero);
        vec2 point;
        ASSERT_TRUE(hero.FindAttachPoint(point));
        ASSERT_FLOAT_EQ(HeroTestAccess::Rope(hero).pathPosition, 60.0f);
        InstanceFields(hero).x = c.dx;
        InstanceFields(hero).y = -200.0f + c.dy - InstanceTestAccess::BoxY(hero);
        hero.velocity = {3.0f, 0.0f};
        hero.SwingFromMomentum();
        EXPECT_NEAR(HeroTestAccess::Rope(hero).angle, c.angle, 1e-5f) << c.dx << " " << c.dy;
        const float share = std::fabs(c.angle) < kPi / 2 ? 1.0f - std::fabs(c.angle) / (kPi / 2) : 0.0f;
        EXPECT_NEAR(HeroTestAccess::Rope(hero).swing, 2.0f * 3.0f / 120.0f * share, 1e-6f) << c.dx << " " << c.dy;
    }
}

TEST(HeroPaths, SwingFromMomentumSharesTheSpeedOverTheRope)
{
    MapWriter::StairChain rope;
    rope.points = Line(0, -200, 0, -80, 5);
    rope.swinging = true;
    PathLevel level({rope});
    cHero& hero = *level.hero;
    HeroTestAccess::Ride(hero).attachedObject.Set(level.Link(2));
    InstanceFields(hero).x = 0;
    InstanceFields(hero).y = -140 - InstanceTestAccess::BoxY(hero);
    vec2 point;
    ASSERT_TRUE(hero.FindAttachPoint(point));
    EXPECT_FLOAT_EQ(HeroTestAccess::Rope(hero).pathPosition, 60.0f);
    EXPECT_FLOAT_EQ(HeroTestAccess::Rope(hero).pathLength, 120.0f);
    hero.velocity = {3.0f, 0.0f};
    hero.SwingFromMomentum();
    // Straight down: angle 0, swing 2 vx / position * position / length.
    EXPECT_NEAR(HeroTestAccess::Rope(hero).angle, 0.0f, 1e-6f);
    EXPECT_NEAR(HeroTestAccess::Rope(hero).swing, 2.0f * 3.0f / 120.0f, 1e-6f);
}

// Grabs the sloped rope of the level (its second link) with the hero's hand
// near its top and plays the tick of the grab.
void GrabSlopedRope(PathLevel& level)
{
    cHero& hero = *level.hero;
    HeroTestAccess::Ride(hero).attachedObject.Set(level.Link(2));
    InstanceFields(hero).x = -700.0f;
    InstanceFields(hero).y = -275.0f - InstanceTestAccess::BoxY(hero) + 15.0f;  // the hand on the rope
    vec2 point;
    ASSERT_TRUE(hero.FindAttachPoint(point));
    hero.Attach();
    HeroTestAccess::Ride(hero).attached = 1;
    hero.velocity = {point.x - hero.GetX(), point.y - hero.GetY()};
    HeroTestAccess::Land(hero).airtimeTicks = 20;
    HeroTestAccess::Land(hero).airborne = 1;
    level.Tick();
    ASSERT_TRUE(hero.IsOnStair());
}

TEST(HeroPaths, OnASlopedRopeTheHeroSlidesDownAtUpToFiveAndBouncesOffTheTerrain)
{
    // A rope from (-800, -300) down to (800, 100): slope 0.25.
    PathLevel level({StraightRope(Line(-800, -300, 800, 100, 33))});
    cHero& hero = *level.hero;
    ASSERT_NO_FATAL_FAILURE(GrabSlopedRope(level));
    EXPECT_EQ(hero.GetAction(), HERO_D_ROPE);
    EXPECT_NEAR(HeroTestAccess::Rope(hero).swing, 0.025f, 1e-6f);

    // The slide speeds up by slope / 10 per tick up to 5; right adds 1.5.
    level.Tick(200);
    ASSERT_TRUE(hero.IsOnStair());
    EXPECT_FLOAT_EQ(HeroTestAccess::Rope(hero).swing, 5.0f);
    float before = hero.GetX();
    level.Tick();
    EXPECT_NEAR(hero.GetX() - before, 5.0f, 0.01f);
    EXPECT_EQ(HeroTestAccess::Land(hero).facing, 0);
    level.Press(CONTROL_RIGHT);
    before = hero.GetX();
    level.Tick();
    EXPECT_NEAR(hero.GetX() - before, 6.5f, 0.01f);
    level.Release(CONTROL_RIGHT);

    // Knocking into terrain sends the slide back at half its speed.
    cCollisionSegment wall{0, -100, 0, 100, 0, SEGMENT_SOLID, 0};
    cContact contact;
    contact.segment = &wall;
    contact.normal = {-1.0f, 0.0f};
    vec2 position{hero.GetX(), hero.GetY()}, velocity = hero.velocity;
    hero.OnCollide(&contact, &position, &velocity);
    EXPECT_FLOAT_EQ(HeroTestAccess::Rope(hero).swing, -2.5f);
}

// Terrain met while hanging sends a rope's swing, or a straight rope's
// slide, back at half its speed; a ladder does not bounce.
TEST(HeroPaths, TerrainSendsARopesSwingBackAtHalfButNotALadders)
{
    const struct {
        Path path;
        float swing, after;
    } cases[] = {
        {SwingingRope, 0.2f, -0.1f}, {SwingingRope, -0.004f, 0.002f}, {LadderPath, 0.2f, 0.2f},
        {LadderPath, -0.3f, -0.3f},  {Straight, 0.2f, -0.1f},
    };
    for (const auto& c : cases) {
        PathLevel level({PathOfKind(c.path)}, LowFloor());
        cHero& hero = *level.hero;
        ASSERT_TRUE(HangOn(level, c.path)) << int(c.path);

        HeroTestAccess::Rope(hero).swing = c.swing;
        cCollisionSegment wall{30, -100, 30, 300, 0, SEGMENT_SOLID, 0};
        cContact contact;
        contact.segment = &wall;
        contact.normal = {-1.0f, 0.0f};
        vec2 position{hero.GetX(), hero.GetY()}, velocity = hero.velocity;
        hero.OnCollide(&contact, &position, &velocity);
        EXPECT_FLOAT_EQ(HeroTestAccess::Rope(hero).swing, c.after) << int(c.path) << " " << c.swing;
    }
}

// Sliding along a sloped rope the hero faces right once a tick's step
// passes 0.1 and left once it falls below 0.01; in between it keeps its
// facing.
TEST(HeroPaths, OnASlopedRopeTheStepTurnsTheHeroPastItsThresholds)
{
    const struct {
        float step;
        int32_t facingBefore, facing;  // 0 right, 1 left
    } cases[] = {
        {0.2f, 1, 0},   {0.101f, 1, 0}, {0.099f, 1, 1}, {0.05f, 1, 1},  {0.05f, 0, 0},
        {0.011f, 0, 0}, {0.009f, 0, 1}, {0.0f, 0, 1},   {-0.05f, 0, 1}, {-0.2f, 0, 1},
    };
    for (const auto& c : cases) {
        // A rope from (-800, -300) down to (800, 100): slope 0.25, so the
        // slide grows by 0.025 a tick.
        PathLevel level({StraightRope(Line(-800, -300, 800, 100, 33))});
        cHero& hero = *level.hero;
        ASSERT_NO_FATAL_FAILURE(GrabSlopedRope(level));
        HeroTestAccess::Rope(hero).swing = c.step - 0.025f;
        HeroTestAccess::Land(hero).facing = c.facingBefore;
        level.Tick();
        ASSERT_TRUE(hero.IsOnStair());
        EXPECT_EQ(HeroTestAccess::Land(hero).facing, c.facing) << c.step << " " << c.facingBefore;
    }
}

// One tick of a swinging rope's pendulum from a given swing and drive: the
// swing keeps 0.97 of itself and the drive 0.986; a new press pumps the
// drive by 0.02, on a rope of 50 or less by the root of the share of the
// rope above the hand, on a longer one fully from 50 below the anchor and
// by the root of the hand's distance over 50 above that; the rope pulls
// back by 0.002 of its angle over a right angle; the drive is capped at
// pi/50 and the swing at pi/10; the drive feeds the swing by 0.014 and the
// swing turns the angle.
TEST(HeroPaths, OneTickOfTheRopesPendulum)
{
    constexpr float kHalfPi = 1.5707964f;
    const struct {
        float length;     // of the rope
        int climbTicks;   // climbing up after the grab, 1.5 a tick
        float tilt;       // a swing given to tilt the rope first
        float swing, drive;
        bool press;       // a new press to the right
    } cases[] = {
        {180, 0, 0.0f, 0.0f, 0.0f, true},     {180, 60, 0.0f, 0.0f, 0.0f, true},  {180, 40, 0.0f, 0.0f, 0.0f, true},
        {180, 55, 0.0f, 0.0f, 0.0f, true},    {180, 58, 0.0f, 0.0f, 0.0f, true},
        {40, 0, 0.0f, 0.0f, 0.0f, true},      {51, 0, 0.0f, 0.0f, 0.0f, true},    {180, 0, 0.0f, 0.1f, 0.05f, false},
        {180, 0, 0.05f, 0.0f, 0.0f, false},   {180, 0, -0.05f, 0.0f, 0.0f, false}, {180, 0, 0.05f, 0.01f, 0.1f, false},
        {180, 0, 0.05f, 0.01f, -0.1f, false}, {180, 0, 0.05f, 0.5f, 0.0f, false}, {180, 0, 0.05f, -0.5f, 0.0f, false},
        {180, 0, 0.05f, 0.1f, 0.03f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " " << c.climbTicks << " " << c.tilt << " " << c.swing << " "
                                        << c.drive << " " << c.press);
        MapWriter::StairChain rope;
        rope.swinging = true;
        rope.points = c.length > 100.0f ? Line(-300, -250, -300, -250 + c.length, 7)
                                        : Line(-300, -250, -300, -250 + c.length, 3);
        PathLevel level({rope});
        cHero& hero = *level.hero;
        ASSERT_TRUE(level.DropOntoPath(-300.0f, c.length > 100.0f ? -120.0f : -250.0f + c.length * 0.6f));
        level.Tick(20);
        if (c.climbTicks > 0) {
            level.Press(CONTROL_UP);
            level.Tick(c.climbTicks);
            level.Release(CONTROL_UP);
            level.Tick();
        }
        if (c.tilt != 0.0f) {
            HeroTestAccess::Rope(hero).swing = c.tilt;
            level.Tick(6);
        }
        ASSERT_TRUE(hero.IsOnStair());
        ASSERT_FLOAT_EQ(HeroTestAccess::Rope(hero).pathLength, c.length);

        // The state the tick starts from.
        const vec2 anchor = level.Link(0)->GetCenter(), hand = level.Hand();
        const float position = std::hypot(hand.x - anchor.x, hand.y - anchor.y);
        const float angle = AngleDifference(kHalfPi, std::atan2(hand.y - anchor.y, hand.x - anchor.x));
        ASSERT_GT(position, 0.1f);
        if (c.climbTicks == 55) {
            ASSERT_TRUE(position >= 50.0f && position < 55.0f) << position;  // just below 50 from the anchor
        } else if (c.climbTicks == 58) {
            ASSERT_TRUE(position < 50.0f && position > 45.0f) << position;  // just above it
        }
        ASSERT_EQ(std::fabs(angle) > 0.1f, c.tilt != 0.0f) << angle;
        HeroTestAccess::Rope(hero).swing = c.swing;
        HeroTestAccess::Rope(hero).drive = c.drive;
        if (c.press)
            level.Press(CONTROL_RIGHT);
        level.Tick();
        ASSERT_TRUE(hero.IsOnStair());
        EXPECT_NEAR(HeroTestAccess::Rope(hero).pathPosition, position, 1e-3f);

        float swing = c.swing * 0.97f, drive = c.drive * 0.986f;
        if (c.press) {
            const float share = c.length <= 50.0f ? position / c.length : position >= 50.0f ? 1.0f : position / 50.0f;
            drive += 0.02f * std::sqrt(share);
        }
        drive -= angle * 0.002f / kHalfPi;
        drive = std::clamp(drive, -0.06283186f, 0.06283186f);
        swing = std::clamp(swing, -0.31415927f, 0.31415927f) + drive * 0.014f;
        EXPECT_NEAR(HeroTestAccess::Rope(hero).drive, drive, 1e-6f);
        EXPECT_NEAR(HeroTestAccess::Rope(hero).swing, swing, 1e-6f);
        EXPECT_NEAR(HeroTestAccess::Rope(hero).angle, angle + swing, 1e-4f);
    }
}

// With the hand 0.1 or less below the anchor the rope neither swings nor
// drives.
TEST(HeroPaths, NearItsAnchorTheRopeStopsSwinging)
{
    for (const float below : {0.05f, 0.09f, 0.11f, 0.5f}) {
        PathLevel level({LongSwingingRope()});
        cHero& hero = *level.hero;
        ASSERT_TRUE(level.DropOntoPath(-300.0f, -120.0f));
        level.Tick(20);
        const vec2 anchor = level.Link(0)->GetCenter();
        InstanceFields(hero).x = anchor.x;
        InstanceFields(hero).y = anchor.y + below - InstanceTestAccess::BoxY(hero);
        hero.velocity = {0, 0};
        HeroTestAccess::Rope(hero).swing = 0.1f;
        HeroTestAccess::Rope(hero).drive = 0.05f;
        level.Tick();
        ASSERT_TRUE(hero.IsOnStair()) << below;
        EXPECT_NEAR(HeroTestAccess::Rope(hero).pathPosition, below, 1e-3f);
        if (below <= 0.1f) {
            EXPECT_EQ(HeroTestAccess::Rope(hero).swing, 0.0f) << below;
            EXPECT_EQ(HeroTestAccess::Rope(hero).drive, 0.0f) << below;
        } else {
            EXPECT_NEAR(HeroTestAccess::Rope(hero).drive, 0.05f * 0.986f, 1e-4f) << below;
            EXPECT_GT(HeroTestAccess::Rope(hero).swing, 0.09f) << below;
        }
    }
}

TEST(HeroPaths, APushSwingsTheHangingRopeAndItsPointsFollowTheHand)
{
    PathLevel level({LongSwingingRope()});
    cHero& hero = *level.hero;
    ASSERT_TRUE(level.DropOntoPath(-300.0f, -120.0f));
    level.Tick(20);
    EXPECT_EQ(hero.GetAction(), HERO_V_ROPE);
    EXPECT_NEAR(HeroTestAccess::Rope(hero).angle, 0.0f, 1e-3f);

    // One press to the right: the rope swings out to the right.
    level.Press(CONTROL_RIGHT);
    float widest = 0.0f;
    for (int i = 0; i < 60; ++i) {
        level.Tick();
        widest = std::max(widest, HeroTestAccess::Rope(hero).angle);
    }
    level.Release(CONTROL_RIGHT);
    EXPECT_GT(widest, 0.05f);
    EXPECT_LT(widest, 1.5707964f);
    ASSERT_TRUE(hero.IsOnStair());

    // The points down to the hand lie on the line from the anchor to the
    // hand, each at its stored distance along the rope.
    const vec2 anchor = level.Link(0)->GetCenter(), hand = level.Hand();
    vec2 direction{hand.x - anchor.x, hand.y - anchor.y};
    Vec2Normalize(direction);
    for (uint32_t i = 1; i < 7 && 30.0f * float(i - 1) <= HeroTestAccess::Rope(hero).pathPosition - 2.0f; ++i) {
        const vec2 c = level.Link(i)->GetCenter();
        EXPECT_NEAR(c.x, anchor.x + direction.x * 30.0f * float(i), 0.01f) << i;
        EXPECT_NEAR(c.y, anchor.y + direction.y * 30.0f * float(i), 0.01f) << i;
    }
}

// A swinging rope bends to the hand: from the anchor, point after point is
// laid on the line towards the hand at its distance along the rope, up to
// and including the first one more than 2 short of the hand's distance
// (or the last point); the points past it stay where they hung.
TEST(HeroPaths, ASwingingRopeBendsItsPointsUpToTwoShortOfTheHand)
{
    // Points 30 apart: point i lies 30 i along the rope.
    const struct {
        float pathPosition;
        uint32_t lastBent;
    } cases[] = {
        {0.5f, 1}, {31.9f, 1}, {32.0f, 2}, {61.9f, 2}, {62.0f, 3}, {62.1f, 3}, {500.0f, 6},
    };
    for (const auto& c : cases) {
        PathLevel level({LongSwingingRope()});
        cHero& hero = *level.hero;
        ASSERT_TRUE(level.DropOntoPath(-300.0f, -120.0f));
        level.Tick(20);
        ASSERT_TRUE(hero.IsOnStair());
        const vec2 anchor = level.Link(0)->GetCenter();
        for (uint32_t i = 1; i < 7; ++i)
            ASSERT_NEAR(level.Link(i)->GetCenter().x, -300.0f, 0.01f) << i;

        // The hand 100 along a line 0.3 off the vertical.
        const vec2 direction{std::sin(0.3f), std::cos(0.3f)};
        InstanceFields(hero).x = anchor.x + direction.x * 100.0f;
        InstanceFields(hero).y = anchor.y + direction.y * 100.0f - InstanceTestAccess::BoxY(hero) - HeroTestAccess::Rope(hero).handOffset;
        hero.velocity = {0.0f, 0.0f};
        HeroTestAccess::Rope(hero).pathPosition = c.pathPosition;
        hero.Advance();
        for (uint32_t i = 1; i < 7; ++i) {
            const vec2 point = level.Link(i)->GetCenter();
            const vec2 hung{-300.0f, -250.0f + 30.0f * float(i)};
            const vec2 bent{anchor.x + direction.x * 30.0f * float(i), anchor.y + direction.y * 30.0f * float(i)};
            const vec2 expected = i <= c.lastBent ? bent : hung;
            EXPECT_NEAR(point.x, expected.x, 0.01f) << c.pathPosition << " " << i;
            EXPECT_NEAR(point.y, expected.y, 0.01f) << c.pathPosition << " " << i;
        }
    }
}

TEST(HeroPaths, StandingAtTheTopOfALadderDownGrabsItAndClimbsThroughTheOneWayFloor)
{
    // The ladder stands on the floor and reaches through the one-way
    // platform (y 80) to the head of a hero standing on it (the grab zone
    // is the top sixth of the box).
    PathLevel level({Ladder(Line(300, 40, 300, 190, 6))});
    cHero& hero = *level.hero;
    InstanceFields(hero).x = 300.0f;
    InstanceFields(hero).y = 79.0f;
    level.Tick(30);
    ASSERT_EQ(HeroTestAccess::Land(hero).airborne, 0);
    ASSERT_NEAR(level.Bottom(), 80.0f, 0.5f);
    EXPECT_FALSE(HeroTestAccess::Ride(hero).attached);

    level.Press(CONTROL_DOWN);
    ASSERT_TRUE(level.TickUntilOnPath(5));
    level.Tick(20);
    ASSERT_TRUE(hero.IsOnStair());
    EXPECT_GT(level.Hand().y, 40.0f + 20.0f);
    EXPECT_GT(level.Bottom(), 80.0f + 20.0f);  // below the platform it stood on
    EXPECT_NEAR(level.Hand().x, 300.0f, 0.001f);
}

}  // namespace

TEST(HeroPaths, HoldingDownOnAHangingRopeStopsTheHandAtItsLastLink)
{
    // A rope of 180 units; down held long after the hand reached its end.
    PathLevel level({LongSwingingRope()});
    cHero& hero = *level.hero;
    ASSERT_TRUE(level.DropOntoPath(-300.0f, -200.0f));
    level.Press(CONTROL_DOWN);
    level.Tick(200);
    ASSERT_TRUE(hero.IsOnStair());
    EXPECT_LE(HeroTestAccess::Rope(hero).pathPosition, 180.001f);
    EXPECT_NEAR(level.Hand().x, -300.0f, 0.01f);
    EXPECT_NEAR(level.Hand().y, -70.0f, 0.01f);
}
