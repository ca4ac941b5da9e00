/*
 * Builds small maps in memory, runs AddGroundSprites over them and compares the sprites it adds
 * with rectangles worked out by hand. Level gives a map its size and terrain, each test adds the
 * layers and objects it needs, and SpritesOf reads the result back by image name, since an added
 * sprite is an ordinary object whose image is stored in its prototype. Layers and objects have to
 * be in place before AddGroundSprites runs, because it places its own layers around the existing
 * ones and takes the horizon's height from the hero. Rectangles are compared exactly and in order,
 * so a change in cutting or in the order of creation fails here too.
 */
#include "tools/mapwriter/ground_sprites.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/tools/mapwriter/property_values.hpp"

namespace {

using namespace MapWriter;

using Rect = std::array<float, 4>;  // x, y, width, height

using MapWriterTest::FloatOf;

// The image belongs to the prototype, not to the object, so the lookup goes through object.proto.
// A prototype without an image yields an empty string, which matches none of the image names the
// tests ask for.
std::string ImageOf(const Map& map, const Object& object)
{
    for (const Property& p : map.protos[object.proto].properties)
        if (p.id == PROP_IMAGE)
            return std::string(reinterpret_cast<const char*>(p.value.data()));  // written with its 0
    return {};
}

// The rectangles of the sprites showing the image, in order; with a shade,
// only those whose corners are that grey.
std::vector<Rect> SpritesOf(const Map& map, const char* image, uint8_t shade = 0)
{
    std::vector<Rect> rects;
    // Shade 0 stands for any colour, so it cannot be used to look for black sprites. Otherwise one
    // channel of the first corner and one of the last are compared, which is enough to tell an
    // evenly shaded sprite from an unshaded one.
    for (const Object& object : map.objects)
        if (ImageOf(map, object) == image &&
            (shade == 0 || (object.header.corners[0][0] == shade && object.header.corners[3][2] == shade)))
            rects.push_back({FloatOf(object, PROP_X), FloatOf(object, PROP_Y), FloatOf(object, PROP_WIDTH),
                             FloatOf(object, PROP_HEIGHT)});
    return rects;
}

// Coordinates are centred on the map and y grows downwards: x runs from -1000 to 1000 and y from
// -500 at the top to 500 at the bottom. The map starts without layers, so each test adds "player"
// itself.
Map Level(std::vector<cCollisionSegment> segments)
{
    Map map;
    map.width = 2000;
    map.height = 1000;  // its bottom at 500
    map.segments = std::move(segments);
    return map;
}

TEST(GroundSprites, TheGroundLayerGoesBeforeThePlayersAndTheSkyFirstWhileObjectsKeepTheirNumbersAndLayers)
{
    // The first four numbers of a segment are its two ends, x0, y0, x1, y1, and the sixth is its
    // flags. Floors here run left to right and ceilings right to left.
    Map map = Level({{-500, 100, 500, 100, 0, SEGMENT_SOLID, 0}});
    AddLayer(map, "back", 0.5f, 0.5f);
    const int32_t player = AddLayer(map, "player");
    const int32_t front = AddLayer(map, "front");
    const uint16_t box = AddProto(map, 300);
    AddObject(map, box, player, 10, 20, 8, 8);
    AddObject(map, box, front, 30, 40, 8, 8);
    AddGroundSprites(map);

    std::vector<std::string> names;
    for (const Layer& layer : map.layers)
        names.push_back(layer.name);
    EXPECT_EQ(names, (std::vector<std::string>{"sky", "back", "ground", "player", "front"}));
    EXPECT_EQ(map.layers[2].parallaxX, 1.0f);
    EXPECT_EQ(map.layers[0].parallaxX, kSkyParallax);
    // Taken from the result, so the count below does not depend on how many pieces the backdrop
    // needs. The other six are two strips and, with both cuts, two by two pieces of earth; a
    // horizon band would add more, so this also shows that the default look has none.
    const size_t skyPieces = SpritesOf(map, kBackdropSkyImage).size();
    // The two, the backdrop, and the floor's strip and earth, cut at x = 0
    // (the earth also at y = 256).
    ASSERT_EQ(map.objects.size(), 2u + skyPieces + 6u);
    // Inserting layers shifts the indices that objects hold: "player" goes from 1 to 3 and "front"
    // from 2 to 4. Without that correction the first box would end up in "back".
    EXPECT_EQ(map.layers[size_t(map.objects[0].layer)].name, "player");
    EXPECT_EQ(FloatOf(map.objects[0], PROP_X), 10.0f);
    EXPECT_EQ(map.layers[size_t(map.objects[1].layer)].name, "front");
    // New sprites are appended after the existing objects, backdrop first and ground after it.
    // Putting them in front would renumber the objects already there.
    for (size_t i = 2; i < map.objects.size(); ++i) {
        EXPECT_EQ(map.protos[map.objects[i].proto].type, kTypePlain);
        EXPECT_EQ(map.layers[size_t(map.objects[i].layer)].name, i < 2 + skyPieces ? "sky" : "ground");
    }
    // The backdrop covers every view of the slow layer (its travel over the
    // map and a full-screen view around it) in pieces side by side, each as
    // wide as its image.
    const std::vector<Rect> sky = SpritesOf(map, kBackdropSkyImage);
    ASSERT_FALSE(sky.empty());
    for (size_t i = 0; i < sky.size(); ++i) {
        EXPECT_EQ(sky[i][2], float(kGroundImageWidth));
        EXPECT_EQ(sky[i][1], sky[0][1]);
        EXPECT_EQ(sky[i][3], sky[0][3]);
        if (i > 0) {
            EXPECT_EQ(sky[i][0], sky[i - 1][0] + sky[i - 1][2]);
        }
    }
    // 960 and 540 are half of a 1920 x 1080 view. The layer's centre moves by at most half the
    // map's size times the parallax, so the backdrop must reach that far plus half a view on every
    // side.
    EXPECT_LE(sky.front()[0], -(2000 * kSkyParallax / 2 + 960));
    EXPECT_GE(sky.back()[0] + sky.back()[2], 2000 * kSkyParallax / 2 + 960);
    EXPECT_LE(sky[0][1], -(1000 * kSkyParallax / 2 + 540));
    EXPECT_GE(sky[0][1] + sky[0][3], 1000 * kSkyParallax / 2 + 540);
}

// Worked example for the first case: the floor at y 100 has its strip from 100 to 132, and its
// earth runs from 132 to the map's bottom at 500. The cut at 256 splits that into heights of 124
// and 244. For a floor at 450 the earth would end after 18, so the least depth takes it past the
// map's bottom instead. In the room, the wall at x -900 has rock out to -1000: a face band 6 wide
// next to the wall and 94 of plain rock behind it, both cut at y 0.
TEST(GroundSprites, EachKindOfSegmentGetsItsOwnSprites)
{
    // The steep step shows how rows of rock are measured. The slope rises from (0, 0) to (8, -32)
    // and is cut into rows 16 high, each starting where the slope passes the row's middle: x 6 at
    // y -24 and x 2 at y -8. Up to the upper floor's start at x 8 that leaves widths of 2 and 6.
    const struct {
        const char* what;
        std::vector<cCollisionSegment> segments;
        std::vector<Rect> tops, fills, rocks;  // the rock's face bands last
    } cases[] = {
        {"a floor: grass, then earth to the map's bottom, cut where x is a multiple of the images' width and "
         "the earth where y is one of its height",
         {{-500, 100, kGroundImageWidth + 100.0f, 100, 0, SEGMENT_SOLID, 0}},
         {{-500, 100, 500, kGroundTopHeight},
          {0, 100, kGroundImageWidth, kGroundTopHeight},
          {kGroundImageWidth, 100, 100, kGroundTopHeight}},
         {{-500, 132, 500, 124},
          {0, 132, kGroundImageWidth, 124},
          {kGroundImageWidth, 132, 100, 124},
          {-500, 256, 500, 244},
          {0, 256, kGroundImageWidth, 244},
          {kGroundImageWidth, 256, 100, 244}},
         {}},
        {"a floor near the bottom: earth at least the least depth",
         {{0, 450, 100, 450, 0, SEGMENT_SOLID, 0}},
         {{0, 450, 100, kGroundTopHeight}},
         {{0, 482, 100, 30}, {0, 512, 100, 450 + kMinFillDepth - 512}},
         {}},
        {"a one-way platform: a plank",
         {{-100, 0, -20, 0, 0, 0, 0}},
         {{-100, 0, 80, kPlatformHeight}},
         {},
         {}},
        {"a block with walls hanging from both ends: earth to its depth",
         {{200, -200, 300, -200, 0, SEGMENT_SOLID, 0},
          {200, -150, 200, -200, 1, SEGMENT_SOLID, 0},
          {300, -200, 300, -150, 2, SEGMENT_SOLID, 0}},
         {{200, -200, 100, kGroundTopHeight}},
         {{200, -200 + kGroundTopHeight, 100, 50 - kGroundTopHeight}},
         {}},
        {"a floor over a ceiling: earth down to the ceiling",
         {{0, 100, 100, 100, 0, SEGMENT_SOLID, 0}, {100, 300, 0, 300, 1, SEGMENT_SOLID, 0}},
         {{0, 100, 100, kGroundTopHeight}},
         {{0, 132, 100, 124}, {0, 256, 100, 44}},
         {}},
        {"a slope: columns as high as its middle down to its lower end's grass, the earth below in one",
         {{0, 0, 2 * kSlopeStep, 2 * kSlopeStep, 0, SEGMENT_SOLID, 0}},
         {{0, kSlopeStep / 2, kSlopeStep, kGroundTopHeight},
          {kSlopeStep, kSlopeStep * 1.5f, kSlopeStep, kGroundTopHeight}},
         {{0, kSlopeStep / 2 + kGroundTopHeight, kSlopeStep, kSlopeStep * 1.5f},
          {kSlopeStep, kSlopeStep * 1.5f + kGroundTopHeight, kSlopeStep, kSlopeStep / 2},
          {0, 2 * kSlopeStep + kGroundTopHeight, 2 * kSlopeStep, 256 - 2 * kSlopeStep - kGroundTopHeight},
          {0, 256, 2 * kSlopeStep, 244}},
         {}},
        {"a room's walls rising from its floor, drawn either way round: rock from the floor up, out to the "
         "map's edge",
         {{-1000, 100, 1000, 100, 0, SEGMENT_SOLID, 0},
          {-900, 100, -900, -200, 1, SEGMENT_SOLID, 0},
          {900, 100, 900, -200, 2, SEGMENT_SOLID, 0}},
         {{-1000, 100, 1000, kGroundTopHeight}, {0, 100, 1000, kGroundTopHeight}},
         {{-1000, 132, 1000, 124}, {0, 132, 1000, 124}, {-1000, 256, 1000, 244}, {0, 256, 1000, 244}},
         {{-1000, -200, 94, 200},
          {-1000, 0, 94, 100},
          {-906, -200, 6, 200},
          {-906, 0, 6, 100},
          {906, -200, 94, 200},
          {906, 0, 94, 100},
          {900, -200, 6, 200},
          {900, 0, 6, 100}}},
        {"walls rising from a floor's ends: rock away from the floor, though the other wall is nearer",
         {{-100, 100, 100, 100, 0, SEGMENT_SOLID, 0},
          {-100, 100, -100, 0, 1, SEGMENT_SOLID, 0},
          {100, 0, 100, 100, 2, SEGMENT_SOLID, 0}},
         {{-100, 100, 100, kGroundTopHeight}, {0, 100, 100, kGroundTopHeight}},
         {{-100, 132, 100, 124}, {0, 132, 100, 124}, {-100, 256, 100, 244}, {0, 256, 100, 244}},
         {{-1000, 0, 894, 100}, {-106, 0, 6, 100}, {106, 0, 894, 100}, {100, 0, 6, 100}}},
        {"a ceiling under nothing: rock up to the map's top, its face along the ceiling",
         {{300, -100, 100, -100, 0, SEGMENT_SOLID, 0}},
         {},
         {},
         {{100, -500, 200, 244}, {100, -256, 200, 150}, {100, -106, 200, 6}}},
        {"a steep step between two floors: rows of rock from the slope to the upper floor's earth",
         {{-100, 0, 0, 0, 0, SEGMENT_SOLID, 0},
          {0, 0, 8, -32, 1, SEGMENT_SOLID, 0},
          {8, -32, 100, -32, 2, SEGMENT_SOLID, 0}},
         {{-100, 0, 100, kGroundTopHeight}, {8, -32, 92, kGroundTopHeight}},
         {{-100, 32, 100, 224}, {-100, 256, 100, 244}, {8, 0, 92, 256}, {8, 256, 92, 244}},
         {{6, -32, 2, 16}, {2, -16, 6, 16}}},
        {"a pit's walls under the floors' earth: no rock",
         {{-500, 0, -100, 0, 0, SEGMENT_SOLID, 0},
          {-100, 0, -100, 300, 1, SEGMENT_SOLID, 0},
          {100, 300, 100, 0, 2, SEGMENT_SOLID, 0},
          {100, 0, 500, 0, 3, SEGMENT_SOLID, 0}},
         {{-500, 0, 400, kGroundTopHeight}, {100, 0, 400, kGroundTopHeight}},
         {{-500, 32, 400, 224}, {-500, 256, 400, 244}, {100, 32, 400, 224}, {100, 256, 400, 244}},
         {}},
        {"an object's edges, a switched-off wall and a point: nothing",
         {{0, 50, 100, 50, 2, SEGMENT_SOLID | SEGMENT_SWITCHABLE, 0},
          {0, 0, 0, 100, 2, SEGMENT_SOLID | SEGMENT_SWITCHABLE, 0},
          {50, 0, 50, 100, 3, SEGMENT_SOLID | SEGMENT_OFF, 0},
          {5, 5, 5, 5, 4, SEGMENT_SOLID, 0}},
         {},
         {},
         {}},
    };
    for (const auto& c : cases) {
        Map map = Level(c.segments);
        // The ground layer is placed relative to "player", so that layer has to exist before the
        // call.
        AddLayer(map, "player");
        AddGroundSprites(map);
        EXPECT_EQ(SpritesOf(map, kGroundTopImage), c.tops) << c.what;
        EXPECT_EQ(SpritesOf(map, kGroundFillImage), c.fills) << c.what;
        // Asked without a shade, so this list holds the face bands as well as the plain rock.
        const std::vector<Rect> rocks = SpritesOf(map, kGroundRockImage);
        EXPECT_EQ(rocks, c.rocks) << c.what;
        // Each stretch of rock ends in its face band, shaded darker; the
        // rest keeps its colour.
        const std::vector<Rect> faces = SpritesOf(map, kGroundRockImage, kRockFaceShade);
        EXPECT_EQ(faces.empty(), rocks.empty()) << c.what;
        // A band is thin across the face it follows: in width along a wall, in height along a
        // ceiling. Hence either side may be the narrow one.
        for (const Rect& face : faces)
            EXPECT_TRUE(face[2] <= kRockFaceWidth || face[3] <= kRockFaceWidth) << c.what;
        // What is not a face band must have the full 255, so no rock may carry a third shade. In
        // the room case 8 pieces less 4 bands leave 4; in the steep step both pieces are bands and
        // none is left.
        EXPECT_EQ(rocks.size() - faces.size(), SpritesOf(map, kGroundRockImage, 255).size()) << c.what;
        EXPECT_EQ(map.segments.size(), c.segments.size()) << c.what;  // the terrain is left as it was
    }
}

}  // namespace

