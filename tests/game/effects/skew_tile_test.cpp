#include "game/effects/skew_tile.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "decor_test_support.hpp"
#include "game/world/context.hpp"
#include "game/world/unit.hpp"
#include "tests/support/skew_tile_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/world_test_access.hpp"

using DecorTest::Level;
using DecorTest::SetProperty;

namespace {

// Whether a recorded quad has a vertex at the screen point.
bool HasVertexAt(const WorldTest::RecordedQuad& quad, float x, float y)
{
    for (const SpriteVertex& v : quad.vertices) {
        if (std::fabs(v.x - x) < 1e-3f && std::fabs(v.y - y) < 1e-3f)
            return true;
    }
    return false;
}

// A tile at (100, 50) of 40 x 80 on the default view (origin on screen at
// 400, 300).
struct Tile {
    Level level;
    std::unique_ptr<Orvo::Image> image = WorldTest::SizedImage(40, 80);
    cProto proto;
    cSkewTile tile;
    explicit Tile(uint16_t protoFlags = 0)
    {
        proto.image = image.get();
        proto.flags = protoFlags;
        level.Place(tile, 100, 50, 40, 80, &proto);
    }
};

}  // namespace

TEST(SkewTile, ReadsItsPropertiesWithTheirOwnTypes)
{
    cSkewTile tile;
    EXPECT_TRUE(SetProperty(tile, PROP_SKEW_TILE_SIDE, uint8_t(2)));
    EXPECT_TRUE(SetProperty(tile, PROP_SKEW_TILE_PERIOD_X, int16_t(300)));
    EXPECT_TRUE(SetProperty(tile, PROP_SKEW_TILE_PERIOD_Y, int16_t(-5)));
    EXPECT_TRUE(SetProperty(tile, PROP_SKEW_TILE_AMPLITUDE_X, 1.5f));
    EXPECT_TRUE(SetProperty(tile, PROP_SKEW_TILE_PUSH_FACTOR, 0.25f));
    EXPECT_TRUE(SetProperty(tile, PROP_SKEW_TILE_DAMPING, 0.9f));
    EXPECT_EQ(SkewTileOf(tile).side, 2);
    EXPECT_EQ(SkewTileOf(tile).periodX, 300);
    EXPECT_EQ(SkewTileOf(tile).periodY, -5);
    EXPECT_FLOAT_EQ(SkewTileOf(tile).amplitudeX, 1.5f);
    EXPECT_FLOAT_EQ(SkewTileOf(tile).pushFactor, 0.25f);
    EXPECT_FLOAT_EQ(SkewTileOf(tile).damping, 0.9f);
}

TEST(SkewTile, StartsAtARandomTimeWithinItsPeriods)
{
    Tile t;
    SkewTileOf(t.tile).periodX = 300;
    SkewTileOf(t.tile).periodY = 200;
    gRandomState = kRandomSeed;
    int32_t expected = kRandomSeed;
    t.tile.Init();
    EXPECT_EQ(SkewTileOf(t.tile).timeMs, NextRandom(expected, 500));
    EXPECT_EQ(gRandomState, expected);
}

TEST(SkewTile, SpringStaysWithinItsLimits)
{
    Tile t;
    SkewTileOf(t.tile).maxOffsetX = 10;
    SkewTileOf(t.tile).maxOffsetY = 4;
    SkewTileOf(t.tile).stiffness = 0.2f;
    SkewTileOf(t.tile).response = 0.5f;
    SkewTileOf(t.tile).damping = 0.95f;
    SkewTileOf(t.tile).velocityX = 50;
    SkewTileOf(t.tile).velocityY = -30;
    t.tile.Update();
    EXPECT_FLOAT_EQ(SkewTileOf(t.tile).springX, 10.0f);
    EXPECT_FLOAT_EQ(SkewTileOf(t.tile).springY, -4.0f);
    float lowest = 0;
    for (int i = 0; i < 500; ++i) {
        t.tile.Update();
        ASSERT_LE(std::fabs(SkewTileOf(t.tile).springX), 10.0f);
        ASSERT_LE(std::fabs(SkewTileOf(t.tile).springY), 4.0f);
        lowest = std::min(lowest, SkewTileOf(t.tile).springX);
    }
    // It swings back through the rest point and settles there.
    EXPECT_LT(lowest, 0.0f);
    EXPECT_NEAR(SkewTileOf(t.tile).springX, 0.0f, 0.01f);
    EXPECT_EQ(SkewTileOf(t.tile).timeMs, 5010);
}

