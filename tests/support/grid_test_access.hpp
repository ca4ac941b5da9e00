// The grids' insides as tests, benches and the fuzzer reach them: a view
// grid's cells and the visible ranges a case sets without moving a world's
// view; a collision grid's segments a case puts in without a ".wrf" file (or
// switches off by hand), its sizes, cells and query stamp. The game goes
// through the grids' getters and the functions that build, fill, query and
// move them.
#pragma once

#include <cstdint>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "game/world/view_grid.hpp"

struct ViewGridTestAccess {
    static const std::vector<cViewCell>& Cells(const cViewGrid& grid) { return grid.cells; }
    static const cViewCell& Cell(const cViewGrid& grid, int32_t column, int32_t row)
    {
        return grid.cells[size_t(row) * size_t(grid.columns) + size_t(column)];
    }
    static int32_t ExtentWidth(const cViewGrid& grid) { return grid.extentWidth; }
    static int64_t Total(const cViewGrid& grid) { return grid.total; }
    static CellRange& Previous(cViewGrid& grid) { return grid.previous; }
    static CellRange& Current(cViewGrid& grid) { return grid.current; }
    static const CellRange& Previous(const cViewGrid& grid) { return grid.previous; }
};

struct CollisionGridTestAccess {
    static std::vector<cCollisionSegment>& Segments(cCollisionGrid& grid) { return grid.segments; }
    static const std::vector<cCollisionCell>& Cells(const cCollisionGrid& grid) { return grid.cells; }
    static const std::vector<cCollisionSegment*>& Items(const cCollisionGrid& grid) { return grid.items; }
    static int64_t Total(const cCollisionGrid& grid) { return grid.total; }
    static uint16_t& QueryStamp(cCollisionGrid& grid) { return grid.queryStamp; }
    static int32_t Columns(const cCollisionGrid& grid) { return grid.columns; }
    static int32_t Rows(const cCollisionGrid& grid) { return grid.rows; }
    static int32_t ExtentWidth(const cCollisionGrid& grid) { return grid.extentWidth; }
    static int32_t ExtentHeight(const cCollisionGrid& grid) { return grid.extentHeight; }
    static int32_t HalfWidth(const cCollisionGrid& grid) { return grid.halfWidth; }
    static int32_t HalfHeight(const cCollisionGrid& grid) { return grid.halfHeight; }
};
