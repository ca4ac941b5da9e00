#include "tools/datagen/levels/stage_end_levels.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "game/hero/hero.hpp"
#include "game/objects/bomb_bird.hpp"
#include "game/objects/enemy_unit.hpp"
#include "game/objects/jumpad.hpp"
#include "game/objects/warrior.hpp"
#include "game/world/proto.hpp"
#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/content/stage_scenery.hpp"
#include "tools/datagen/levels/level_files.hpp"
#include "tools/datagen/levels/objects_level.hpp"
#include "tools/datagen/levels/stage_levels.hpp"
#include "tools/mapwriter/hero_level.hpp"
#include "tools/mapwriter/level_edges.hpp"

namespace DataGen {

namespace {

using namespace MapWriter;

constexpr const char* kLanternPath = "data/images/lantern_post";

// A lantern post: a dark pole with a cap, 16 x 96.
GeneratedImage DrawLanternPost()
{
    return DrawStrip(16, 96, 1, [](int, int x, int y) -> uint32_t {
        if (y < 14)
            return std::abs(x - 8) <= 7 - y / 3 ? 0xFF3A3028u : 0u;  // the cap
        if (y < 18)
            return 0xFF2A2420u;
        return std::abs(x - 8) <= 2 ? 0xFF4A3A2Cu : 0u;  // the pole
    });
}

}  // namespace

LevelStart StartLevelWithHero(int32_t width, int32_t height, float heroX, float feetY)
{
    LevelStart start = StartLevel(width, height);
    Map& map = start.map;
    const uint16_t hero = AddProto(map, kTypeHero, Touched({Byte(PROP_LIGHT_CHANNEL_2, 1)}));
    AddObject(map, hero, start.player, heroX, feetY, 40, 60);
    return start;
}

// The walls at both ends of the map, `height` above the floor at y, where
// the level's edges put theirs.
void AddEndWalls(Map& map, float floorY, float height)
{
    const float half = float(map.width) / 2.0f - kEndWallInset;
    map.segments.push_back({-half, floorY, -half, floorY - height, 0, SEGMENT_SOLID, 0});
    map.segments.push_back({half, floorY - height, half, floorY, 0, SEGMENT_SOLID, 0});
}


// A rider of the kind crossing the view to the heading's side on a wave,
// back after waitMs out of view.
void AddRider(Map& map, int32_t layer, uint8_t kind, float x, float y, int16_t heading, uint16_t waitMs)
{
    const uint16_t rider = AddProto(map, kTypeBombBird, Touched());
    AddObject(
        map, rider, layer, x, y, 64, 48,
        {Byte(PROP_BOMB_BIRD_KIND, kind), I16(PROP_ENEMY_PATROL_EXTENT_X, heading), I16(PROP_ENEMY_PATROL_EXTENT_Y, 20),
         U16(PROP_BOMB_BIRD_WAIT, waitMs), U16(PROP_BOMB_BIRD_HALF_PERIOD, 1200)});
}

// A ground warrior of the kind standing on the floor at x, patrolling
// `patrol` pixels to the right and idling idleMs at each end.
void AddWarrior(Map& map, int32_t layer, uint8_t kind, float x, float floorY, int16_t patrol, uint32_t idleMs)
{
    const uint16_t warrior = AddProto(map, kTypeWarrior, Touched());
    AddObject(
        map, warrior, layer, x, floorY, 48, 48,
        {Byte(PROP_WARRIOR_KIND, kind), I16(PROP_ENEMY_PATROL_EXTENT_X, patrol), U32(PROP_WARRIOR_IDLE_TIME, idleMs)});
}

void AddPadLedge(Map& map, int32_t layer, float x, float floorY, uint16_t starNumber)
{
    const uint16_t pad = AddProto(map, kTypeJumpad, Touched());
    AddObject(map, pad, layer, x, floorY - 32.0f, 64, 32,
              {Byte(PROP_JUMPAD_KIND, 4), I16(PROP_JUMPAD_BOOST_X, 0), I16(PROP_JUMPAD_BOOST_Y, -400),
               I16(PROP_JUMPAD_KICK_X, 0), I16(PROP_JUMPAD_KICK_Y, -300), U16(PROP_JUMPAD_BOOST_DURATION, 300)});
    map.segments.push_back({x - 50.0f, floorY - 300.0f, x + 350.0f, floorY - 300.0f, 0, 0, 0});
    AddPickups(map, layer, kLuckyStar, {{x + 140.0f, floorY - 340.0f}}, starNumber);
}


bool AddStageEndImages(GeneratorContext& ctx)
{
    AddImage(ctx, kLanternPath, DrawLanternPost());
    return true;
}

}  // namespace DataGen
