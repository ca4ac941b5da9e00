// The hazards' test level.
#include "tools/datagen/levels/hazard_level.hpp"

#include <string>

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

MapWriter::Map MakeHazardLevel(const HazardLevelLayout& l)
{
    using MapWriter::AddObject;
    using MapWriter::AddProto;
    MapWriter::LevelStart start = MapWriter::StartLevel(3200, 1200, MapWriter::LevelLayers::kBackAndPlayer);
    MapWriter::Map& map = start.map;
    const int32_t player = start.player;

    // Every object here is updated and touches with its whole box.
    using MapWriter::Touched;
    const uint16_t hero = AddProto(map, kTypeHero, Touched());
    const uint16_t warrior = AddProto(map, kTypeWarrior, Touched());
    const uint16_t mine = AddProto(map, kTypeMine, Touched());
    const uint16_t press = AddProto(map, kTypePressUnit, Touched({String(PROP_IMAGE, kPressImage)}));
    const uint16_t spikes =
        AddProto(map, kTypeSpike, Touched({String(PROP_IMAGE, kSpikeImage), Byte(PROP_TILED, 1)}));
    const uint16_t jet = AddProto(map, kTypeSpike, Touched());

    AddObject(map, hero, player, l.heroX, l.floorY - 4.0f, 40, 60);
    AddObject(map, warrior, player, l.dogX, l.floorY, 48, 48,
              {Byte(145, 0), I16(54, l.dogPatrol), U32(140, l.dogIdleTime)});
    AddObject(map, warrior, player, l.archerX, l.floorY, 48, 48, {Byte(145, 3), I16(54, -150), U32(140, 1500)});
    AddObject(map, mine, player, l.mineX, l.mineY, 32, 32,
              {I16(54, 40), I16(55, 30), I16(158, 2000), I16(159, 2000)});
    // Two crushers side by side, half a cycle apart.
    for (int i = 0; i < 2; ++i)
        AddObject(map, press, player, l.pressX + 64.0f * float(i), l.pressY, 64, 64,
                  {I16(105, 150), U16(106, 800), U16(107, 1500), U16(108, 300), U16(109, 1000),
                   U16(110, uint16_t(1800 * i)), Byte(111, 0)});
    AddObject(map, spikes, player, l.spikeX, l.floorY - 16.0f, 64, 16, {Byte(145, 0)});
    AddObject(map, jet, player, l.jetX, l.floorY - 16.0f, 48, 16, {Byte(145, 1)});

    const float half = float(map.width) / 2.0f;
    map.segments.push_back({-half, l.floorY, half, l.floorY, 0, 1, 0});
    map.segments.push_back({-half, l.floorY, -half, l.floorY - 600.0f, 1, 1, 0});
    map.segments.push_back({half, l.floorY - 600.0f, half, l.floorY, 2, 1, 0});
    return start.map;
}

bool AddHazardLevel(GeneratorContext& ctx)
{
    const std::string path = kHazardLevelPath;
    AddLevelWithGround(ctx, path.substr(0, path.size() - 4), MakeHazardLevel());
    return true;
}

}  // namespace DataGen
