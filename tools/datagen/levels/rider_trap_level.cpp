// The riders' and traps' test level.
#include "tools/datagen/levels/rider_trap_level.hpp"

#include "game/objects/bomb_bird.hpp"
#include "game/objects/enemy_unit.hpp"
#include "game/objects/fish_warrior.hpp"
#include "game/objects/trap.hpp"
#include "tools/datagen/content/rider_trap_data.hpp"
#include "tools/datagen/levels/level_files.hpp"

namespace DataGen {

// Builds the test level for flying and swimming enemies and for traps, with fixed positions
// instead of a layout. Prototypes are registered first, the objects placed from their indices
// next, and a single floor segment added last. Much of the behaviour is chosen per object through
// a kind byte and its timing properties, so one prototype serves several different enemies.
// AddRiderTrapLevel passes the map on to be closed at its ends, given ground and encoded.
MapWriter::Map MakeRiderTrapLevel()
{
    using namespace MapWriter;
    LevelStart start = StartLevel(3200, 1200);
    Map& map = start.map;
    const int32_t player = start.player;
    // The hero, the pond's fish and the floor segment are placed from this value; the bird, the
    // kind 4 rider and the traps have fixed heights and do not follow it.
    const float floor = 500.0f;
    const uint16_t hero = AddProto(map, kTypeHero, Touched());
    const uint16_t bird = AddProto(map, kTypeBombBird, Touched());
    const uint16_t fish = AddProto(map, kTypeFishWarrior, Touched());
    // Cone and acid drop are the same object type, but the image belongs to the prototype, so each
    // needs its own. The cone hangs at y 150 and the hero starts at y 490, a difference of 340
    // that fits in its vertical trigger distance of 400.
    const uint16_t cone = AddProto(map, kTypeTrap, Touched({String(PROP_IMAGE, kConeImageName)}));
    // The drop's burst count of 2 counts the short pauses of 1000 ms, not the shots: shot, pause,
    // shot, pause, shot, then the long pause of 3000 ms.
    const uint16_t acid = AddProto(map, kTypeTrap, Touched({String(PROP_IMAGE, kAcidImageName)}));

    AddObject(map, hero, player, -600, floor - 10.0f, 40, 60);
    AddObject(map, bird, player, 0, 200, 64, 48,
              {Byte(PROP_BOMB_BIRD_KIND, 0), I16(PROP_ENEMY_PATROL_EXTENT_X, 1), I16(PROP_ENEMY_PATROL_EXTENT_Y, 20),
               U16(PROP_BOMB_BIRD_WAIT, 3000), U16(PROP_BOMB_BIRD_HALF_PERIOD, 1000)});
    // The three fish are staggered in place and time: x is -200, -140 and -80, y is 420, 440 and
    // 460, and the start delays are 0, 300 and 600 ms, so they do not move in step.
    for (int i = 0; i < 3; ++i)
        AddObject(
            map, fish, player, -200.0f + 60.0f * float(i), floor - 80.0f + 20.0f * float(i), 48, 32,
            {Byte(PROP_FISH_WARRIOR_KIND, 0), I16(PROP_ENEMY_PATROL_EXTENT_X, 150), I16(PROP_ENEMY_PATROL_EXTENT_Y, 10),
             U16(PROP_FISH_WARRIOR_HALF_PERIOD, 800), U32(PROP_ENEMY_START_DELAY, uint32_t(i) * 300u)});
    // Same prototype as the three above; the kind byte 3 makes this the jumping one, which is why
    // it has a jump reach and a wait.
    AddObject(
        map, fish, player, 100, floor - 40.0f, 48, 32,
        {Byte(PROP_FISH_WARRIOR_KIND, 3), I16(PROP_FISH_WARRIOR_JUMP_REACH, -120), U16(PROP_FISH_WARRIOR_WAIT, 2000),
         U16(PROP_FISH_WARRIOR_HALF_PERIOD, 600), I16(PROP_ENEMY_PATROL_EXTENT_Y, 6)});
    // Kind 4 of the same type is the kamikaze. It starts at y 150, well above the pond.
    AddObject(
        map, fish, player, 600, 150, 64, 48,
        {Byte(PROP_FISH_WARRIOR_KIND, 4), I16(PROP_ENEMY_PATROL_EXTENT_X, 300), I16(PROP_FISH_WARRIOR_JUMP_REACH, 340),
         U16(PROP_FISH_WARRIOR_HALF_PERIOD, 1000), I16(PROP_ENEMY_PATROL_EXTENT_Y, 15)});
    // A cone over the path that falls when the hero comes below it.
    AddObject(map, cone, player, 300, 150, 24, 32,
              {Byte(PROP_TRAP_KIND, 1), I16(PROP_TRAP_TRIGGER_DISTANCE_X, 60), I16(PROP_TRAP_TRIGGER_DISTANCE_Y, 400),
               I32(PROP_TRAP_SHAKE_TIME, 500), I16(PROP_TRAP_SHAKE_AMPLITUDE_X, 2), I16(PROP_TRAP_ACCELERATION_Y, 30),
               I32(PROP_TRAP_RELOAD_TIME, 2000), I32(PROP_TRAP_EXPLODE_TIME, 3000)});
    // An acid drop that grows, then fires by itself to the side in bursts
    // of three: two short pauses, then a long one.
    AddObject(map, acid, player, -300, 150, 16, 16,
              {Byte(PROP_TRAP_KIND, 0), I32(PROP_TRAP_CHARGE_TIME, 1000), I32(PROP_TRAP_AUTO_FIRE_TIME, 1500),
               I32(PROP_TRAP_SHAKE_TIME, 0), I16(PROP_TRAP_LAUNCH_VELOCITY_X, 150), I16(PROP_TRAP_LAUNCH_RANDOM_X, 100),
               I16(PROP_TRAP_ACCELERATION_Y, 20), I32(PROP_TRAP_RELOAD_TIME, 1000), U16(PROP_TRAP_BURST_COUNT, 2),
               U32(PROP_TRAP_LONG_PAUSE, 3000)});

    const float half = float(map.width) / 2.0f;
    // Only the floor is laid here, from -1600 to 1600. The walls at the ends come from
    // AddLevelWithGround.
    map.segments.push_back({-half, floor, half, floor, 0, 1, 0});
    return start.map;
}

bool AddRiderTrapLevel(GeneratorContext& ctx)
{
    AddLevelWithGround(ctx, "data/maps/riders_traps", MakeRiderTrapLevel());
    return true;
}

}  // namespace DataGen
