#include "tools/datagen/levels/stage_end_levels.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "game/effects/blink_light.hpp"
#include "game/effects/effect_source.hpp"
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
constexpr const char* kGlowImage = "data/images/decor_light.png";

// A round light of the given reach centred on (x, y) that leaves what it
// reaches as bright as it is and warms it toward the colour, fading
// linearly to its rim; with a blinking glow over it.
void AddLantern(Map& map, int32_t layer, float x, float y, float reach, uint32_t rgb)
{
    const uint16_t light = AddProto(
        map, kTypeOmni,
        {Byte(PROP_NO_IMAGE, 1), Byte(PROP_DYNAMIC, 1), Byte(PROP_LIGHT_CHANNEL_2, 1), Byte(PROP_BASE_RED, 0),
         Byte(PROP_BASE_GREEN, 0), Byte(PROP_BASE_BLUE, 0), Byte(PROP_BASE_ALPHA, 8) /* the light's falloff */,
         Byte(PROP_SECOND_RED, uint8_t(rgb >> 16)), Byte(PROP_SECOND_GREEN, uint8_t(rgb >> 8)),
         Byte(PROP_SECOND_BLUE, uint8_t(rgb))});
    AddObject(map, light, layer, x, y, reach, reach);
    const uint16_t glow = AddProto(map, kTypeBlinkLight, Updated({String(PROP_IMAGE, kGlowImage), Byte(PROP_ADDITIVE, 1)}));
    AddObject(map, glow, layer, x - 32.0f, y - 32.0f, 64, 64,
              {U32(PROP_BLINK_LIGHT_PERIOD, 1400), Byte(PROP_BLINK_LIGHT_DARKENING_DEPTH, 120),
               I32(PROP_BLINK_LIGHT_BLUE_AMPLITUDE, -150)});
}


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


MapWriter::Map MakeWoodsLevel()
{
    constexpr float kFloor = 400;
    LevelStart start = StartLevelWithHero(9000, 1200, -4200, kFloor - 4.0f);
    Map& map = start.map;
    const int32_t player = start.player;
    const float half = float(map.width) / 2.0f;
    map.segments.push_back({-half, kFloor, half, kFloor, 0, SEGMENT_SOLID, 0});
    AddEndWalls(map, kFloor, 800);

    // The seven kinds along the run, each under a plank a player may hop
    // over it by; the sleepers (the panda and the turtle) wake as the hero
    // comes near.
    struct Beast {
        uint8_t kind;
        float x;
        int16_t patrol;
    };
    const Beast beasts[] = {{1, -3400, 120}, {2, -2550, 200}, {4, -1700, 150}, {5, -850, 150},
                            {6, 0, 160},     {7, 850, 100},    {8, 1700, 200}};
    // The coins are numbered left to right (the order a coin rain visits).
    AddPickups(map, player, 0, Row(-4000, 80, 6, kFloor - 40.0f));
    uint16_t number = 6;
    for (const Beast& beast : beasts) {
        AddWarrior(map, player, beast.kind, beast.x, kFloor, beast.patrol, 1500);
        map.segments.push_back({beast.x - 140.0f, kFloor - 130.0f, beast.x + 240.0f, kFloor - 130.0f, 0, 0, 0});
        AddPickups(map, player, 1, Row(beast.x - 60.0f, 80, 4, kFloor - 170.0f), number);
        number = uint16_t(number + 4);
    }
    // The grove between the beasts, lit by braziers.
    const uint16_t fire = AddProto(map, kTypeEffectSource, Updated({String(PROP_IMAGE, "data/images/decor_brazier.png")}));
    for (float x : {-2950.0f, -2100.0f, -1250.0f, 450.0f, 1300.0f}) {
        AddObject(map, fire, player, x - 24.0f, kFloor - 24.0f, 48, 24, {Byte(PROP_EFFECT_SOURCE_KIND, 0)});
        AddLantern(map, player, x, kFloor - 60.0f, 420, 0x803010);
    }
    AddCheckpoint(map, player, -400, kFloor);
    AddBoxes(map, player, {{-2150, kFloor - 120.0f}, {1300, kFloor - 120.0f}});

    // Before the gate a jump pad throws the hero up to a ledge with a lucky
    // star.
    AddPadLedge(map, player, 2500, kFloor, 0);
    AddExitGate(map, player, 3300, kFloor - 128.0f);
    return map;
}

bool AddStageEndImages(GeneratorContext& ctx)
{
    AddImage(ctx, kLanternPath, DrawLanternPost());
    return true;
}

bool AddStageEndLevels(GeneratorContext& ctx)
{
    AddLevelWithGround(ctx, "data/maps/map1-7", MakeWoodsLevel(), 0);
    return true;
}

}  // namespace DataGen
