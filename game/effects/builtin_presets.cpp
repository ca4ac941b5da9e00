// The built-in particle preset table.
#include "game/effects/builtin_presets.hpp"

cParticlePreset* gBuiltinParticlePresets[kBuiltinParticlePresetCount] = {};
