// The hero's state as tests reach it: a case puts the hero in the state it
// starts from (airborne for so many ticks, hanging on a rope, hurt, winning,
// a jump held) and reads what a step left there. The game reads the few
// parts it needs through the hero's own getters.
#pragma once

#include "game/hero/hero.hpp"
#include "game/hero/hero_controls.hpp"

// The input a hero's controls latched and the pointer's steering state, as
// references into the controls: a case sets the presses a step reads, or
// reads what tracking the pointer left.
struct HeroControlsState {
    int8_t& horizontal;
    int8_t& previousHorizontal;
    int8_t& vertical;
    int8_t& previousVertical;
    uint8_t& jump;
    uint8_t& previousJump;
    uint8_t& slink;
    uint8_t& previousSlink;
    uint8_t& walk;
    uint8_t& previousWalk;
    cHeroKeySlot (&keys)[kHeroControlSlots];
    int16_t& mouseOffsetX;
    int16_t& mouseOffsetY;
    int16_t& lastMouseX;
    int16_t& lastMouseY;
    uint8_t& holdX;
    uint8_t& holdY;
    int16_t& steerX;
    int16_t& steerY;
    uint8_t& keyboardMode;
    int8_t& keyboardHorizontal;
    int8_t& previousKeyboardHorizontal;
    uint8_t& inputLocked;
};

struct HeroTestAccess {
    static cHeroLand& Land(cHero& hero) { return hero.land; }
    static cHeroSwim& Swim(cHero& hero) { return hero.swim; }
    static cHeroRide& Ride(cHero& hero) { return hero.ride; }
    static cHeroRope& Rope(cHero& hero) { return hero.rope; }
    static cHeroLife& Life(cHero& hero) { return hero.life; }
    static const cHeroLand& Land(const cHero& hero) { return hero.land; }
    static const cHeroSwim& Swim(const cHero& hero) { return hero.swim; }
    static const cHeroRide& Ride(const cHero& hero) { return hero.ride; }
    static const cHeroRope& Rope(const cHero& hero) { return hero.rope; }
    static const cHeroLife& Life(const cHero& hero) { return hero.life; }
    static HeroControlsState Controls(cHeroControls& c)
    {
        return {c.horizontal,   c.previousHorizontal, c.vertical,     c.previousVertical,
                c.jump,         c.previousJump,       c.slink,        c.previousSlink,
                c.walk,         c.previousWalk,       c.keys,         c.mouseOffsetX,
                c.mouseOffsetY, c.lastMouseX,         c.lastMouseY,   c.holdX,
                c.holdY,        c.steerX,             c.steerY,       c.keyboardMode,
                c.keyboardHorizontal,                 c.previousKeyboardHorizontal,
                c.inputLocked};
    }
};
