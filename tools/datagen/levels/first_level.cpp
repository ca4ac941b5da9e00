// The first level of the first stage.
#include "tools/datagen/levels/first_level.hpp"

#include <vector>

#include "game/effects/cloud.hpp"
#include "game/effects/skew_tile.hpp"
#include "game/objects/spike.hpp"
#include "tools/datagen/content/story_data.hpp"
#include "tools/datagen/content/warrior_data.hpp"
#include "tools/datagen/levels/decor_level.hpp"
#include "tools/datagen/levels/level_files.hpp"
#include "tools/datagen/levels/objects_level.hpp"
#include "tools/datagen/levels/stage_end_levels.hpp"
#include "tools/datagen/levels/stage_levels.hpp"
#include "tools/mapwriter/ground_sprites.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace DataGen {

namespace {

using namespace MapWriter;

// How dark the earth behind a ditch is drawn (of 255 in each channel).
constexpr uint8_t kDitchShade = 110;
constexpr const char* kCloudImage = "data/images/decor_cloud.png";
constexpr const char* kGrassImage = "data/images/decor_grass.png";

// A gap in the floor: a ditch with spikes at its bottom, and a lose area
// over the spikes that a hero falling in meets first.
struct Gap {
    float left, right;
};

void AddGap(Map& map, int32_t layer, const Gap& gap, const FirstLevelLayout& l)
{
    const float bottom = l.floorY + l.ditchDepth;
    map.segments.push_back({gap.left, l.floorY, gap.left, bottom, 0, SEGMENT_SOLID, 0});
    map.segments.push_back({gap.left, bottom, gap.right, bottom, 0, SEGMENT_SOLID, 0});
    map.segments.push_back({gap.right, bottom, gap.right, l.floorY, 0, SEGMENT_SOLID, 0});
    const uint16_t spikes = AddProto(map, kTypeSpike, Touched({String(PROP_IMAGE, kSpikeImage), Byte(PROP_TILED, 1)}));
    AddObject(map, spikes, layer, gap.left, bottom - 16.0f, gap.right - gap.left, 16, {Byte(PROP_SPIKE_KIND, 0)});
    const uint16_t lose = AddProto(map, kTypeLoseTrigger, Touched());
    AddObject(map, lose, layer, gap.left, l.floorY + 10.0f, gap.right - gap.left, l.ditchDepth - 20.0f);
}

// The earth behind the ditches, in shade: a layer of its own just before
// the hero's, which the drawn ground (added later, also just before the
// hero's layer) covers where the ditches' sides and bottoms are. The
// layers from the hero's on move one on.
void AddDitchBacks(Map& map, const std::vector<Gap>& gaps, const FirstLevelLayout& l)
{
    size_t at = 0;
    while (at < map.layers.size() && map.layers[at].name != "player")
        ++at;
    const int32_t layer = InsertLayer(map, at, "ditches", 1.0f);
    const uint16_t earth = AddProto(map, kTypePlain, {String(PROP_IMAGE, kGroundFillImage)});
    const size_t first = map.objects.size();
    for (const Gap& gap : gaps)
        AddPieces(map, earth, layer, gap.left, gap.right, l.floorY, l.floorY + l.ditchDepth,
                  float(kGroundFillImageHeight));
    for (size_t i = first; i < map.objects.size(); ++i)
        for (auto& corner : map.objects[i].header.corners)
            corner[0] = corner[1] = corner[2] = kDitchShade;
}

// The floor from the left end to the right one: level ground broken by the
// two gaps and raised by the step, a block whose sides rise from the floor.
// Its top stops half a pixel short of them, so that the drawn ground takes
// the step for ground standing on the floor (its earth drawn all the way
// down), not for a block hanging from them.
void AddFloor(Map& map, const FirstLevelLayout& l)
{
    const float half = float(map.width) / 2.0f, top = l.floorY - l.stepHeight;
    // The floor reaches half a pixel under the step on each side, so that
    // its earth meets the step's without a seam.
    const float stops[][2] = {{-half, l.gap1Left},
                              {l.gap1Right, l.stepLeft + 0.5f},
                              {l.stepRight - 0.5f, l.gap2Left},
                              {l.gap2Right, half}};
    for (const auto& s : stops)
        map.segments.push_back({s[0], l.floorY, s[1], l.floorY, 0, SEGMENT_SOLID, 0});
    map.segments.push_back({l.stepLeft, l.floorY, l.stepLeft, top, 0, SEGMENT_SOLID, 0});
    map.segments.push_back({l.stepLeft + 0.5f, top, l.stepRight - 0.5f, top, 0, SEGMENT_SOLID, 0});
    map.segments.push_back({l.stepRight, top, l.stepRight, l.floorY, 0, SEGMENT_SOLID, 0});
}

// Clouds drifting slowly in the layer behind the hero's, and tufts of grass
// swaying on the ground as he runs through them.
void AddMeadowDecor(Map& map, int32_t back, int32_t player, const FirstLevelLayout& l)
{
    const uint16_t cloud = AddProto(map, kTypeCloud, Updated({String(PROP_IMAGE, kCloudImage)}));
    // Low enough in the sky that none drifts behind the counters at the
    // top of the screen (the camera never shows more below the floor).
    const float clouds[][3] = {{-1500, 10, 20}, {-900, -30, 14}, {-200, 30, 24}, {500, -20, 16}, {1100, 0, 18}};
    for (const auto& c : clouds)
        AddObject(map, cloud, back, c[0], c[1], 160, 60,
                  {Float(PROP_CLOUD_SPEED_X, c[2]), I32(PROP_CLOUD_SWAY_HALF_PERIOD_Y, 2500),
                   Float(PROP_CLOUD_SWAY_AMPLITUDE_Y, 6)});
    const uint16_t grass = AddProto(map, kTypeSkewTile, Updated({String(PROP_IMAGE, kGrassImage)}));
    for (float x : l.grassTufts)
        AddObject(map, grass, player, x, l.floorY - 70.0f, 48, 72,
                  {Byte(PROP_SKEW_TILE_SIDE, 0), I16(PROP_SKEW_TILE_PERIOD_X, 900), Float(PROP_SKEW_TILE_AMPLITUDE_X, 6),
                   Float(PROP_SKEW_TILE_MAX_OFFSET_X, 12), Float(PROP_SKEW_TILE_MAX_OFFSET_Y, 4),
                   Float(PROP_SKEW_TILE_PUSH_FACTOR, 0.5f), Float(PROP_SKEW_TILE_PUSH_BIAS, 1),
                   Float(PROP_SKEW_TILE_STIFFNESS, 0.2f), Float(PROP_SKEW_TILE_RESPONSE, 0.3f),
                   Float(PROP_SKEW_TILE_DAMPING, 0.9f)});
}

}  // namespace

