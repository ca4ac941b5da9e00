// View grids: building and listing the objects that come into view.
#include "game/world/view_grid.hpp"

#include <algorithm>
#include <vector>

#include "game/world/instance.hpp"
#include "game/world/world.hpp"

namespace {

// Each end is clamped on its own, so a range wholly outside the grid becomes the nearest border
// cells, not an empty range. The grid needs at least one cell, since std::clamp requires its upper
// bound not to be below the lower.
CellRange Clamped(const cViewGrid& grid, const CellRange& range)
{
    return {std::clamp(range.column0, 0, grid.Columns() - 1), std::clamp(range.row0, 0, grid.Rows() - 1),
            std::clamp(range.column1, 0, grid.Columns() - 1), std::clamp(range.row1, 0, grid.Rows() - 1)};
}

bool Contains(const CellRange& range, int32_t column, int32_t row)
{
    return column >= range.column0 && column <= range.column1 && row >= range.row0 && row <= range.row1;
}

// Collects the enabled objects of a cell not yet listed, marking them
// listed so that an object spanning several cells is collected once.
void CollectCellObjects(cViewCell& cell, std::vector<cInstance*>& found)
{
    for (uint32_t i = 0; i < cell.count; ++i) {
        cInstance* object = cell.items[i];
        // A disabled object is passed over unmarked, so a later collection of the cell can still
        // take it.
        if (object->HasFlag(INSTANCE_ENABLED) && !object->HasFlag(INSTANCE_LISTED)) {
            found.push_back(object);
            object->SetFlag(INSTANCE_LISTED);
        }
    }
}

bool operator==(const CellRange& a, const CellRange& b)
{
    return a.column0 == b.column0 && a.row0 == b.row0 && a.column1 == b.column1 && a.row1 == b.row1;
}

}  // namespace

template <typename Visit>
void cViewGrid::ForEachCell(const CellRange& range, Visit&& visit)
{
    // A grid whose size was refused has no cells; leaving here also keeps Clamped from getting an
    // upper bound of -1.
    if (cells.empty())
        return;
    const CellRange r = Clamped(*this, range);
    for (int32_t row = r.row0; row <= r.row1; ++row) {
        for (int32_t column = r.column0; column <= r.column1; ++column)
            visit(cells[size_t(row) * size_t(columns) + size_t(column)], column, row);
    }
}

bool InitViewGrid(float parallaxX, float parallaxY, cViewGrid& grid, int32_t width, int32_t height,
                  int32_t cellWidth, int32_t cellHeight, cWorld* world)
{
    // Emptied before the size checks, so a refused size leaves no cells from an earlier build.
    grid.cells.clear();
    grid.items.clear();
    grid.total = 0;
    grid.columns = grid.rows = 0;
    if (cellWidth <= 0 || cellHeight <= 0)
        return false;
    // The extra cell takes the remainder: width 800 with cells of 256 gives 3 + 1 = 4 columns, an
    // extent of 1024 and a half width of 512. A negative size counts as 0 and gives one cell.
    const int64_t columns = int64_t(std::max(width, 0)) / cellWidth + 1;
    const int64_t rows = int64_t(std::max(height, 0)) / cellHeight + 1;
    if (columns * rows > kMaxCollisionCells)
        return false;
    grid.cellWidth = cellWidth;
    grid.cellHeight = cellHeight;
    grid.columns = int32_t(columns);
    grid.rows = int32_t(rows);
    grid.extentWidth = int32_t(columns * cellWidth);
    grid.extentHeight = int32_t(rows * cellHeight);
    grid.halfWidth = grid.extentWidth / 2;
    grid.halfHeight = grid.extentHeight / 2;
    grid.cells.assign(size_t(columns * rows), cViewCell{});
    grid.parallaxX = parallaxX;
    grid.parallaxY = parallaxY;
    grid.world = world;
    return true;
}

void CountViewGridCells(cViewGrid& grid, const CellRange& range)
{
    grid.ForEachCell(range, [&](cViewCell& cell, int32_t, int32_t) {
        cell.tally++;
        grid.total++;
    });
}

void AssignViewGridSlots(cViewGrid& grid)
{
    // Sized before any slice is handed out, because the cells keep raw pointers into this array.
    // Tallies of 2, 0 and 3 give slices starting at 0, none and 2, out of 5 items.
    grid.items.assign(size_t(grid.total), nullptr);
    size_t next = 0;
    for (cViewCell& cell : grid.cells) {
        cell.items = cell.tally != 0 ? grid.items.data() + next : nullptr;
        cell.count = 0;
        next += cell.tally;
    }
}

void InsertViewGridObject(cViewGrid& grid, const CellRange& range, cInstance* object)
{
    grid.ForEachCell(range, [&](cViewCell& cell, int32_t, int32_t) {
        // The tally is the length of the cell's slice; storing more would run into the next cell's
        // slice. The range must therefore be the one that was counted.
        if (cell.count < cell.tally)
            cell.items[cell.count++] = object;
    });
}

void AddVisibleCellObjects(cViewGrid& grid)
{
    std::vector<cInstance*> found;
    grid.ForEachCell(grid.current, [&](cViewCell& cell, int32_t, int32_t) { CollectCellObjects(cell, found); });
    ListWorldObjects(grid.world, found);
}

void AddNewlyVisibleObjects(cViewGrid& grid)
{
    if (grid.previous == grid.current)
        return;
    std::vector<cInstance*> found;
    grid.ForEachCell(grid.current, [&](cViewCell& cell, int32_t column, int32_t row) {
        // Cells in both ranges were handled when they came into view. Moving from columns 2-5 to
        // 3-6 on the same rows collects from column 6 alone.
        if (!Contains(grid.previous, column, row))
            CollectCellObjects(cell, found);
    });
    ListWorldObjects(grid.world, found);
}
