// The short effects behind the game's sound resources: a dozen synthesised
// effects in "data/sound" (WAV, a few Ogg Vorbis), each resource taking the
// one that fits its name (coins chime, explosions crash, jumps rise, hurts
// fall, wings flap, feet step).
#pragma once

#include <string_view>
#include <vector>

#include "tools/datagen/content/synth.hpp"

namespace DataGen {

struct SoundEffect {
    const char* name;  // in data/sound, without extension
    bool ogg;
    ToneSpec tone;
};

// Every effect file of the set.
const std::vector<SoundEffect>& SoundEffects();

// The effect file for a sound resource name ("SOUND_HERO_JUMP0"): the first
// rule whose word the name holds, else a soft swish.
const char* SoundEffectFor(std::string_view resourceName);

}  // namespace DataGen
