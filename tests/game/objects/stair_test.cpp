// Stair chains: the straight chain springs back to the line between its end
// links and settles, the swinging chain keeps every link at its distance
// from the previous one, the hero's placements win over one step, and the
// links draw as bands from link to link.
#include <gtest/gtest.h>

#include <cmath>

#include "game/objects/stair.hpp"
#include "game/world/folder.hpp"
#include "tests/game/objects/objects_level_fixture.hpp"
#include "tests/support/world_draw.hpp"
#include "tools/mapwriter/stair_chain.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/path_test_access.hpp"

namespace {

struct StairLevel : ObjectsTest::LevelFixture {
    // A level with the stand-in hero (and the view) near the origin, and the chain.
    void LoadChain(const MapWriter::StairChain& chain)
    {
        WriteChain(chain);
        LoadWritten();
    }
    // The map of such a level, written but not loaded (a test may edit it).
    void WriteChain(const MapWriter::StairChain& chain)
    {
        using namespace MapWriter;
        AddLayer(map, "back");
        const int32_t player = AddLayer(map, "player");
        const uint16_t hero = AddProto(map, kTypeHero, {Byte(PROP_DYNAMIC, 1), Byte(PROP_UPDATED, 1)});
        AddObject(map, hero, player, 0, -50, 20, 40);
        map.width = 2000;
        map.height = 1200;
        AddStairChain(map, player, chain);
    }
    void LoadWritten()
    {
        Load();
        Hero()->MoveTo(0, -50);
    }
    cStair* Link(uint32_t n)
    {
        for (uint32_t i = 0; i < context.GetWorld()->GetObjectList().count; ++i)
            if (cFolder* folder = context.GetWorld()->GetObjectList().At<cInstance>(i)->AsFolder())
                return n < folder->GetChildren().count ? dynamic_cast<cStair*>(folder->GetChildren().At<cInstance>(n)) : nullptr;
        return nullptr;
    }
};

float Distance(const vec2& a, const vec2& b) { return std::hypot(a.x - b.x, a.y - b.y); }

TEST_F(StairLevel, AStraightChainStartsOnTheLineSpringsBackAndSettles)
{
    MapWriter::StairChain chain;
    // End links at different heights; the inner ones off the line in the map.
    chain.points = {{-200, 0}, {-100, 40}, {0, -30}, {100, 0}, {200, 40}};
    LoadChain(chain);
    for (uint32_t i = 0; i < 5; ++i) {
        ASSERT_NE(Link(i), nullptr);
        EXPECT_FLOAT_EQ(StairOf(Link(i)).slope, 0.1f);
        EXPECT_NEAR(Link(i)->GetCenter().y, (Link(i)->GetCenter().x + 200.0f) * 0.1f, 1e-4f);
    }
    // The middle link pushed 10 down (once the chain is in play): the first
    // step pulls it up by 0.5.
    Tick();
    cStair& middle = *Link(2);
    InstanceFields(middle).y += 10.0f;
    Tick();
    EXPECT_NEAR(StairOf(middle).speed, -0.5f, 1e-5f);
    EXPECT_NEAR(middle.GetCenter().y, 20.0f + 9.5f, 1e-4f);
    float highest = middle.GetY();
    for (int i = 0; i < 600; ++i) {
        Tick();
        highest = std::min(highest, middle.GetY());
    }
    // It swings past the line and comes to rest on it.
    EXPECT_LT(highest, 20.0f);
    EXPECT_NEAR(middle.GetCenter().y, 20.0f, 0.05f);
    EXPECT_NEAR(StairOf(middle).speed, 0.0f, 0.01f);
    // The end links never move.
    EXPECT_FLOAT_EQ(Link(0)->GetCenter().y, 0.0f);
    EXPECT_FLOAT_EQ(Link(4)->GetCenter().y, 40.0f);
}

TEST_F(StairLevel, ASwingingChainKeepsItsLinkDistancesAndSwingsBackUnder)
{
    // Four links of 30 hanging from (0, -200), turned 0.6 rad to the right.
    MapWriter::StairChain chain;
    chain.swinging = true;
    for (int i = 0; i < 5; ++i)
        chain.points.push_back({30.0f * float(i) * std::sin(0.6f), -200.0f + 30.0f * float(i) * std::cos(0.6f)});
    LoadChain(chain);
    EXPECT_FLOAT_EQ(StairOf(Link(1)).slope, 1.0f);
    float leftmost = 1e9f;
    for (int tick = 0; tick < 400; ++tick) {
        Tick();
        for (uint32_t i = 1; i < 5; ++i)
            ASSERT_NEAR(Distance(Link(i)->GetCenter(), Link(i - 1)->GetCenter()), 30.0f, 0.01f)
                << "link " << i << " tick " << tick;
        leftmost = std::min(leftmost, Link(4)->GetCenter().x);
    }
    EXPECT_LT(leftmost, 0.0f);                                     // swung through the bottom
    EXPECT_NEAR(Link(4)->GetCenter().x, 0.0f, 10.0f);              // and came back under the anchor
    EXPECT_FLOAT_EQ(Link(0)->GetCenter().x, 0.0f);                 // which hangs still
    EXPECT_FLOAT_EQ(Link(0)->GetCenter().y, -200.0f);
}

TEST_F(StairLevel, OneSwingStepOfALinkTurnedSixTenthsOfARadian)
{
    // The link hangs 30 below the anchor turned 0.6 rad to the right, at
    // rest. By hand: speed = -0.02 x 0.6 / (pi/2) = -0.0076394; swing
    // angle = speed + 0.4 x 0.6 = 0.2323606; the centre goes to the anchor
    // + 30 x (sin, cos) of that: (6.90826, -170.80623).
    MapWriter::StairChain chain;
    chain.swinging = true;
    chain.points = {{0, -200}, {30.0f * std::sin(0.6f), -200.0f + 30.0f * std::cos(0.6f)}};
    LoadChain(chain);
    Tick();
    EXPECT_NEAR(StairOf(Link(1)).speed, -0.0076394f, 1e-6f);
    EXPECT_NEAR(StairOf(Link(1)).swingAngle, 0.2323606f, 1e-6f);
    EXPECT_NEAR(Link(1)->GetCenter().x, 6.90826f, 1e-3f);
    EXPECT_NEAR(Link(1)->GetCenter().y, -170.80623f, 1e-3f);
}

// One swing step of a link already moving, with the link at each side of
// the angle's fold (above the anchor) and its clamp (level with the anchor
// and beyond): speed = speed x 0.9 - 0.02 x theta / (pi/2), swing angle =
// speed + 0.6 x angle + 0.4 x theta, the link put at its distance along it.
TEST_F(StairLevel, OneSwingStepDampsTheSpeedAndFoldsAndClampsTheAngle)
{
    constexpr double kHalfPi = 1.5707963267948966;
    struct Case {
        const char* where;
        float dx, dy;          // the link's direction from the anchor
        float speed, angle;    // the link's state before the step
        double theta;          // the angle the step reads from the position
    };
    const double right = std::atan2(10.0, 30.0);  // 30 across, 10 up or down
    const Case cases[] = {
        {"turned 0.6 right, moving", 30.0f * std::sin(0.6f), 30.0f * std::cos(0.6f), 0.1f, 0.3f, 0.6},
        {"straight down, moving", 0, 30, 0.2f, -0.1f, 0.0},
        {"just below level, right", 30, 1, -0.05f, 1.0f, kHalfPi - std::atan2(1.0, 30.0)},
        {"level, right", 30, 0, 0.05f, 1.2f, kHalfPi},
        {"above level, right: clamped", 30, -10, 0.0f, 1.4f, kHalfPi},
        {"straight up: the fold's bound, clamped", 0, -30, 0.1f, 0.0f, kHalfPi},
        {"above level, left: folded", -30, -10, 0.1f, -1.0f, -(kHalfPi - right)},
        {"level, left", -30, 0, -0.1f, -1.3f, -kHalfPi},
        {"turned left, moving", -10, 28, 0.3f, -0.2f, -std::atan2(10.0, 28.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        MapWriter::StairChain chain;
        chain.swinging = true;
        chain.points = {{0, -200}, {0, -170}};
        LoadChain(chain);
        Tick();  // the chain in play
        // The link put in the case's direction at its distance from the anchor.
        cStair& link = *Link(1);
        const float length = Link(0)->segmentLength;
        ASSERT_FLOAT_EQ(length, 30.0f);
        const float along = length / std::hypot(c.dx, c.dy);
        const vec2 anchor = Link(0)->GetCenter();
        const vec2 centre = link.GetCenter();
        InstanceFields(link).x += anchor.x + c.dx * along - centre.x;
        InstanceFields(link).y += anchor.y + c.dy * along - centre.y;
        StairOf(link).speed = c.speed;
        StairOf(link).swingAngle = c.angle;
        Tick();
        const double speed = c.speed * 0.9 - 0.02 * c.theta / kHalfPi;
        const double angle = speed + 0.6 * c.angle + 0.4 * c.theta;
        EXPECT_NEAR(StairOf(link).speed, speed, 2e-6);
        EXPECT_NEAR(StairOf(link).swingAngle, angle, 2e-6);
        EXPECT_NEAR(link.GetCenter().x, anchor.x + length * std::sin(angle), 1e-3);
        EXPECT_NEAR(link.GetCenter().y, anchor.y + length * std::cos(angle), 1e-3);
    }
}

// One spring step of every link of a straight chain of five, each already
// moving and off the line: the end links stay, the inner ones take
// speed x 0.95 + 0.05 x (how far they are above the line).
TEST_F(StairLevel, OneSpringStepMovesTheInnerLinksOnlyAndDampsTheirSpeed)
{
    MapWriter::StairChain chain;
    chain.points = {{-200, 0}, {-100, 10}, {0, 20}, {100, 30}, {200, 40}};
    LoadChain(chain);
    Tick();  // the chain in play
    const float offsets[5] = {-6, 8, -4, 12, 3};
    const float speeds[5] = {0.5f, 0.4f, -0.3f, 0.2f, -0.5f};
    float before[5];
    for (uint32_t i = 0; i < 5; ++i) {
        InstanceFields(Link(i)).y += offsets[i];
        StairOf(Link(i)).speed = speeds[i];
        before[i] = Link(i)->GetCenter().y;
    }
    // The line runs from the first link's centre (moved too) at slope 0.1.
    const float firstY = before[0];
    Tick();
    for (uint32_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        if (i == 0 || i == 4) {
            EXPECT_FLOAT_EQ(Link(i)->GetCenter().y, before[i]);
            EXPECT_FLOAT_EQ(StairOf(Link(i)).speed, speeds[i]);
            continue;
        }
        const float line = (Link(i)->GetCenter().x + 200.0f) * 0.1f + firstY;
        const float speed = speeds[i] * 0.95f + 0.05f * (line - before[i]);
        EXPECT_NEAR(StairOf(Link(i)).speed, speed, 1e-5f);
        EXPECT_NEAR(Link(i)->GetCenter().y, before[i] + speed, 1e-4f);
    }
}

// A link of a straight chain that the hero placed keeps its place and
// loses its speed's effect for one step, then springs back again.
TEST_F(StairLevel, APlacedLinkOfAStraightChainKeepsItsPlaceForOneStep)
{
    MapWriter::StairChain chain;
    chain.points = {{-200, 0}, {-100, 0}, {0, 0}, {100, 0}, {200, 0}};
    LoadChain(chain);
    Tick();  // the chain in play
    cStair& middle = *Link(2);
    StairOf(middle).speed = 0.5f;
    middle.PlaceByHero(vec2{0.0f, 12.0f});
    Tick();
    EXPECT_EQ(PointOf(middle).bent, 0);
    EXPECT_FLOAT_EQ(middle.GetCenter().y, 12.0f);
    EXPECT_FLOAT_EQ(StairOf(middle).speed, 0.5f);
    Tick();
    // 0.5 x 0.95 - 0.05 x 12 = -0.125
    EXPECT_NEAR(StairOf(middle).speed, -0.125f, 1e-6f);
    EXPECT_NEAR(middle.GetCenter().y, 11.875f, 1e-5f);
}

// The first link's flags decide for the chain: links whose own flags say
// otherwise are set up, stepped and drawn as the first link's chain.
TEST_F(StairLevel, TheFirstLinksFlagsDecideForEveryLink)
{
    using namespace MapWriter;
    // A hanging rope turned 0.6 to the right whose first link alone is
    // swinging: its inner links are not put on the line between its ends.
    StairChain chain;
    chain.swinging = true;
    for (int i = 0; i < 4; ++i)
        chain.points.push_back({30.0f * float(i) * std::sin(0.6f), -200.0f + 30.0f * float(i) * std::cos(0.6f) + (i == 2 ? 5.0f : 0.0f)});
    WriteChain(chain);
    int seen = 0;
    for (auto& object : map.objects)
        for (auto& property : object.properties)
            if (property.id == PROP_STAIR_SWINGING && seen++ > 0)
                property = Byte(PROP_STAIR_SWINGING, 0);
    ASSERT_EQ(seen, 4);
    LoadWritten();
    for (uint32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(StairOf(Link(i)).slope, 1.0f);
        EXPECT_EQ(Link(i)->GetPathFlags(), STAIR_SWINGING);
    }
    EXPECT_NEAR(Link(2)->GetCenter().y, -200.0f + 60.0f * std::cos(0.6f) + 5.0f, 1e-4f);
}

TEST_F(StairLevel, AHangingChainStaysStillAndAPlacedLinkKeepsItsPlaceForOneStep)
{
    MapWriter::StairChain chain;
    chain.swinging = true;
    chain.points = {{0, -200}, {0, -170}, {0, -140}};
    LoadChain(chain);
    Tick(50);
    EXPECT_FLOAT_EQ(Link(2)->GetCenter().x, 0.0f);
    EXPECT_FLOAT_EQ(Link(2)->GetCenter().y, -140.0f);

    Link(2)->PlaceByHero(vec2{20.0f, -150.0f});
    EXPECT_EQ(PointOf(Link(2)).bent, 1);
    Tick();
    EXPECT_FLOAT_EQ(Link(2)->GetCenter().x, 20.0f);
    EXPECT_EQ(PointOf(Link(2)).bent, 0);
    Tick();
    EXPECT_NE(Link(2)->GetCenter().x, 20.0f);
}

TEST_F(StairLevel, TheAnchorDrawsNothingAndTheOtherLinksDrawBandsToThePreviousLink)
{
    MapWriter::StairChain chain;
    chain.points = {{-100, 0}, {0, 0}, {100, 0}};
    chain.image = "data/objects/bonus/box.png";
    LoadChain(chain);
    ASSERT_NE(Link(0)->GetProto()->image, nullptr);
    WorldTest::RecordingPass pass;
    gViewCenterX = gViewCenterY = 0.0f;
    gViewOriginX = gViewOriginY = 0.0f;
    gViewHalfWidth = 400.0f;
    gViewHalfHeight = 300.0f;
    Link(0)->Draw();
    EXPECT_TRUE(pass.dest.quads.empty());
    Link(1)->Draw();
    ASSERT_EQ(pass.dest.quads.size(), 1u);
    // A band 10 high from (300, 300) to (400, 300) on the screen.
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const SpriteVertex& v : pass.dest.quads[0].vertices) {
        minX = std::min(minX, v.x);
        maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y);
        maxY = std::max(maxY, v.y);
    }
    EXPECT_FLOAT_EQ(minX, 300.0f);
    EXPECT_FLOAT_EQ(maxX, 400.0f);
    EXPECT_FLOAT_EQ(minY, 295.0f);
    EXPECT_FLOAT_EQ(maxY, 305.0f);

    // A static chain draws every link as its own sprite.
    StairOf(Link(0)).pathFlags = STAIR_STATIC;
    pass.dest.quads.clear();
    Link(0)->Draw();
    EXPECT_EQ(pass.dest.quads.size(), 1u);
}

}  // namespace