TEST(SkewTile, WithoutLimitsTheSpringIsOff)
{
    Tile t;
    SkewTileOf(t.tile).velocityX = 5;
    SkewTileOf(t.tile).stiffness = SkewTileOf(t.tile).response = SkewTileOf(t.tile).damping = 1;
    t.tile.Update();
    EXPECT_EQ(SkewTileOf(t.tile).springX, 0.0f);
    EXPECT_EQ(SkewTileOf(t.tile).velocityX, 5.0f);
    EXPECT_EQ(SkewTileOf(t.tile).timeMs, 10);
}

// One tick of each axis's spring with no hero near: the speed takes the
// response times the pull back of the stiffness times the offset, the
// offset moves by that speed, and the speed is damped after the move.
TEST(SkewTile, TheSpringPullsBackMovesThenDamps)
{
    const struct {
        float offset, velocity, stiffness, response, damping;
        float offsetAfter, velocityAfter;
    } cases[] = {
        {4, 2, 0.5f, 0.5f, 0.8f, 4 + (2 - 0.5f * 0.5f * 4), (2 - 0.5f * 0.5f * 4) * 0.8f},
        {-6, 1, 0.25f, 2.0f, 0.5f, -6 + (1 + 2 * 0.25f * 6), (1 + 2 * 0.25f * 6) * 0.5f},
        {0, 3, 1.0f, 1.0f, 0.9f, 3, 3 * 0.9f},
    };
    for (const auto& c : cases) {
        Tile t;
        SkewTileOf(t.tile).maxOffsetX = SkewTileOf(t.tile).maxOffsetY = 100;
        SkewTileOf(t.tile).stiffness = c.stiffness;
        SkewTileOf(t.tile).response = c.response;
        SkewTileOf(t.tile).damping = c.damping;
        SkewTileOf(t.tile).springX = c.offset;
        SkewTileOf(t.tile).velocityX = c.velocity;
        SkewTileOf(t.tile).springY = -c.offset;
        SkewTileOf(t.tile).velocityY = -c.velocity;
        t.tile.Update();
        EXPECT_FLOAT_EQ(SkewTileOf(t.tile).springX, c.offsetAfter) << c.offset;
        EXPECT_FLOAT_EQ(SkewTileOf(t.tile).velocityX, c.velocityAfter) << c.offset;
        EXPECT_FLOAT_EQ(SkewTileOf(t.tile).springY, -c.offsetAfter) << c.offset;
        EXPECT_FLOAT_EQ(SkewTileOf(t.tile).velocityY, -c.velocityAfter) << c.offset;
    }
}

// A flip mirrors the swaying edge across its axis: a horizontal flip swaps
// the sides 1 and 3, a vertical one the sides 0 and 2.
TEST(SkewTile, AFlipMirrorsTheSwayingEdge)
{
    const uint16_t flips[] = {0, PROTO_FLIP_X, PROTO_FLIP_Y, PROTO_FLIP_X | PROTO_FLIP_Y};
    const int edges[4][4] = {
        // side 0, 1, 2, 3
        {0, 1, 2, 3},  // no flip
        {0, 3, 2, 1},  // horizontal
        {2, 1, 0, 3},  // vertical
        {2, 3, 0, 1},  // both
    };
    for (int f = 0; f < 4; ++f) {
        Tile t(flips[f]);
        for (uint8_t side = 0; side < 4; ++side) {
            SkewTileOf(t.tile).side = side;
            EXPECT_EQ(t.tile.SwayingEdge(), edges[f][side]) << flips[f] << " " << int(side);
        }
    }
}

