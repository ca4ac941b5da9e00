// An animated icon of a HUD plate: the plate image with its text point and
// font, and the icon's animation with its place and size on the plate.
#pragma once

#include <cstdint>

#include "game/world/anim_desc.hpp"

namespace Orvo {
class Font;
class Image;
}  // namespace Orvo

class cAnimatedSprite {
public:
    // What the HUD draws around the icon: the plate and the text's place
    // and font.
    Orvo::Image* GetPlate() const { return plate; }
    int32_t GetPlateX() const { return plateX; }
    int32_t GetPlateY() const { return plateY; }
    int32_t GetTextX() const { return textX; }
    int32_t GetTextY() const { return textY; }
    Orvo::Font* GetFont() const { return font; }
    const cAnimPlayer& GetPlayer() const { return player; }
    // One tick of the icon's animation.
    void Step() { StepAnimation(player); }

private:
    friend void SetupAnimatedSprite(cAnimDesc* desc, cAnimatedSprite& sprite, int32_t iconX, int32_t iconY,
                                    int32_t iconSizeX, int32_t iconSizeY, int32_t plateX, int32_t plateY,
                                    Orvo::Image* plate, int32_t textX, int32_t textY, Orvo::Font* font);
    friend void DrawAnimatedSpriteIcon(const cAnimatedSprite& sprite, float x, float y, uint32_t color);
    friend struct AnimTestAccess;

    int32_t iconX = 0, iconY = 0;          // from the plate's point
    int32_t iconSizeX = 0, iconSizeY = 0;  // the quad the frame is drawn on
    cAnimPlayer player;                    // plays the description it was set up with
    int32_t plateX = 0, plateY = 0;
    Orvo::Image* plate = nullptr;
    int32_t textX = 0, textY = 0;
    Orvo::Font* font = nullptr;
};

// Copies the layout and starts the description playing in a loop from
// frame 0 (from the last frame, backwards, for a reversed description). The
// description is not copied: it must outlive the sprite's use.
void SetupAnimatedSprite(cAnimDesc* desc, cAnimatedSprite& sprite, int32_t iconX, int32_t iconY, int32_t iconSizeX,
                         int32_t iconSizeY, int32_t plateX, int32_t plateY, Orvo::Image* plate, int32_t textX,
                         int32_t textY, Orvo::Font* font);

// The icon's current frame on a quad of the icon's size at (x, y) plus the
// icon offset, in one colour (packed ARGB); nothing without an image.
void DrawAnimatedSpriteIcon(const cAnimatedSprite& sprite, float x, float y, uint32_t color);
