// The crushers, spikes and mines as tests reach them: a case reads a
// crusher's state, its state timer and its return loop to follow its cycle
// tick by tick, a spike's kind and the emitters its kind runs, and the
// preset a mine shares. The level only creates and runs them; the hero
// meets them through contacts.
#pragma once

#include "game/objects/mine.hpp"
#include "game/objects/press_unit.hpp"
#include "game/objects/spike.hpp"

struct PressUnitFields {
    uint32_t& state;
    int32_t& stateTimer;
    SoundLoop& returnLoop;
};

struct SpikeFields {
    cParticleEmitter (&emitters)[cSpike::kEmitterCount];
    uint8_t& kind;
    int& runningCount;
};

struct HazardTestAccess {
    static PressUnitFields Fields(cPressUnit& unit) { return {unit.state, unit.stateTimer, unit.returnLoop}; }
    static SpikeFields Fields(cSpike& spike) { return {spike.emitters, spike.kind, spike.runningCount}; }
    static cMinePreset*& Preset(cMine& mine) { return mine.preset; }
};

inline PressUnitFields PressOf(cPressUnit* unit) { return HazardTestAccess::Fields(*unit); }
inline SpikeFields SpikeOf(cSpike* spike) { return HazardTestAccess::Fields(*spike); }
inline cMinePreset*& PresetOf(cMine* mine) { return HazardTestAccess::Preset(*mine); }
