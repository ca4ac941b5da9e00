#include "tools/datagen/levels/stage_end_levels.hpp"

#include <cstdlib>
#include <string>
#include <vector>

#include "game/effects/blink_light.hpp"
#include "game/effects/effect_source.hpp"
#include "game/effects/water_objects.hpp"
#include "game/hero/hero.hpp"
#include "game/objects/bomb_bird.hpp"
#include "game/objects/enemy_unit.hpp"
#include "game/objects/fish_warrior.hpp"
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
const std::string kLanternImage = std::string(kLanternPath) + ".png";
constexpr const char* kGlowImage = "data/images/decor_light.png";
constexpr const char* kWaterImage = "data/images/decor_water.png";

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

// A swimmer of the kind patrolling `patrol` pixels to the right in a band
// of +-band around y; a jump reach lets it leap or swoop at a hero.
void AddSwimmer(Map& map, int32_t layer, uint8_t kind, float x, float y, int16_t patrol, int16_t band,
                int16_t jumpReach = 0)
{
    const uint16_t swimmer = AddProto(map, kTypeFishWarrior, Touched());
    std::vector<Property> properties{Byte(PROP_FISH_WARRIOR_KIND, kind), I16(PROP_ENEMY_PATROL_EXTENT_X, patrol),
                                     I16(PROP_ENEMY_PATROL_EXTENT_Y, band), U16(PROP_FISH_WARRIOR_HALF_PERIOD, 1400),
                                     U16(PROP_FISH_WARRIOR_WAIT, 600)};
    if (jumpReach != 0)
        properties.push_back(I16(PROP_FISH_WARRIOR_JUMP_REACH, jumpReach));
    AddObject(map, swimmer, layer, x, y, 64, 48, properties);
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

// A lantern on a post standing on the floor at x.
void AddLanternPost(Map& map, int32_t layer, float x, float floorY, uint32_t rgb)
{
    const uint16_t post = AddProto(map, kTypePlain, {String(PROP_IMAGE, kLanternImage)});
    AddObject(map, post, layer, x - 8.0f, floorY - 96.0f, 16, 96);
    AddLantern(map, layer, x, floorY - 88.0f, 360, rgb);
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

MapWriter::Map MakeHarbourLevel()
{
    // Dry banks at -100 (the water lies below 0), the sea from -1400 to 1400
    // with its bed at 280, and a plank pier across it at the banks' height.
    constexpr float kBank = -100, kSeaBed = 280, kSeaLeft = -1400, kSeaRight = 1400;
    LevelStart start = StartLevelWithHero(7200, 1600, -3300, kBank - 4.0f);
    Map& map = start.map;
    const int32_t player = start.player, front = player + 1;
    map.settings[0] = LEVEL_HAS_WATER | LEVEL_WATER_SURFACE;
    const float half = float(map.width) / 2.0f;
    map.segments = {
        {-half, kBank, kSeaLeft, kBank, 0, SEGMENT_SOLID, 0},
        {kSeaLeft, kBank, kSeaLeft + 300.0f, kSeaBed, 0, SEGMENT_SOLID, 0},
        {kSeaLeft + 300.0f, kSeaBed, kSeaRight - 300.0f, kSeaBed, 0, SEGMENT_SOLID, 0},
        {kSeaRight - 300.0f, kSeaBed, kSeaRight, kBank, 0, SEGMENT_SOLID, 0},
        {kSeaRight, kBank, half, kBank, 0, SEGMENT_SOLID, 0},
    };
    for (float x = kSeaLeft; x < kSeaRight; x += 700.0f)
        map.segments.push_back({x, kBank, x + 700.0f, kBank, 0, 0, 0});
    AddEndWalls(map, kBank, 800);

    // The sea's surface line, the water's body under it and the light
    // playing over it in front (no plane seen from above: its near edge
    // would lie over the banks).
    const auto water = [&](int16_t type, const char* image) {
        return AddProto(map, type, Updated({String(PROP_IMAGE, image)}));
    };
    const float seaWidth = kSeaRight - kSeaLeft;
    AddObject(map, water(kTypeWaterBorder, kWaterImage), player, kSeaLeft, 0, seaWidth, 20);
    AddObject(map, water(kTypeWaterMirror, kWaterImage), player, kSeaLeft, 20, seaWidth, kSeaBed - 20.0f);
    AddObject(map, water(kTypeWaterCaustic, "data/images/decor_caustic.png"), front, kSeaLeft, 20, seaWidth,
              kSeaBed - 20.0f,
              {U32(PROP_WATER_CAUSTIC_PERIOD, 2000), U16(PROP_WATER_CAUSTIC_AMPLITUDE, 16),
               Float(PROP_WATER_CAUSTIC_SCALE_X, 1), Float(PROP_WATER_CAUSTIC_SCALE_Y, 1),
               U32(PROP_WATER_CAUSTIC_START_PHASE, 0)});
    const uint16_t vent = AddProto(map, kTypeBubbleSource, Updated({String(PROP_IMAGE, "data/images/decor_vent.png")}));
    AddObject(map, vent, player, -200, kSeaBed - 20.0f, 48, 20);

    // Under the pier a shark and a fish patrol; over it a flying bird keeps
    // its band and swoops at a hero below it.
    AddSwimmer(map, player, 1, -1000, 170, 700, 40);
    AddSwimmer(map, player, 0, 300, 120, 500, 30);
    AddSwimmer(map, player, 2, 200, kBank - 280.0f, 600, 20, 260);
    // The riders cross the view with their bombs, one after the other.
    AddRider(map, player, 1, -1800, kBank - 310.0f, 1, 2500);
    AddRider(map, player, 2, -200, kBank - 240.0f, -1, 3000);
    AddRider(map, player, 3, 900, kBank - 280.0f, 1, 3500);

    for (float x : {-1250.0f, -450.0f, 350.0f, 1150.0f})
        AddLanternPost(map, player, x, kBank, 0x704010);
    AddPickups(map, player, 0, Row(-3000, 80, 5, kBank - 40.0f));
    AddPickups(map, player, 2, Row(-1150, 200, 5, kBank - 40.0f));
    AddPickups(map, player, 2, Row(250, 200, 5, kBank - 40.0f), 5);
    AddPickups(map, player, kLuckyStar, {{-12, kBank - 230.0f}, {2400, kBank - 40.0f}});
    AddBoxes(map, player, {{-700, kBank - 130.0f}});
    AddCheckpoint(map, player, 1700, kBank);
    AddWarrior(map, player, 0, 2000, kBank, 200, 1200);
    AddExitGate(map, player, 2900, kBank - 128.0f);
    return map;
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
    AddLevelWithGround(ctx, "data/maps/map1-6", MakeHarbourLevel(), 0);
    AddLevelWithGround(ctx, "data/maps/map1-7", MakeWoodsLevel(), 0);
    return true;
}

}  // namespace DataGen
