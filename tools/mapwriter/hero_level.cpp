// The hero's test level.
#include "tools/mapwriter/hero_level.hpp"

namespace MapWriter {

// Builds the level twice over from one layout: tiled sprites that are only seen, and collision
// segments that carry and stop the hero. Nothing links the two except the shared layout values, so
// a changed position must reach both. Protos are made before the objects because each object names
// its proto by the index AddProto returned.
Map MakeHeroTestLevel(const HeroLevelLayout& l)
{
    LevelStart start = StartLevel(l.width, l.height, LevelLayers::kBackAndPlayer);
    Map& map = start.map;
    const int32_t player = start.player;
    const auto tiles = [&](const char* image) {
        return AddProto(map, kTypePlain, {String(PROP_IMAGE, image), Byte(PROP_TILED, 1)});
    };
    const uint16_t ground = tiles(kHeroLevelGroundImage);
    const uint16_t platform = tiles(kHeroLevelPlatformImage);
    const uint16_t wall = tiles(kHeroLevelWallImage);
    const uint16_t hero = AddProto(map, kTypeHero, Updated());

    // World x is counted from the middle of the map, so the default width of 2000 runs from -1000
    // to 1000.
    const float half = float(l.width) / 2;
    const float wallWidth = 64;
    AddObject(map, ground, player, -half, l.floorY, float(l.width), 128);
    AddObject(map, platform, player, l.platformLeft, l.platformY, l.platformRight - l.platformLeft, 24);
    // The left wall's picture ends at its segment and the right one's begins there: by default x
    // -964 to -900, and 600 high (200 - -400).
    AddObject(map, wall, player, l.wallLeftX - wallWidth, l.wallTopY, wallWidth, l.floorY - l.wallTopY);
    AddObject(map, wall, player, l.wallRightX, l.wallTopY, wallWidth, l.floorY - l.wallTopY);
    AddObject(map, hero, player, l.heroX, l.heroY, 0, 0);

    // Segment flag 1: solid. The one-way platform is drawn left to right so
    // that it carries from above; the walls face into the level.
    map.segments.push_back({-half, l.floorY, half, l.floorY, 0, l.floorFlags, 0});
    map.segments.push_back({l.platformLeft, l.platformY, l.platformRight, l.platformY, 1, 0, 0});
    map.segments.push_back({l.wallLeftX, l.floorY, l.wallLeftX, l.wallTopY, 2, 1, 0});
    map.segments.push_back({l.wallRightX, l.wallTopY, l.wallRightX, l.floorY, 3, 1, 0});
    return start.map;
}

}  // namespace MapWriter
