// The sample data of the bomb birds, the fish warriors and the traps: the
// bomber's preset "ride_bomb.ini" with its bomb, the fish, jumping fish and
// kamikaze presets, "trap.ini" with its eight kinds, the images of all of
// them drawn by code; their test level is levels/rider_trap_level.
#pragma once

#include <string>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

constexpr const char* kRideBombIniPath = "data/objects/ride_bomb/ride_bomb.ini";
constexpr const char* kFishIniPath = "data/objects/fish/fish.ini";
constexpr const char* kJumpFishIniPath = "data/objects/fish/jump_fish.ini";
constexpr const char* kKamikazeIniPath = "data/objects/fly_bird/kamikaze.ini";
constexpr const char* kTrapIniFilePath = "data/objects/trap/trap.ini";
// The images the traps' protos name (their projectiles).
constexpr const char* kConeImageName = "data\\objects\\trap\\cone";
constexpr const char* kAcidImageName = "data\\objects\\trap\\acid";

// The bomber: 48 x 32 box, cruising at 3 with acceleration 0.2, a 16 x 16
// bomb, no sleep animation (a freeze brings it down).
std::string BuildRideBombIni();
// The fish: five animations, a 40 x 24 box centred on its position, bites
// within 20, patrols at 1.5 (3 near the hero), back into its band at 0.1
// per update up to 2, no vertical damping; with a jump reach it leaps at a
// hero above or below it (impulse 4).
std::string BuildFishIni();
// The jumping fish: idle and swim only; leaps with impulse 6, slowing by
// 0.05 going up and falling back at 0.3 per update; tilts while leaping.
std::string BuildJumpFishIni();
// The kamikaze bird: swims only, dives at a hero below it and explodes on
// the terrain.
std::string BuildKamikazeIni();
// The eight trap kinds with their sound names.
std::string BuildTrapIni();

bool AddRiderTrapData(GeneratorContext& ctx);

}  // namespace DataGen
