/*
 * Checks a sprite instance from its geometry up to the pixels it puts on screen: sine tables,
 * bounds and flipped corners first, then setup and loading, then drawing. The tests write an
 * instance's fields and its proto directly, call one method and compare the result with numbers
 * worked out by hand. Drawing tests read back the quads, lines and fills caught by a recording
 * pass, while the last two render through a software pass and sample pixels. The sine tables, the
 * view centre, origin and half size, the image cache pointer and the next id are globals shared by
 * the tests, so a test sets the ones it depends on before using them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

#include "game/world/image_cache.hpp"
#include "game/world/instance.hpp"
#include "game/world/layer.hpp"
#include "game/world/world.hpp"
#include "tests/support/image_cache_test_access.hpp"
#include "tests/support/layer_test_access.hpp"
#include "tests/support/world_draw.hpp"
#include "tests/support/instance_test_access.hpp"

using WorldTest::RecordingPass;
using WorldTest::SizedImage;

namespace {

// A plain instance on its own proto with a rectangle.
struct Sprite {
    // The instance keeps the address of this member, so a copied Sprite would hold an instance
    // still reading the original's proto. Declared first, the proto also outlives the instance.
    cProto proto;
    cInstance instance;
    Sprite(float w, float h)
    {
        // Setup clears instance fields such as the position, so the size is written after it.
        instance.Setup(nullptr, &proto);
        InstanceFields(instance).width = w;
        InstanceFields(instance).height = h;
    }
};

// Builds the global tables once before the first test of a suite. Both the geometry and the
// drawing fixtures derive from it.
struct TablesBuilt : ::testing::Test {
    static void SetUpTestSuite() { BuildSinCosTables(); }
};

}  // namespace

TEST(SinCosTables, HoldTheSinesOfTheirOwnPiSteps)
{
    BuildSinCosTables();
    for (int i : {0, 1, 255, 256, 512, 700, 1023}) {
        // The angle is rounded to float and widened again before the sine is taken. The
        // comparisons below are exact, so leaving out that rounding could change the last bit of
        // an entry.
        const double angle = double(float(double(i) * 2.0 * 3.14159 / 1024.0));
        EXPECT_EQ(gSinTable[i], float(std::sin(angle))) << i;
        EXPECT_EQ(gCosTable[i], float(std::cos(angle))) << i;
    }
    // 3.14159 is short of pi: the quarter turn's cosine is a few millionths.
    EXPECT_GT(gCosTable[256], 1e-6f);
    EXPECT_LT(gCosTable[256], 1e-5f);
    // A full turn is 1024 steps, so 90 degrees is 90 / 360 * 1024 = 256. Negative and full turns
    // wrap into 0 to 1023: -90 gives 1024 - 256 = 768, and 360 gives 0.
    EXPECT_EQ(SinCosTableIndex(90.0f), 256);
    EXPECT_EQ(SinCosTableIndex(-90.0f), 768);
    EXPECT_EQ(SinCosTableIndex(360.0f), 0);
}

using InstanceGeometry = TablesBuilt;

TEST_F(InstanceGeometry, QuarterTurnBoundsComeFromTheTables)
{
    Sprite s(10, 20);
    InstanceFields(s.instance).rotation = 90;
    // Init turns the rectangle about the position and stores the box around it. With y pointing
    // down, corner (10, 0) goes to (0, -10) and (0, 20) goes to (20, 0), so the box spans x 0 to
    // 20 and y -10 to 0.
    s.instance.Init();
    EXPECT_NEAR(InstanceFields(s.instance).boundsMinX, 0.0f, 1e-3);
    EXPECT_NEAR(InstanceFields(s.instance).boundsMinY, -10.0f, 1e-3);
    EXPECT_NEAR(InstanceFields(s.instance).boundsMaxX, 20.0f, 1e-3);
    EXPECT_NEAR(InstanceFields(s.instance).boundsMaxY, 0.0f, 1e-3);
    // Not exactly 0: the table's cosine at index 256.
    EXPECT_NE(InstanceFields(s.instance).boundsMaxY, 0.0f);

    // The stored bounds are relative to the position, and GetBounds adds it when asked. Moving
    // therefore needs no second Init: 100 + 0 = 100 and 5 - 10 = -5.
    InstanceFields(s.instance).x = 100;
    InstanceFields(s.instance).y = 5;
    vec2 min, max;
    s.instance.GetBounds(min, max);
    EXPECT_NEAR(min.x, 100.0f, 1e-3);
    EXPECT_NEAR(min.y, -5.0f, 1e-3);
}

TEST_F(InstanceGeometry, CornersAreMirroredAndReorderedByTheFlips)
{
    Sprite s(10, 20);
    // The rectangle spans x -5 to 5 and y 0 to 20. Each shape pair is an offset from one of its
    // corners, and the ten values all differ, so a swapped point or axis shows up.
    InstanceFields(s.instance).offsetX = -5;
    for (int i = 0; i < 10; ++i)
        s.proto.shape[i] = float(i + 1) * 0.5f;
    float plain[10];
    s.instance.GetCorners(plain);
    EXPECT_EQ(plain[0], -5 + 0.5f);
    EXPECT_EQ(plain[3], 20 + 2.0f);   // P1 at the bottom-left
    EXPECT_EQ(plain[8], 5 + 4.5f);    // P4 at the top-right
    struct Case {
        uint16_t flags;
        // order[i] is the unflipped point that ends up in place i. One mirror reverses the
        // winding, so the single flips list the points backwards; two mirrors cancel out, so the
        // last order only starts at another point.
        int order[5];
    } cases[] = {
        {PROTO_FLIP_X, {4, 3, 2, 1, 0}},
        {PROTO_FLIP_Y, {1, 0, 4, 3, 2}},
        {PROTO_FLIP_X | PROTO_FLIP_Y, {2, 3, 4, 0, 1}},
    };
    for (const Case& c : cases) {
        s.proto.flags = c.flags;
        float flipped[10];
        s.instance.GetCorners(flipped);
        for (int i = 0; i < 5; ++i) {
            const float px = plain[2 * c.order[i]], py = plain[2 * c.order[i] + 1];
            // Mirroring inside the rectangle is left + right - x, here -5 + 5 - px, and likewise 0
            // + 20 - py for y. With flip x alone, place 0 takes point 4 at x 9.5 and moves it to
            // -9.5.
            EXPECT_EQ(flipped[2 * i], (c.flags & PROTO_FLIP_X) ? -5 + 5 - px : px) << c.flags << " " << i;
            EXPECT_EQ(flipped[2 * i + 1], (c.flags & PROTO_FLIP_Y) ? 20 - py : py) << c.flags << " " << i;
        }
    }
}

TEST_F(InstanceGeometry, BoxSlotsAndRangeTest)
{
    Sprite s(10, 20);
    InstanceFields(s.instance).x = 100;
    InstanceFields(s.instance).y = 50;
    InstanceFields(s.instance).offsetX = -5;
    InstanceFields(s.instance).offsetY = -20;
    // The centre is position plus offset plus half the size: 100 - 5 + 5 = 100 and 50 - 20 + 10 =
    // 40.
    const vec2 centre = s.instance.GetCenter();
    EXPECT_EQ(centre.x, 100.0f);
    EXPECT_EQ(centre.y, 40.0f);
    vec2 min, max;
    s.instance.GetRect(min, max);
    EXPECT_EQ(min.x, 95.0f);
    EXPECT_EQ(max.y, 50.0f);
    s.instance.Init();
    EXPECT_FALSE(s.instance.IsInRange());  // no world

    cWorld world;
    InstanceFields(s.instance).world = &world;
    // The rectangle ends at x 105: touching from outside.
    world.PlaceViewEdges(105, world.GetViewTop(), world.GetViewRight(), world.GetViewBottom());
    EXPECT_FALSE(s.instance.IsInRange());
    // Starting exactly on the left edge is in view.
    world.PlaceViewEdges(95, world.GetViewTop(), world.GetViewRight(), world.GetViewBottom());
    EXPECT_TRUE(s.instance.IsInRange());
    // The left edge stays at 95, which was just in view, so only the top edge can decide here. The
    // rectangle ends at y 50 where the view begins, and touching from outside does not count on
    // this axis either.
    world.PlaceViewEdges(world.GetViewLeft(), 50, world.GetViewRight(), world.GetViewBottom());
    EXPECT_FALSE(s.instance.IsInRange());
    // SetPosition moves only the position.
    s.instance.SetPosition(0, 0);
    // The stored bounds are relative, so going from x 100 to 0 leaves the left bound at the
    // offset, -5.
    EXPECT_EQ(InstanceFields(s.instance).boundsMinX, -5.0f);
}

TEST(Instance, SetupHeaderAndAfterLoad)
{
    // Construction takes the current counter value and raises it by one, so fixing the counter
    // makes the ids predictable: 7 for a, then 8 for b.
    gNextInstanceId = 7;
    cInstance a, b;
    EXPECT_EQ(a.GetId(), 7);
    EXPECT_EQ(b.GetId(), 8);

    cProto proto;
    proto.flags = PROTO_NO_IMAGE;  // no image cache in this test
    proto.cornerAlpha[2] = 128;
    // Values other than the defaults, so that the checks after Setup prove it resets them.
    InstanceFields(a).x = 5;
    InstanceFields(a).flags = INSTANCE_ENABLED;
    EXPECT_EQ(a.Setup(nullptr, &proto), 0);
    EXPECT_EQ(a.GetX(), 0.0f);
    EXPECT_EQ(a.GetFlags(), 0);
    EXPECT_EQ(a.GetCornerColor(3), 0xFFFFFFFFu);
    EXPECT_EQ(a.GetSecondColor(0), 0u);

    // Parent number, then R G B A and second R G B per corner.
    std::vector<uint8_t> header = {3, 0};
    for (int corner = 0; corner < 4; ++corner)
        for (uint8_t v : {uint8_t(0x10 + corner), uint8_t(0x20), uint8_t(0x30), uint8_t(corner == 3 ? 128 : 255),
                          uint8_t(1), uint8_t(2), uint8_t(3)})
            header.push_back(v);
    cTransferBuffer buffer;
    buffer.data = header.data();
    buffer.capacity = int32_t(header.size());
    a.ReadHeader(&buffer);
    // 2 bytes of parent number, low byte first, plus 4 corners of 7 bytes: 2 + 28 = 30.
    EXPECT_EQ(buffer.position, 30);
    EXPECT_EQ(a.GetParentNumber(), 3);
    // The bytes arrive as R G B A but are packed with alpha on top. Corner 1 reads 0x11, 0x20,
    // 0x30, 255 and becomes 0xFF112030. The second colour has no alpha byte in the stream and
    // comes out opaque.
    EXPECT_EQ(a.GetCornerColor(1), 0xFF112030u);
    EXPECT_EQ(a.GetSecondColor(1), 0xFF010203u);

    proto.image2 = a.GetProto()->image;  // cleared by AfterLoad
    a.AfterLoad();
    // Each corner's alpha is multiplied by the proto's value for that corner and shifted right by
    // 8. Because the shift divides by 256 and not 255, a fully opaque corner drops to 254.
    EXPECT_EQ(a.GetCornerColor(0) >> 24, 254u);  // 255 * 255 >> 8
    EXPECT_EQ(a.GetCornerColor(2) >> 24, 127u);  // multiplier 128
    EXPECT_EQ(a.GetCornerColor(3) >> 24, 127u);  // 128 * 255 >> 8
    EXPECT_EQ(a.GetCornerColor(0) & 0xFFFFFF, 0x102030u);
    EXPECT_EQ(proto.image2, nullptr);
}

TEST(Instance, AfterLoadTakesItsImagesFromTheCache)
{
    cImageCache cache;
    InitImageCache(&cache);
    // The loader ignores the name and makes an 8 x 32 image, so the test needs no files.
    cache.SetLoader([](const char*) -> Orvo::Image* {
        auto* image = new Orvo::Image();
        image->width = 8;
        image->height = 32;
        return image;
    });
    gImageCache = &cache;
    cProto proto;
    std::strcpy(proto.imageName, "tree");
    std::strcpy(proto.imageName2, "glow");
    proto.celRows = 4;
    cInstance instance;
    instance.Setup(nullptr, &proto);
    instance.AfterLoad();
    ASSERT_NE(proto.image, nullptr);
    EXPECT_EQ(proto.image->celRows, 4);
    ASSERT_NE(proto.image2, nullptr);
    // The two names go to separate tables of the cache, one entry in each.
    EXPECT_EQ(ImageCacheTestAccess::First(cache).count, 1u);
    EXPECT_EQ(ImageCacheTestAccess::Second(cache).count, 1u);

    // The no-image flag keeps the first image and clears the second.
    proto.flags = PROTO_NO_IMAGE;
    instance.AfterLoad();
    EXPECT_NE(proto.image, nullptr);
    EXPECT_EQ(proto.image2, nullptr);
    // The global points at a local cache, so it is cleared before that cache goes out of scope.
    gImageCache = nullptr;
}

TEST(Instance, DynamicObjectsCopyTheirProto)
{
    cProto shared(kTypeWarrior);
    shared.flags = PROTO_DYNAMIC;
    cDynamic object;
    object.Setup(nullptr, &shared);
    EXPECT_EQ(object.GetProto(), &object.GetProtoCopy());
    EXPECT_EQ(object.GetProtoCopy().type, kTypeWarrior);
    // Writing through the object's own copy must leave the shared proto untouched; otherwise a
    // change to one object would reach others set up from it.
    InstanceTestAccess::ProtoCopy(object).flags = 0;
    EXPECT_EQ(shared.flags, PROTO_DYNAMIC);

    cDynamic bare;
    // Without a proto the object still points at its own copy, which then has the plain type, so
    // GetProto is not null.
    bare.Setup(nullptr, nullptr);
    EXPECT_EQ(bare.GetProto(), &bare.GetProtoCopy());
    EXPECT_EQ(bare.GetProtoCopy().type, kTypePlain);
}

TEST(Instance, BaseSlotsAnswerTheirDefaults)
{
    // Neither Setup nor Init is called: these answers do not depend on a proto.
    cInstance i;
    cLayer layer;
    InstanceFields(i).layer = &layer;
    EXPECT_EQ(i.AsFolder(), nullptr);
    EXPECT_EQ(i.AsLight(), nullptr);
    EXPECT_EQ(i.AsKinematic(), nullptr);
    EXPECT_EQ(i.AsWayPoint(), nullptr);
    EXPECT_EQ(i.GetInstance(), &i);
    EXPECT_EQ(i.GetLayer(), &layer);
    EXPECT_TRUE(i.IsNonEmpty());
    EXPECT_FALSE(i.IsMovingPlatform());
    EXPECT_FALSE(i.OnImpact(-1, nullptr, {0, 0}, 1));
    EXPECT_EQ(i.GetSortKey(), 0u);
    EXPECT_EQ(i.GetVelocity().x, 0.0f);
}

// ---- drawing

namespace {

// Sets up a 40 x 20 sprite with a 64 x 64 image and a pass that records what is drawn. A new
// fixture is built for each test, so the records start empty.
struct DrawFixture : TablesBuilt {
    RecordingPass pass;
    cLayer layer;
    std::unique_ptr<Orvo::Image> image = SizedImage(64, 64);
    Sprite sprite{40, 20};

    DrawFixture()
    {
        // The view globals outlive a test, so each one starts from the same values. With these,
        // world (0, 0) lands on pixel (400, 300) of an 800 x 600 screen.
        gViewCenterX = 0;
        gViewCenterY = 0;
        gViewOriginX = 0;
        gViewOriginY = 0;
        gViewHalfWidth = 400;
        gViewHalfHeight = 300;
        InstanceFields(sprite.instance).layer = &layer;
        sprite.proto.image = image.get();
        // Gives the four corners different colours so that a mixed-up corner is noticed. The last
        // value, 300, spills over a byte: green 1, blue 44.
        for (int i = 0; i < 4; ++i)
            InstanceFields(sprite.instance).cornerColor[i] = 0xFF000000u | uint32_t(i * 100);
    }
};

using InstanceDraw = DrawFixture;

}  // namespace

TEST_F(InstanceDraw, PlainQuadMapsThroughTheLayerParallax)
{
    // Parallax scales how far the view centre shifts the sprite. Here x moves by only 0.5 * 100 =
    // 50, while y still moves by the full 10.
    LayerTestAccess::ParallaxX(layer) = 0.5f;
    gViewCenterX = 100;
    gViewCenterY = 10;
    gViewOriginX = 3;
    InstanceFields(sprite.instance).x = 10;
    InstanceFields(sprite.instance).y = 20;
    sprite.proto.flags = PROTO_ADDITIVE | PROTO_FLIP_Y;
    sprite.proto.cel = 0;
    sprite.instance.Draw();
    ASSERT_EQ(pass.dest.quads.size(), 1u);
    const auto& q = pass.dest.quads[0];
    EXPECT_EQ(q.drawMode, Orvo::DRAWMODE_ADDITIVE);
    // Flip y alone: the first vertex is the bottom-left corner.
    EXPECT_EQ(q.vertices[0].x, 10 - 0.5f * 100 + 3 + 400);
    EXPECT_EQ(q.vertices[0].y, 40 - 10 + 300.0f);
    // Flipping changes which corner comes first, but each colour stays with its corner of the
    // rectangle.
    EXPECT_EQ(q.vertices[0].color, sprite.instance.GetCornerColor(CORNER_BL));

    // Turned by exact sine and cosine about the position.
    pass.dest.quads.clear();
    sprite.proto.flags = 0;
    InstanceFields(sprite.instance).rotation = 90;
    sprite.instance.Draw();
    ASSERT_EQ(pass.dest.quads.size(), 1u);
    // The top-right corner is 40 to the right of the position. A quarter turn puts it 40 above
    // instead, so its x equals the position's: 10 - 50 + 3 + 400 = 363, and its y is 270.
    const SpriteVertex& topRight = pass.dest.quads[0].vertices[1];
    EXPECT_NEAR(topRight.x, 10 - 50 + 3 + 400, 1e-3);
    EXPECT_NEAR(topRight.y, 20 - 40 - 10 + 300, 1e-3);

    // Nothing without an image.
    pass.dest.quads.clear();
    sprite.proto.image = nullptr;
    sprite.instance.Draw();
    EXPECT_TRUE(pass.dest.quads.empty());
}

TEST_F(InstanceDraw, TiledRectangleCutWhereTheCelWraps)
{
    sprite.proto.flags = PROTO_TILED;
    InstanceFields(sprite.instance).x = 50;
    // Height 20 from y 3 ends at 23, short of 64, so only x wraps and two quads are enough.
    InstanceFields(sprite.instance).y = 3;
    InstanceFields(sprite.instance).rotation = 45;  // ignored when tiled
    sprite.instance.Draw();
    ASSERT_EQ(pass.dest.quads.size(), 2u);
    // Texture x 50..64, then 0..26; the cut at world x 64.
    const SpriteVertex* first = pass.dest.quads[0].vertices;
    const SpriteVertex* second = pass.dest.quads[1].vertices;
    EXPECT_EQ(first[0].u, 50.0f / 64);
    EXPECT_EQ(first[1].u, 1.0f);
    EXPECT_EQ(first[1].x, 64 + 400.0f);
    EXPECT_EQ(second[0].u, 0.0f);
    EXPECT_EQ(second[1].u, 26.0f / 64);
    EXPECT_EQ(second[0].x, 64 + 400.0f);
    EXPECT_EQ(first[0].v, 3.0f / 64);
    EXPECT_EQ(first[2].v, 23.0f / 64);
    // Colours at the cut: blended along the top and bottom edges at
    // (64 - 50) / 40.
    EXPECT_EQ(first[1].color, LerpColor(sprite.instance.GetCornerColor(1), sprite.instance.GetCornerColor(0), 0.35f));
    // Both pieces carry the same colour at the cut, so no seam shows in the shading.
    EXPECT_EQ(second[0].color, first[1].color);
    EXPECT_EQ(second[1].color, sprite.instance.GetCornerColor(1));
}

TEST_F(InstanceDraw, TiledFourWayCutBlendsTheMiddle)
{
    sprite.proto.flags = PROTO_TILED;
    // The phase is the position wrapped into 0 to 64 even when negative: -10 + 64 = 54. The x cut
    // is then at world 0, 10 of 40 along, and the y cut at world 64, 4 of 20 down.
    InstanceFields(sprite.instance).x = -10;  // phase 54 in x
    InstanceFields(sprite.instance).y = 60;   // phase 60 in y
    sprite.instance.Draw();
    ASSERT_EQ(pass.dest.quads.size(), 4u);
    // Pieces top-left, top-right, bottom-left, bottom-right.
    struct Piece {
        float u0, v0, u1, v1;
    } expected[4] = {{54, 60, 64, 64}, {0, 60, 30, 64}, {54, 0, 64, 16}, {0, 0, 30, 16}};
    for (int i = 0; i < 4; ++i) {
        // Vertex 0 is a piece's top-left and vertex 2 its bottom-right, so these two give the
        // whole texture rectangle.
        const SpriteVertex* v = pass.dest.quads[size_t(i)].vertices;
        EXPECT_EQ(v[0].u * 64, expected[i].u0) << i;
        EXPECT_EQ(v[0].v * 64, expected[i].v0) << i;
        EXPECT_EQ(v[2].u * 64, expected[i].u1) << i;
        EXPECT_EQ(v[2].v * 64, expected[i].v1) << i;
    }
    const uint32_t* c = InstanceFields(sprite.instance).cornerColor;
    // The first colour gets the weight t, so 0.25 leans towards the left corners. The edges are
    // blended first and the middle between them, with rounding at each step. In blue, top is 25,
    // bottom is 0.25 * 200 + 0.75 * 44 = 83, and the middle is 0.2 * 83 + 0.8 * 25 = 36.6, rounded
    // to 37.
    const uint32_t top = LerpColor(c[1], c[0], 0.25f), bottom = LerpColor(c[2], c[3], 0.25f);
    const uint32_t middle = LerpColor(bottom, top, 0.2f);
    // The middle point is the bottom-right corner of the first piece.
    EXPECT_EQ(pass.dest.quads[0].vertices[2].color, middle);
    EXPECT_EQ(pass.dest.quads[3].vertices[0].color, middle);
    EXPECT_EQ(pass.dest.quads[3].vertices[2].color, c[2]);
}

TEST_F(InstanceDraw, TiledRectangleLargerThanItsCelIsCutAtEveryWrap)
{
    sprite.proto.flags = PROTO_TILED;
    InstanceFields(sprite.instance).x = 50;  // phase 50: texture x 50..64, three whole cels, 0..36
    InstanceFields(sprite.instance).y = 0;
    // 14 texels to the first wrap, three whole cels and 36 left over make 242, drawn as five
    // quads. The height stays within one cel.
    InstanceFields(sprite.instance).width = 14 + 3 * 64 + 36;
    InstanceFields(sprite.instance).height = 20;
    sprite.instance.Draw();
    ASSERT_EQ(pass.dest.quads.size(), 5u);
    const float u[5][2] = {{50, 64}, {0, 64}, {0, 64}, {0, 64}, {0, 36}};
    float left = 50 + 400.0f;
    for (size_t i = 0; i < 5; ++i) {
        const SpriteVertex* v = pass.dest.quads[i].vertices;
        EXPECT_EQ(v[0].u * 64, u[i][0]) << i;
        EXPECT_EQ(v[2].u * 64, u[i][1]) << i;
        // Each piece shows its texels one to a pixel, touching the last.
        EXPECT_EQ(v[0].x, left) << i;
        left += u[i][1] - u[i][0];
        EXPECT_EQ(v[2].x, left) << i;
    }
    // The corner colours stay at the corners; a cut blends the edge's two.
    EXPECT_EQ(pass.dest.quads[0].vertices[0].color, sprite.instance.GetCornerColor(CORNER_TL));
    EXPECT_EQ(pass.dest.quads[4].vertices[2].color, sprite.instance.GetCornerColor(CORNER_BR));
    // The third piece starts 14 + 64 = 78 into the width of 242, which gives the blend its weight.
    EXPECT_EQ(pass.dest.quads[2].vertices[0].color,
              LerpColor(sprite.instance.GetCornerColor(CORNER_TR), sprite.instance.GetCornerColor(CORNER_TL), 78.0f / 242));
}

TEST_F(InstanceDraw, TiledRectangleFarLargerThanTheScreenDrawsOnlyTheVisiblePieces)
{
    sprite.proto.flags = PROTO_TILED;
    InstanceFields(sprite.instance).x = -100000;
    InstanceFields(sprite.instance).y = -100000;
    // 200000 / 64 is 3125 cels along each axis, millions of quads if the pieces off the screen
    // were not skipped.
    InstanceFields(sprite.instance).width = InstanceFields(sprite.instance).height = 200000;
    sprite.instance.Draw();
    // The 800 x 600 screen meets at most 14 x 11 cels of 64 (the texture
    // phase is 32 on both axes).
    EXPECT_GE(pass.dest.quads.size(), 13u * 10u);
    // Cels begin at world multiples of 64. The screen covers world x -400 to 400, which meets the
    // cels from -448 to 448, 14 of them; y -300 to 300 meets those from -320 to 320, 10 of them.
    // The limits leave a little room around that.
    EXPECT_LE(pass.dest.quads.size(), 14u * 11u);
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const auto& q : pass.dest.quads)
        for (const SpriteVertex& v : q.vertices) {
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minY = std::min(minY, v.y);
            maxY = std::max(maxY, v.y);
        }
    // Pieces at the border are not trimmed to the screen, so they may stick out by up to one cel.
    // The leftmost starts at -448 + 400 = -48.
    EXPECT_GE(minX, -64.0f);
    EXPECT_LE(maxX, 800 + 64.0f);
    EXPECT_GE(minY, -64.0f);
    EXPECT_LE(maxY, 600 + 64.0f);
}

TEST_F(InstanceDraw, TiledDrawsNothingForEmptySizes)
{
    sprite.proto.flags = PROTO_TILED;
    // In turn: an image without width, 128 cel rows in 64 pixels so that a cel is less than a
    // pixel high, a zero width, a height below one pixel, and a negative width. The quads of all
    // cases gather in one record, checked once at the end.
    struct Case {
        int imageW, imageH, celRows;
        float w, h;
    } cases[] = {{0, 64, 1, 40, 20}, {64, 64, 128, 40, 20}, {64, 64, 1, 0, 20}, {64, 64, 1, 40, 0.2f},
                 {64, 64, 1, -5, 20}};
    for (const Case& c : cases) {
        image->width = c.imageW;
        image->height = c.imageH;
        image->celRows = c.celRows;
        InstanceFields(sprite.instance).width = c.w;
        InstanceFields(sprite.instance).height = c.h;
        sprite.instance.Draw();
    }
    EXPECT_TRUE(pass.dest.quads.empty());
}

TEST(LerpColor, RoundsEachChannelToTheNearest)
{
    // Each channel is first * t + second * (1 - t), alpha included, so t 1 returns the first
    // colour and t 0 the second, unchanged.
    EXPECT_EQ(LerpColor(0xFF000000, 0x00FF00FF, 0.5f), 0x80800080u);  // 127.5 -> 128
    EXPECT_EQ(LerpColor(0x000000FF, 0x00000000, 0.3f), 0x0000004Cu);  // 76.5 -> 76 (halves to even)
    EXPECT_EQ(LerpColor(0x12345678, 0x9ABCDEF0, 1.0f), 0x12345678u);
    EXPECT_EQ(LerpColor(0x12345678, 0x9ABCDEF0, 0.0f), 0x9ABCDEF0u);
}

TEST_F(InstanceDraw, DebugDrawsOutlineTheRectangleAndTheShape)
{
    InstanceFields(sprite.instance).x = 10;
    sprite.instance.DebugDrawRect(0xFF00FF00);
    EXPECT_EQ(pass.dest.lines.size(), 4u);
    sprite.instance.DebugDrawShape();
    ASSERT_EQ(pass.dest.lines.size(), 9u);
    EXPECT_EQ(pass.dest.lines[4].color, 0xFFFFFF00u);
    ASSERT_EQ(pass.dest.fills.size(), 1u);
    // The position, world (10, 0), is pixel (410, 300). A 3 x 3 mark centred on it starts one
    // pixel up and left.
    EXPECT_EQ(pass.dest.fills[0], Orvo::Rect(409, 299, 3, 3));
    EXPECT_EQ(pass.dest.fillColor, 0xFFFFFFFFu);
}

namespace {

// Four stripes of 4 columns: red, green, blue, white.
constexpr uint32_t kStripes[4] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF};

// A tiled instance of a 16 x 16 texture of the stripes over the rectangle,
// drawn by the software device with world points as screen pixels: the
// pixel at (x, y) of the frame, opaque.
std::function<uint32_t(int, int)> DrawStripedTiles(float x, float y, float width, float height)
{
    // The callers are plain tests without the fixture that builds the tables.
    BuildSinCosTables();
    WorldTest::SoftwarePass pass;
    std::vector<uint32_t> pixels(16 * 16);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = kStripes[(i % 16) / 4];
    auto texture = pass.Texture(pixels, 16, 16);
    gViewCenterX = gViewCenterY = gViewOriginX = gViewOriginY = 0;
    // With the centre, origin and half size all zero, a world point and its pixel have the same
    // coordinates.
    gViewHalfWidth = gViewHalfHeight = 0;
    cProto proto;
    proto.image = texture.get();
    proto.flags = PROTO_TILED;
    cInstance tiles;
    tiles.Setup(nullptr, &proto);
    InstanceFields(tiles).x = x;
    InstanceFields(tiles).y = y;
    InstanceFields(tiles).width = width;
    InstanceFields(tiles).height = height;
    tiles.Draw();
    // Puts back the half sizes of the 800 x 600 screen, since the globals stay changed after this
    // function.
    gViewHalfWidth = 400;
    gViewHalfHeight = 300;
    // The lambda captures the frame and its width by value because the pass ends with this
    // function. Alpha is forced to opaque so that samples compare directly with the stripe
    // colours. The coordinates are not range checked, so callers must stay inside the frame.
    return [frame = pass.Frame(), w = pass.width](int px, int py) { return frame[size_t(py * w + px)] | 0xFF000000u; };
}

}  // namespace

TEST(InstanceDrawPixels, TiledImageContinuesAcrossTheCut)
{
    const auto at = DrawStripedTiles(6, 4, 20, 8);  // phase 6: cut at x 16
    // Each sample lies inside a stripe, away from its edges.
    EXPECT_EQ(at(9, 8), kStripes[2]);
    // The rectangle covers x 6 to 26 and y 4 to 12. Left of the cut the texel equals the pixel's
    // x, so 13 falls in stripe 13 / 4 = 3.
    EXPECT_EQ(at(13, 8), kStripes[3]);
    EXPECT_EQ(at(17, 8), kStripes[0]);  // texture x 1, right of the cut
    EXPECT_EQ(at(22, 8), kStripes[1]);
    EXPECT_EQ(at(30, 8), 0xFF000000u);  // beyond the rectangle
    // Below the rectangle, whose bottom is 4 + 8 = 12.
    EXPECT_EQ(at(9, 14), 0xFF000000u);
}

TEST(InstanceDrawPixels, TiledImageRepeatsOverARectangleOfSeveralCels)
{
    // Texture x 6..16, 0..16, 0..14: the image two and a half times.
    const auto at = DrawStripedTiles(6, 4, 40, 8);
    // Every stripe shows where the texture's phase puts it, inside the
    // stripe away from its edges.
    for (int x = 10; x < 46; x += 4)
        EXPECT_EQ(at(x, 8), kStripes[(x % 16) / 4]) << x;
    // The rectangle ends at 6 + 40 = 46. The samples above start at 10 and step by one stripe
    // width, so each lies 2 pixels into its stripe.
    EXPECT_EQ(at(47, 8), 0xFF000000u);  // beyond the rectangle
}
