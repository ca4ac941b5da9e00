// The terrain of a level: straight collision segments kept in a ".wrf" file
// beside the map, the grid of 256-unit cells that lets a query visit only the
// segments near a box, and the switching of the segments that lie on a
// sprite's outline.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/world/math_helpers.hpp"

// Segment flag bits.
enum CollisionSegmentFlag : uint8_t {
    SEGMENT_SOLID = 0x01,       // collided from every side; without it a one-way platform
    SEGMENT_SWITCHABLE = 0x08,  // lies on a sprite's edge and may be switched off by objects
    SEGMENT_OFF = 0x10,         // switched off: every collision test ignores it
};

struct cCollisionSegment {
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // end points in world coordinates
    int32_t tag = 0;                        // kept and written back, not interpreted
    uint8_t flags = 0;
    uint16_t stamp = 0;  // the grid's query stamp when last visited; 0 after loading
};

// One cell's slice of the grid's shared item array.
struct cCollisionCell {
    int32_t count = 0;                     // entries in the slice
    cCollisionSegment** items = nullptr;   // null for a cell without segments
    uint32_t tally = 0;                    // segments counted while building
    uint32_t fill = 0;                     // entries stored; queries walk this many
};

// An inclusive range of grid cells.
struct CellRange {
    int32_t column0 = 0, row0 = 0, column1 = 0, row1 = 0;
};

// The segments of one world bucketed by cell. The grid covers a map whose
// origin is its centre; points outside fall into the border cells.
class cCollisionGrid {
public:
    cCollisionGrid() = default;
    // Cells point into the grid's own arrays.
    cCollisionGrid(const cCollisionGrid&) = delete;
    cCollisionGrid& operator=(const cCollisionGrid&) = delete;

    // The terrain as loaded, in file order.
    const std::vector<cCollisionSegment>& Segments() const { return segments; }

private:
    std::vector<cCollisionSegment> segments;
    int32_t extentWidth = 0, extentHeight = 0;  // columns x cell width, rows x cell height
    int32_t halfWidth = 0, halfHeight = 0;      // move the map origin to the grid's centre
    int32_t cellWidth = 0, cellHeight = 0;
    int32_t columns = 0, rows = 0;
    std::vector<cCollisionCell> cells;  // row by row
    int64_t total = 0;                  // (cell, segment) pairs
    std::vector<cCollisionSegment*> items;
    uint16_t queryStamp = 0;  // advanced by every query; never 0 during one

    // Loading, sizing and filling the grid, the cells of a point, and the
    // queries.
    friend bool LoadCollisionSegments(std::string_view mapPath, cCollisionGrid& grid, int32_t mapWidth,
                                      int32_t mapHeight);
    friend bool InitCollisionGrid(int32_t cellSize, int32_t mapWidth, int32_t mapHeight, cCollisionGrid& grid);
    friend void ClearCollisionGrid(cCollisionGrid& grid);
    friend bool ReadCollisionFile(cCollisionGrid& grid, std::string_view mapPath);
    friend void CountSegmentCells(cCollisionGrid& grid, const cCollisionSegment& segment);
    friend void AssignCellSlots(cCollisionGrid& grid);
    friend void InsertSegmentInCells(cCollisionSegment& segment, cCollisionGrid& grid);
    friend bool FillCollisionCells(cCollisionGrid& grid);
    friend int32_t BuildColumn(const cCollisionGrid& grid, float x);
    friend int32_t BuildRow(const cCollisionGrid& grid, float y);
    friend int32_t QueryColumn(const cCollisionGrid& grid, float x);
    friend int32_t QueryRow(const cCollisionGrid& grid, float y);
    friend uint16_t BeginSegmentQuery(cCollisionGrid& grid);
    template <typename Visit>
    friend void ForEachSegmentInRect(cCollisionGrid& grid, float left, float top, float right, float bottom,
                                     Visit&& visit);
    friend struct CollisionGridTestAccess;
};

// The quad of an object: its world rectangle followed by the five points of
// its outline in world coordinates.
struct ObjectQuad {
    float left = 0, top = 0, right = 0, bottom = 0;
    vec2 points[5];
};

// The cell size of the collision grid.
constexpr int32_t kCollisionCellSize = 256;
// The most cells a grid may have and the most (cell, segment) pairs it may
// list; a map or a segment file beyond them loads without terrain.
constexpr int64_t kMaxCollisionCells = int64_t(1) << 20;
constexpr int64_t kMaxCollisionCellItems = int64_t(1) << 24;

