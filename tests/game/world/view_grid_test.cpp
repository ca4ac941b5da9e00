#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/world/layer.hpp"
#include "game/world/view_grid.hpp"
#include "game/world/world.hpp"
#include "tests/support/grid_test_access.hpp"
#include "tests/support/instance_test_access.hpp"

namespace {

// A 1000 x 600 view grid of 256-unit cells (4 x 3) with one static object
// in each cell of its first row, all in one layer.
struct ViewGridFixture : ::testing::Test {
    cWorld world;
    cLayer layer;
    cProto proto;
    cViewGrid grid;
    std::vector<std::unique_ptr<cInstance>> objects;

    ViewGridFixture()
    {
        EXPECT_TRUE(InitViewGrid(1.0f, 1.0f, grid, 1000, 600, 256, 256, &world));
        for (int column = 0; column < 4; ++column) {
            objects.push_back(std::make_unique<cInstance>());
            objects.back()->Setup(&world, &proto);
            InstanceFields(objects.back()).layer = &layer;
            InstanceFields(objects.back()).flags = INSTANCE_ENABLED;
        }
        // The last object also reaches into the second row.
        for (int column = 0; column < 4; ++column)
            CountViewGridCells(grid, Range(column));
        AssignViewGridSlots(grid);
        for (int column = 0; column < 4; ++column)
            InsertViewGridObject(grid, Range(column), objects[size_t(column)].get());
    }
    static CellRange Range(int column) { return {column, 0, column, column == 3 ? 1 : 0}; }
    int Listed() const
    {
        int n = 0;
        for (const auto& object : objects)
            n += object->HasFlag(INSTANCE_LISTED);
        return n;
    }
};

}  // namespace

TEST_F(ViewGridFixture, SizeAndSlices)
{
    using Access = ViewGridTestAccess;
    EXPECT_EQ(grid.Columns(), 4);
    EXPECT_EQ(grid.Rows(), 3);
    EXPECT_EQ(Access::ExtentWidth(grid), 1024);
    EXPECT_EQ(grid.HalfHeight(), 384);
    EXPECT_EQ(Access::Total(grid), 5);
    EXPECT_EQ(Access::Cells(grid)[3].count, 1u);
    EXPECT_EQ(Access::Cells(grid)[7].items[0], objects[3].get());
    EXPECT_EQ(Access::Cells(grid)[4].count, 0u);
    EXPECT_FALSE(InitViewGrid(1.0f, 1.0f, grid, 1000, 600, 0, 256, &world));
}

TEST_F(ViewGridFixture, VisibleCellsListTheirEnabledObjectsOnce)
{
    InstanceFields(objects[1]).flags = 0;  // disabled: never listed
    ViewGridTestAccess::Previous(grid) = ViewGridTestAccess::Current(grid) = {0, 0, 2, 1};
    AddVisibleCellObjects(grid);
    EXPECT_EQ(Listed(), 2);
    EXPECT_EQ(layer.GetDrawList().count, 2u);
    AddVisibleCellObjects(grid);
    EXPECT_EQ(layer.GetDrawList().count, 2u);

    // Equal ranges add nothing; one column to the right visits only the new
    // column, whose object is listed even though it spans two rows.
    InstanceFields(objects[0]).flags &= uint16_t(~INSTANCE_LISTED);
    AddNewlyVisibleObjects(grid);
    EXPECT_EQ(Listed(), 1);
    ViewGridTestAccess::Current(grid) = {1, 0, 3, 1};
    AddNewlyVisibleObjects(grid);
    EXPECT_EQ(Listed(), 2);
    EXPECT_TRUE(objects[3]->HasFlag(INSTANCE_LISTED));
    EXPECT_FALSE(objects[0]->HasFlag(INSTANCE_LISTED));
    EXPECT_EQ(layer.GetDrawList().count, 3u);
}