TEST(SkewTile, OnlyBothLimitsZeroTurnTheSpringOff)
{
    // One tick of a spring thrown at (50, -30): each axis is held to its own
    // limit, and only a tile without either limit leaves its spring alone.
    struct Case {
        float maxX, maxY;
        float springX, springY;
    };
    const Case cases[] = {{10, 4, 10, -4}, {10, 0, 10, 0}, {0, 4, 0, -4}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        Tile t;
        SkewTileOf(t.tile).maxOffsetX = c.maxX;
        SkewTileOf(t.tile).maxOffsetY = c.maxY;
        SkewTileOf(t.tile).stiffness = SkewTileOf(t.tile).response = SkewTileOf(t.tile).damping = 1;
        SkewTileOf(t.tile).velocityX = 50;
        SkewTileOf(t.tile).velocityY = -30;
        t.tile.Update();
        EXPECT_FLOAT_EQ(SkewTileOf(t.tile).springX, c.springX) << c.maxX << " " << c.maxY;
        EXPECT_FLOAT_EQ(SkewTileOf(t.tile).springY, c.springY) << c.maxX << " " << c.maxY;
        if (c.maxX == 0 && c.maxY == 0) {
            EXPECT_EQ(SkewTileOf(t.tile).velocityX, 50.0f);  // untouched
        }
        EXPECT_EQ(SkewTileOf(t.tile).timeMs, 10);
    }
}

TEST(SkewTile, AtRestItDrawsLikeAPlainInstance)
{
    for (uint16_t flags : {uint16_t(0), uint16_t(PROTO_FLIP_X), uint16_t(PROTO_TILED)}) {
        Tile t(flags);
        InstanceFields(t.tile).width = 70;  // wider than the image: tiled in two pieces
        SkewTileOf(t.tile).side = 1;
        cDynamic plain;
        t.level.Place(plain, 100, 50, 70, 80, &t.proto);
        WorldTest::RecordingPass pass;
        t.tile.Draw();
        const auto skewed = pass.dest.quads;
        pass.dest.quads.clear();
        plain.Draw();
        ASSERT_EQ(skewed.size(), pass.dest.quads.size()) << flags;
        ASSERT_FALSE(skewed.empty());
        for (size_t q = 0; q < skewed.size(); ++q) {
            for (int v = 0; v < 6; ++v) {
                EXPECT_NEAR(skewed[q].vertices[v].x, pass.dest.quads[q].vertices[v].x, 1e-4f) << flags;
                EXPECT_NEAR(skewed[q].vertices[v].y, pass.dest.quads[q].vertices[v].y, 1e-4f) << flags;
                EXPECT_EQ(skewed[q].vertices[v].u, pass.dest.quads[q].vertices[v].u) << flags;
            }
        }
    }
}

TEST(SkewTile, TheWaveMovesTheSwayingEdgeOnly)
{
    // Screen corners of the rectangle: x 500..540, y 350..430.
    struct Case {
        uint8_t side;
        uint16_t flags;
        float movedX[2], movedY[2];  // the two corners that move
        float fixedX[2], fixedY[2];  // the two that stay
    };
    const Case cases[] = {
        {1, 0, {540, 540}, {350, 430}, {500, 500}, {350, 430}},             // right edge
        {1, PROTO_FLIP_X, {500, 500}, {350, 430}, {540, 540}, {350, 430}},  // flipped: the left edge
        {0, 0, {500, 540}, {350, 350}, {500, 540}, {430, 430}},             // top edge
        {0, PROTO_FLIP_Y, {500, 540}, {430, 430}, {500, 540}, {350, 350}},  // flipped: the bottom edge
    };
    for (const Case& c : cases) {
        Tile t(c.flags);
        SkewTileOf(t.tile).side = c.side;
        SkewTileOf(t.tile).periodX = 500;
        SkewTileOf(t.tile).amplitudeX = 8;
        SkewTileOf(t.tile).timeMs = 250;  // a quarter of the wave: table index 256, the sine's top
        SkewTileOf(t.tile).springY = -3;
        WorldTest::RecordingPass pass;
        t.tile.Draw();
        ASSERT_EQ(pass.dest.quads.size(), 1u);
        const auto& quad = pass.dest.quads[0];
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(HasVertexAt(quad, c.movedX[i] + 8, c.movedY[i] - 3)) << int(c.side) << " " << c.flags;
            EXPECT_TRUE(HasVertexAt(quad, c.fixedX[i], c.fixedY[i])) << int(c.side) << " " << c.flags;
        }
    }
}

