/*
 * Finds the terrain below a foot point and lays a cropped strip of one image on each surface it
 * meets. DrawHeroShadow fills a HeroShadow on its stack, the grid walk hands over the segments
 * that are not switched off, and the segment step tests, crops and draws. One HeroShadow serves
 * all segments of a call, so the segment step rewrites the corner alphas before each sloped piece.
 * Positions stay in world units, with y growing downward, until ToScreen converts them for
 * drawing.
 */
#include "game/hero/hero_shadow.hpp"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.hpp"
#include "framework/graphics/image.hpp"
#include "game/hero/hero.hpp"
#include "game/world/collision_grid.hpp"
#include "game/world/contact.hpp"
#include "game/world/sprite_quad.hpp"
#include "game/world/world.hpp"

namespace {

// Only surfaces whose upward normal is steeper than this catch a shadow.
constexpr float kShadowNormalLimit = -0.4f;

// The integer nearest to v, halves to even.
long Nearest(float v)
{
    return std::lrint(v);
}

// The alpha of a surface d below the feet: 255 on the feet, 0 at the reach.
uint32_t ShadowAlpha(float d, float reach)
{
    // Callers keep d between 0 and reach, so the result fits a byte; reach must not be 0. With a
    // reach of 100, a surface 25 below gives 75 * 255 / 100 = 191.25, so 191.
    return uint32_t(Nearest((reach - d) * 255.0f / reach)) & 0xFF;
}

}  // namespace

void InitHeroShadow(HeroShadow& shadow, const float foot[2], cHero* hero, float width, float reach,
                    Orvo::Image* image)
{
    // The caster line is relative to the foot, while the rectangle below is in world coordinates;
    // the segment step uses both.
    shadow.casterX0 = -width / 2;
    shadow.casterY0 = 0;
    shadow.casterX1 = width / 2;
    shadow.casterY1 = 0;
    shadow.foot = {foot[0], foot[1]};
    shadow.sweep = {0, reach};
    shadow.left = foot[0] - width / 2;
    shadow.top = foot[1];
    shadow.right = foot[0] + width / 2;
    shadow.bottom = foot[1] + reach;
    shadow.image = image;
    shadow.hero = hero;
    shadow.reach = reach;
    std::fill(std::begin(shadow.secondColors), std::end(shadow.secondColors), 0u);
    std::fill(std::begin(shadow.colors), std::end(shadow.colors), 0xFFFFFFFFu);
}

void DrawHeroShadow(cHero* hero, const float foot[2], float width, float reach, cWorld* world, Orvo::Image* image)
{
    if (Orvo::gCurrentGraphics == nullptr || world == nullptr || image == nullptr)
        return;
    Orvo::gCurrentGraphics->SetTintImages(true);
    HeroShadow shadow;
    InitHeroShadow(shadow, foot, hero, width, reach, image);
    DrawShadowOnGrid({shadow.left, shadow.top}, {shadow.right, shadow.bottom}, world->GetCollisionGrid(), shadow);
    Orvo::gCurrentGraphics->SetTintImages(false);
}

void DrawShadowOnGrid(const vec2& topLeft, const vec2& bottomRight, cCollisionGrid& grid, HeroShadow& shadow)
{
    ForEachSegmentInRect(grid, topLeft.x, topLeft.y, bottomRight.x, bottomRight.y,
                         [&](cCollisionSegment& segment) {
                             if ((segment.flags & SEGMENT_OFF) == 0)
                                 DrawShadowOnSegment(shadow, segment);
                         });
}

