/*
 * Checks how four corners become the six vertices of two triangles, and what the drawing functions
 * hand to the graphics layer. BuildSpriteQuad is tested on its own; the others draw into a
 * RecordingPass, which keeps quads, dual vertices and lines for inspection, and one test renders
 * real pixels. The drawing functions take no graphics argument, so a pass object has to exist
 * before they are called, and they change its colour, tint and draw mode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <vector>

#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"
#include "tests/support/world_draw.hpp"

using WorldTest::RecordingPass;
using WorldTest::SizedImage;

namespace {

// Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom left,
// with y growing downwards.
const vec2 kQuad[4] = {{10, 20}, {50, 20}, {50, 60}, {10, 60}};
// Each corner has its own value, so a vertex that takes its colour from the wrong corner shows up.
const uint32_t kColors[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
const uint32_t kSeconds[4] = {0x10, 0x20, 0x30, 0x40};

}  // namespace

TEST(SpriteQuad, VertexOrderAndTextureCornersFollowTheFlips)
{
    // Per flip case: the corner each of the six vertices comes from, and
    // which corner carries the top-left texture coordinate.
    struct Case {
        // Each order lists two triangles sharing a diagonal. It joins corners 0 and 2, except for
        // the vertical flip alone, where it joins 1 and 3.
        bool flipX, flipY;
        int order[6];
    } cases[] = {
        {false, false, {0, 1, 2, 2, 3, 0}},
        {true, false, {1, 0, 2, 3, 2, 0}},
        {false, true, {3, 2, 1, 1, 0, 3}},
        {true, true, {2, 3, 0, 0, 1, 2}},
    };
    for (const Case& c : cases) {
        SpriteVertex v[6];
        BuildSpriteQuad(v, kQuad, kColors, kSeconds, c.flipX, c.flipY, 0.0f, 0.25f, 1.0f, 0.5f);
        for (int i = 0; i < 6; ++i) {
            const int corner = c.order[i];
            EXPECT_EQ(v[i].x, kQuad[corner].x);
            EXPECT_EQ(v[i].y, kQuad[corner].y);
            // Colours stay with their corner whatever the flips.
            EXPECT_EQ(v[i].color, kColors[corner]);
            EXPECT_EQ(v[i].specular, kSeconds[corner]);
            // The != acts as an exclusive or: a flip exchanges the two edges. With flipX, corner 0
            // on the left gets u = 1.
            const bool right = (corner == 1 || corner == 2) != c.flipX;
            const bool bottom = (corner == 2 || corner == 3) != c.flipY;
            EXPECT_EQ(v[i].u, right ? 1.0f : 0.0f) << c.flipX << c.flipY << i;
            EXPECT_EQ(v[i].v, bottom ? 0.5f : 0.25f) << c.flipX << c.flipY << i;
        }
        // The first vertex is the corner of the top-left texture coordinate.
        EXPECT_EQ(v[0].u, 0.0f);
        EXPECT_EQ(v[0].v, 0.25f);
    }
}

TEST(SpriteQuad, RowSelectsTheCelOfAStripAndSetsTheGraphicsState)
{
    RecordingPass pass;
    // 256 pixels in 8 rows: row 3 runs from 3/8 = 0.375 to 4/8 = 0.5.
    auto strip = SizedImage(32, 256, 8);
    // Tint and colour are set to unwanted values first, so the checks below prove that the draw
    // call replaces them.
    pass.graphics.SetTintImages(true);
    pass.graphics.SetColor(Orvo::Color(1, 2, 3));
    DrawSpriteQuad(kQuad, kColors, kSeconds, strip.get(), false, false, true, 3);
    ASSERT_EQ(pass.dest.quads.size(), 1u);
    const auto& q = pass.dest.quads[0];
    EXPECT_EQ(q.image, strip.get());
    EXPECT_EQ(q.vertices[0].v, 0.375f);
    EXPECT_EQ(q.vertices[2].v, 0.5f);
    EXPECT_EQ(q.drawMode, Orvo::DRAWMODE_ADDITIVE);
    EXPECT_EQ(q.drawColor, 0xFFFFFFFFu);  // tint off: white
    EXPECT_FALSE(pass.graphics.GetTintImages());

    // The last four numbers are the left, top, right and bottom edges in pixels, not a size: 8/32
    // = 0.25, 64/256 = 0.25, 24/32 = 0.75 and 128/256 = 0.5.
    DrawSpriteQuadPart(kQuad, kColors, kSeconds, strip.get(), false, false, false, 8, 64, 24, 128);
    const auto& part = pass.dest.quads[1];
    EXPECT_EQ(part.drawMode, Orvo::DRAWMODE_NORMAL);
    EXPECT_EQ(part.vertices[0].u, 0.25f);
    EXPECT_EQ(part.vertices[0].v, 0.25f);
    EXPECT_EQ(part.vertices[2].u, 0.75f);
    EXPECT_EQ(part.vertices[2].v, 0.5f);

    // No image, no draw pass, or a grid without rows: nothing.
    DrawSpriteQuad(kQuad, kColors, kSeconds, nullptr, false, false, false, 0);
    strip->celRows = 0;
    DrawSpriteQuad(kQuad, kColors, kSeconds, strip.get(), false, false, false, 0);
    // Still the two quads drawn above.
    EXPECT_EQ(pass.dest.quads.size(), 2u);
}

TEST(SpriteQuad, DualQuadPutsTheSecondRectangleInTheSamePlaces)
{
    RecordingPass pass;
    auto first = SizedImage(64, 128, 2);
    auto second = SizedImage(16, 16);
    // Drawn with a horizontal flip, so the second coordinates have to move along with the first.
    DrawSpriteQuadDual(kQuad, kColors, kSeconds, first.get(), true, false, false, second.get(), 0.1f, 0.2f, 0.3f,
                       0.4f, 2);
    ASSERT_EQ(pass.dest.dual.size(), 6u);
    EXPECT_EQ(pass.dest.dualSecond, second.get());
    EXPECT_EQ(pass.dest.dualMode, 2);
    for (const DualSpriteVertex& v : pass.dest.dual) {
        // The second rectangle is tied to the texture edge and not to the screen corner: where u
        // is 0, u2 is its left edge 0.1, otherwise its right edge 0.3.
        EXPECT_EQ(v.u2, v.u == 0.0f ? 0.1f : 0.3f);
        EXPECT_EQ(v.v2, v.v == 0.0f ? 0.2f : 0.4f);
        EXPECT_TRUE(v.v == 0.0f || v.v == 0.5f);  // cel row 0 of two
    }
}

TEST(SpriteQuad, RotatedSpriteTurnsCounterClockwiseOnTheScreen)
{
    RecordingPass pass;
    auto image = SizedImage(8, 8);
    const vec2 pivot{100, 50};
    DrawRotatedSprite(image.get(), {1, 1}, {1, 0}, pivot, 90.0f, {1, 1}, 0x80FFFFFF, 0x01020304);
    ASSERT_EQ(pass.dest.quads.size(), 1u);
    const auto& q = pass.dest.quads[0];
    // Vertex 0 is the top-left corner, offset (1, 0) from the pivot: a
    // quarter turn puts it at (0, -1).
    const float screenX = pivot.x + gViewHalfWidth + gViewOriginX - gViewCenterX;
    // Repeats the step from world to screen: the view centre lands in the middle of the view,
    // shifted by the view origin.
    const float screenY = pivot.y + gViewHalfHeight + gViewOriginY - gViewCenterY;
    EXPECT_NEAR(q.vertices[0].x - screenX, 0.0f, 1e-5);
    // Screen y grows downwards, so -1 lies above the pivot: the corner went from the right to the
    // top. The tolerance covers rounding in the rotation.
    EXPECT_NEAR(q.vertices[0].y - screenY, -1.0f, 1e-5);
    EXPECT_EQ(q.drawMode, Orvo::DRAWMODE_ADDITIVE);
    for (const SpriteVertex& v : q.vertices) {
        EXPECT_EQ(v.color, 0x80FFFFFFu);
        EXPECT_EQ(v.specular, 0x01020304u);
    }
}

TEST(SpriteQuad, OutlinesDrawFourLinesInTheirColour)
{
    RecordingPass pass;
    // The left edge of 1.7 must come out as 1: the fraction is cut off, where rounding would give
    // 2.
    DrawRectOutline(0x80FF0000, 1.7f, 2, 10, 20);
    ASSERT_EQ(pass.dest.lines.size(), 4u);
    // Bottom, left, top, right; integer end points (the image may order
    // each line's ends).
    const auto& bottom = pass.dest.lines[0];
    EXPECT_EQ(bottom.y1, 20);
    EXPECT_EQ(bottom.y2, 20);
    EXPECT_EQ(std::min(bottom.x1, bottom.x2), 1);
    EXPECT_EQ(std::max(bottom.x1, bottom.x2), 10);
    const auto& left = pass.dest.lines[1];
    EXPECT_EQ(left.x1, 1);
    EXPECT_EQ(left.x2, 1);
    EXPECT_EQ(pass.dest.lines[2].y1, 2);
    EXPECT_EQ(pass.dest.lines[3].x1, 10);
    EXPECT_EQ(pass.dest.lines[0].color, 0x80FF0000u);
    EXPECT_EQ(pass.graphics.GetDrawMode(), Orvo::DRAWMODE_NORMAL);
    // Lines take their colour through the tint, so it is left on here, while the sprite quads
    // switch it off.
    EXPECT_TRUE(pass.graphics.GetTintImages());
}


TEST(SpriteQuadPixels, FlipsMoveTheTextureAndSecondColoursAdd)
{
    WorldTest::SoftwarePass pass;
    // Left half red, right half blue.
    std::vector<uint32_t> halves(16 * 8);
    // i % 16 is the column within a row of the 16 by 8 texture.
    for (size_t i = 0; i < halves.size(); ++i)
        halves[i] = i % 16 < 8 ? 0xFFFF0000u : 0xFF0000FFu;
    auto texture = pass.Texture(halves, 16, 8);
    const uint32_t white[4] = {0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const uint32_t none[4] = {0, 0, 0, 0};
    const uint32_t green[4] = {0xFF00FF00, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
    const vec2 top[4] = {{0, 0}, {64, 0}, {64, 16}, {0, 16}};
    // Starts at y 24 while the first quad ends at 16, which leaves a blank band for the last
    // check.
    const vec2 bottom[4] = {{0, 24}, {64, 24}, {64, 40}, {0, 40}};
    DrawSpriteQuad(top, white, none, texture.get(), false, false, false, 0);
    DrawSpriteQuad(bottom, white, green, texture.get(), true, false, false, 0);
    const std::vector<uint32_t> frame = pass.Frame();
    // The frame is 64 pixels wide; the mask drops alpha, so only the colour is compared.
    auto at = [&](int x, int y) { return frame[size_t(y * 64 + x)] & 0xFFFFFF; };
    // The texture is stretched four times in x, so columns 4 and 60 show texels 1 and 15, well
    // away from the border between red and blue.
    EXPECT_EQ(at(4, 8), 0xFF0000u);
    EXPECT_EQ(at(60, 8), 0x0000FFu);
    // Flipped: blue on the left, and the second colour adds green.
    EXPECT_EQ(at(4, 32), 0x00FFFFu);
    // The red texel 0xFF0000 plus the green second colour 0x00FF00 gives 0xFFFF00.
    EXPECT_EQ(at(60, 32), 0xFFFF00u);
    EXPECT_EQ(at(4, 20), 0u);  // between the quads
}
