// The shared explosion recipes: one of ten kinds turned into a set of
// started emitters (and for the bomb a sound) around an object, and the
// sparkle that marks where a rain coin appears.
#pragma once

#include <cstdint>

#include "game/world/math_helpers.hpp"

class cInstance;
class cParticleSystem;

// Explosion kinds with a recipe: 1 wood, 2 stone, 4 bomb, 5 to 10 sparks
// and dust; any other kind starts nothing.
void SpawnExplosion(uint8_t kind, cInstance* object, cParticleSystem* system);
// Two short emitters at a rain coin's position: a ring of sparks drawn in
// towards it and a glow at the point.
void SpawnRainSparkle(cParticleSystem* system, const vec2& position);
