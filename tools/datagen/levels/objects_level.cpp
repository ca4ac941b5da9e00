// The level objects' level and the exit gate.
#include "tools/datagen/levels/objects_level.hpp"

#include "game/objects/box.hpp"
#include "game/objects/static_coin.hpp"
#include "tools/datagen/content/ground_data.hpp"
#include "tools/datagen/content/stage_scenery.hpp"
#include "tools/datagen/levels/level_files.hpp"

namespace DataGen {

// Builds the objects' test level and the exit gate, which is a function of its own so that it can
// be put into any map. AddExitGate registers its own three prototypes on the map it is given and
// then places a folder with the gate and flag as children. MakeObjectsLevel places everything
// else, calls AddExitGate for the gate and lays the floor with a gap for the pit. AddObjectsLevel
// shades that pit and passes the level to AddLevelWithGround.
void AddExitGate(MapWriter::Map& map, int32_t layer, float x, float y)
{
    using namespace MapWriter;
    const uint16_t folder = AddProto(map, kTypeFolder);
    const uint16_t gate = AddProto(map, kTypeEntrance, Touched({String(PROP_IMAGE, "data/objects/entrance/wall.png")}));
    const uint16_t flag = AddProto(map, kTypeEntranceFlag, Updated());
    // The folder goes in before its children because they need its index as their parent. It has
    // no layer (-1) and an empty box.
    const uint16_t gateFolder = AddObject(map, folder, -1, 0, 0, 0, 0);
    AddObject(map, gate, layer, x, y, 128, 128);
    // objects.back() is the object just added, so this must directly follow its AddObject. The
    // index is narrowed to 16 signed bits and has to stay within 32767.
    map.objects.back().header.parent = int16_t(gateFolder);
    // The flag is 32 wide and starts 40 left of the gate, leaving a gap of 8: with x = 1300 it
    // covers 1260 to 1292.
    AddObject(map, flag, layer, x - 40.0f, y, 32, 128);
    map.objects.back().header.parent = int16_t(gateFolder);
}

MapWriter::Map MakeObjectsLevel(const ObjectsLevelLayout& l)
{
    using namespace MapWriter;
    LevelStart start = StartLevel(3200, 1200);
    Map& map = start.map;
    const int32_t player = start.player;

    // Every object here is updated; those the hero touches collide with
    // their whole box.
    const uint16_t hero = AddProto(map, kTypeHero, Touched());
    const uint16_t coin = AddProto(map, kTypeStaticCoin, Touched());
    const uint16_t box = AddProto(map, kTypeBox, Touched({String(PROP_IMAGE, "data/objects/bonus/box.png")}));
    const uint16_t folder = AddProto(map, kTypeFolder);
    const uint16_t secret = AddProto(map, kTypeSecretTrigger, Updated());
    const uint16_t checkpoint = AddProto(map, kTypeCheckpoint, Touched());
    const uint16_t lose = AddProto(map, kTypeLoseTrigger, Touched());

    AddObject(map, hero, player, l.heroX, l.heroY, 40, 60);
    // Coins stand 100 apart from x = -1200, so the five default kinds end at -800. Each coin's
    // index is also written as its lucky star number, whatever its kind.
    for (size_t i = 0; i < l.coinKinds.size(); ++i)
        AddObject(map, coin, player, -1200.0f + 100.0f * float(i), l.floorY - 40.0f, 24, 24,
                  {Byte(PROP_STATIC_COIN_KIND, l.coinKinds[i]), U16(PROP_STATIC_COIN_LUCKY_STAR_NUMBER, uint16_t(i))});
    AddObject(map, box, player, l.boxX, l.boxY, 32, 32, {Byte(PROP_BOX_KIND, 0)});

    const uint16_t secretFolder = AddObject(map, folder, -1, 0, 0, 0, 0);
    // Each trigger is 60 wide and the second starts where the first ends, so together they cover
    // -400 to -280 without a gap.
    for (float x : {-400.0f, -340.0f}) {
        AddObject(map, secret, player, x, l.floorY - 120.0f, 60, 120);
        map.objects.back().header.parent = int16_t(secretFolder);
    }
    AddObject(map, checkpoint, player, l.checkpointX, l.checkpointY, 48, 48);
    // As wide as the pit and starting 60 below the floor line, so the hero has to drop into the
    // pit to touch it.
    AddObject(map, lose, player, l.pitLeft, l.floorY + 60.0f, l.pitRight - l.pitLeft, 100);

    AddExitGate(map, player, l.gateX, l.gateY);

    const float half = float(map.width) / 2.0f;
    const float bottom = l.floorY + 300.0f;
    // The segments run left to right: floor, down the pit's left side, up its right side, floor.
    // The pit has no bottom segment, so nothing here stops a fall before the lose trigger.
    map.segments.push_back({-half, l.floorY, l.pitLeft, l.floorY, 0, 1, 0});
    map.segments.push_back({l.pitLeft, l.floorY, l.pitLeft, bottom, 1, 1, 0});
    map.segments.push_back({l.pitRight, bottom, l.pitRight, l.floorY, 2, 1, 0});
    map.segments.push_back({l.pitRight, l.floorY, half, l.floorY, 3, 1, 0});
    return start.map;
}

bool AddObjectsLevel(GeneratorContext& ctx)
{
    // The pit reads as a hole: its dark inside from the floor down past
    // the map's bottom (the earth beside it is drawn as deep), behind the
    // ground.
    const ObjectsLevelLayout layout;
    MapWriter::Map level = MakeObjectsLevel(layout);
    // Uses the same layout as the map, so the shade matches the pit's edges. It must be added
    // before the next call, which encodes the level.
    AddPitShade(level, layout.pitLeft, layout.pitRight, layout.floorY, layout.floorY + 600.0f);
    AddLevelWithGround(ctx, "data/maps/objects_test", std::move(level), 0);
    return true;
}

}  // namespace DataGen
