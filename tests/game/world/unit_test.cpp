/*
 * Checks how a cActionUnit keeps its box, spawn position, range count and animation, and what it
 * draws; the box of a cBoundInstance is checked too. The fixture gives each test a fresh world and
 * unit, whose fields are often written directly before the method under test is called. For
 * animation, SetAnimTable comes first and SetAction then loads the player and the frame geometry;
 * player positions count 1024 per frame. The drawing tests set the global view by hand and read
 * the quads that a RecordingPass caught.
 */
#include <gtest/gtest.h>

#include <memory>

#include "game/world/action_unit.hpp"
#include "game/world/world.hpp"
#include "tests/support/anim_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

// A unit of a 20 x 10 sprite in a world whose view is (0, 0) to (800, 600).
struct UnitFixture : ::testing::Test {
    // Declared before the unit so that it is destroyed after it: the unit is set up with this
    // world's address.
    cWorld world;
    cActionUnit unit;

    UnitFixture()
    {
        unit.Setup(&world, nullptr);
        InstanceFields(unit).width = 20;
        InstanceFields(unit).height = 10;
        unit.UpdateBounds();
        world.PlaceViewEdges(0, 0, 800, 600);
    }
};

// An animation table of two actions over strips with 32 x 16 cels.
struct AnimTable {
    // Height over cel count gives the cel height: 64 / 4 and 32 / 2 are both 16, so changing the
    // action keeps the frame size.
    std::unique_ptr<Orvo::Image> walk = WorldTest::SizedImage(32, 64, 4);
    std::unique_ptr<Orvo::Image> jump = WorldTest::SizedImage(32, 32, 2);
    cAnimDesc entries[2];
    AnimTable()
    {
        entries[0].frames = 4;
        entries[0].time = 40;
        entries[0].image = walk.get();
        entries[0].sprx = -16;
        entries[0].spry = -16;
        entries[0].bbx = -6;
        entries[0].bby = -14;
        entries[0].bbxs = 12;
        entries[0].bbys = 14;
        entries[1] = entries[0];
        entries[1].frames = 2;
        entries[1].time = 10;
        entries[1].image = jump.get();
    }
};

// The vertex at the quad's top-left on the screen.
SpriteVertex TopLeft(const WorldTest::RecordedQuad& quad)
{
    // In an upright rectangle the top-left corner has the smallest x + y: for 32 x 16 at (488,
    // 334) the sums are 822, 854, 838 and 870.
    SpriteVertex best = quad.vertices[0];
    for (const SpriteVertex& v : quad.vertices) {
        if (v.x + v.y < best.x + best.y)
            best = v;
    }
    return best;
}

}  // namespace

TEST_F(UnitFixture, BoundInstanceBoxIsTheSpriteOutlinesBoundingRectangle)
{
    cBoundInstance bound;
    bound.Setup(&world, nullptr);
    InstanceFields(bound).offsetX = -5;
    InstanceFields(bound).offsetY = -8;
    InstanceFields(bound).width = 10;
    InstanceFields(bound).height = 8;
    InstanceTestAccess::ProtoCopy(bound).shape[1] = -3;  // the top-left point raised by 3
    // Derives the box from the offset, size and shape, so these must be set first. The raised
    // point moves the top to -8 - 3 = -11 while the bottom stays at 0, hence the height of 11.
    bound.AfterLoad();
    EXPECT_EQ(InstanceTestAccess::BoxX(bound), -5.0f);
    EXPECT_EQ(InstanceTestAccess::BoxY(bound), -11.0f);
    EXPECT_EQ(InstanceTestAccess::BoxWidth(bound), 10.0f);
    EXPECT_EQ(InstanceTestAccess::BoxHeight(bound), 11.0f);
    vec2 origin, size;
    bound.GetLocalBox(origin, size);
    EXPECT_EQ(origin.y, -11.0f);
    InstanceFields(bound).x = 100;
    EXPECT_EQ(bound.GetCenter().x, 100.0f);
    EXPECT_EQ(bound.GetCenter().y, -5.5f);
}

