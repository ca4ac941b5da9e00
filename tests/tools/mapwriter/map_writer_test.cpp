/*
 * Checks the map writer's output byte by byte. The first test builds a small map through the
 * writer's own calls, spells out the file it must become with the helpers below, and compares the
 * two whole, first as version 4 and then as version 3. The second writes a sample level to disk
 * and compares both files with the in-memory encoders, then tries a name without the .map ending.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/mapwriter/map_writer.hpp"
#include "tools/mapwriter/sample_level.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

// Takes ints so that numbers such as 255 and character literals can share one list without
// narrowing errors; each is cut to its low byte.
void Append(Bytes& out, std::initializer_list<int> bytes)
{
    for (int b : bytes)
        out.push_back(uint8_t(b));
}

void Zeros(Bytes& out, size_t n) { out.insert(out.end(), n, 0); }

// The 30-byte header of the writer's default: parent 0, opaque white
// corners, black second colours.
void DefaultHeader(Bytes& out)
{
    Append(out, {0, 0});
    // Seven bytes a corner: 2 + 4 * 7 = 30.
    for (int corner = 0; corner < 4; ++corner)
        Append(out, {255, 255, 255, 255, 0, 0, 0});
}

}  // namespace

TEST(MapWriter, SmallMapMatchesTheHandBuiltBytes)
{
    MapWriter::Map map;
    map.settings[1] = 1;
    map.width = 100;
    map.height = 50;
    const int32_t player = MapWriter::AddLayer(map, "player");
    const uint16_t plain = MapWriter::AddProto(map, kTypePlain, {MapWriter::String(PROP_IMAGE, "a")});
    const uint16_t coin = MapWriter::AddProto(map, kTypeStaticCoin);
    MapWriter::Object sprite;
    sprite.proto = plain;
    sprite.layer = player;
    sprite.properties = {MapWriter::Float(PROP_X, 1.0f)};
    map.objects.push_back(sprite);
    MapWriter::Object coinObject;
    coinObject.proto = coin;
    coinObject.layer = player;
    map.objects.push_back(coinObject);

    Bytes expected = {'M', 'A', 'P', '_', 'V', '3', '.', '0', 4};
    Append(expected, {1, 1});  // settings: flags, items goal
    Zeros(expected, 62);
    Zeros(expected, 128);                   // raw header
    Append(expected, {100, 0, 0, 0, 50, 0, 0, 0});
    Append(expected, {2, 0});               // protos
    // Sizes count their own four bytes: 4 + 2 for the type + 5 for the image record = 11.
    Append(expected, {11, 0, 0, 0, 200, 0, 12, 0, 9, 'a', 0});
    Append(expected, {6, 0, 0, 0, 0x4F, 0x04});
    Append(expected, {1, 0, 1, 0});         // one factory object, one plain sprite
    // 4 + 2 + the 30-byte header + one 7-byte float record = 43; the coin has no record, hence 36.
    Append(expected, {43, 0, 0, 0, 0, 0});  // the sprite: size, proto 0
    DefaultHeader(expected);
    // Id, type code 7, then 1.0f as little-endian 0x3F800000.
    Append(expected, {39, 0, 7, 0x00, 0x00, 0x80, 0x3F});
    Append(expected, {36, 0, 0, 0, 1, 0});  // the coin: size, proto 1
    DefaultHeader(expected);
    Append(expected, {1, 0});               // layers
    Append(expected, {6, 0, 0, 0, 1, 0});   // proto part: type 1
    // 4 + 2 + 30 + 13 + 14 = 63, the last two being the lines after the header.
    Append(expected, {63, 0, 0, 0, 0, 0});  // object part
    DefaultHeader(expected);
    Append(expected, {'p', 'l', 'a', 'y', 'e', 'r', 0, 2, 0, 1, 0, 2, 0});
    Append(expected, {49, 0, 7, 0x00, 0x00, 0x80, 0x3F, 50, 0, 7, 0x00, 0x00, 0x80, 0x3F});

    EXPECT_EQ(MapWriter::EncodeMap(map), expected);

    map.version = 3;  // no settings block
    Bytes old = MapWriter::EncodeMap(map);
    // Bytes 9 to 72 are the 64 settings bytes, right after the 8-letter mark and the version byte.
    expected.erase(expected.begin() + 9, expected.begin() + 73);
    expected[8] = 3;
    EXPECT_EQ(old, expected);
}

TEST(MapWriter, WritesTheMapAndItsSegmentFileBesideIt)
{
    TestSupport::TempDir dir;
    MapWriter::SampleLevelOptions options;
    options.sprites = 3;
    options.segments = 2;
    const MapWriter::Map map = MapWriter::MakeSampleLevel(options);
    // Two segments asked for give three in the level.
    ASSERT_EQ(map.segments.size(), 3u);
    std::string error;
    ASSERT_TRUE(MapWriter::WriteMap(map, dir.File("a.map"), &error)) << error;
    const Bytes mapBytes = MapWriter::EncodeMap(map), wrfBytes = EncodeCollisionFile(map.segments);
    EXPECT_EQ(dir.Read("a.map"), std::string(mapBytes.begin(), mapBytes.end()));
    EXPECT_EQ(dir.Read("a.wrf"), std::string(wrfBytes.begin(), wrfBytes.end()));

    EXPECT_FALSE(MapWriter::WriteMap(map, dir.File("a.txt"), &error));
    EXPECT_NE(error.find(".map"), std::string::npos);
}
