// The sample data of the ground warriors and the static hazards: every
// warrior kind's INI file and animation strips (the dog, a simple kind with
// idle0, move and hit_start only; the archer, a full kind with all 18
// animations that shoots arrows and sleeps; a panda and a turtle that sleep,
// a hyena and a jaguar that chase, the jaguar pouncing, a hippo that lobs
// stones, a beaver that throws them in bursts, a hedgehog that rolls into a
// spinning ball), the mine's "mine.ini" and strip, the crusher's block, the
// spikes' row; the level that holds the dog, the archer and the hazards is
// levels/hazard_level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/content/enemy_data.hpp"
#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

constexpr const char* kDogIniPath = "data/objects/dog/dog.ini";
constexpr const char* kArcherIniPath = "data/objects/archer/archer.ini";
constexpr const char* kMineIniFile = "data/objects/mine/mine.ini";
constexpr const char* kPressImage = "data/objects/press/press.tga";
constexpr const char* kSpikeImage = "data/objects/spike/spike.tga";

// The dog: idle0, move and hit_start; patrols, bites at 30 pixels, drops
// two to four coins.
std::string BuildDogIni();
// The archer: all 18 animations, arrows (throw_id 2) at up to 300 pixels,
// asleep until the hero comes within 250 pixels.
std::string BuildArcherIni();
// "mine.ini": the section "idle".
std::string BuildMineIni();

// Every image of the set, in file order; strips stack their cels
// vertically.
std::vector<EnemySprite> DrawWarriorImages();

// Adds every file above to the data set.
bool AddWarriorData(GeneratorContext& ctx);

}  // namespace DataGen