TEST_F(UnitFixture, CornersAreTheLocalBoxWithTopRightTwice)
{
    InstanceTestAccess::BoxX(unit) = -6;
    InstanceTestAccess::BoxY(unit) = -14;
    InstanceTestAccess::BoxWidth(unit) = 12;
    InstanceTestAccess::BoxHeight(unit) = 14;
    float points[10];
    unit.GetCorners(points);
    // x, y pairs that go top-left, bottom-left, bottom-right, top-right, with the last point
    // repeated.
    const float expected[10] = {-6, -14, -6, 0, 6, 0, 6, -14, 6, -14};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(points[i], expected[i]) << i;
}

TEST_F(UnitFixture, BoundsSpanTheSpawnAndThePosition)
{
    // SetPosition moves the spawn point as well; the direct write to x below leaves it at 50. The
    // bounds then reach to the far side of the moved unit: 50 + 100 + 20 = 170.
    unit.SetPosition(50, 60);
    EXPECT_EQ(unit.GetSpawn().x, 50.0f);
    InstanceFields(unit).x += 100;
    vec2 min, max;
    unit.GetBounds(min, max);
    EXPECT_EQ(min.x, 50.0f);
    EXPECT_EQ(min.y, 60.0f);
    EXPECT_EQ(max.x, 170.0f);
    EXPECT_EQ(max.y, 70.0f);

    // Activation starts it again from its spawn position.
    unit.Activate();
    EXPECT_EQ(unit.GetX(), 50.0f);
}

TEST_F(UnitFixture, RangeGraceCountsTicksOutsideTheView)
{
    unit.SetPosition(100, 100);
    unit.SetOutOfRangeLimit(50);
    EXPECT_TRUE(unit.IsInRange());
    unit.SetPosition(-1000, 100);
    // Each call outside the view counts one tick. Calls 1 to 49 stay below the limit of 50 and
    // pass; call 50 reaches it and fails, as does the one after.
    for (int tick = 1; tick <= 49; ++tick)
        EXPECT_TRUE(unit.IsInRange()) << tick;
    EXPECT_FALSE(unit.IsInRange());
    EXPECT_FALSE(unit.IsInRange());
    // Back in view the count restarts.
    unit.SetPosition(100, 100);
    EXPECT_TRUE(unit.IsInRange());
    EXPECT_EQ(unit.GetOutOfRangeTicks(), 0);

    unit.SetOutOfRangeLimit(0);
    unit.SetPosition(-1000, 100);
    EXPECT_FALSE(unit.IsInRange());

    // A count at its largest value stays there instead of wrapping back
    // into the grace.
    unit.SetOutOfRangeLimit(50);
    while (unit.GetOutOfRangeTicks() < UINT16_MAX)
        unit.IsInRange();
    // Another step would wrap 65535 to 0, below the limit of 50, and a unit far away would count
    // as in range.
    EXPECT_FALSE(unit.IsInRange());
    EXPECT_EQ(unit.GetOutOfRangeTicks(), UINT16_MAX);
}

TEST_F(UnitFixture, InitKeepsThePositionAndWhitensTheCorners)
{
    InstanceFields(unit).x = 30;
    InstanceFields(unit).y = 40;
    InstanceFields(unit).cornerColor[2] = 0x80112233;
    InstanceFields(unit).secondColor[1] = 0xFF000000;
    unit.Init();
    EXPECT_EQ(unit.GetSpawn().x, 30.0f);
    EXPECT_EQ(unit.GetSpawn().y, 40.0f);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(unit.GetCornerColor(i), 0xFFFFFFFFu);
        EXPECT_EQ(unit.GetSecondColor(i), 0u);
    }
}

