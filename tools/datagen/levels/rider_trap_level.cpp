// The riders' and traps' test level.
#include "tools/datagen/levels/rider_trap_level.hpp"

#include "tools/datagen/content/rider_trap_data.hpp"
#include "tools/datagen/levels/level_files.hpp"

namespace DataGen {

MapWriter::Map MakeRiderTrapLevel()
{
    using namespace MapWriter;
    LevelStart start = StartLevel(3200, 1200);
    Map& map = start.map;
    const int32_t player = start.player;
    const float floor = 500.0f;
    const uint16_t hero = AddProto(map, kTypeHero, Touched());
    const uint16_t bird = AddProto(map, kTypeBombBird, Touched());
    const uint16_t fish = AddProto(map, kTypeFishWarrior, Touched());
    const uint16_t cone = AddProto(map, kTypeTrap, Touched({String(PROP_IMAGE, kConeImageName)}));
    const uint16_t acid = AddProto(map, kTypeTrap, Touched({String(PROP_IMAGE, kAcidImageName)}));

    AddObject(map, hero, player, -600, floor - 10.0f, 40, 60);
    AddObject(map, bird, player, 0, 200, 64, 48,
              {Byte(139, 0), I16(54, 1), I16(55, 20), U16(140, 3000), U16(141, 1000)});
    for (int i = 0; i < 3; ++i)
        AddObject(map, fish, player, -200.0f + 60.0f * float(i), floor - 80.0f + 20.0f * float(i), 48, 32,
                  {Byte(139, 0), I16(54, 150), I16(55, 10), U16(141, 800), U32(53, uint32_t(i) * 300u)});
    AddObject(map, fish, player, 100, floor - 40.0f, 48, 32,
              {Byte(139, 3), I16(146, -120), U16(140, 2000), U16(141, 600), I16(55, 6)});
    AddObject(map, fish, player, 600, 150, 64, 48, {Byte(139, 4), I16(54, 300), I16(146, 340), U16(141, 1000), I16(55, 15)});
    // A cone over the path that falls when the hero comes below it.
    AddObject(map, cone, player, 300, 150, 24, 32,
              {Byte(145, 1), I16(128, 60), I16(129, 400), I32(123, 500), I16(126, 2), I16(113, 30), I32(120, 2000),
               I32(122, 3000)});
    // An acid drop that grows, then fires by itself to the side in bursts
    // of three: two short pauses, then a long one.
    AddObject(map, acid, player, -300, 150, 16, 16,
              {Byte(145, 0), I32(121, 1000), I32(119, 1500), I32(123, 0), I16(124, 150), I16(133, 100),
               I16(113, 20), I32(120, 1000), U16(131, 2), U32(132, 3000)});

    const float half = float(map.width) / 2.0f;
    map.segments.push_back({-half, floor, half, floor, 0, 1, 0});
    return start.map;
}

bool AddRiderTrapLevel(GeneratorContext& ctx)
{
    AddLevelWithGround(ctx, "data/maps/riders_traps", MakeRiderTrapLevel());
    return true;
}

}  // namespace DataGen