// The whole load for a level: a fresh grid for the map's size, the
// segments of the ".wrf" file beside the map (a missing file is written as an
// empty one; a failed write is no error) and the cells. False, with the grid
// left without segments, when the file is unreadable or corrupt or the grid
// would be too large; the level then loads without terrain collision.
bool LoadCollisionSegments(std::string_view mapPath, cCollisionGrid& grid, int32_t mapWidth, int32_t mapHeight);
// Clears the grid and sizes it for a map of the given size: floor(size /
// cell) + 1 cells per axis, every cell empty. False (and an empty grid) for a
// map too large to grid.
bool InitCollisionGrid(int32_t cellSize, int32_t mapWidth, int32_t mapHeight, cCollisionGrid& grid);
void ClearCollisionGrid(cCollisionGrid& grid);

// The ".wrf" path of a map: the map path with its ".map" extension (any
// case) replaced by ".wrf"; nothing for a path that does not end in ".map".
std::optional<std::string> MakeCollisionFilePath(std::string_view mapPath);
// The file image of a segment list: version 3, the count, 21 bytes a record.
std::vector<uint8_t> EncodeCollisionFile(const std::vector<cCollisionSegment>& segments);
// Reads the records of a file image into segments (stamps 0). The count is
// clamped to the whole records the image holds; the version byte is not
// checked. False, with no segments, for an image shorter than its header.
// With `cut`: set when the image holds fewer records than its count says.
bool DecodeCollisionFile(const uint8_t* data, size_t size, std::vector<cCollisionSegment>& segments,
                         bool* cut = nullptr);
// Reads the ".wrf" file of the map into the grid's segments; false for a
// file shorter than its header or than its count of records (a cut file
// would leave the level with only part of its terrain).
bool ReadCollisionFile(cCollisionGrid& grid, std::string_view mapPath);
// Writes the grid's segments as the ".wrf" file of the map, atomically.
bool WriteCollisionFile(const cCollisionGrid& grid, std::string_view mapPath);

// Building the cells, in three passes over the segments: count, slice, fill.
void CountSegmentCells(cCollisionGrid& grid, const cCollisionSegment& segment);
void AssignCellSlots(cCollisionGrid& grid);
void InsertSegmentInCells(cCollisionSegment& segment, cCollisionGrid& grid);
// All three passes over every segment of the grid; false (and no cells
// filled) when the pairs would pass kMaxCollisionCellItems.
bool FillCollisionCells(cCollisionGrid& grid);

// The cell of a point while building (x and y rounded to nearest, halves to
// even) and while querying (floor of x, ceiling of y); both clamp to the grid.
int32_t BuildColumn(const cCollisionGrid& grid, float x);
int32_t BuildRow(const cCollisionGrid& grid, float y);
int32_t QueryColumn(const cCollisionGrid& grid, float x);
int32_t QueryRow(const cCollisionGrid& grid, float y);
CellRange SegmentCellRange(const cCollisionGrid& grid, const cCollisionSegment& segment);
CellRange QueryCellRange(const cCollisionGrid& grid, float left, float top, float right, float bottom);

// Starts a query: advances the stamp. When it wraps, every segment's stamp is
// reset to 0 and the count restarts at 1, so no stale stamp can match.
uint16_t BeginSegmentQuery(cCollisionGrid& grid);

// Visits every segment listed in the cells under the rectangle once per call
// (switched-off ones included: the caller tests the flags).
template <typename Visit>
void ForEachSegmentInRect(cCollisionGrid& grid, float left, float top, float right, float bottom, Visit&& visit)
{
    if (grid.cells.empty())
        return;
    const CellRange range = QueryCellRange(grid, left, top, right, bottom);
    const uint16_t stamp = BeginSegmentQuery(grid);
    for (int32_t row = range.row0; row <= range.row1; ++row) {
        for (int32_t column = range.column0; column <= range.column1; ++column) {
            const cCollisionCell& cell = grid.cells[size_t(row) * size_t(grid.columns) + size_t(column)];
            for (uint32_t i = 0; i < cell.fill; ++i) {
                cCollisionSegment* segment = cell.items[i];
                if (segment->stamp == stamp)
                    continue;
                segment->stamp = stamp;
                visit(*segment);
            }
        }
    }
}

// Switch off (on) the switchable segments whose end points equal an edge of
// the quad's closed outline exactly, in either direction.
void DisableSegmentsOnQuad(const ObjectQuad& quad, cCollisionGrid& grid);
void EnableSegmentsOnQuad(const ObjectQuad& quad, cCollisionGrid& grid);
