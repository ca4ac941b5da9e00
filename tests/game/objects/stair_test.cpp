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

namespace {

struct StairLevel : ObjectsTest::LevelFixture {
    // A level with the stand-in hero (and the view) near the origin, and the chain.
    void LoadChain(const MapWriter::StairChain& chain)
    {
        using namespace MapWriter;
        AddLayer(map, "back");
        const int32_t player = AddLayer(map, "player");
        const uint16_t hero = AddProto(map, kTypeHero, {Byte(PROP_DYNAMIC, 1), Byte(PROP_UPDATED, 1)});
        AddObject(map, hero, player, 0, -50, 20, 40);
        map.width = 2000;
        map.height = 1200;
        AddStairChain(map, player, chain);
        Load();
        Hero()->MoveTo(0, -50);
    }
    cStair* Link(uint32_t n)
    {
        for (uint32_t i = 0; i < context.world->objectList.count; ++i)
            if (cFolder* folder = context.world->objectList.At<cInstance>(i)->AsFolder())
                return n < folder->children.count ? dynamic_cast<cStair*>(folder->children.At<cInstance>(n)) : nullptr;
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
        EXPECT_FLOAT_EQ(Link(i)->slope, 0.1f);
        EXPECT_NEAR(Link(i)->GetCenter().y, (Link(i)->GetCenter().x + 200.0f) * 0.1f, 1e-4f);
    }
    // The middle link pushed 10 down (once the chain is in play): the first
    // step pulls it up by 0.5.
    Tick();
    cStair& middle = *Link(2);
    middle.y += 10.0f;
    Tick();
    EXPECT_NEAR(middle.speed, -0.5f, 1e-5f);
    EXPECT_NEAR(middle.GetCenter().y, 20.0f + 9.5f, 1e-4f);
    float highest = middle.y;
    for (int i = 0; i < 600; ++i) {
        Tick();
        highest = std::min(highest, middle.y);
    }
    // It swings past the line and comes to rest on it.
    EXPECT_LT(highest, 20.0f);
    EXPECT_NEAR(middle.GetCenter().y, 20.0f, 0.05f);
    EXPECT_NEAR(middle.speed, 0.0f, 0.01f);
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
    EXPECT_FLOAT_EQ(Link(1)->slope, 1.0f);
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
    EXPECT_NEAR(Link(1)->speed, -0.0076394f, 1e-6f);
    EXPECT_NEAR(Link(1)->swingAngle, 0.2323606f, 1e-6f);
    EXPECT_NEAR(Link(1)->GetCenter().x, 6.90826f, 1e-3f);
    EXPECT_NEAR(Link(1)->GetCenter().y, -170.80623f, 1e-3f);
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
    EXPECT_EQ(Link(2)->bent, 1);
    Tick();
    EXPECT_FLOAT_EQ(Link(2)->GetCenter().x, 20.0f);
    EXPECT_EQ(Link(2)->bent, 0);
    Tick();
    EXPECT_NE(Link(2)->GetCenter().x, 20.0f);
}

TEST_F(StairLevel, TheAnchorDrawsNothingAndTheOtherLinksDrawBandsToThePreviousLink)
{
    MapWriter::StairChain chain;
    chain.points = {{-100, 0}, {0, 0}, {100, 0}};
    chain.image = "data/objects/bonus/box.png";
    LoadChain(chain);
    ASSERT_NE(Link(0)->proto->image, nullptr);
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
    Link(0)->pathFlags = STAIR_STATIC;
    pass.dest.quads.clear();
    Link(0)->Draw();
    EXPECT_EQ(pass.dest.quads.size(), 1u);
}

}  // namespace