MapWriter::Map MakeFirstLevel(const FirstLevelLayout& l)
{
    LevelStart start = StartLevelWithHero(l.width, l.height, l.heroX, l.floorY - 4.0f);
    Map& map = start.map;
    const int32_t player = start.player;

    // The walls at the map's ends and the lose area along its bottom come
    // with the drawn ground when the level is written.
    AddFloor(map, l);
    const std::vector<Gap> gaps{{l.gap1Left, l.gap1Right}, {l.gap2Left, l.gap2Right}};
    for (const Gap& gap : gaps)
        AddGap(map, player, gap, l);

    AddMeadowDecor(map, start.back, player, l);
    // The guide stands behind the hero's start and tells how to jump; the
    // row of coins lies ahead at the height of the running hero's body, a
    // dog patrols behind it, three more coins lie on the step.
    AddTutorialGuide(map, player, l.heroX - 110.0f, l.floorY - 64.0f);
    AddPickups(map, player, 0, Row(l.coinsLeft, 50, l.firstCoins, l.floorY - 40.0f));
    AddWarrior(map, player, 0, l.dogX, l.floorY, 50, 1000);
    AddPickups(map, player, 0, Row(l.stepLeft + 80.0f, 90, l.stepCoins, l.floorY - l.stepHeight - 40.0f),
               uint16_t(l.firstCoins));
    AddCheckpoint(map, player, l.checkpointX, l.floorY);
    AddExitGate(map, player, l.gateX, l.floorY - 128.0f);
    AddDitchBacks(map, gaps, l);
    return map;
}

bool AddFirstLevel(GeneratorContext& ctx)
{
    AddLevelWithGround(ctx, "data/maps/first_test", MakeFirstLevel());
    return true;
}

bool AddDecorTestLevel(GeneratorContext& ctx)
{
    SampleLevelOptions options;
    options.sprites = 120;
    options.segments = 40;
    Map level = MakeSampleLevel(options);
    if (!AddDecorObjects(ctx, level))
        return false;
    ctx.files.Add("data/maps/decor_test.map", EncodeMap(level));
    ctx.files.Add("data/maps/decor_test.wrf", EncodeSegments(level));
    return true;
}

}  // namespace DataGen
