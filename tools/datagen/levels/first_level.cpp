// The first level of the first stage.
#include "tools/datagen/levels/first_level.hpp"

#include <vector>

#include "game/objects/enemy_unit.hpp"
#include "game/objects/static_coin.hpp"
#include "game/objects/warrior.hpp"
#include "tools/datagen/content/story_data.hpp"
#include "tools/datagen/levels/decor_level.hpp"
#include "tools/datagen/levels/objects_level.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace DataGen {

bool AddFirstLevel(GeneratorContext& ctx)
{
    MapWriter::SampleLevelOptions options;
    options.sprites = 120;
    options.segments = 40;
    MapWriter::Map level = MapWriter::MakeSampleLevel(options);
    // The hero stands on the floor at the start, with a row of coins ahead
    // at the height of his body (updated and met with their whole box, so
    // that running takes them) and a checkpoint before the gate.
    const int32_t player = 1;
    const uint16_t hero = MapWriter::AddProto(level, kTypeHero);
    MapWriter::AddObject(level, hero, player, -1800.0f, options.floorY - 64.0f, 48, 64);
    const std::vector<MapWriter::Property> touched{MapWriter::Byte(PROP_DYNAMIC, 1), MapWriter::Byte(PROP_UPDATED, 1),
                                                   MapWriter::Byte(PROP_CONTACT_SHAPE, 1)};
    const uint16_t coin = MapWriter::AddProto(level, kTypeStaticCoin, touched);
    for (int i = 0; i < 6; ++i)
        MapWriter::AddObject(level, coin, player, -1620.0f + 50.0f * float(i), options.floorY - 40.0f, 24, 24,
                             {MapWriter::Byte(PROP_STATIC_COIN_KIND, 0),
                              MapWriter::U16(PROP_STATIC_COIN_LUCKY_STAR_NUMBER, uint16_t(i))});
    const uint16_t checkpoint = MapWriter::AddProto(level, kTypeCheckpoint, touched);
    MapWriter::AddObject(level, checkpoint, player, -1225.0f, options.floorY - 48.0f, 48, 48);
    // Between the coins and the checkpoint a dog patrols, to be stomped.
    const uint16_t dog = MapWriter::AddProto(level, kTypeWarrior, touched);
    MapWriter::AddObject(level, dog, player, -1330.0f, options.floorY, 48, 48,
                         {MapWriter::Byte(PROP_WARRIOR_KIND, 0), MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 50),
                          MapWriter::U32(PROP_WARRIOR_IDLE_TIME, 1000)});
    AddTutorialGuide(level, player, -1660.0f, options.floorY - 64.0f);
    if (!AddDecorObjects(ctx, level))
        return false;
    AddExitGate(level, player, -1150.0f, options.floorY - 128.0f);
    ctx.files.Add("data/maps/map1-1.map", MapWriter::EncodeMap(level));
    ctx.files.Add("data/maps/map1-1.wrf", MapWriter::EncodeSegments(level));
    return true;
}

}  // namespace DataGen
