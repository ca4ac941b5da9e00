#include "tools/datagen/levels/stage_levels.hpp"

#include <vector>

#include "game/effects/water_objects.hpp"
#include "game/hero/hero.hpp"
#include "game/objects/box.hpp"
#include "game/objects/static_coin.hpp"
#include "tools/datagen/content/enemy_data.hpp"
#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/content/platforms_data.hpp"
#include "tools/datagen/content/rider_trap_data.hpp"
#include "tools/datagen/content/stage_scenery.hpp"
#include "tools/datagen/content/warrior_data.hpp"
#include "tools/datagen/levels/level_files.hpp"
#include "tools/datagen/levels/rolling_level.hpp"
#include "tools/datagen/levels/rider_trap_level.hpp"
#include "tools/datagen/levels/objects_level.hpp"
#include "tools/mapwriter/ground_sprites.hpp"
#include "tools/mapwriter/hero_level.hpp"
#include "tools/mapwriter/map_pieces.hpp"
#include "tools/mapwriter/stair_chain.hpp"

namespace DataGen {

using namespace MapWriter;

namespace {


}  // namespace

void AddPickups(Map& map, int32_t layer, uint8_t kind, const std::vector<std::array<float, 2>>& points,
                uint16_t number)
{
    const uint16_t coin = AddProto(map, kTypeStaticCoin, Touched());
    for (const auto& p : points)
        AddObject(map, coin, layer, p[0], p[1], 24, 24,
                  {Byte(PROP_STATIC_COIN_KIND, kind), U16(PROP_STATIC_COIN_LUCKY_STAR_NUMBER, number++)});
}

std::vector<std::array<float, 2>> Row(float left, float step, int count, float y)
{
    std::vector<std::array<float, 2>> points;
    for (int i = 0; i < count; ++i)
        points.push_back({left + step * float(i), y});
    return points;
}

void PlaceHero(Map& map, float x, float feetY)
{
    for (uint16_t number : ObjectsOfType(map, kTypeHero)) {
        Object& hero = map.objects[size_t(number - 1)];
        for (Property& property : hero.properties) {
            if (property.id == PROP_X)
                property = Float(PROP_X, x);
            else if (property.id == PROP_Y)
                property = Float(PROP_Y, feetY);
        }
    }
}

void AddBoxes(Map& map, int32_t layer, const std::vector<std::array<float, 2>>& points)
{
    const uint16_t box = AddProto(map, kTypeBox, Touched({String(PROP_IMAGE, "data/objects/bonus/box.png")}));
    for (const auto& p : points)
        AddObject(map, box, layer, p[0], p[1], 32, 32, {Byte(PROP_BOX_KIND, 0)});
}

void AddCheckpoint(Map& map, int32_t layer, float x, float floorY)
{
    AddObject(map, AddProto(map, kTypeCheckpoint, Touched()), layer, x, floorY - 48.0f, 48, 48);
}

MapWriter::Map MakeCoastLevel()
{
    // The bank at -20 (dry: the water lies below 0), a pond from -700 to 700
    // whose bottom is at 200, and the far bank to the gate.
    constexpr float kBank = -20, kBottom = 200, kHalf = 3300;
    Map map = MakeRiderTrapLevel();
    map.width = int32_t(kHalf * 2);
    map.settings[0] = LEVEL_HAS_WATER | LEVEL_WATER_SURFACE;
    // Its floor at 500 comes to 100, the fish into the pond.
    MoveMap(map, 0, -400);
    PlaceHero(map, -1400, kBank - 4.0f);
    map.segments = {
        {-kHalf, kBank, -700, kBank, 0, SEGMENT_SOLID, 0},      {-700, kBank, -400, kBottom, 1, SEGMENT_SOLID, 0},
        {-400, kBottom, 400, kBottom, 2, SEGMENT_SOLID, 0},    {400, kBottom, 700, kBank, 3, SEGMENT_SOLID, 0},
        {700, kBank, kHalf, kBank, 4, SEGMENT_SOLID, 0},
        // A rock hanging from the top over the far bank before the gate:
        // its sides and its ceiling, 170 above the bank.
        {950, -190, 950, -600, 5, SEGMENT_SOLID, 0},           {1200, -600, 1200, -190, 6, SEGMENT_SOLID, 0},
        {1200, -190, 950, -190, 7, SEGMENT_SOLID, 0},
    };
    const int32_t player = 1;
    // The pond's border at the water line (the decor's image); no plane
    // seen from above: its near edge would lie over the banks.
    const uint16_t water = AddProto(map, kTypeWaterBorder, Updated({String(PROP_IMAGE, "data/images/decor_water.png")}));
    AddObject(map, water, player, -700, 0, 1400, 20);

    // The rolling items and the cannon behind the hero's start (their
    // level's floor is at 200), without that level's hero, walls and floor.
    PieceOptions rolling;
    rolling.dx = -2300;
    rolling.dy = kBank - 200.0f;
    rolling.dropTypeObjects = true;
    rolling.dropType = kTypeHero;
    rolling.dropWalls = true;
    RollingLevelLayout layout;
    Map piece = MakeRollingLevel(layout);
    piece.segments.clear();
    // Its floor's test tile is left undrawn: the bank's drawn ground shows.
    for (Proto& proto : piece.protos)
        for (Property& property : proto.properties)
            if (property.id == PROP_IMAGE && property.value == String(PROP_IMAGE, kHeroLevelGroundImage).value)
                property = String(PROP_IMAGE, "");
    AppendPiece(map, piece, rolling);

    AddPickups(map, player, 0, Row(-1300, 80, 6, kBank - 40.0f));
    AddPickups(map, player, 2, Row(-300, 100, 6, kBottom - 60.0f));
    AddPickups(map, player, kLuckyStar, {{0, kBottom - 60.0f}, {1100, kBank - 40.0f}});
    AddCheckpoint(map, player, 800, kBank);
    AddExitGate(map, player, 1300, kBank - 128.0f);
    // The pond's water under its surface, down to the bottom.
    AddWaterBody(map, -700, 700, 0, kBottom);
    return map;
}

bool AddCoastTestLevel(GeneratorContext& ctx)
{
    AddLevelWithGround(ctx, "data/maps/coast_test", MakeCoastLevel(), 1);
    return true;
}

}  // namespace DataGen
