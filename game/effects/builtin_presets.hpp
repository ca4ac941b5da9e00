// The table of built-in particle presets that every particle system draws
// from. The loading procedure fills it once; from then on it is only read.
#pragma once

#include <cstdint>
#include <string>

#include "game/effects/particle_preset.hpp"

constexpr int kBuiltinParticlePresetCount = 84;

// By slot; null until created (and slots 49 and 50 always).
extern cParticlePreset* gBuiltinParticlePresets[kBuiltinParticlePresetCount];

// The preset in a slot; null for an empty slot or an index outside the table.
inline const cParticlePreset* BuiltinPreset(int index)
{
    return index >= 0 && index < kBuiltinParticlePresetCount ? gBuiltinParticlePresets[index] : nullptr;
}

// The dust presets come in groups by a level's stage: of the group starting
// at `first`, stage 0 and stages above 3 take `first`, stages 1 and 2
// `first` + 3, stage 3 `first` + 6.
inline int StageDustPreset(uint8_t stage, int first)
{
    if (stage == 1 || stage == 2)
        return first + 3;
    if (stage == 3)
        return first + 6;
    return first;
}

// Finds a preset image by its key in the game's image table; null when the
// key is missing or its image cannot be loaded. The UI database supplies it
// at start-up; this layer never reaches the database itself.
using PresetImageLookup = Orvo::Image* (*)(const std::string& key);

// Builds every preset of the table, taking its image from the lookup (none
// without one). A preset whose image is not found keeps a null image: its
// particles live and move but are not drawn. Presets made before are
// deleted first.
void CreateBuiltinParticlePresets(PresetImageLookup lookup);
// Deletes every preset; all slots null.
void DestroyBuiltinParticlePresets();

// The twenty image keys the presets use.
constexpr int kBuiltinPresetImageKeyCount = 20;
extern const char* const kBuiltinPresetImageKeys[kBuiltinPresetImageKeyCount];
