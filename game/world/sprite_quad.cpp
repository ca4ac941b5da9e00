// Sprite quad drawing through the current Graphics.
#include "game/world/sprite_quad.hpp"

#include <cmath>

#include "framework/graphics/graphics.hpp"
#include "game/world/world.hpp"

namespace {

// Which corner each of the six vertices takes, by flips (x, y, both): the
// corner receiving the top-left texture coordinate comes first.
constexpr int kVertexOrder[4][6] = {
    {0, 1, 2, 2, 3, 0},  // none
    {1, 0, 2, 3, 2, 0},  // x
    {3, 2, 1, 1, 0, 3},  // y
    {2, 3, 0, 0, 1, 2},  // x and y
};

// The texture coordinates of corner i: a flip in x swaps left and right,
// one in y top and bottom.
void CornerUV(int corner, bool flipX, bool flipY, float u0, float v0, float u1, float v1, float& u, float& v)
{
    // Corners run from top-left (0) clockwise to bottom-left (3). The != acts as an exclusive or:
    // with flipX, corner 1 on the right takes u0, the left edge of the image.
    const bool right = (corner == 1 || corner == 2) != flipX;
    const bool bottom = (corner == 2 || corner == 3) != flipY;
    u = right ? u1 : u0;
    v = bottom ? v1 : v0;
}

// Tint off and the blend mode, as every sprite draw sets them.
void PrepareGraphics(bool additive)
{
    // Needs a current Graphics, which the callers check first. Tint has to be reset because
    // DrawColoredLine leaves it on.
    Orvo::Graphics* g = Orvo::gCurrentGraphics;
    g->SetTintImages(false);
    g->SetDrawMode(additive ? Orvo::DRAWMODE_ADDITIVE : Orvo::DRAWMODE_NORMAL);
}

void DrawQuadUV(const vec2 quad[4], const uint32_t colors[4], const uint32_t secondColors[4], Orvo::Image* image,
                bool flipX, bool flipY, bool additive, float u0, float v0, float u1, float v1)
{
    if (Orvo::gCurrentGraphics == nullptr || image == nullptr)
        return;
    PrepareGraphics(additive);
    SpriteVertex vertices[6];
    BuildSpriteQuad(vertices, quad, colors, secondColors, flipX, flipY, u0, v0, u1, v1);
    Orvo::DrawQuadTex(image, vertices);
}

}  // namespace

// Fills two triangles from four corners. Position and colours stay with their corner; a flip
// changes the texture coordinates and the order in which the corners are listed, so corner colours
// are not mirrored.
void BuildSpriteQuad(SpriteVertex out[6], const vec2 quad[4], const uint32_t colors[4],
                     const uint32_t secondColors[4], bool flipX, bool flipY, float u0, float v0, float u1, float v1)
{
    // No flip is 0, x is 1, y is 2 and both are 3.
    const int* order = kVertexOrder[(flipX ? 1 : 0) + (flipY ? 2 : 0)];
    for (int i = 0; i < 6; ++i) {
        const int c = order[i];
        SpriteVertex& v = out[i];
        v.x = quad[c].x;
        v.y = quad[c].y;
        CornerUV(c, flipX, flipY, u0, v0, u1, v1, v.u, v.v);
        v.color = colors[c];
        v.specular = secondColors[c];
    }
}

// Draws one cel row over the full image width. With a height of 128 and a cel height of 32, row 2
// covers v from 0.5 to 0.75. The row is not checked against the number of rows.
void DrawSpriteQuad(const vec2 quad[4], const uint32_t colors[4], const uint32_t secondColors[4],
                    Orvo::Image* image, bool flipX, bool flipY, bool additive, int row)
{
    if (image == nullptr || image->GetHeight() <= 0 || image->celRows <= 0)
        return;
    const float imageHeight = float(image->GetHeight());
    const float celHeight = float(image->GetCelHeight());
    const float top = celHeight * float(row) / imageHeight;
    DrawQuadUV(quad, colors, secondColors, image, flipX, flipY, additive, 0.0f, top, 1.0f,
               top + celHeight / imageHeight);
}

