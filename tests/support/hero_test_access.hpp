// The hero's state as tests reach it: a case puts the hero in the state it
// starts from (airborne for so many ticks, hanging on a rope, hurt, winning)
// and reads what a step left there. The game reads the few parts it needs
// through the hero's own getters.
#pragma once

#include "game/hero/hero.hpp"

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
};
