// The sample data of the enemy base, the projectiles, the rolling items and
// the cannon: the projectile images (arrow, stones), the cannon's barrel and
// base, the barrel and the boulder, and a test enemy kind with its preset
// INI file ("data/objects/test_enemy/test_enemy.ini").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/datagen/sample_data.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace DataGen {

constexpr const char* kTestEnemyIniPath = "data/objects/test_enemy/test_enemy.ini";

// The test enemy's preset: 1.5 damage with a knock-back of (6, 4), a stomp
// bounce of 5 for 300 ms, two to four coins dropped over 45 to 135 degrees.
std::string BuildTestEnemyIni();

// One drawn sprite of the set: its file (lower case, under data/), size and
// pixels (0xAARRGGBB, row by row).
struct EnemySprite {
    std::string path;
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
// The sprites in file order: arrow, cannon shot, thrown stone, barrel,
// cannon base, barrel of the gun, boulder.
std::vector<EnemySprite> DrawEnemySprites();

// Adds every file above to the data set.
bool AddEnemyData(GeneratorContext& ctx);

}  // namespace DataGen