void DrawShadowOnSegment(HeroShadow& shadow, const cCollisionSegment& segment)
{
    // A segment may run in either direction, so its ends are ordered before the overlap test.
    // Merely touching the rectangle counts as overlap.
    const float minX = std::min(segment.x0, segment.x1), maxX = std::max(segment.x0, segment.x1);
    const float minY = std::min(segment.y0, segment.y1), maxY = std::max(segment.y0, segment.y1);
    if (!(minX <= shadow.right && maxX >= shadow.left && minY <= shadow.bottom && maxY >= shadow.top))
        return;

    // Each line is given relative to its own origin, the foot or the segment's first end, and
    // offset joins the two. A wall, whose normal has y 0, fails the limit; a flat floor with y -1
    // passes.
    const vec2 caster[2] = {{shadow.casterX0, shadow.casterY0}, {shadow.casterX1, shadow.casterY1}};
    const vec2 terrain[2] = {{0, 0}, {segment.x1 - segment.x0, segment.y1 - segment.y0}};
    const vec2 offset{shadow.foot.x - segment.x0, shadow.foot.y - segment.y0};
    vec2 normal;
    float t = 1.0f;
    if (!SatSegmentSegment(caster, terrain, offset, shadow.sweep, normal, t) || !(normal.y < kShadowNormalLimit))
        return;

    const int w = shadow.image->GetWidth(), h = shadow.image->GetHeight();
    float L = shadow.left, R = shadow.right;
    // Crops the image where the segment ends inside the shadow, one column per world unit. With a
    // 40 wide image and a shadow from 80 to 120, a segment from 90 to 110 leaves columns 10 to 30.
    long leftCut = 0, rightEdge = w;
    if (minX > L) {
        leftCut = Nearest(minX - L);
        L = minX;
    }
    if (maxX < R) {
        rightEdge = w - Nearest(R - maxX);
        R = maxX;
    }
    if (leftCut >= rightEdge)
        return;

    const float reach = shadow.reach;
    // A level surface has the same distance everywhere, so one alpha and a plain image part are
    // enough. Surfaces above the feet or at the full reach get nothing.
    if (segment.y0 == segment.y1) {
        const float d = segment.y0 - shadow.foot.y;
        if (d < 0 || d >= reach)
            return;
        const vec2 at = shadow.hero->ToScreen(L, segment.y0);
        Orvo::gCurrentGraphics->SetColor(Orvo::Color(255, 255, 255, int(ShadowAlpha(d, reach))));
        Orvo::gCurrentGraphics->SetTintImages(true);
        Orvo::gCurrentGraphics->DrawImagePartF(shadow.image, at.x, at.y - 0.5f * float(h),
                                         Orvo::Rect(int(leftCut), 0, int(rightEdge - leftCut), h));
        return;
    }

    // Heights of the surface at both cut edges, by interpolation along the segment; the direction
    // of the segment does not matter.
    const float dx = segment.x1 - segment.x0, dy = segment.y1 - segment.y0;
    const float yL = segment.y0 + (L - segment.x0) * dy / dx;
    const float yR = segment.y0 + (R - segment.x0) * dy / dx;
    // One end of a slope can lie above the feet or beyond the reach while the other is in range;
    // clamping keeps both alphas within 0 to 255.
    const float dL = std::clamp(yL - shadow.foot.y, 0.0f, reach);
    const float dR = std::clamp(yR - shadow.foot.y, 0.0f, reach);
    const vec2 left = shadow.hero->ToScreen(L, yL), right = shadow.hero->ToScreen(R, yR);
    const float fh = float(h);
    const vec2 quad[4] = {{left.x, left.y - 0.6f * fh},
                          {right.x, right.y - 0.6f * fh},
                          {right.x, right.y + 0.4f * fh},
                          {left.x, left.y + 0.4f * fh}};
    // Alpha sits in the top byte. Only that byte is replaced, so the white set at the start
    // survives from segment to segment.
    const uint32_t aL = ShadowAlpha(dL, reach) << 24, aR = ShadowAlpha(dR, reach) << 24;
    shadow.colors[CORNER_TL] = (shadow.colors[CORNER_TL] & 0x00FFFFFFu) | aL;
    shadow.colors[CORNER_BL] = (shadow.colors[CORNER_BL] & 0x00FFFFFFu) | aL;
    shadow.colors[CORNER_TR] = (shadow.colors[CORNER_TR] & 0x00FFFFFFu) | aR;
    shadow.colors[CORNER_BR] = (shadow.colors[CORNER_BR] & 0x00FFFFFFu) | aR;
    // The crop is passed here as left and right edges, not as a left edge and a width like the
    // Rect above.
    DrawSpriteQuadPart(quad, shadow.colors, shadow.secondColors, shadow.image, false, false, false, float(leftCut), 0,
                       float(rightEdge), fh);
}
