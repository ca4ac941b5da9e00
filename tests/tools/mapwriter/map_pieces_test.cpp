/*
 * Appends one small map to another with AppendPiece, then shifts the result with MoveMap. The test
 * follows a box through both calls, because its parent, layer and position all have to be
 * translated from the piece's numbering and coordinates to the map's.
 */
#include "tools/mapwriter/map_pieces.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "tests/tools/mapwriter/property_values.hpp"

namespace {

using namespace MapWriter;

using MapWriterTest::FloatOf;

// A piece with a hero to leave out, a folder after it holding a box, a
// floor and a wall; appended to a map that already has an object and its
// own "player" layer.
TEST(MapPieces, AppendedObjectsKeepTheirFoldersLayersAndMoveWithTheirTerrain)
{
    Map map;
    const int32_t player = AddLayer(map, "player");
    AddObject(map, AddProto(map, 300), player, 0, 0, 8, 8);

    Map piece;
    // Added first so that "player" has a different index in the piece than in the map; layers must
    // be matched by name, not by number.
    AddLayer(piece, "back", 0.5f, 0.5f);
    const int32_t piecePlayer = AddLayer(piece, "player");
    AddObject(piece, AddProto(piece, kTypeHero), piecePlayer, 5, 5, 40, 60);
    const uint16_t folder = AddObject(piece, AddProto(piece, kTypeFolder), -1, 0, 0, 0, 0);
    AddObject(piece, AddProto(piece, kTypeBox), piecePlayer, 10, 20, 32, 32);
    piece.objects.back().header.parent = int16_t(folder);
    piece.segments.push_back({-100, 50, 100, 50, 7, 1, 0});
    // Upright, so dropWalls leaves it out and only the floor arrives.
    piece.segments.push_back({100, 50, 100, -50, 8, 1, 0});

    PieceOptions options;
    options.dx = 1000;
    options.dy = -30;
    options.dropTypeObjects = true;
    options.dropType = kTypeHero;
    options.dropWalls = true;
    AppendPiece(map, piece, options);

    ASSERT_EQ(map.objects.size(), 3u);
    EXPECT_TRUE(ObjectsOfType(map, kTypeHero).empty());
    const Object& box = map.objects[2];
    EXPECT_EQ(map.protos[box.proto].type, kTypeBox);
    // Parents are counted from 1, so 2 means objects[1]. The hero left out and the object already
    // in the map cancel each other.
    EXPECT_EQ(box.header.parent, 2) << "the folder is the map's second object now";
    EXPECT_EQ(map.protos[map.objects[1].proto].type, kTypeFolder);
    EXPECT_EQ(box.layer, player);
    EXPECT_FLOAT_EQ(FloatOf(box, PROP_X), 1010);
    EXPECT_FLOAT_EQ(FloatOf(box, PROP_Y), -10);
    EXPECT_FLOAT_EQ(FloatOf(box, PROP_WIDTH), 32);
    ASSERT_EQ(map.layers.size(), 2u);
    EXPECT_EQ(map.layers[1].name, "back");
    ASSERT_EQ(map.segments.size(), 1u);
    EXPECT_FLOAT_EQ(map.segments[0].x0, 900);
    EXPECT_FLOAT_EQ(map.segments[0].y1, 20);

    // The opposite shift must bring objects and terrain back to the piece's own coordinates: 1010
    // to 10, 20 to 50.
    MoveMap(map, -1000, 30);
    EXPECT_FLOAT_EQ(FloatOf(map.objects[2], PROP_X), 10);
    EXPECT_FLOAT_EQ(map.segments[0].x1, 100);
    EXPECT_FLOAT_EQ(map.segments[0].y0, 50);
}

}  // namespace
