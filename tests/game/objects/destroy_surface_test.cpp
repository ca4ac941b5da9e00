// Breakable surfaces on the hero's test level: the speed that counts as a
// hit, hits shared over the group, the crack's growth, breaking the folder
// and the crack's drawing.
#include <string>
#include <vector>

#include "game/objects/destroy_surface.hpp"
#include "game/world/contact.hpp"
#include "tests/game/objects/platforms_fixture.hpp"
#include "tests/support/surface_test_access.hpp"
#include "tests/support/world_draw.hpp"

using PlatformsTest::PlatformLevel;

namespace {

using Strings = std::vector<std::string>;

// A folder of two breakable tiles on the floor right of the hero and a way
// point whose outline also lies on terrain; and one tile of its own.
struct BreakableWall : PlatformLevel {
    uint16_t first = 0, second = 0, point = 0, lone = 0;

    explicit BreakableWall(bool crackFlag = true)
    {
        std::vector<MapWriter::Property> flags{MapWriter::Byte(PROP_SWITCHABLE_EDGES, 1),
                                               MapWriter::String(PROP_IMAGE, MapWriter::kHeroLevelWallImage)};
        if (crackFlag)
            flags.push_back(MapWriter::Byte(PROP_OBJECT_FLAG, 1));
        const uint16_t surface = Proto(kTypeDestroySurface, flags);
        const uint16_t folder = Folder();
        first = Add(surface, 200, 136, 64, 64, {}, folder);
        AddEdges(200, 136, 64, 64);
        second = Add(surface, 264, 136, 64, 64, {}, folder);
        point = Add(Proto(kTypeWayPoint), 328, 136, 64, 64, {}, folder);
        map.segments.push_back({328, 136, 392, 136, 60, SEGMENT_SOLID | SEGMENT_SWITCHABLE, 0});
        lone = Add(surface, -300, 136, 64, 64);
        Load();
        Tick();
    }
    cDestroySurface* First() { return Object<cDestroySurface>(first); }
    cDestroySurface* Second() { return Object<cDestroySurface>(second); }
    void Hit(cDestroySurface* surface) { surface->OnImpact(0.0f, &Hero(), vec2{0, 0}, 1); }
};

// A folder holding two folders of one breakable tile each, and a way point
// of its own.
struct NestedWalls : PlatformLevel {
    uint16_t left = 0, right = 0, point = 0;

    NestedWalls()
    {
        const uint16_t surface = Proto(kTypeDestroySurface, {MapWriter::Byte(PROP_SWITCHABLE_EDGES, 1),
                                                             MapWriter::String(PROP_IMAGE, MapWriter::kHeroLevelWallImage)});
        const uint16_t top = Folder();
        const uint16_t leftFolder = Folder();
        map.objects.back().header.parent = int16_t(top);
        const uint16_t rightFolder = Folder();
        map.objects.back().header.parent = int16_t(top);
        left = Add(surface, 200, 136, 64, 64, {}, leftFolder);
        right = Add(surface, 264, 136, 64, 64, {}, rightFolder);
        point = Add(Proto(kTypeWayPoint), 328, 136, 64, 64, {}, top);
        Load();
        Tick();
    }
    cDestroySurface* Surface(uint16_t number) { return Object<cDestroySurface>(number); }
};

}  // namespace

TEST(DestroySurface, CrackTargetsTruncateTowardZero)
{
    const int32_t expected[6][2] = {{3, 0}, {2, 167}, {1, 334}, {0, 500}, {-1, 666}, {-2, 833}};
    for (const auto& e : expected)
        EXPECT_EQ(CrackTarget(e[0]), e[1]) << e[0];
}

TEST(DestroySurface, OnlyAHitFasterThanFourIntoTheSurfaceCounts)
{
    BreakableWall wall;
    cDestroySurface* surface = wall.First();
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(SurfaceOf(surface).hitsLeft, 3);
    ASSERT_NE(SurfaceOf(surface).crackImage, nullptr);
    EXPECT_EQ(SurfaceOf(surface).crackImage->celRows, 9);
    cContact contact;
    contact.normal = {0, -1};
    contact.segment = const_cast<cCollisionSegment*>(wall.Segment(50));  // the first tile's top
    ASSERT_NE(contact.segment, nullptr);

    wall.Hero().velocity = {0, 4.0f};
    wall.Hero().HitSegmentOwner(contact);
    EXPECT_EQ(SurfaceOf(surface).hitsLeft, 3);
    wall.Hero().velocity = {0, 4.01f};
    wall.Hero().HitSegmentOwner(contact);
    // The hit counts for the whole folder, and is heard once, at the hit tile.
    EXPECT_EQ(SurfaceOf(surface).hitsLeft, 2);
    EXPECT_EQ(SurfaceOf(wall.Second()).hitsLeft, 2);
    EXPECT_EQ(SurfaceOf(surface).crackTarget, 167);
    EXPECT_EQ(wall.sound.Played(), (Strings{"BREAK_SURFACE"}));
}

