// The dressing of a world-map level: each level's own variation, supports
// under planks and hanging blocks, lips at cliff edges, the fringe under
// overhangs, icicles in the snow, and nothing of the level's play touched.
#include "tools/datagen/content/level_dressing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/tools/mapwriter/property_values.hpp"
#include "game/objects/elevator.hpp"
#include "tools/mapwriter/decorations.hpp"
#include "tools/mapwriter/ground_sprites.hpp"
#include "tools/mapwriter/map_writer.hpp"

namespace {

using namespace MapWriter;
using MapWriterTest::FloatOf;
using Rect = std::array<float, 4>;  // x, y, width, height

std::string ImageOf(const Map& map, const Object& object)
{
    for (const Property& p : map.protos[object.proto].properties)
        if (p.id == PROP_IMAGE)
            return std::string(reinterpret_cast<const char*>(p.value.data()));
    return {};
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The rectangles of the sprites whose image path ends so.
std::vector<Rect> SpritesEnding(const Map& map, const std::string& end)
{
    std::vector<Rect> rects;
    for (const Object& object : map.objects)
        if (EndsWith(ImageOf(map, object), end))
            rects.push_back({FloatOf(object, PROP_X), FloatOf(object, PROP_Y), FloatOf(object, PROP_WIDTH),
                             FloatOf(object, PROP_HEIGHT)});
    return rects;
}

// A forest level 3000 x 1400 (its bottom at 700): a hero on a floor at
// y 400 from x -1500 to -600 whose right end is a cliff down to a valley
// floor at y 600; over the valley a plank at y 300 (x -400 to -200) with
// the floor 300 below, a block of rock hanging from nothing (its top at
// y 100, its bottom at 180, x 0 to 200) over the same floor, and a second
// plank at y 200 (x 600 to 800) under a ceiling at y -100 with no floor
// below it (the valley ends at x 400); a plank buried in the earth under
// the start, which the ground hides; and a block standing on the start's
// floor (x -1000 to -900, its top at 300, no bottom of its own).
Map Fixture()
{
    Map map;
    map.width = 3000;
    map.height = 1400;
    map.segments = {
        {-1500, 400, -600, 400, 0, SEGMENT_SOLID, 0},   // the start's floor
        {-600, 400, -600, 600, 0, SEGMENT_SOLID, 0},    // its cliff
        {-600, 600, 400, 600, 0, SEGMENT_SOLID, 0},     // the valley floor
        {-400, 300, -200, 300, 0, 0, 0},                // a plank
        {0, 100, 200, 100, 0, SEGMENT_SOLID, 0},        // the block's top
        {200, 100, 200, 180, 0, SEGMENT_SOLID, 0},      // its right side
        {200, 180, 0, 180, 0, SEGMENT_SOLID, 0},        // its bottom
        {0, 180, 0, 100, 0, SEGMENT_SOLID, 0},          // its left side
        {900, -100, 500, -100, 0, SEGMENT_SOLID, 0},    // a ceiling
        {600, 200, 800, 200, 0, 0, 0},                  // a plank under it
        {-1400, 470, -1300, 470, 0, 0, 0},              // a plank buried under the start
        {-1000, 300, -900, 300, 0, SEGMENT_SOLID, 0},   // a block on the start's floor,
        {-900, 300, -900, 400, 0, SEGMENT_SOLID, 0},    // its sides standing on it and
        {-1000, 400, -1000, 300, 0, SEGMENT_SOLID, 0},  // no bottom of its own
    };
    AddLayer(map, "back", 0.5f, 0.5f);
    const int32_t player = AddLayer(map, "player");
    const uint16_t hero = AddProto(map, kTypeHero);
    AddObject(map, hero, player, -1300, 400, 0, 0);
    AddProto(map, kTypePlain, {String(PROP_IMAGE, DataGen::kConeImage)});
    return map;
}

Map Dressed(const std::string& name, int stage, Map map = Fixture(), const std::vector<Decoration>& placed = {})
{
    const DataGen::LevelScenery scenery = DataGen::LevelSceneryOf(name, stage);
    AddGroundSprites(map, DataGen::LevelGroundLook(scenery));
    DataGen::DressLevel(map, scenery, placed);
    return map;
}

// Within a stage every level has its own landmark, and two neighbours
// never share their time of day; a stage's first level differs from the
// stage before's first in its time, so that no two starts show one picture.
TEST(LevelDressing, EachLevelOfAStageHasItsOwnLandmarkAndNeighboursTheirOwnTime)
{
    const int levels[] = {7, 8, 9, 8, 7};
    for (int stage = 0; stage < 5; ++stage) {
        std::set<int> landmarks;
        for (int level = 1; level <= levels[stage]; ++level) {
            const std::string name = "map" + std::to_string(stage + 1) + "-" + std::to_string(level);
            const DataGen::LevelScenery a = DataGen::LevelSceneryOf(name, stage);
            EXPECT_EQ(a.stage, stage) << name;
            EXPECT_EQ(a.level, level) << name;
            landmarks.insert(a.landmark);
            if (level > 1) {
                const std::string before = "map" + std::to_string(stage + 1) + "-" + std::to_string(level - 1);
                EXPECT_NE(DataGen::LevelSceneryOf(before, stage).time, a.time) << name;
            }
        }
        EXPECT_EQ(landmarks.size(), size_t(levels[stage])) << "stage " << stage + 1;
        if (stage > 0) {
            EXPECT_NE(DataGen::LevelSceneryOf("map" + std::to_string(stage) + "-1", stage - 1).time,
                      DataGen::LevelSceneryOf("map" + std::to_string(stage + 1) + "-1", stage).time);
        }
    }
    // A name of another form still gets a variation, the same each time.
    const DataGen::LevelScenery a = DataGen::LevelSceneryOf("cliffs", 2), b = DataGen::LevelSceneryOf("cliffs", 2);
    EXPECT_EQ(std::tie(a.level, a.time, a.landmark), std::tie(b.level, b.time, b.landmark));
    EXPECT_GE(a.level, 1);
}

// A post stands under each end of a plank down to the floor below, a chain
// holds a plank with no floor below from the ceiling above, and posts hold
// up the hanging block from its bottom to the floor; the buried plank and
// the standing block have neither.
TEST(LevelDressing, PlanksAndHangingBlocksStandOnPostsOrHangFromChains)
{
    const Map map = Dressed("map3-4", 2);
    const std::vector<Rect> posts = SpritesEnding(map, "/forest/post.png");
    const std::vector<Rect> chains = SpritesEnding(map, "/forest/chain.png");
    const auto within = [](const Rect& r, float left, float right) {
        const float middle = r[0] + r[2] / 2;
        return middle > left && middle < right;
    };
    int plankPosts = 0, blockPosts = 0;
    for (const Rect& r : posts) {
        if (within(r, -400, -200)) {
            ++plankPosts;
            EXPECT_NEAR(r[1], 300 + kPlatformHeight - 2, 0.01f);  // from the plank's underside
            EXPECT_NEAR(r[1] + r[3], 606, 0.01f);                 // into the valley floor
        } else if (within(r, 0, 200)) {
            ++blockPosts;
            EXPECT_NEAR(r[1], 180, 0.01f);
            EXPECT_NEAR(r[1] + r[3], 606, 0.01f);
        } else {
            ADD_FAILURE() << "a post at x " << r[0];
        }
    }
    EXPECT_GE(plankPosts, 2);
    EXPECT_GE(blockPosts, 2);
    ASSERT_GE(chains.size(), 2u);
    for (const Rect& r : chains) {
        EXPECT_TRUE(within(r, 600, 800)) << r[0];
        EXPECT_NEAR(r[1], -100, 0.01f);                        // from the ceiling
        EXPECT_NEAR(r[1] + r[3], 202, 0.01f);                  // onto the plank
    }
}

// The cover curls over the cliff edges (the start floor's right end and
// the blocks' top corners; not the floor's left end, nor the valley
// floor's ends at the cliff's foot), and a fringe hangs under the ceiling and the block's bottom;
// decorations stand on the open floors, never under the ceiling.
TEST(LevelDressing, CliffEdgesHaveLipsOverhangsAFringeAndFloorsDecorations)
{
    const Map map = Dressed("map3-4", 2);
    const std::vector<Rect> lips = SpritesEnding(map, "/forest/lip.png");
    const std::array<float, 2> edges[] = {{-600, 400}, {0, 100}, {200, 100}, {-1000, 300}, {-900, 300}};
    ASSERT_EQ(lips.size(), std::size(edges));
    for (size_t i = 0; i < lips.size(); ++i) {
        EXPECT_LT(lips[i][0], edges[i][0]) << i;
        EXPECT_GT(lips[i][0] + lips[i][2], edges[i][0]) << i;
        EXPECT_NEAR(lips[i][1], edges[i][1] - 2, 0.01f) << i;
    }
    const std::vector<Rect> fringes = SpritesEnding(map, "/forest/fringe.png");
    float under = 0, ceiling = 0;
    for (const Rect& r : fringes) {
        if (r[1] > 170 && r[1] < 180)
            under += r[2];
        else if (r[1] > -110 && r[1] < -100)
            ceiling += r[2];
    }
    EXPECT_GT(under, 150);
    EXPECT_GT(ceiling, 350);
    int decorations = 0;
    for (const char* piece : kDecorationPieceNames)
        for (const Rect& r : SpritesEnding(map, "/forest/piece_" + std::string(piece) + ".png")) {
            ++decorations;
            const float foot = r[1] + r[3] - 5;
            EXPECT_TRUE(foot == 400 || foot == 600 || foot == 100 || foot == 300) << "a decoration standing at " << foot;
        }
    EXPECT_GT(decorations, 0);
}

// Only sprites are added, after the level's objects, which keep their
// numbers, kinds and layers by name; the segments stay as they were; the
// same level dresses to the same bytes.
TEST(LevelDressing, OnlyAddsSpritesAfterTheObjectsAndIsTheSameEveryTime)
{
    Map plain = Fixture();
    AddGroundSprites(plain, DataGen::LevelGroundLook(DataGen::LevelSceneryOf("map3-4", 2)));
    const Map dressed = Dressed("map3-4", 2);
    ASSERT_GT(dressed.objects.size(), plain.objects.size());
    for (size_t i = 0; i < plain.objects.size(); ++i) {
        EXPECT_EQ(dressed.objects[i].proto, plain.objects[i].proto) << i;
        EXPECT_EQ(dressed.objects[i].properties.size(), plain.objects[i].properties.size()) << i;
        EXPECT_EQ(dressed.layers[size_t(dressed.objects[i].layer)].name, plain.layers[size_t(plain.objects[i].layer)].name);
    }
    for (size_t i = plain.objects.size(); i < dressed.objects.size(); ++i)
        EXPECT_EQ(dressed.protos[dressed.objects[i].proto].type, kTypePlain) << i;
    EXPECT_EQ(EncodeSegments(dressed), EncodeSegments(plain));
    EXPECT_EQ(EncodeMap(dressed), EncodeMap(Dressed("map3-4", 2)));
    // The hills come right after the sky, at half speed sideways.
    ASSERT_GE(dressed.layers.size(), 2u);
    EXPECT_EQ(dressed.layers[0].name, kSkyLayerName);
    EXPECT_EQ(dressed.layers[1].name, "hills");
    EXPECT_FLOAT_EQ(dressed.layers[1].parallaxX, 0.5f);
}

// Over the fixture's valley floor (y 600): a lift crossing from x -500 to
// -200 at y 500, a lift rising from y 450 to 250 at x 300 (over the floor's
// end, 400), a falling plate at y 520 and a ladder of three rungs (x -580) whose
// foot (y 500) is in the air. Piers stand under both stops of the crossing
// lift, rails beside the rising one reach down to the floor, posts hold up
// the plate and the ladder's foot; a sign the map places stands on its
// box. Lifts that fade (clouds) or follow a path get nothing.
TEST(LevelDressing, LiftsPlatesAndLaddersStandOnSomethingAndPlacedPiecesAreDrawn)
{
    Map map = Fixture();
    const int32_t player = FindLayer(map, "player");
    const uint16_t lift = AddProto(map, kTypeElevator);
    AddObject(map, lift, player, -500, 500, 96, 24, {I16(PROP_ELEVATOR_TRAVEL_X, 300)});
    AddObject(map, lift, player, 260, 450, 96, 24, {I16(PROP_ELEVATOR_TRAVEL_Y, -200)});
    AddObject(map, lift, player, 100, 300, 96, 24, {I16(PROP_ELEVATOR_TRAVEL_X, 200), Byte(PROP_ELEVATOR_FADE, 1)});
    AddObject(map, AddProto(map, kTypeFallSurface), player, -100, 520, 64, 16);
    const uint16_t folder = AddObject(map, AddProto(map, kTypeFolder), player, 0, 0, 0, 0);
    const uint16_t rung = AddProto(map, kTypeStair);
    for (float y : {404.0f, 436.0f, 468.0f})
        map.objects[AddObject(map, rung, player, -580, y, 32, 32) - 1u].header.parent = int16_t(folder);
    Decoration sign;
    ASSERT_TRUE(MakeDecoration("sign", 1700, 1100, 0, 0, 1500, 700, &sign, nullptr));
    const Map dressed = Dressed("map3-4", 2, map, {sign});

    const std::vector<Rect> posts = SpritesEnding(dressed, "/forest/post.png");
    const auto postsIn = [&](float left, float right, float top, float bottom) {
        int n = 0;
        for (const Rect& r : posts)
            if (r[0] + r[2] / 2 > left && r[0] + r[2] / 2 < right && std::abs(r[1] - top) < 0.5f &&
                std::abs(r[1] + r[3] - bottom) < 0.5f)
                ++n;
        return n;
    };
    EXPECT_EQ(postsIn(-500, -404, 522, 606), 2);  // the crossing lift's first stop
    EXPECT_EQ(postsIn(-200, -104, 522, 606), 2);  // and its second
    EXPECT_EQ(postsIn(250, 370, 238, 606), 2);    // rails beside the rising lift, down to the floor
    EXPECT_EQ(postsIn(-100, -36, 534, 606), 2);   // the plate's posts
    EXPECT_EQ(postsIn(-580, -548, 492, 606), 2);  // the ladder's feet from its foot (500) to the floor
    EXPECT_EQ(postsIn(100, 400, 322, 606), 0);      // the cloud floats
    // The forest sets signs of its own along its floors too.
    const std::vector<Rect> signs = SpritesEnding(dressed, "/forest/piece_sign.png");
    EXPECT_EQ(std::count(signs.begin(), signs.end(), Rect{200 - 32, 400 - 64, 64, 64}), 1);
}

// The falling cones of the snow are icicles; other stages keep the cone.
TEST(LevelDressing, TheSnowsFallingConesAreIcicles)
{
    const auto images = [](const Map& map) {
        std::set<std::string> found;
        for (const MapWriter::Proto& p : map.protos)
            for (const Property& prop : p.properties)
                if (prop.id == PROP_IMAGE)
                    found.insert(reinterpret_cast<const char*>(prop.value.data()));
        return found;
    };
    const std::set<std::string> snow = images(Dressed("map5-2", 4)), forest = images(Dressed("map3-2", 2));
    EXPECT_EQ(snow.count(DataGen::kIcicleImage), 1u);
    EXPECT_EQ(snow.count(DataGen::kConeImage), 0u);
    EXPECT_EQ(forest.count(DataGen::kConeImage), 1u);
    EXPECT_EQ(forest.count(DataGen::kIcicleImage), 0u);
}

}  // namespace