// Takes the rectangle in image pixels and ignores cel rows. In an image 64 wide, left 16 and right
// 48 become 0.25 and 0.75.
void DrawSpriteQuadPart(const vec2 quad[4], const uint32_t colors[4], const uint32_t secondColors[4],
                        Orvo::Image* image, bool flipX, bool flipY, bool additive, float left, int top,
                        float right, float bottom)
{
    if (image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    const float w = float(image->GetWidth()), h = float(image->GetHeight());
    DrawQuadUV(quad, colors, secondColors, image, flipX, flipY, additive, left / w, float(top) / h, right / w,
               bottom / h);
}

// Uses the first cel row of image. The second rectangle is passed on undivided, so it must already
// be in texture coordinates, unlike the pixels of DrawSpriteQuadPart. The second image and the
// mode go to DrawQuadTexDual unchecked.
void DrawSpriteQuadDual(const vec2 quad[4], const uint32_t colors[4], const uint32_t secondColors[4],
                        Orvo::Image* image, bool flipX, bool flipY, bool additive, Orvo::Image* second,
                        float secondLeft, float secondTop, float secondRight, float secondBottom, int mode)
{
    if (Orvo::gCurrentGraphics == nullptr || image == nullptr || image->GetHeight() <= 0 || image->celRows <= 0)
        return;
    PrepareGraphics(additive);
    const float v1 = float(image->GetCelHeight()) / float(image->GetHeight());
    SpriteVertex plain[6];
    BuildSpriteQuad(plain, quad, colors, secondColors, flipX, flipY, 0.0f, 0.0f, 1.0f, v1);
    DualSpriteVertex vertices[6];
    // Must be the same order BuildSpriteQuad used, or the second coordinates would land on other
    // corners than the first.
    const int* order = kVertexOrder[(flipX ? 1 : 0) + (flipY ? 2 : 0)];
    for (int i = 0; i < 6; ++i) {
        const SpriteVertex& p = plain[i];
        DualSpriteVertex& d = vertices[i];
        d.x = p.x;
        d.y = p.y;
        d.u = p.u;
        d.v = p.v;
        d.color = p.color;
        d.specular = p.specular;
        // The second rectangle's corner in the same place as (u, v).
        CornerUV(order[i], flipX, flipY, secondLeft, secondTop, secondRight, secondBottom, d.u2, d.v2);
    }
    Orvo::DrawQuadTexDual(image, vertices, second, mode);
}

// Builds the quad around the pivot, turns it, then moves it from world to screen. Offset is the
// top-left corner relative to the pivot, and the angle is in degrees. The sprite is drawn
// additively, unflipped and from cel row 0.
void DrawRotatedSprite(Orvo::Image* image, const vec2& size, const vec2& offset, const vec2& pivot, float angle,
                       const vec2& parallax, uint32_t color, uint32_t secondColor)
{
    vec2 quad[4] = {{offset.x, offset.y},
                    {offset.x + size.x, offset.y},
                    {offset.x + size.x, offset.y + size.y},
                    {offset.x, offset.y + size.y}};
    const bool turned = angle != 0.0f;
    const float r = float(double(angle) * 3.1415927410125732 / 180.0);
    const float c = turned ? CosF(r) : 1.0f, s = turned ? SinF(r) : 0.0f;
    for (vec2& p : quad) {
        // With y growing downwards, a positive angle turns counterclockwise on screen: at 90
        // degrees the point (10, 0) goes to (0, -10).
        vec2 moved = turned ? vec2{pivot.x + (c * p.x + s * p.y), pivot.y + (c * p.y - s * p.x)}
                            : vec2{pivot.x + p.x, pivot.y + p.y};
        // Parallax scales how far the view centre shifts the sprite. For x 500, view centre 400,
        // half width 320 and origin 0, parallax 1 gives 420 and 0.5 gives 620; with 0 the sprite
        // ignores the view's movement.
        p.x = moved.x - parallax.x * gViewCenterX + gViewHalfWidth + gViewOriginX;
        p.y = moved.y - parallax.y * gViewCenterY + gViewHalfHeight + gViewOriginY;
    }
    const uint32_t colors[4] = {color, color, color, color};
    const uint32_t seconds[4] = {secondColor, secondColor, secondColor, secondColor};
    DrawSpriteQuad(quad, colors, seconds, image, false, false, true, 0);
}

// Takes screen coordinates and cuts their fractions off towards zero. The colour is packed ARGB,
// while Color is given red, green, blue, alpha. The tint, colour and draw mode set here stay on
// the Graphics afterwards.
void DrawColoredLine(uint32_t color, float x0, float y0, float x1, float y1)
{
    Orvo::Graphics* g = Orvo::gCurrentGraphics;
    if (g == nullptr)
        return;
    g->SetTintImages(true);
    g->SetColor(Orvo::Color(int((color >> 16) & 0xFF), int((color >> 8) & 0xFF), int(color & 0xFF),
                            int(color >> 24)));
    g->SetDrawMode(Orvo::DRAWMODE_NORMAL);
    g->DrawLine(int(x0), int(y0), int(x1), int(y1));
}

// Goes round the rectangle from (x1, y1), each line starting where the last one ended, so the
// outline closes.
void DrawRectOutline(uint32_t color, float x0, float y0, float x1, float y1)
{
    DrawColoredLine(color, x1, y1, x0, y1);
    DrawColoredLine(color, x0, y1, x0, y0);
    DrawColoredLine(color, x0, y0, x1, y0);
    DrawColoredLine(color, x1, y0, x1, y1);
}