TEST(DestroySurface, ThreeHitsGrowTheCrackAndBreakTheFolder)
{
    BreakableWall wall;
    cDestroySurface* surface = wall.First();
    wall.Hit(surface);
    wall.Tick(30);
    EXPECT_EQ(SurfaceOf(surface).crackPhase, 170);  // the target 167, overshot in steps of 10
    wall.Hit(wall.Second());
    wall.Tick(30);
    EXPECT_EQ(SurfaceOf(surface).crackPhase, 340);
    wall.Hit(surface);
    wall.Tick(16);
    EXPECT_EQ(SurfaceOf(surface).crackPhase, 500);
    EXPECT_TRUE(surface->HasFlag(INSTANCE_ENABLED));
    // The first tick that finds the phase at 500 breaks the group.
    wall.Tick();
    for (uint16_t n : {wall.first, wall.second, wall.point})
        EXPECT_FALSE(wall.Object<cInstance>(n)->HasFlag(INSTANCE_ENABLED)) << n;
    EXPECT_TRUE(wall.Object<cInstance>(wall.lone)->HasFlag(INSTANCE_ENABLED));
    for (int32_t tag = 50; tag < 54; ++tag)
        EXPECT_TRUE(wall.Segment(tag)->flags & SEGMENT_OFF) << tag;
    // The way point's proto does not own its edges.
    EXPECT_FALSE(wall.Segment(60)->flags & SEGMENT_OFF);
    EXPECT_EQ(wall.sound.Played(), (Strings{"BREAK_SURFACE", "BREAK_SURFACE", "BREAK_SURFACE", "DESTROY_SURFACE"}));
}

TEST(DestroySurface, FourQuickHitsGrowTheCrackTo670BeforeItBreaks)
{
    BreakableWall wall;
    cDestroySurface* surface = wall.First();
    for (int i = 0; i < 4; ++i)
        wall.Hit(surface);
    EXPECT_EQ(SurfaceOf(surface).hitsLeft, -1);
    EXPECT_EQ(SurfaceOf(surface).crackTarget, 666);
    wall.Tick(67);
    EXPECT_EQ(SurfaceOf(surface).crackPhase, 670);
    EXPECT_TRUE(surface->HasFlag(INSTANCE_ENABLED));
    wall.Tick();
    EXPECT_FALSE(surface->HasFlag(INSTANCE_ENABLED));
}

TEST(DestroySurface, ASurfaceWithoutAFolderCountsSilentlyAndNeverBreaks)
{
    BreakableWall wall;
    auto* lone = wall.Object<cDestroySurface>(wall.lone);
    for (int i = 0; i < 3; ++i)
        wall.Hit(lone);
    wall.Tick(80);
    EXPECT_EQ(SurfaceOf(lone).hitsLeft, 0);
    EXPECT_EQ(SurfaceOf(lone).crackPhase, 500);
    EXPECT_TRUE(lone->HasFlag(INSTANCE_ENABLED));
    EXPECT_TRUE(wall.sound.Played().empty());
}

TEST(DestroySurface, TheCrackShowsItsStageOverTheSurfaceOnlyWithTheCrackFlag)
{
    for (const bool crackFlag : {true, false}) {
        BreakableWall wall(crackFlag);
        cDestroySurface* surface = wall.First();
        wall.Hit(surface);
        wall.Hit(surface);
        wall.Tick(30);  // phase 300: cel 300 x 9 / 500 = 5
        WorldTest::RecordingPass pass;
        surface->Draw();
        ASSERT_EQ(pass.dest.quads.size(), crackFlag ? 2u : 1u) << crackFlag;
        EXPECT_EQ(pass.dest.quads[0].image, surface->GetProto()->image);
        if (!crackFlag)
            continue;
        const WorldTest::RecordedQuad& crack = pass.dest.quads[1];
        EXPECT_EQ(crack.image, SurfaceOf(surface).crackImage);
        float top = 1.0f;
        for (const SpriteVertex& v : crack.vertices)
            top = std::min(top, v.v);
        EXPECT_FLOAT_EQ(top, 5.0f / 9.0f);
        // Its corners are the surface's.
        for (int i = 0; i < 6; ++i) {
            EXPECT_FLOAT_EQ(crack.vertices[i].x, pass.dest.quads[0].vertices[i].x);
            EXPECT_FLOAT_EQ(crack.vertices[i].y, pass.dest.quads[0].vertices[i].y);
        }
    }
}

TEST(DestroySurface, AHitCountsUnderTheTopFolderAndABreakTakesTheSurfacesOwnFolder)
{
    NestedWalls walls;
    cDestroySurface* left = walls.Surface(walls.left);
    cDestroySurface* right = walls.Surface(walls.right);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    ASSERT_NE(left->GetParent(), right->GetParent());
    // A direct hit on one tile reaches the tile in the other inner folder.
    left->OnImpact(0.0f, &walls.Hero(), vec2{0, 0}, 1);
    EXPECT_EQ(SurfaceOf(left).hitsLeft, 2);
    EXPECT_EQ(SurfaceOf(right).hitsLeft, 2);
    EXPECT_EQ(walls.sound.Played(), (Strings{"BREAK_SURFACE"}));
    right->OnImpact(0.0f, &walls.Hero(), vec2{0, 0}, 1);
    left->OnImpact(0.0f, &walls.Hero(), vec2{0, 0}, 1);
    EXPECT_EQ(SurfaceOf(left).hitsLeft, 0);
    EXPECT_EQ(SurfaceOf(right).hitsLeft, 0);
    walls.Tick(51);  // the phase reaches 500 after 50 ticks, the next one breaks
    // Each tile breaks its own folder; the way point beside the inner
    // folders stays.
    EXPECT_FALSE(left->HasFlag(INSTANCE_ENABLED));
    EXPECT_FALSE(right->HasFlag(INSTANCE_ENABLED));
    EXPECT_TRUE(walls.Object<cInstance>(walls.point)->HasFlag(INSTANCE_ENABLED));
    EXPECT_EQ(walls.sound.Played(), (Strings{"BREAK_SURFACE", "BREAK_SURFACE", "BREAK_SURFACE", "DESTROY_SURFACE",
                                             "DESTROY_SURFACE"}));
}