TEST_F(UnitFixture, SetActionRestartsOnlyWhenSomethingChangesOrForced)
{
    AnimTable table;
    unit.SetAnimTable(table.entries);
    unit.SetAction(0, true, false, true);
    EXPECT_EQ(unit.GetPlayer().GetDesc(), &table.entries[0]);
    EXPECT_EQ(unit.GetPlayer().GetEnd(), 4096);
    // Four frames of 1024 make 4096; spread over a time of 40 that is 102.4, cut to 102.
    EXPECT_EQ(unit.GetPlayer().GetStep(), 102);
    // The frame geometry and, following the animation, the box.
    EXPECT_EQ(unit.GetWidth(), 32.0f);
    EXPECT_EQ(unit.GetHeight(), 16.0f);
    EXPECT_EQ(unit.GetOffsetX(), -16.0f);
    EXPECT_EQ(InstanceTestAccess::BoxY(unit), -14.0f);
    EXPECT_EQ(InstanceTestAccess::BoxWidth(unit), 12.0f);

    for (int i = 0; i < 5; ++i)
        unit.Update();
    // Five updates of 102 each. The unforced call that follows asks for the same action and
    // direction, so it must leave this position alone.
    EXPECT_EQ(unit.GetPlayer().GetPosition(), 510);
    unit.SetAction(0, true, false, false);
    EXPECT_EQ(unit.GetPlayer().GetPosition(), 510);
    unit.SetAction(0, true, false, true);
    EXPECT_EQ(unit.GetPlayer().GetPosition(), 0);
    // Another direction restarts too.
    unit.SetAction(0, true, true, false);
    // Backward play begins at the last position, 4096 - 1.
    EXPECT_EQ(unit.GetPlayer().GetPosition(), 4095);

    unit.SetAction(1, false, false, false);
    EXPECT_EQ(unit.GetAction(), 1);
    EXPECT_EQ(unit.GetPlayer().GetStep(), 204);
    EXPECT_EQ(unit.GetHeight(), 16.0f);

    // The box stays where it is when it does not follow the animation.
    AnimTestAccess::BoxFollowsAnimation(unit) = 0;
    InstanceTestAccess::BoxY(unit) = 3;
    unit.SetAction(0, true, false, true);
    EXPECT_EQ(InstanceTestAccess::BoxY(unit), 3.0f);
}

TEST_F(UnitFixture, TableAndSpeedChangesKeepThePhase)
{
    AnimTable table;
    unit.SetAnimTable(table.entries);
    unit.SetAction(0, true, false, true);
    AnimTestAccess::Position(AnimTestAccess::Player(unit)) = 2048;
    unit.SetAnimTable(table.entries);  // the same table: nothing changes
    EXPECT_EQ(unit.GetPlayer().GetPosition(), 2048);

    AnimTable other;
    other.entries[0].frames = 8;
    unit.SetAnimTable(other.entries);
    EXPECT_EQ(unit.GetPlayer().GetDesc(), &other.entries[0]);
    // Half way through both animations: 2048 * 8192 / 4096.
    EXPECT_EQ(unit.GetPlayer().GetPosition(), 4096);

    AnimTestAccess::Loops(AnimTestAccess::Player(unit)) = 3;
    unit.SetAnimSpeed(2.0f);
    // The speed multiplies the entry's time, 40 * 2 = 80, so a larger value plays slower.
    EXPECT_EQ(unit.GetPlayer().GetStep(), 8192 / 80);
    EXPECT_EQ(unit.GetPlayer().GetPosition(), 4096);
    EXPECT_EQ(unit.GetPlayer().GetLoops(), 3);
}

