// The sample data of the rider and swimmer kinds the harbour level places
// beside the bomber and the fish: the bird, fish and shark riders
// ("ride_bird.ini", "ride_fish.ini", "ride_shark.ini") and the shark and
// flying bird swimmers ("shark.ini", "fly_bird.ini"), with their sprites
// drawn by code.
#pragma once

#include <string>

#include "tools/datagen/sample_data.hpp"

namespace DataGen {

constexpr const char* kRideBirdIniPath = "data/objects/ride_bomb/ride_bird.ini";
constexpr const char* kRideFishIniPath = "data/objects/fish/ride_fish.ini";
constexpr const char* kRideSharkIniPath = "data/objects/shark/ride_shark.ini";
constexpr const char* kSharkIniPath = "data/objects/shark/shark.ini";
constexpr const char* kFlyBirdIniPath = "data/objects/fly_bird/fly_bird.ini";

// A brown bird carrying the bomber's bomb, slower than the bomber, that
// dozes on the wing when put to sleep.
std::string BuildRideBirdIni();
// A green fish carrying a bomb across the water, drawn at 0.9.
std::string BuildRideFishIni();
// A grey shark carrying a bomb; no sleep animation, so a freeze brings it
// down.
std::string BuildRideSharkIni();
// The shark swimmer: the fish's states with a longer bite and more speed,
// no leaps.
std::string BuildSharkIni();
// The flying bird swimmer: keeps its band in the air and swoops at a hero
// below it.
std::string BuildFlyBirdIni();

bool AddRiderKindsData(GeneratorContext& ctx);

}  // namespace DataGen
