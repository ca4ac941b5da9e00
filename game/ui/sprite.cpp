/*
 * Draws a sprite in three stages: hooks that set graphics state, the draw callback, and hooks that
 * restore the state. Tint and additive blending are such hook pairs, and the default callback
 * stretches the whole image over the sprite's rectangle.
 */
#include "game/ui/sprite.hpp"

#include <algorithm>
#include <cmath>

#include "framework/graphics/graphics.hpp"

void sSprite::Draw(Orvo::Graphics* g)
{
    // This test also protects the callback, as DrawSpriteImage uses the image without checking it.
    if (!IsVisible() || image == nullptr || drawCallback == nullptr)
        return;
    RunPreDrawHooks(g);
    drawCallback(this, g);
    RunPostDrawHooks(g);
}

void sSprite::RunPreDrawHooks(Orvo::Graphics* g)
{
    for (SpriteHook hook : preDrawHooks)
        hook(this, g);
}

void sSprite::RunPostDrawHooks(Orvo::Graphics* g)
{
    for (SpriteHook hook : postDrawHooks)
        hook(this, g);
}

void TintOnHook(sSprite* sprite, Orvo::Graphics* g)
{
    g->SetTintImages(true);
    // The colour is read at each draw, so later changes to it show without new hooks.
    g->SetColor(sprite->GetColor());
}

void TintOffHook(sSprite*, Orvo::Graphics* g) { g->SetTintImages(false); }

void AdditiveOnHook(sSprite*, Orvo::Graphics* g) { g->SetDrawMode(Orvo::DRAWMODE_ADDITIVE); }

void AdditiveOffHook(sSprite*, Orvo::Graphics* g) { g->SetDrawMode(Orvo::DRAWMODE_NORMAL); }

Orvo::Rect StretchDestination(int x, int y, int width, int height, const Orvo::Graphics* g)
{
    // A negative width moves the corner but stays negative: x 100 and width -40 give x 140.
    if (width < 0)
        x -= width;
    if (height < 0)
        y -= height;
    if (g->scaleX != 1.0f || g->scaleY != 1.0f) {
        // Single-precision, as the drawing is: the corner rounds down and
        // the size up.
        x = int(std::floor((float(x) - g->scaleOriginX) * g->scaleX) + g->scaleOriginX);
        y = int(std::floor((float(y) - g->scaleOriginY) * g->scaleY) + g->scaleOriginY);
        width = int(std::ceil(float(width) * g->scaleX));
        height = int(std::ceil(float(height) * g->scaleY));
    }
    return Orvo::Rect(x, y, width, height);
}

void DrawSpriteImage(sSprite* sprite, Orvo::Graphics* g)
{
    Orvo::Image* image = sprite->GetImage();
    Orvo::Rect dest = StretchDestination(sprite->x, sprite->y, sprite->width, sprite->height, g);
    g->DrawImageStretched(image, dest, Orvo::Rect(0, 0, image->width, image->height));
}

void EnableSpriteTint(sSprite* sprite)
{
    auto& pre = sprite->preDrawHooks;
    // Repeated calls add the pair only once.
    if (std::find(pre.begin(), pre.end(), TintOnHook) != pre.end())
        return;
    pre.push_back(TintOnHook);
    sprite->postDrawHooks.push_back(TintOffHook);
}
