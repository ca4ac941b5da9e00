// The hazards' test level.
#include "tools/datagen/levels/hazard_level.hpp"

#include <string>

#include "game/objects/enemy_unit.hpp"
#include "game/objects/mine.hpp"
#include "game/objects/press_unit.hpp"
#include "game/objects/spike.hpp"
#include "game/objects/warrior.hpp"
#include "tools/datagen/content/warrior_data.hpp"
#include "tools/datagen/levels/level_files.hpp"

namespace DataGen {

namespace {

using MapWriter::Byte;
using MapWriter::I16;
using MapWriter::String;
using MapWriter::U16;
using MapWriter::U32;

}  // namespace

// Builds the hazards' test level in memory and hands it on to be written. MakeHazardLevel fills
// one map in a fixed order: prototypes first, because AddObject takes the index AddProto returned,
// then the placed objects, then the collision segments. Positions come from the layout or are
// offsets from it, so moving floorY moves what stands on the floor too. AddHazardLevel runs it
// with the default layout and passes the result to AddLevelWithGround, which adds the closing
// edges and ground sprites and encodes both files.
MapWriter::Map MakeHazardLevel(const HazardLevelLayout& l)
{
    using MapWriter::AddObject;
    using MapWriter::AddProto;
    // The map lives inside start and is only referenced below, so start has to stay alive until
    // the return.
    MapWriter::LevelStart start = MapWriter::StartLevel(3200, 1200, MapWriter::LevelLayers::kBackAndPlayer);
    MapWriter::Map& map = start.map;
    const int32_t player = start.player;

    // Every object here is updated and touches with its whole box.
    using MapWriter::Touched;
    const uint16_t hero = AddProto(map, kTypeHero, Touched());
    const uint16_t warrior = AddProto(map, kTypeWarrior, Touched());
    const uint16_t mine = AddProto(map, kTypeMine, Touched());
    // Both crushers share this prototype and differ only in x and phase. One cycle is 800 + 300 +
    // 1500 + 1000 = 3600 ms, so the second one's offset of 1800 is half of it. Change the offset
    // along with the times.
    const uint16_t press = AddProto(map, kTypePressUnit, Touched({String(PROP_IMAGE, kPressImage)}));
    const uint16_t spikes =
        AddProto(map, kTypeSpike, Touched({String(PROP_IMAGE, kSpikeImage), Byte(PROP_TILED, 1)}));
    const uint16_t jet = AddProto(map, kTypeSpike, Touched());

    AddObject(map, hero, player, l.heroX, l.floorY - 4.0f, 40, 60);
    // The sign of the patrol extent gives the side: the dog's 200 goes right, while the archer's
    // -150 goes left.
    AddObject(map, warrior, player, l.dogX, l.floorY, 48, 48,
              {Byte(PROP_WARRIOR_KIND, 0), I16(PROP_ENEMY_PATROL_EXTENT_X, l.dogPatrol),
               U32(PROP_WARRIOR_IDLE_TIME, l.dogIdleTime)});
    AddObject(map, warrior, player, l.archerX, l.floorY, 48, 48,
              {Byte(PROP_WARRIOR_KIND, 3), I16(PROP_ENEMY_PATROL_EXTENT_X, -150), U32(PROP_WARRIOR_IDLE_TIME, 1500)});
    AddObject(map, mine, player, l.mineX, l.mineY, 32, 32,
              {I16(PROP_MINE_AMPLITUDE_X, 40), I16(PROP_MINE_AMPLITUDE_Y, 30), I16(PROP_MINE_HALF_PERIOD_X, 2000),
               I16(PROP_MINE_HALF_PERIOD_Y, 2000)});
    // Two crushers side by side, half a cycle apart.
    for (int i = 0; i < 2; ++i)
        AddObject(map, press, player, l.pressX + 64.0f * float(i), l.pressY, 64, 64,
                  {I16(PROP_PRESS_UNIT_STROKE_Y, 150), U16(PROP_PRESS_UNIT_PRESS_TIME, 800),
                   U16(PROP_PRESS_UNIT_RETURN_TIME, 1500), U16(PROP_PRESS_UNIT_HOLD_TIME, 300),
                   U16(PROP_PRESS_UNIT_WAIT_TIME, 1000), U16(PROP_PRESS_UNIT_PHASE_OFFSET, uint16_t(1800 * i)),
                   Byte(PROP_PRESS_UNIT_START_STATE, 0)});
    // The row and the jet are one object type told apart by the kind byte. They need two
    // prototypes because only the row has a tiled image.
    AddObject(map, spikes, player, l.spikeX, l.floorY - 16.0f, 64, 16, {Byte(PROP_SPIKE_KIND, 0)});
    AddObject(map, jet, player, l.jetX, l.floorY - 16.0f, 48, 16, {Byte(PROP_SPIKE_KIND, 1)});

    const float half = float(map.width) / 2.0f;
    // x is 0 in the middle of the map, so a width of 3200 gives a floor from -1600 to 1600.
    map.segments.push_back({-half, l.floorY, half, l.floorY, 0, 1, 0});
    map.segments.push_back({-half, l.floorY, -half, l.floorY - 600.0f, 1, 1, 0});
    map.segments.push_back({half, l.floorY - 600.0f, half, l.floorY, 2, 1, 0});
    return start.map;
}

bool AddHazardLevel(GeneratorContext& ctx)
{
    const std::string path = kHazardLevelPath;
    // The last four characters, ".map", are cut off because AddLevelWithGround appends ".map" and
    // ".wrf" itself.
    AddLevelWithGround(ctx, path.substr(0, path.size() - 4), MakeHazardLevel());
    return true;
}

}  // namespace DataGen
