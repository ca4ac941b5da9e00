// The rolling items' test level.
#include "tools/datagen/levels/rolling_level.hpp"

#include "game/objects/rolling_item.hpp"
#include "game/objects/rolling_stone.hpp"
#include "tools/datagen/levels/level_files.hpp"
#include "tools/mapwriter/hero_level.hpp"

namespace DataGen {

// Builds a short level with a barrel, a stone and a cannon on flat ground between two walls. The
// layout supplies the positions and the stone's push, so a caller can vary a run without touching
// this code. The ground's picture and its collision are separate: a plain tiled object is drawn,
// while the segments at the end carry the floor, and both use floorY and have to agree.
MapWriter::Map MakeRollingLevel(const RollingLevelLayout& l)
{
    using namespace MapWriter;
    LevelStart start = StartLevel(2000, 1200, LevelLayers::kBackAndPlayer);
    Map& map = start.map;
    const int32_t player = start.player;
    // A null image leaves the image property out altogether, as for the hero.
    const auto moving = [&](int16_t type, const char* image) {
        return AddProto(map, type, image != nullptr ? Touched({String(PROP_IMAGE, image)}) : Touched());
    };
    const uint16_t ground = AddProto(map, kTypePlain, {String(PROP_IMAGE, kHeroLevelGroundImage), Byte(PROP_TILED, 1)});
    const uint16_t hero = moving(kTypeHero, nullptr);
    const uint16_t barrel = moving(kTypeRollingBarell, "data/objects/other/barrel.tga");
    const uint16_t stone = moving(kTypeRollingStone, "data/objects/other/boulder.tga");
    const uint16_t cannon = moving(kTypeCannon, "data/objects/other/cannon.tga");

    AddObject(map, ground, player, -1000, l.floorY, 2000, 128);
    AddObject(map, hero, player, l.heroX, l.floorY - 4, 0, 0);
    // The offset of 48 equals the height, so the barrel, like the stone after it, starts resting
    // on the floor.
    AddObject(map, barrel, player, l.barrelX, l.floorY - 48, 48, 48, {Byte(PROP_ROLLING_ITEM_KIND, 0)});
    AddObject(map, stone, player, l.stoneX, l.floorY - 48, 48, 48,
              {I16(PROP_ROLLING_STONE_PUSH_X, l.stonePushX), I16(PROP_ROLLING_STONE_PUSH_Y, 0),
               U32(PROP_ROLLING_STONE_START_DELAY, l.stoneDelayMs),
               U32(PROP_ROLLING_STONE_PUSH_DURATION, l.stonePushMs), Byte(PROP_ROLLING_ITEM_KIND, 1)});
    // The offsets are minus half of the 64 x 48 box, which centres the cannon on its position.
    AddObject(map, cannon, player, l.cannonX, l.cannonY, 64, 48,
              {Float(PROP_OFFSET_X, -32), Float(PROP_OFFSET_Y, -24)});

    // Solid (1) and dusty (2) ground; walls facing into the level.
    map.segments.push_back({-1000, l.floorY, 1000, l.floorY, 0, 0x3, 0});
    // The walls stand 100 inside the floor's ends. This one runs downwards and the right one
    // upwards; that direction makes them face inwards, so swapping the end points would turn a
    // wall round.
    map.segments.push_back({-900, l.floorY - 400, -900, l.floorY, 1, 0x1, 0});
    map.segments.push_back({900, l.floorY, 900, l.floorY - 400, 2, 0x1, 0});
    return start.map;
}

bool AddRollingLevel(GeneratorContext& ctx)
{
    // No look is given, so the level gets the plain meadow ground.
    AddLevelWithGround(ctx, "data/maps/rolling_test", MakeRollingLevel());
    return true;
}

}  // namespace DataGen