TEST(SkewTile, TiledPiecesFollowTheMovedEdge)
{
    Tile t(PROTO_TILED);
    InstanceFields(t.tile).width = 70;  // the texture phase at x 100 cuts it at 20 and 60 of 70
    InstanceFields(t.tile).y = 0;       // rows start on the cel's edge: no cut across
    SkewTileOf(t.tile).side = 1;
    SkewTileOf(t.tile).springX = 14;
    WorldTest::RecordingPass pass;
    t.tile.Draw();
    // Texture x 20..40, 0..40 and 0..10: cut at world x 120 and 160.
    ASSERT_EQ(pass.dest.quads.size(), 3u);
    // The right edge moved from 570 to 584; the cuts at 520 and 560 move by
    // their shares of the displacement (4 and 12), the left edge stays.
    EXPECT_TRUE(HasVertexAt(pass.dest.quads[2], 584, 300));
    EXPECT_TRUE(HasVertexAt(pass.dest.quads[2], 584, 380));
    EXPECT_TRUE(HasVertexAt(pass.dest.quads[1], 524, 300));
    EXPECT_TRUE(HasVertexAt(pass.dest.quads[1], 572, 380));
    EXPECT_TRUE(HasVertexAt(pass.dest.quads[0], 524, 300));
    EXPECT_TRUE(HasVertexAt(pass.dest.quads[0], 500, 380));
}

TEST(SkewTile, TheHeroPassingThroughPushesTheSwayingEdge)
{
    struct Case {
        float heroX;  // the hero's box is 20 wide from its position, 80 high
        float vx;
        float spring;  // after one tick
    };
    // The tile spans x 100..140, its centre at 120; push factor 0.5, bias 1,
    // response 1, no stiffness: the spring takes the push at once.
    const Case cases[] = {
        {95, 3, 2.5f},     // left of the centre, walking right: factor * vx + bias
        {125, 3, 0.5f},    // right of the centre: the bias pushes back
        {125, -4, -3.0f},  // walking left
        {60, 3, 0.0f},     // beside the tile: no push
        {140, 3, 0.0f},    // touching its right edge only: no overlap
    };
    for (const Case& c : cases) {
        Tile t;
        SkewTileOf(t.tile).maxOffsetX = 20;
        SkewTileOf(t.tile).maxOffsetY = 20;
        SkewTileOf(t.tile).pushFactor = 0.5f;
        SkewTileOf(t.tile).pushBias = 1;
        SkewTileOf(t.tile).response = 1;
        SkewTileOf(t.tile).damping = 1;
        cProto heroProto(kTypeHero);
        auto* hero = new cUnit();  // the world owns its objects
        hero->Setup(&t.level.world, &heroProto);
        InstanceFields(hero).x = c.heroX;
        InstanceFields(hero).y = 50;
        InstanceTestAccess::BoxWidth(*hero) = 20;
        InstanceTestAccess::BoxHeight(*hero) = 80;
        hero->velocity = {c.vx, 0};
        PushObject(WorldTestAccess::ObjectList(t.level.world), hero);
        cContext context;  // the level's context knows its hero
        context.SetHero(hero);
        WorldTestAccess::Owner(t.level.world) = &context;
        t.tile.Update();
        EXPECT_FLOAT_EQ(SkewTileOf(t.tile).springX, c.spring) << c.heroX << " " << c.vx;
        // Vertically the hero's centre lies level with the tile's: pushed down.
        EXPECT_FLOAT_EQ(SkewTileOf(t.tile).springY, c.spring != 0 ? -1.0f : 0.0f) << c.heroX;
    }
}