namespace {

// A level 1000 high whose hero starts with his feet at the given height:
// the view the level starts with centres 30 above them, kept 200 from the
// map's top and bottom edges (half the view's 600 inside).
struct HorizonCase {
    const char* what;
    // Worked out by hand rather than by the code under test: 100 - 30 = 70 is used as it is, 450 -
    // 30 = 420 is held at 200, and -400 - 30 = -430 is held at -200.
    float feetY, viewCenterY;
};

TEST(GroundSprites, TheHorizonBandStandsOnTheFloorTheHeroStartsOnAndItsBaseFillsTheSkyBelow)
{
    const HorizonCase cases[] = {
        {"the view centred on the hero", 100, 70},
        {"the view held above the map's bottom", 450, 200},
        {"the view held below the map's top", -400, -200},
    };
    for (const HorizonCase& c : cases) {
        Map map = Level({{-1000, c.feetY, 1000, c.feetY, 0, SEGMENT_SOLID, 0}});
        const int32_t player = AddLayer(map, "player");
        // The object's y is the height of the hero's feet, the same as the floor's, and the 30 up
        // to the view's centre is half his height of 60.
        AddObject(map, AddProto(map, kTypeHero), player, 0, c.feetY, 40, 60);
        GroundLook look;
        look.horizon = "data/images/band.png";
        look.horizonBase = "data/images/base.png";
        AddGroundSprites(map, look);

        const std::vector<Rect> sky = SpritesOf(map, kBackdropSkyImage);
        const std::vector<Rect> band = SpritesOf(map, "data/images/band.png");
        const std::vector<Rect> base = SpritesOf(map, "data/images/base.png");
        // Equal counts let the loop below use one index for all three lists.
        ASSERT_EQ(band.size(), sky.size()) << c.what;
        ASSERT_EQ(base.size(), sky.size()) << c.what;
        const float foot = band[0][1] + band[0][3];
        EXPECT_EQ(band[0][3], float(kHorizonImageHeight)) << c.what;
        // On the screen of the first view the foot lies just under the
        // floor line, hidden by the ground.
        const float footOnScreen = foot - kSkyParallax * c.viewCenterY;
        // The ground moves with the view at full speed, the sky layer only by kSkyParallax, so
        // each height is taken relative to the view's centre in its own way. The floor comes out
        // 30 below the centre in the first case, 250 below in the second and 200 above in the
        // third.
        const float floorOnScreen = c.feetY - c.viewCenterY;
        EXPECT_NEAR(footOnScreen - floorOnScreen, kHorizonBaseDepth, 0.01f) << c.what;
        // The band and its base run the backdrop's width, the base from the
        // foot to the backdrop's bottom.
        for (size_t i = 0; i < sky.size(); ++i) {
            EXPECT_EQ(band[i][0], sky[i][0]) << c.what;
            EXPECT_EQ(band[i][2], sky[i][2]) << c.what;
            EXPECT_EQ(base[i][0], sky[i][0]) << c.what;
            EXPECT_EQ(base[i][1], foot) << c.what;
            // The base has to end exactly where the backdrop does, or a strip of sky would show
            // under it.
            EXPECT_EQ(base[i][1] + base[i][3], sky[i][1] + sky[i][3]) << c.what;
        }
    }
}

}  // namespace
