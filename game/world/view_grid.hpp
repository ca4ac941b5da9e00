// The view grid of one layer parallax pair: the static objects of those
// layers bucketed by cell, from which the world lists the objects that come
// into view as it moves.
#pragma once

#include <cstdint>
#include <vector>

#include "game/world/collision_grid.hpp"

class cInstance;
class cWorld;

struct cViewCell {
    uint32_t tally = 0;  // objects counted while building
    uint32_t count = 0;  // objects stored
    cInstance** items = nullptr;
};

class cViewGrid {
public:
    cViewGrid() = default;
    // Cells point into the grid's own item array.
    cViewGrid(const cViewGrid&) = delete;
    cViewGrid& operator=(const cViewGrid&) = delete;

    // The cell size, the cell count per axis and the half extent that moves
    // the layer origin to the grid's centre: what maps a point to its cell.
    int32_t CellWidth() const { return cellWidth; }
    int32_t CellHeight() const { return cellHeight; }
    int32_t Columns() const { return columns; }
    int32_t Rows() const { return rows; }
    int32_t HalfWidth() const { return halfWidth; }
    int32_t HalfHeight() const { return halfHeight; }
    float ParallaxX() const { return parallaxX; }
    float ParallaxY() const { return parallaxY; }
    // The visible cell range since the last SetGridView or MoveGridView.
    const CellRange& Current() const { return current; }

private:
    // Calls visit(cell, column, row) for every cell of the range clamped to
    // the grid.
    template <typename Visit>
    void ForEachCell(const CellRange& range, Visit&& visit);

    int32_t cellWidth = 0, cellHeight = 0;
    int32_t columns = 0, rows = 0;
    int32_t extentWidth = 0, extentHeight = 0;
    int32_t halfWidth = 0, halfHeight = 0;
    float parallaxX = 1.0f, parallaxY = 1.0f;  // the pair this grid serves
    std::vector<cViewCell> cells;               // row by row
    int64_t total = 0;
    std::vector<cInstance*> items;
    cWorld* world = nullptr;
    // Visible cell ranges (inclusive): the one kept before the last move and
    // the current one.
    CellRange previous;
    CellRange current;

    // Building the grid, listing what comes into view, and moving the view.
    friend bool InitViewGrid(float parallaxX, float parallaxY, cViewGrid& grid, int32_t width, int32_t height,
                             int32_t cellWidth, int32_t cellHeight, cWorld* world);
    friend void CountViewGridCells(cViewGrid& grid, const CellRange& range);
    friend void AssignViewGridSlots(cViewGrid& grid);
    friend void InsertViewGridObject(cViewGrid& grid, const CellRange& range, cInstance* object);
    friend void AddVisibleCellObjects(cViewGrid& grid);
    friend void AddNewlyVisibleObjects(cViewGrid& grid);
    friend void SetGridView(float centerX, float centerY, int32_t width, int32_t height, cViewGrid* grid);
    friend void MoveGridView(float centerX, float centerY, int32_t width, int32_t height, cViewGrid* grid);
    friend struct ViewGridTestAccess;
};

// Sizes the grid for the covered size: floor(size / cell) + 1 cells per
// axis, every cell empty. False (and no cells) for a cell size below 1 or a
// grid too large.
bool InitViewGrid(float parallaxX, float parallaxY, cViewGrid& grid, int32_t width, int32_t height,
                  int32_t cellWidth, int32_t cellHeight, cWorld* world);
// Counts an object in every cell of its cell range (clamped to the grid).
void CountViewGridCells(cViewGrid& grid, const CellRange& range);
// Gives every cell its slice of the shared item array.
void AssignViewGridSlots(cViewGrid& grid);
// Appends the object to every cell of its range (as counted).
void InsertViewGridObject(cViewGrid& grid, const CellRange& range, cInstance* object);
// Lists (ListWorldObjects) every enabled, not yet listed object in the cells
// of the current visible range, and marks it listed.
void AddVisibleCellObjects(cViewGrid& grid);
// The same for the cells of the current range outside the previous one;
// nothing when the two ranges are equal.
void AddNewlyVisibleObjects(cViewGrid& grid);
