// An animation player's, an animated icon's and an action unit's state as
// tests set it up and read it: a case puts a player at a frame or count of
// loops without playing it there, reads the layout an icon was set up with
// or lets a unit's box stay put. The game plays them through the animation
// functions and reads their getters.
#pragma once

#include <cstdint>

#include "game/world/anim_desc.hpp"
#include "game/world/action_unit.hpp"
#include "game/world/animated_sprite.hpp"

struct AnimTestAccess {
    static cAnimDesc*& Desc(cAnimPlayer& player) { return player.desc; }
    static int32_t& Position(cAnimPlayer& player) { return player.position; }
    static int32_t& End(cAnimPlayer& player) { return player.end; }
    static uint8_t& Flags(cAnimPlayer& player) { return player.flags; }
    static int32_t& Loops(cAnimPlayer& player) { return player.loops; }
    static int32_t& PreviousLoops(cAnimPlayer& player) { return player.previousLoops; }
    static float& ScaleX(cAnimPlayer& player) { return player.scaleX; }
    static float& ScaleY(cAnimPlayer& player) { return player.scaleY; }
    static float& Speed(cAnimPlayer& player) { return player.speed; }

    static cAnimPlayer& Player(cAnimatedSprite& sprite) { return sprite.player; }
    static cAnimPlayer& Player(cActionUnit& unit) { return unit.player; }
    static uint8_t& BoxFollowsAnimation(cActionUnit& unit) { return unit.boxFollowsAnimation; }
    static uint8_t& Action(cActionUnit& unit) { return unit.action; }
    static int32_t IconX(const cAnimatedSprite& sprite) { return sprite.iconX; }
    static int32_t IconSizeX(const cAnimatedSprite& sprite) { return sprite.iconSizeX; }
    static int32_t IconSizeY(const cAnimatedSprite& sprite) { return sprite.iconSizeY; }
};
