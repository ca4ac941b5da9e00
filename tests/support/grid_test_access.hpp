// A view grid's inside as tests and benches reach it: the cells and their
// slices a case checks after building, and the visible ranges a case sets
// without moving a world's view. The game goes through the grid's getters and
// the functions that build and move it.
#pragma once

#include <cstdint>
#include <vector>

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
