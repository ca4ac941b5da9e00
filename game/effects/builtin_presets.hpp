// The table of built-in particle presets that every particle system draws
// from. The loading procedure fills it once; from then on it is only read.
#pragma once

#include "game/effects/particle_preset.hpp"

constexpr int kBuiltinParticlePresetCount = 84;

// By slot; null until created (and slots 49 and 50 always).
extern cParticlePreset* gBuiltinParticlePresets[kBuiltinParticlePresetCount];
