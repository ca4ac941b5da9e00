/*
 * Stores a plate icon's layout, starts its animation looping, and later draws the current frame
 * over a quad of the icon's size. Drawing takes its image and frame number from the same player
 * that setup starts.
 */
#include "game/world/animated_sprite.hpp"

#include "game/world/sprite_quad.hpp"

void SetupAnimatedSprite(cAnimDesc* desc, cAnimatedSprite& sprite, int32_t iconX, int32_t iconY, int32_t iconSizeX,
                         int32_t iconSizeY, int32_t plateX, int32_t plateY, Orvo::Image* plate, int32_t textX,
                         int32_t textY, Orvo::Font* font)
{
    sprite.iconX = iconX;
    sprite.iconY = iconY;
    sprite.iconSizeX = iconSizeX;
    sprite.iconSizeY = iconSizeY;
    sprite.plateX = plateX;
    sprite.plateY = plateY;
    sprite.plate = plate;
    sprite.textX = textX;
    sprite.textY = textY;
    sprite.font = font;
    // The description goes in before the start, because the first frame depends on whether that
    // description is reversed.
    SetAnimationDesc(sprite.player, desc, true);
    StartAnimation(sprite.player, 0, true, false);
}

void DrawAnimatedSpriteIcon(const cAnimatedSprite& sprite, float x, float y, uint32_t color)
{
    const cAnimDesc* desc = sprite.player.GetDesc();
    if (desc == nullptr || desc->image == nullptr)
        return;
    const float left = x + float(sprite.iconX), top = y + float(sprite.iconY);
    const float right = left + float(sprite.iconSizeX), bottom = top + float(sprite.iconSizeY);
    const vec2 quad[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const uint32_t colors[4] = {color, color, color, color};
    const uint32_t added[4] = {0, 0, 0, 0};
    // The position counts 1024 to a frame, so the division drops the part-frame: 2560 draws frame
    // 2.
    DrawSpriteQuad(quad, colors, added, desc->image, false, false, false, sprite.player.GetPosition() / 1024);
}
