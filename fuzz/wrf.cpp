// Fuzzes the ".wrf" segment file reader and the grid built from what it
// read: every segment read must come from a whole record, and building and
// querying the cells must stay inside the grid.
#include <cstdint>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "tests/support/grid_test_access.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    cCollisionGrid grid;
    if (!InitCollisionGrid(kCollisionCellSize, 2000, 1200, grid))
        __builtin_trap();
    if (!DecodeCollisionFile(data, size, CollisionGridTestAccess::Segments(grid)))
        return 0;
    if (size < 5 || grid.Segments().size() > (size - 5) / 21)
        __builtin_trap();
    if (!FillCollisionCells(grid))
        return 0;
    size_t visited = 0;
    ForEachSegmentInRect(grid, -1e30f, -1e30f, 1e30f, 1e30f, [&](cCollisionSegment&) { ++visited; });
    if (visited != grid.Segments().size())
        __builtin_trap();
    return 0;
}