TEST_F(UnitFixture, FlipMirrorsTheFrameAndTheDrawnQuad)
{
    AnimTable table;
    unit.SetAnimTable(table.entries);
    InstanceTestAccess::ProtoCopy(unit).flags |= PROTO_FLIP_X;
    unit.SetAction(0, true, false, true);
    EXPECT_TRUE(unit.GetPlayer().GetFlags() & ANIM_FLIP_X);
    // Mirrored about the box's centre: -6 - (-16 + 32 - (-6 + 12)) = -16.
    EXPECT_EQ(unit.GetOffsetX(), -16.0f);

    unit.SetFlip(false);
    EXPECT_FALSE(unit.GetProtoCopy().flags & PROTO_FLIP_X);
    EXPECT_FALSE(unit.GetPlayer().GetFlags() & ANIM_FLIP_X);
    // At -16 the frame is centred on the box and mirroring changes nothing. At -20 it spans -20 to
    // 12, which mirrors to -12 to 20. SetFlip reads the entry again, so the edit takes effect.
    table.entries[0].sprx = -20;
    unit.SetFlip(true);
    EXPECT_EQ(unit.GetOffsetX(), -12.0f);  // -6 - (-20 + 32 - (-6 + 12))

    // Flipping one object leaves others of its kind alone.
    cActionUnit other;
    other.Setup(&world, nullptr);
    EXPECT_FALSE(other.GetProtoCopy().flags & PROTO_FLIP_X);

    WorldTest::RecordingPass pass;
    // The fixture places the world's view edges, but drawing uses these globals: the screen
    // position is the world position minus the centre plus half the view size.
    gViewCenterX = gViewCenterY = 0;
    gViewOriginX = gViewOriginY = 0;
    gViewHalfWidth = 400;
    gViewHalfHeight = 300;
    InstanceFields(unit).x = 100;
    InstanceFields(unit).y = 50;
    // Ten units into cel 2, as 2058 / 1024 is 2; of four cels this one starts at v = 2 / 4 = 0.5.
    AnimTestAccess::Position(AnimTestAccess::Player(unit)) = 2 * 1024 + 10;
    unit.Draw();
    ASSERT_EQ(pass.dest.quads.size(), 1u);
    EXPECT_EQ(pass.dest.quads[0].image, table.walk.get());
    // Top-left on the screen at (100 - 12 + 400, 50 - 16 + 300); the flip
    // puts the right edge of cel 2 there.
    const SpriteVertex topLeft = TopLeft(pass.dest.quads[0]);
    EXPECT_EQ(topLeft.x, 488.0f);
    EXPECT_EQ(topLeft.y, 334.0f);
    EXPECT_EQ(topLeft.u, 1.0f);
    EXPECT_EQ(topLeft.v, 0.5f);
}

TEST_F(UnitFixture, TiledDrawAnchorsTheTextureToTheWorld)
{
    AnimTable table;
    table.entries[0].sprx = 0;
    table.entries[0].spry = 0;
    unit.SetAnimTable(table.entries);
    unit.SetAction(0, true, false, true);
    InstanceTestAccess::ProtoCopy(unit).flags |= PROTO_TILED;
    // -10 lies 22 into the tile that begins at -32. The first quad therefore shows texture columns
    // 22 to 32 on world x -10 to 0, the second columns 0 to 22 from x 0 on.
    InstanceFields(unit).x = -10;
    InstanceFields(unit).y = 0;
    gViewCenterX = gViewCenterY = 0;
    gViewOriginX = gViewOriginY = 0;
    gViewHalfWidth = 400;
    gViewHalfHeight = 300;
    WorldTest::RecordingPass pass;
    unit.Draw();
    // 32 wide from x -10 over a cel 32 wide: ox = 22, cut at x 0.
    ASSERT_EQ(pass.dest.quads.size(), 2u);
    EXPECT_FLOAT_EQ(TopLeft(pass.dest.quads[0]).u, 22.0f / 32.0f);
    EXPECT_FLOAT_EQ(TopLeft(pass.dest.quads[0]).x, 390.0f);
    EXPECT_FLOAT_EQ(TopLeft(pass.dest.quads[1]).u, 0.0f);
    EXPECT_FLOAT_EQ(TopLeft(pass.dest.quads[1]).x, 400.0f);

    // Without an image nothing is drawn.
    table.entries[0].image = nullptr;
    pass.dest.quads.clear();
    unit.Draw();
    EXPECT_TRUE(pass.dest.quads.empty());
}
