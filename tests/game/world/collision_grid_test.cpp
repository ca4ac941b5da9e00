#include <gtest/gtest.h>

#include <cstdlib>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "tests/game/world/collision_fixture.hpp"
#include "tests/support/grid_test_access.hpp"
#include "tests/support/temp_dir.hpp"

using CollisionTest::Segment;
using GridAccess = CollisionGridTestAccess;

namespace {

// A grid for a 1000 x 600 map holding the given segments.
void BuildGrid(cCollisionGrid& grid, const std::vector<cCollisionSegment>& segments)
{
    ASSERT_TRUE(InitCollisionGrid(kCollisionCellSize, 1000, 600, grid));
    GridAccess::Segments(grid) = segments;
    ASSERT_TRUE(FillCollisionCells(grid));
}

// How many times each segment is visited by one query over the rectangle.
std::vector<int> VisitCounts(cCollisionGrid& grid, float left, float top, float right, float bottom)
{
    std::vector<int> counts(grid.Segments().size(), 0);
    ForEachSegmentInRect(grid, left, top, right, bottom,
                         [&](cCollisionSegment& s) { counts[size_t(&s - grid.Segments().data())]++; });
    return counts;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

}  // namespace

TEST(CollisionGrid, MapSizeGivesCellsExtentsAndHalves)
{
    cCollisionGrid grid;
    ASSERT_TRUE(InitCollisionGrid(kCollisionCellSize, 1000, 600, grid));
    EXPECT_EQ(GridAccess::Columns(grid), 4);
    EXPECT_EQ(GridAccess::Rows(grid), 3);
    EXPECT_EQ(GridAccess::ExtentWidth(grid), 1024);
    EXPECT_EQ(GridAccess::ExtentHeight(grid), 768);
    EXPECT_EQ(GridAccess::HalfWidth(grid), 512);
    EXPECT_EQ(GridAccess::HalfHeight(grid), 384);
    EXPECT_EQ(GridAccess::Cells(grid).size(), 12u);

    // Exact multiples of the cell size get one more cell; negative sizes one.
    ASSERT_TRUE(InitCollisionGrid(kCollisionCellSize, 512, -5, grid));
    EXPECT_EQ(GridAccess::Columns(grid), 3);
    EXPECT_EQ(GridAccess::Rows(grid), 1);
    // A map too large to grid is refused and leaves no cells.
    EXPECT_FALSE(InitCollisionGrid(kCollisionCellSize, 1 << 30, 1 << 30, grid));
    EXPECT_TRUE(GridAccess::Cells(grid).empty());
}

TEST(CollisionGrid, CellOfAPointForBuildingAndQuerying)
{
    cCollisionGrid grid;
    ASSERT_TRUE(InitCollisionGrid(kCollisionCellSize, 1000, 600, grid));
    // Columns: x + 512 over cells of 256, clamped to 0-3; building rounds
    // x to the nearest integer (halves to even), querying takes its floor.
    struct Case {
        float x;
        int32_t build, query;
    } columns[] = {
        {-600, 0, 0},          // left of the map: clamped
        {-500, 0, 0},
        {-256.5f, 1, 0},       // rounds to -256, floors to -257
        {-255.5f, 1, 1},       // rounds to -256 too
        {-0.5f, 2, 1},         // rounds to -0, floors to -1
        {0.0f, 2, 2},
        {255.9f, 3, 2},
        {511, 3, 3},           // the last column's last point
        {512, 3, 3},           // at the extent (1024 shifted): still the last column
        {513, 3, 3},
        {700, 3, 3},           // beyond the extent: last column
        {2000, 3, 3},
    };
    for (const Case& c : columns) {
        EXPECT_EQ(BuildColumn(grid, c.x), c.build) << c.x;
        EXPECT_EQ(QueryColumn(grid, c.x), c.query) << c.x;
    }
    // Rows take the ceiling while querying.
    EXPECT_EQ(BuildRow(grid, -128.4f), 1);  // -128 + 384 = 256
    EXPECT_EQ(QueryRow(grid, -128.4f), 1);  // ceil -128
    EXPECT_EQ(QueryRow(grid, -128.6f), 1);  // ceil -128
    EXPECT_EQ(BuildRow(grid, -128.6f), 0);  // -129 + 384 = 255
    // Non-finite coordinates from a file land in a cell instead of anywhere.
    EXPECT_EQ(BuildColumn(grid, std::numeric_limits<float>::infinity()), 3);
    EXPECT_EQ(BuildColumn(grid, -std::numeric_limits<float>::infinity()), 0);
    EXPECT_EQ(BuildColumn(grid, std::numeric_limits<float>::quiet_NaN()), 2);

    const CellRange left = SegmentCellRange(grid, Segment(-600, 0, -500, 0));
    EXPECT_EQ(left.column0, 0);
    EXPECT_EQ(left.column1, 0);
    const CellRange right = SegmentCellRange(grid, Segment(700, 0, 700, 10));
    EXPECT_EQ(right.column0, 3);
    EXPECT_EQ(right.column1, 3);
}

TEST(CollisionGrid, CellsListEverySegmentOfTheirRectangle)
{
    cCollisionGrid grid;
    // A diagonal across the corner of four cells at (0, 128) is listed in all
    // four; a short one in one cell.
    BuildGrid(grid, {Segment(-10, 118, 10, 138), Segment(300, 100, 310, 100)});
    EXPECT_EQ(GridAccess::Total(grid), 5);
    ASSERT_EQ(GridAccess::Items(grid).size(), 5u);
    int listed = 0;
    for (int row = 0; row < GridAccess::Rows(grid); ++row) {
        for (int column = 0; column < GridAccess::Columns(grid); ++column) {
            const cCollisionCell& cell = GridAccess::Cells(grid)[size_t(row * GridAccess::Columns(grid) + column)];
            EXPECT_EQ(cell.fill, uint32_t(cell.count));
            EXPECT_EQ(cell.items == nullptr, cell.count == 0);
            for (uint32_t i = 0; i < cell.fill; ++i) {
                const bool diagonal = cell.items[i] == &grid.Segments()[0];
                EXPECT_TRUE(diagonal ? (row == 1 || row == 2) && (column == 1 || column == 2)
                                     : row == 1 && column == 3);
                listed++;
            }
        }
    }
    EXPECT_EQ(listed, 5);
}

TEST(CollisionGrid, ASegmentInFourCellsIsVisitedOncePerQuery)
{
    cCollisionGrid grid;
    BuildGrid(grid, {Segment(-10, 118, 10, 138), Segment(-400, 200, -380, 200)});
    for (int query = 0; query < 3; ++query) {
        const std::vector<int> counts = VisitCounts(grid, -500, -300, 500, 300);
        EXPECT_EQ(counts[0], 1);
        EXPECT_EQ(counts[1], 1);
    }
    // A query far from the second segment's cell does not visit it.
    EXPECT_EQ(VisitCounts(grid, 300, -300, 400, -200), (std::vector<int>{0, 0}));
    EXPECT_EQ(VisitCounts(grid, -5, 120, 5, 130), (std::vector<int>{1, 0}));
}

TEST(CollisionGrid, QueriesAcrossTheStampWrapMissNothing)
{
    cCollisionGrid grid;
    BuildGrid(grid, {Segment(-10, -10, 10, 10), Segment(0, 0, 20, 0), Segment(-300, 0, -290, 0)});
    // One segment is visited only now and then, so its stamp is stale when
    // the counter wraps.
    int missed = 0, repeated = 0;
    for (int query = 0; query < 70000; ++query) {
        const bool wide = query % 1000 == 0;
        const std::vector<int> counts = VisitCounts(grid, wide ? -400.0f : -20.0f, -20, 20, 20);
        const int expectedThird = wide ? 1 : 0;
        missed += (counts[0] == 0) + (counts[1] == 0) + (counts[2] < expectedThird);
        repeated += (counts[0] > 1) + (counts[1] > 1) + (counts[2] > 1);
        EXPECT_NE(GridAccess::QueryStamp(grid), 0);
    }
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(repeated, 0);

    // Right at the wrap: a segment that was never visited is still found.
    GridAccess::Segments(grid)[2].stamp = 0;
    GridAccess::QueryStamp(grid) = 0xFFFF;
    EXPECT_EQ(VisitCounts(grid, -400, -20, 20, 20), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(GridAccess::QueryStamp(grid), 1);
}

TEST(CollisionFile, PathReplacesTheMapExtensionInAnyCase)
{
    struct Case {
        std::string map;
        std::optional<std::string> wrf;
    } cases[] = {
        {"data/maps/level1.map", "data/maps/level1.wrf"},
        {"DATA\\MAPS\\LEVEL1.MAP", "DATA\\MAPS\\LEVEL1.wrf"},
        {"a.map/b.Map", "a.map/b.wrf"},      // only the extension, not the first ".map"
        {"level.map.bak", std::nullopt},     // no .map extension: refused
        {"level", std::nullopt},
        {"map", std::nullopt},
        {"", std::nullopt},
        {std::string(400, 'x') + ".map", std::string(400, 'x') + ".wrf"},  // no length limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(MakeCollisionFilePath(c.map), c.wrf) << c.map;
}

TEST(CollisionFile, WriterMatchesAHandBuiltFile)
{
    const std::vector<cCollisionSegment> segments = {
        Segment(1.0f, -2.0f, 0.5f, 256.0f, SEGMENT_SOLID | SEGMENT_SWITCHABLE, 7),
        Segment(0.0f, 0.0f, -1.5f, 0.0f, 0, -1),
    };
    const std::string expected = std::string("\x03\x02\x00\x00\x00", 5) +
                                 // 1.0, -2.0, 0.5, 256.0, tag 7, flags 0x09
                                 std::string("\x00\x00\x80\x3f\x00\x00\x00\xc0\x00\x00\x00\x3f\x00\x00\x80\x43"
                                             "\x07\x00\x00\x00\x09",
                                             21) +
                                 // 0.0, 0.0, -1.5, 0.0, tag -1, flags 0
                                 std::string("\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\xc0\xbf\x00\x00\x00\x00"
                                             "\xff\xff\xff\xff\x00",
                                             21);
    EXPECT_EQ(Bytes(EncodeCollisionFile(segments)), expected);

    std::vector<cCollisionSegment> back;
    ASSERT_TRUE(DecodeCollisionFile(reinterpret_cast<const uint8_t*>(expected.data()), expected.size(), back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].x1, 0.5f);
    EXPECT_EQ(back[0].y1, 256.0f);
    EXPECT_EQ(back[0].tag, 7);
    EXPECT_EQ(back[0].flags, 0x09);
    EXPECT_EQ(back[1].x1, -1.5f);
    EXPECT_EQ(back[1].tag, -1);
    EXPECT_EQ(back[1].stamp, 0);
}

TEST(CollisionFile, ReaderClampsTheCountToTheRecordsHeld)
{
    const std::vector<uint8_t> whole = EncodeCollisionFile({Segment(1, 2, 3, 4), Segment(5, 6, 7, 8)});
    struct Case {
        std::string name;
        std::vector<uint8_t> bytes;
        bool ok;
        size_t segments;
        bool cut;
    } cases[] = {
        {"whole", whole, true, 2, false},
        {"last record cut", std::vector<uint8_t>(whole.begin(), whole.end() - 1), true, 1, true},
        {"header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 5), true, 0, true},
        {"header cut", std::vector<uint8_t>(whole.begin(), whole.begin() + 4), false, 0, false},
        {"empty", {}, false, 0, false},
        {"count too large", {3, 0xff, 0xff, 0xff, 0x7f}, true, 0, true},
        {"negative count", {3, 0xff, 0xff, 0xff, 0xff}, true, 0, false},
        {"other version", {9, 0, 0, 0, 0}, true, 0, false},
    };
    // A huge count over two whole records reads the two.
    cases[5].bytes.insert(cases[5].bytes.end(), whole.begin() + 5, whole.end());
    cases[5].segments = 2;
    for (const Case& c : cases) {
        std::vector<cCollisionSegment> out(3);
        bool cut = !c.cut;
        EXPECT_EQ(DecodeCollisionFile(c.bytes.data(), c.bytes.size(), out, &cut), c.ok) << c.name;
        EXPECT_EQ(out.size(), c.segments) << c.name;
        if (c.ok) {
            EXPECT_EQ(cut, c.cut) << c.name;
        }
    }
}

TEST(CollisionFile, EveryTruncationAndCorruptionReadsOnlyWholeRecords)
{
    const std::vector<uint8_t> whole =
        EncodeCollisionFile({Segment(1, 2, 3, 4), Segment(5, 6, 7, 8), Segment(-1, -2, -3, -4, 0, 9)});
    for (size_t size = 0; size <= whole.size(); ++size) {
        std::vector<cCollisionSegment> out;
        const bool ok = DecodeCollisionFile(whole.data(), size, out);
        EXPECT_EQ(ok, size >= 5) << size;
        EXPECT_EQ(out.size(), size >= 5 ? (size - 5) / 21 : 0u) << size;
    }
    // Any byte flipped: at most the records held, each read from its place.
    for (size_t at = 0; at < whole.size(); ++at) {
        std::vector<uint8_t> bytes = whole;
        bytes[at] ^= 0xA5;
        std::vector<cCollisionSegment> out;
        ASSERT_TRUE(DecodeCollisionFile(bytes.data(), bytes.size(), out));
        EXPECT_LE(out.size(), 3u) << at;
        cCollisionGrid grid;
        BuildGrid(grid, out);
        EXPECT_EQ(VisitCounts(grid, -1e30f, -1e30f, 1e30f, 1e30f), std::vector<int>(out.size(), 1)) << at;
    }
}

TEST(CollisionFile, MissingFileIsWrittenEmptyDuringTheLoad)
{
    TestSupport::TempDir dir;
    dir.Write("LEVEL.MAP", "MAP_V3.0 not segments");
    cCollisionGrid grid;
    // The file written is told on the debug output.
    setenv("ORVO_DEBUG_LOG", dir.File("debug.log").c_str(), 1);
    const bool loaded = LoadCollisionSegments(dir.File("LEVEL.MAP"), grid, 1000, 600);
    unsetenv("ORVO_DEBUG_LOG");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(dir.Read("debug.log"), "collision grid: '" + dir.File("LEVEL.wrf") +
                                         "' was missing and is written empty; no terrain collision\n");
    EXPECT_TRUE(grid.Segments().empty());
    EXPECT_EQ(GridAccess::Columns(grid), 4);
    EXPECT_EQ(dir.Read("LEVEL.wrf"), std::string("\x03\x00\x00\x00\x00", 5));
    EXPECT_EQ(dir.Read("LEVEL.MAP"), "MAP_V3.0 not segments");

    // The file written reads back as an empty list.
    ASSERT_TRUE(ReadCollisionFile(grid, dir.File("LEVEL.MAP")));
    EXPECT_TRUE(grid.Segments().empty());
}

TEST(CollisionFile, ACutFileFailsTheLoadAndIsLeftAsItWas)
{
    TestSupport::TempDir dir;
    cCollisionGrid source;
    GridAccess::Segments(source) = {Segment(-100, 50, 100, 50), Segment(-10, 118, 10, 138, 0)};
    ASSERT_TRUE(WriteCollisionFile(source, dir.File("a.map")));
    std::string bytes = dir.Read("a.wrf");
    bytes.resize(bytes.size() - 3);
    dir.Write("a.wrf", bytes);

    cCollisionGrid grid;
    EXPECT_FALSE(ReadCollisionFile(grid, dir.File("a.map")));
    EXPECT_TRUE(grid.Segments().empty());
    EXPECT_FALSE(LoadCollisionSegments(dir.File("a.map"), grid, 1000, 600));
    EXPECT_TRUE(grid.Segments().empty());
    EXPECT_EQ(GridAccess::Total(grid), 0);
    EXPECT_EQ(dir.Read("a.wrf"), bytes);
}

TEST(CollisionFile, LoadReadsTheFileAndFillsTheCells)
{
    TestSupport::TempDir dir;
    cCollisionGrid source;
    GridAccess::Segments(source) = {Segment(-100, 50, 100, 50), Segment(-10, 118, 10, 138, 0)};
    ASSERT_TRUE(WriteCollisionFile(source, dir.File("a.map")));

    cCollisionGrid grid;
    ASSERT_TRUE(LoadCollisionSegments(dir.File("a.map"), grid, 1000, 600));
    ASSERT_EQ(grid.Segments().size(), 2u);
    EXPECT_EQ(grid.Segments()[1].flags, 0);
    EXPECT_EQ(GridAccess::Total(grid), 6);  // two cells for the first, four for the second
    EXPECT_EQ(VisitCounts(grid, -1, 100, 1, 130), (std::vector<int>{1, 1}));
}

TEST(CollisionFile, LoadFailuresLeaveTheLevelWithoutTerrain)
{
    TestSupport::TempDir dir;
    cCollisionGrid grid;

    // A folder that does not exist: the empty file cannot be written, which
    // is no error.
    EXPECT_TRUE(LoadCollisionSegments(dir.File("missing/level.map"), grid, 1000, 600));
    EXPECT_TRUE(grid.Segments().empty());

    // A file shorter than its header fails and stays as it was.
    dir.Write("short.wrf", std::string("\x03\x01", 2));
    EXPECT_FALSE(LoadCollisionSegments(dir.File("short.map"), grid, 1000, 600));
    EXPECT_TRUE(grid.Segments().empty());
    EXPECT_EQ(dir.Read("short.wrf"), std::string("\x03\x01", 2));

    // Segments that would list too many cells of a wide map fail the load.
    cCollisionGrid wide;
    GridAccess::Segments(wide).assign(300, Segment(-100000, -100000, 100000, 100000));
    ASSERT_TRUE(WriteCollisionFile(wide, dir.File("wide.map")));
    EXPECT_FALSE(LoadCollisionSegments(dir.File("wide.map"), grid, 200000, 200000));
    EXPECT_TRUE(grid.Segments().empty());

    // A path without the extension is refused.
    EXPECT_FALSE(LoadCollisionSegments(dir.File("level.txt"), grid, 1000, 600));
    EXPECT_EQ(dir.Read("level.wrf"), "");
}

TEST(CollisionGrid, QuadSwitchesTheSegmentsOnItsOutlineByExactCorners)
{
    cCollisionGrid grid;
    BuildGrid(grid, {
                        Segment(64, 0, 0, 0, SEGMENT_SOLID | SEGMENT_SWITCHABLE),    // top edge, reversed
                        Segment(0, 0, 64, 0.5f, SEGMENT_SOLID | SEGMENT_SWITCHABLE), // not quite the edge
                        Segment(0, 0, 64, 0, SEGMENT_SOLID),                          // not switchable
                        Segment(64, 0, 64, 16, SEGMENT_SWITCHABLE),                   // right edge
                    });
    ObjectQuad quad;
    quad.left = 0;
    quad.top = 0;
    quad.right = 64;
    quad.bottom = 16;
    // The outline of a plate: top-left, bottom-left, bottom-right, top-right,
    // top-right again.
    const vec2 outline[5] = {{0, 0}, {0, 16}, {64, 16}, {64, 0}, {64, 0}};
    for (int i = 0; i < 5; ++i)
        quad.points[i] = outline[i];

    DisableSegmentsOnQuad(quad, grid);
    EXPECT_EQ(grid.Segments()[0].flags, SEGMENT_SOLID | SEGMENT_SWITCHABLE | SEGMENT_OFF);
    EXPECT_EQ(grid.Segments()[1].flags, SEGMENT_SOLID | SEGMENT_SWITCHABLE);
    EXPECT_EQ(grid.Segments()[2].flags, SEGMENT_SOLID);
    EXPECT_EQ(grid.Segments()[3].flags, SEGMENT_SWITCHABLE | SEGMENT_OFF);

    EnableSegmentsOnQuad(quad, grid);
    EXPECT_EQ(grid.Segments()[0].flags, SEGMENT_SOLID | SEGMENT_SWITCHABLE);
    EXPECT_EQ(grid.Segments()[3].flags, SEGMENT_SWITCHABLE);

    // A quad elsewhere leaves the plate's segments alone.
    ObjectQuad away = quad;
    away.left += 200;
    away.right += 200;
    for (vec2& p : away.points)
        p.x += 200;
    DisableSegmentsOnQuad(away, grid);
    EXPECT_EQ(grid.Segments()[0].flags, SEGMENT_SOLID | SEGMENT_SWITCHABLE);
}
