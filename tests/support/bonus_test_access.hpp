// A glow layer of a bonus kind as tests make and read it without the bonus
// INI file: the game fills it through LoadBonusGlow and only the glow
// drawing reads it.
#pragma once

#include <cstdint>

#include "game/world/bonus_type.hpp"

// Each reference is const for a const glow.
struct BonusTestAccess {
    template <class Glow> static auto& Image(Glow& glow) { return glow.image; }
    template <class Glow> static auto& RotatePeriod(Glow& glow) { return glow.rotatePeriod; }
    template <class Glow> static auto& BaseRed(Glow& glow) { return glow.baseRed; }
    template <class Glow> static auto& BaseGreen(Glow& glow) { return glow.baseGreen; }
    template <class Glow> static auto& BaseBlue(Glow& glow) { return glow.baseBlue; }
    template <class Glow> static auto& BaseAlpha(Glow& glow) { return glow.baseAlpha; }
    template <class Glow> static auto& DeltaRed(Glow& glow) { return glow.deltaRed; }
    template <class Glow> static auto& DeltaGreen(Glow& glow) { return glow.deltaGreen; }
    template <class Glow> static auto& DeltaBlue(Glow& glow) { return glow.deltaBlue; }
    template <class Glow> static auto& DeltaAlpha(Glow& glow) { return glow.deltaAlpha; }
    template <class Glow> static auto& ColorPeriod(Glow& glow) { return glow.colorPeriod; }
    template <class Glow> static auto& Size(Glow& glow) { return glow.size; }
};
