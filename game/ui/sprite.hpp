// The image sprite sSprite of the UI database, the base of every sprite
// class: its image stretched into its rectangle between chains of pre-draw
// and post-draw hooks, and the hooks that tint and add.
#pragma once

#include <string>
#include <vector>

#include "framework/base/color.hpp"
#include "framework/base/rect.hpp"
#include "framework/graphics/transform.hpp"
#include "game/ui/object.hpp"

class sSprite;
struct ObjectKeys;
struct UiTestAccess;

// A drawing step of a sprite.
using SpriteHook = void (*)(sSprite* sprite, Orvo::Graphics* g);

class sSprite : public sObject {
public:
    // Only when visible, with an image and a draw callback: the pre-draw
    // hooks, the callback, the post-draw hooks.
    void Draw(Orvo::Graphics* g) override;
    virtual void RunPreDrawHooks(Orvo::Graphics* g);
    virtual void RunPostDrawHooks(Orvo::Graphics* g);

    Orvo::Image* GetImage() const { return image; }
    void SetImage(Orvo::Image* i) { image = i; }
    const Orvo::Color& GetColor() const { return color; }
    // The colour keeps its hue and takes the alpha.
    void SetAlpha(int alpha) { color = Orvo::Color(color, alpha); }

protected:
    Orvo::Image* image = nullptr;  // owned by the UI database
    Orvo::Color color;             // black until the properties are applied

private:
    friend struct ObjectKeys;
    friend struct UiTestAccess;
    friend void EnableSpriteTint(sSprite* sprite);

    std::string drawMode;  // "ADD" draws additively
    Orvo::Transform2D transform;
    std::vector<SpriteHook> preDrawHooks;
    SpriteHook drawCallback = nullptr;
    std::vector<SpriteHook> postDrawHooks;
};

// Tinting on with the sprite's colour / off.
void TintOnHook(sSprite* sprite, Orvo::Graphics* g);
void TintOffHook(sSprite* sprite, Orvo::Graphics* g);
// Draw mode 1 (additive) / 0 (normal).
void AdditiveOnHook(sSprite* sprite, Orvo::Graphics* g);
void AdditiveOffHook(sSprite* sprite, Orvo::Graphics* g);
// The whole image stretched into the sprite's rectangle.
void DrawSpriteImage(sSprite* sprite, Orvo::Graphics* g);

// Gives a sprite the tint hooks unless it has them, so that a colour set at
// run time shows.
void EnableSpriteTint(sSprite* sprite);

// Where an object's rectangle lands for a stretched draw: a negative width
// or height starts at the far edge and mirrors; under a Graphics scale other
// than 1 the corner is scaled about the scale origin and rounded down, the
// size rounded up.
Orvo::Rect StretchDestination(int x, int y, int width, int height, const Orvo::Graphics* g);
