// The exit gate's grids and face, without a level: coverage, the crumble
// grid, fading pieces and the pupils.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/objects/entrance.hpp"
#include "game/world/math_helpers.hpp"

TEST(EntranceGrids, CellAverageAlphaIsTheIntegerMeanAndZeroForACellWithoutPixels)
{
    const std::vector<uint32_t> pixels = {0xFF000000u, 0x80000000u, 0x00000000u, 0x01000000u};
    EXPECT_EQ(CellAverageAlpha(pixels.data(), 2, 0, 0, 2, 2), (255 + 128 + 0 + 1) / 4);
    EXPECT_EQ(CellAverageAlpha(pixels.data(), 2, 1, 0, 2, 1), 128);
    EXPECT_EQ(CellAverageAlpha(pixels.data(), 2, 1, 1, 1, 2), 0);  // no column
    EXPECT_EQ(CellAverageAlpha(pixels.data(), 2, 0, 1, 2, 1), 0);  // no row
}

TEST(EntranceGrids, CoverageCountsTheCellsThatHoldSomething)
{
    // 64 x 64: each cell 2 x 2. The left half is opaque, one pixel of the
    // right half is barely visible (alpha 4 over a cell of four: mean 1).
    std::vector<uint32_t> pixels(64 * 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            pixels[size_t(y * 64 + x)] = 0xFF000000u;
    pixels[size_t(10 * 64 + 40)] = 0x04000000u;
    CoverageGrid grid;
    BuildCoverageGrid(grid, pixels.data(), 64, 64);
    EXPECT_EQ(grid.columnsLeft, 17);
    EXPECT_EQ(grid.cellsLeft[0], 32);
    EXPECT_EQ(grid.cellsLeft[15], 32);
    EXPECT_EQ(grid.cellsLeft[20], 1);
    EXPECT_EQ(grid.cellsLeft[21], 0);
    EXPECT_EQ(grid.cells[5 * 32 + 20], 1);

    // Under 32 pixels wide most cells cover no pixel column: they are empty.
    std::vector<uint32_t> narrow(8 * 64, 0xFF000000u);
    CoverageGrid small;
    BuildCoverageGrid(small, narrow.data(), 8, 64);
    EXPECT_EQ(small.columnsLeft, 8);
    EXPECT_EQ(small.cellsLeft[0], 0);
    EXPECT_EQ(small.cellsLeft[3], 32);

    // No image: nothing to crumble.
    CoverageGrid none;
    BuildCoverageGrid(none, nullptr, 0, 0);
    EXPECT_EQ(none.columnsLeft, 0);
}

TEST(EntranceGrids, TheCrumbleGridJittersItsPointsWithinTheWall)
{
    gRandomState = kRandomSeed;
    CrumbleGrid grid;
    BuildCrumbleGrid(grid, nullptr, 128, 64, 10, 20);
    EXPECT_EQ(grid.originX, 10.0f);
    EXPECT_EQ(grid.originY, 20.0f);
    int moved = 0;
    for (uint32_t i = 0; i <= 32; ++i) {
        for (uint32_t j = 0; j <= 32; ++j) {
            const vec2 p = grid.points[i * 33 + j];
            // Within 30 % of a cell (4 x 2) of the regular point.
            EXPECT_LE(std::fabs(p.x - float(j) * 4.0f), 1.2f + 1e-4f);
            EXPECT_LE(std::fabs(p.y - float(i) * 2.0f), 0.6f + 1e-4f);
            // Points jittered past the border are held on it.
            EXPECT_GE(p.x, 0.0f);
            EXPECT_LE(p.x, 128.0f);
            EXPECT_GE(p.y, 0.0f);
            EXPECT_LE(p.y, 64.0f);
            moved += p.x != float(j) * 4.0f;
        }
    }
    EXPECT_GT(moved, 900);
    // Each point draws x then y: the second point's x takes the signed
    // upper half of the third state.
    uint32_t state = uint32_t(kRandomSeed);
    for (int i = 0; i < 3; ++i)
        state = state * 214013u + 2531011u;
    const int32_t third = int32_t(state) >> 16;
    EXPECT_EQ(grid.points[1].x, std::clamp(4.0f + 0.3f * 4.0f * float(third) / 32768.0f, 0.0f, 128.0f));

    const CrumblePiece& piece = grid.pieces[33];  // row 1, column 1
    const vec2 tl = grid.points[1 * 33 + 1], br = grid.points[2 * 33 + 2];
    EXPECT_FLOAT_EQ(piece.centerX + piece.corners[0].x, tl.x);
    EXPECT_FLOAT_EQ(piece.centerY + piece.corners[2].y, br.y);
    EXPECT_FLOAT_EQ(piece.corners[0].u, tl.x / 128.0f);
    EXPECT_FLOAT_EQ(piece.corners[2].v, br.y / 64.0f);
    EXPECT_EQ(piece.life, 250);
    EXPECT_EQ(piece.alive, 1);
    EXPECT_EQ(piece.fading, 0);
}

TEST(EntranceGrids, AFadingPieceLivesTwentyFiveTicksFromAlpha244)
{
    CrumbleGrid grid;
    BuildCrumbleGrid(grid, nullptr, 64, 64, 0, 0);
    CrumblePiece& piece = grid.pieces[0];
    piece.fading = 1;
    Orvo::TexturedVertex vertices[6];
    DrawCrumblePiece(piece, vertices);
    EXPECT_EQ(vertices[0].color, 0xFFFFFFFFu);  // not yet aged
    UpdateCrumbleGrid(grid);
    EXPECT_EQ(grid.fadingCount, 1u);
    DrawCrumblePiece(piece, vertices);
    for (const Orvo::TexturedVertex& v : vertices)
        EXPECT_EQ(v.color, 0xF4FFFFFFu);  // life 240: alpha 244
    for (int tick = 2; tick <= 25; ++tick) {
        EXPECT_EQ(piece.alive, 1) << tick;
        UpdateCrumbleGrid(grid);
        EXPECT_EQ(grid.fadingCount, 1u) << tick;
    }
    EXPECT_EQ(piece.alive, 0);
    UpdateCrumbleGrid(grid);
    EXPECT_EQ(grid.fadingCount, 0u);
    // The pieces that have not started fading stay opaque and alive.
    EXPECT_EQ(grid.pieces[1].alive, 1);
    EXPECT_EQ(grid.pieces[1].life, 250);
}

TEST(EntranceGrids, PupilsLookAtANearHeroAndStopAtTheRadiusOfAFarOne)
{
    const vec2 mid{100, 50}, rest{90, 50};
    vec2 current;
    AimPupil(vec2{102, 51}, mid, 4.0f, rest, current);
    EXPECT_FLOAT_EQ(current.x, 92.0f);
    EXPECT_FLOAT_EQ(current.y, 51.0f);
    AimPupil(vec2{100, 150}, mid, 4.0f, rest, current);
    EXPECT_FLOAT_EQ(current.x, 90.0f);
    EXPECT_FLOAT_EQ(current.y, 54.0f);
    AimPupil(vec2{130, 90}, mid, 5.0f, rest, current);  // 30, 40: length 50
    EXPECT_FLOAT_EQ(current.x, 93.0f);
    EXPECT_FLOAT_EQ(current.y, 54.0f);
    AimPupil(mid, mid, 4.0f, rest, current);
    EXPECT_EQ(current.x, 90.0f);
    EXPECT_EQ(current.y, 50.0f);
}
