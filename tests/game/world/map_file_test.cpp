#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "game/objects/level_objects.hpp"
#include "game/objects/way_point.hpp"
#include "game/world/folder.hpp"
#include "game/world/instance.hpp"
#include "game/world/layer.hpp"
#include "game/world/map_file.hpp"
#include "game/world/object_factory.hpp"
#include "game/world/world.hpp"
#include "tests/support/level_harness.hpp"
#include "tools/mapwriter/map_writer.hpp"
#include "tests/support/instance_test_access.hpp"
#include "tests/support/path_test_access.hpp"

namespace {

using MapWriter::Bytes;

// Reads a map image into a fresh world.
struct Loaded {
    explicit Loaded(const Bytes& bytes)
    {
        ResetWorld(&world);
        ok = ReadMapImage(&world, bytes.data(), int32_t(bytes.size()), &error);
    }
    cInstance* Object(uint32_t number) { return world.GetObjectList().At<cInstance>(number - 1); }
    cLayer* Layer(uint32_t i) { return world.GetLayers().At<cLayer>(i); }

    cWorld world;
    bool ok = false;
    std::string error;
};

// A type id the map's vocabulary does not list: the factory makes a plain
// cDynamic of it.
constexpr int16_t kTypeWithoutClass = 300;

// A map of n plain sprites and factory objects of the given types, each in
// layer "player", at x = its number.
MapWriter::Map SmallMap(int protoCount, int objectCount, int16_t type = kTypeWithoutClass)
{
    MapWriter::Map map;
    map.width = 1000;
    map.height = 1000;
    const int32_t layer = MapWriter::AddLayer(map, "player");
    for (int i = 0; i < protoCount; ++i)
        MapWriter::AddProto(map, i == 0 ? type : int16_t(kTypePlain));
    for (int i = 0; i < objectCount; ++i)
        MapWriter::AddObject(map, uint16_t(i % protoCount), layer, float(i + 1), 0, 10, 10);
    return map;
}

std::vector<int32_t> gProgress;
void RecordProgress(int32_t percent) { gProgress.push_back(percent); }

// The byte offset of the object table's N and P counts in an encoded map.
size_t ObjectCountsOffset(const MapWriter::Map& map)
{
    size_t at = 9 + (map.version > 3 ? 64 : 0) + 128 + 8 + 2;
    const Bytes bytes = MapWriter::EncodeMap(map);
    for (size_t i = 0; i < map.protos.size(); ++i) {
        int32_t size;
        std::memcpy(&size, bytes.data() + at, 4);
        at += size_t(size);
    }
    return at;
}

class MapFile : public ::testing::Test {
protected:
    TestSupport::LevelHarness harness;
};

}  // namespace

TEST_F(MapFile, VersionThreeHasNoSettingsAndLaterVersionsCopyThem)
{
    MapWriter::Map map = SmallMap(1, 2);
    map.version = 3;
    map.settings[0] = 9;  // not written
    Loaded old(MapWriter::EncodeMap(map));
    ASSERT_TRUE(old.ok) << old.error;
    EXPECT_EQ(old.world.GetSettings()[0], 1);
    for (int i = 1; i < 64; ++i)
        EXPECT_EQ(old.world.GetSettings()[i], 0);
    EXPECT_EQ(old.world.GetLevelWidth(), 1000);
    EXPECT_EQ(old.Object(2)->GetX(), 2.0f);

    map.version = 4;
    map.settings = {};
    map.settings[0] = 0x0A;
    map.settings[2] = 0x2C;  // time limit 300 s
    map.settings[3] = 0x01;
    map.settings[63] = 7;
    map.rawHeader[5] = 0x55;
    Loaded current(MapWriter::EncodeMap(map));
    ASSERT_TRUE(current.ok) << current.error;
    EXPECT_EQ(current.world.GetSettings()[0], 0x0A);
    EXPECT_EQ(current.world.GetSettings()[2] | current.world.GetSettings()[3] << 8, 300);
    EXPECT_EQ(current.world.GetSettings()[63], 7);
    EXPECT_EQ(current.world.GetRawHeader()[5], 0x55);
    EXPECT_EQ(current.Object(1)->GetX(), 1.0f);
}

TEST_F(MapFile, ProgressRunsThroughItsThreeBands)
{
    struct Case {
        int protos, objects;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {3, 4, {10, 20, 30, 40, 47, 55, 62, 70, 75, 80, 85}},
        {1, 10, {10, 40, 43, 46, 49, 52, 55, 58, 61, 64, 67, 70, 72, 74, 76, 78, 80, 82, 84, 86, 88}},
    };
    SetLoadProgressHandler(&RecordProgress);
    for (const Case& c : cases) {
        gProgress.clear();
        gLastLoadPercent = 0;
        Loaded loaded(MapWriter::EncodeMap(SmallMap(c.protos, c.objects)));
        EXPECT_TRUE(loaded.ok);
        EXPECT_EQ(gProgress, c.expected);
    }
    // The same percent again is not passed on.
    gProgress.clear();
    ReportLoadProgress(88);
    EXPECT_TRUE(gProgress.empty());
    SetLoadProgressHandler(nullptr);
}

TEST_F(MapFile, LayersTakeTheirMembersWhateverTheObjectRecordsSay)
{
    MapWriter::Map map = SmallMap(1, 6);
    map.objects[4].layer = -1;  // object 5 names no layer itself
    const int32_t front = MapWriter::AddLayer(map, "front", 0.5f, 2.0f);
    map.layers[size_t(front)].extraMembers = {5, 0, 60000};  // 0 and past the count name nothing
    map.layers[size_t(front)].properties = {MapWriter::Float(PROP_WIDTH, 300), MapWriter::Float(PROP_HEIGHT, 200)};
    Loaded loaded(MapWriter::EncodeMap(map));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.world.GetLayers().count, 2u);
    cLayer* layer = loaded.Layer(1);
    EXPECT_STREQ(layer->GetName(), "front");
    EXPECT_EQ(layer->GetIndex(), 1);
    EXPECT_EQ(layer->GetParallaxX(), 0.5f);
    EXPECT_EQ(layer->GetParallaxY(), 2.0f);
    EXPECT_EQ(loaded.Object(5)->GetDrawLayer(), layer);
    EXPECT_EQ(loaded.Object(4)->GetDrawLayer(), loaded.Layer(0));
    // Each layer and object is set up once read: the layer's bounds come
    // from its size, and each object's corner alphas (255 in the records)
    // are scaled by the proto's multipliers (255: to 254).
    EXPECT_EQ(InstanceFields(layer).boundsMaxX, 300.0f);
    EXPECT_EQ(InstanceFields(layer).boundsMaxY, 200.0f);
    for (uint32_t number = 1; number <= 6; ++number)
        for (int corner = 0; corner < 4; ++corner)
            EXPECT_EQ(loaded.Object(number)->GetCornerColor(corner) >> 24, 254u) << number << " " << corner;
}

TEST_F(MapFile, FactoryBuildsTheTableClassesAndPlainDynamicsForUnknownTypes)
{
    for (size_t i = 0; i < kObjectKindCount; ++i) {
        const ObjectKindRow& row = kObjectKinds[i];
        std::unique_ptr<cInstance> made = CreateWorldObject(row.type);
        if (row.create == nullptr) {
            EXPECT_EQ(typeid(*made), typeid(cDynamic)) << row.type;
            continue;
        }
        std::unique_ptr<cInstance> direct = row.create();
        EXPECT_EQ(typeid(*made), typeid(*direct)) << row.type;
        EXPECT_NE(typeid(*made), typeid(cDynamic)) << row.type;
    }
    std::unique_ptr<cInstance> layer = CreateWorldObject(kTypeLayer);
    std::unique_ptr<cInstance> folder = CreateWorldObject(kTypeFolder);
    EXPECT_EQ(typeid(*layer), typeid(cLayer));
    EXPECT_EQ(typeid(*folder), typeid(cFolder));

    // A type without a class: a plain cDynamic drawing its proto's image.
    MapWriter::Map map = SmallMap(1, 1, kTypeWithoutClass);
    map.protos[0].properties = {MapWriter::String(PROP_IMAGE, "data/objects/x.png")};
    Loaded loaded(MapWriter::EncodeMap(map));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    cInstance* object = loaded.Object(1);
    EXPECT_EQ(typeid(*object), typeid(cDynamic));
    EXPECT_STREQ(object->GetProto()->imageName, "data/objects/x.png");
    EXPECT_EQ(object->GetProto(), &static_cast<cDynamic*>(object)->GetProtoCopy());
    EXPECT_EQ(object->GetProto()->type, kTypeWithoutClass);
    // The object list keeps room for 1000 objects spawned in play.
    EXPECT_EQ(loaded.world.GetObjectList().count, 1u);
    EXPECT_EQ(loaded.world.GetObjectList().capacity, 1001u);
}

TEST_F(MapFile, ObjectsReadTheirClassProperties)
{
    MapWriter::Map map = SmallMap(1, 1, kTypeWayPoint);
    map.objects[0].properties.push_back(MapWriter::U32(PROP_WAY_POINT_INDEX, 7));
    Loaded loaded(MapWriter::EncodeMap(map));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    auto* point = dynamic_cast<cWayPoint*>(loaded.Object(1));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(PointOf(point).index, 7u);
    EXPECT_EQ(point->GetSortKey(), 7u);
    EXPECT_EQ(point->AsWayPoint(), static_cast<cPathPoint*>(point));
}

TEST_F(MapFile, UnusableRecordsBecomeEmptyPlaceholdersThatKeepTheNumbering)
{
    // Object 1 names proto 9 of 2; objects 2 and 3 are plain sprites but
    // only one is announced.
    MapWriter::Map map = SmallMap(2, 4);
    map.objects[0].proto = 9;
    map.objects[1].proto = 1;
    map.objects[2].proto = 1;
    map.objects[3].proto = 0;
    Bytes bytes = MapWriter::EncodeMap(map);
    const size_t counts = ObjectCountsOffset(map);
    // The writer counted 2 plain sprites; announce 1 and one more object.
    bytes[counts] = uint8_t(bytes[counts] + 1);
    bytes[counts + 2] = uint8_t(bytes[counts + 2] - 1);
    Loaded loaded(bytes);
    ASSERT_TRUE(loaded.ok) << loaded.error;
    ASSERT_EQ(loaded.world.GetObjectList().count, 4u);
    EXPECT_EQ(loaded.world.GetPlainCount(), 1u);
    EXPECT_EQ(loaded.Object(1)->GetProto()->type, 0);  // placeholder
    EXPECT_EQ(loaded.Object(2), loaded.world.GetPlainObjects());
    EXPECT_EQ(loaded.Object(3)->GetProto()->type, 0);  // beyond the announced plain sprites
    EXPECT_EQ(loaded.Object(4)->GetX(), 4.0f);         // still object 4
    for (uint32_t n = 1; n <= 4; ++n)
        EXPECT_EQ(loaded.Object(n)->GetDrawLayer(), loaded.Layer(0)) << n;
}

TEST_F(MapFile, TruncatedAndCorruptMapsFailWithAClearErrorAndLeaveNothing)
{
    MapWriter::Map map = SmallMap(2, 5, kTypeWayPoint);
    map.objects[1].header.parent = 1;
    const Bytes good = MapWriter::EncodeMap(map);
    ASSERT_TRUE(Loaded(good).ok);
    for (size_t n = 0; n < good.size(); ++n) {
        Loaded cut(Bytes(good.begin(), good.begin() + long(n)));
        EXPECT_FALSE(cut.ok) << n;
        EXPECT_FALSE(cut.error.empty()) << n;
        EXPECT_EQ(cut.world.GetObjectList().count, 0u) << n;
        EXPECT_EQ(cut.world.GetLayers().count, 0u) << n;
        EXPECT_EQ(cut.world.GetSettings()[0], 1) << n;
    }
    // A record size below its header, and one past the end.
    const size_t firstObject = ObjectCountsOffset(map) + 4;
    Bytes small = good;
    small[firstObject] = 20;
    Loaded shortRecord(small);
    EXPECT_FALSE(shortRecord.ok);
    EXPECT_NE(shortRecord.error.find("shorter than its header"), std::string::npos) << shortRecord.error;
    Bytes large = good;
    large[firstObject + 2] = 0x7F;
    Loaded longRecord(large);
    EXPECT_FALSE(longRecord.ok);
    EXPECT_NE(longRecord.error.find("past the end"), std::string::npos) << longRecord.error;
    Bytes wrong = good;
    wrong[7] = '1';
    EXPECT_NE(Loaded(wrong).error.find("not a MAP_V3.0 map"), std::string::npos);
    // Every byte flipped in turn: read or refused, never out of bounds.
    for (size_t i = 0; i < good.size(); ++i) {
        Bytes flipped = good;
        flipped[i] ^= 0xFF;
        Loaded any(flipped);
        if (!any.ok) {
            EXPECT_EQ(any.world.GetObjectList().count, 0u) << i;
        }
    }
}

TEST_F(MapFile, ParentsLinkIntoFoldersAndCyclesAreRefused)
{
    MapWriter::Map map;
    map.width = map.height = 1000;
    const int32_t layer = MapWriter::AddLayer(map, "player");
    const uint16_t folder = MapWriter::AddProto(map, kTypeFolder);
    const uint16_t thing = MapWriter::AddProto(map, kTypeWithoutClass);
    MapWriter::AddObject(map, folder, -1, 0, 0, 0, 0);     // 1: in folder 2
    MapWriter::AddObject(map, folder, -1, 0, 0, 0, 0);     // 2: in folder 1: a cycle
    MapWriter::AddObject(map, folder, -1, 0, 0, 0, 0);     // 3: its own parent
    MapWriter::AddObject(map, thing, layer, 0, 0, 1, 1);   // 4: in folder 1
    MapWriter::AddObject(map, thing, layer, 0, 0, 1, 1);   // 5: parent 4 is no folder
    MapWriter::AddObject(map, thing, layer, 0, 0, 1, 1);   // 6: parent 99 does not exist
    MapWriter::AddObject(map, thing, layer, 0, 0, 1, 1);   // 7: in folder 8, the last object
    MapWriter::AddObject(map, folder, -1, 0, 0, 0, 0);     // 8
    const int16_t parents[] = {2, 1, 3, 1, 4, 99, 8, 0};
    for (size_t i = 0; i < 8; ++i)
        map.objects[i].header.parent = parents[i];
    Loaded loaded(MapWriter::EncodeMap(map));
    ASSERT_TRUE(loaded.ok) << loaded.error;
    auto* one = loaded.Object(1)->AsFolder();
    auto* two = loaded.Object(2)->AsFolder();
    EXPECT_EQ(loaded.Object(1)->GetParent(), two);
    EXPECT_EQ(loaded.Object(2)->GetParent(), nullptr);  // would have closed the loop
    EXPECT_EQ(loaded.Object(3)->GetParent(), nullptr);
    EXPECT_EQ(loaded.Object(4)->GetParent(), one);
    EXPECT_EQ(loaded.Object(5)->GetParent(), nullptr);
    EXPECT_EQ(loaded.Object(6)->GetParent(), nullptr);
    EXPECT_EQ(loaded.Object(7)->GetParent(), loaded.Object(8));
    EXPECT_EQ(loaded.Object(8)->GetParent(), nullptr);
    EXPECT_EQ(one->GetChildren().count, 1u);
    EXPECT_EQ(two->GetChildren().count, 1u);
    // The range walk ends at the top folder, whose range is its children's.
    EXPECT_EQ(IsTopFolderInRange(one, loaded.Object(4)), loaded.Object(4)->IsInRange());
}

TEST_F(MapFile, LoadMapReportsAMissingFileAndStillMakesTheSegmentFile)
{
    cWorld world;
    std::string error;
    EXPECT_FALSE(LoadMap(&world, harness.folder.File("none.map"), &error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
    EXPECT_EQ(world.GetObjectList().count, 0u);

    ASSERT_TRUE(harness.Load(SmallMap(1, 3), 0, 0, &error)) << error;
    EXPECT_EQ(harness.World().GetObjectList().count, 3u);
    EXPECT_EQ(harness.World().GetCollisionGrid().Segments().size(), 0u);
}

// Each part a damaged map loses is named on the debug output, once, with
// the file: a property block stopped by a type code without a size (0 and
// 10), a parent that cannot be linked, a plain sprite announced but missing
// and layer member numbers that name no object.
TEST_F(MapFile, EveryRecoveryFromADamagedMapWritesOneDebugLineNamingTheFile)
{
    MapWriter::Map map;
    map.width = map.height = 1000;
    const int32_t layer = MapWriter::AddLayer(map, "player");
    const uint16_t thing = MapWriter::AddProto(map, kTypeWithoutClass);
    const uint16_t plain = MapWriter::AddProto(map, kTypePlain);
    MapWriter::AddObject(map, thing, layer, 1, 0, 10, 10, {MapWriter::Property{900, 0, {1, 2}}});
    MapWriter::AddObject(map, thing, layer, 2, 0, 10, 10, {MapWriter::Property{901, 10, {}}});
    MapWriter::AddObject(map, thing, layer, 3, 0, 10, 10);
    MapWriter::AddObject(map, plain, layer, 4, 0, 10, 10);
    map.objects[2].header.parent = -5;
    map.layers[0].extraMembers = {77, 0};
    Bytes bytes = MapWriter::EncodeMap(map);
    // Two plain sprites announced, one written.
    const size_t counts = ObjectCountsOffset(map);
    bytes[counts] = uint8_t(bytes[counts] - 1);
    bytes[counts + 2] = uint8_t(bytes[counts + 2] + 1);

    const std::string log = harness.folder.File("debug.log");
    setenv("ORVO_DEBUG_LOG", log.c_str(), 1);
    cWorld world;
    std::string error;
    const bool ok = ReadMapImage(&world, bytes.data(), int32_t(bytes.size()), &error, "levels/broken.map");
    unsetenv("ORVO_DEBUG_LOG");
    ASSERT_TRUE(ok) << error;
    std::vector<std::string> lines;
    {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    }
    const std::vector<std::string> expected = {
        "levels/broken.map: the properties of object 1 stop at property 900 (type code 0), byte 64 of the record's "
        "69; the rest is left out",
        "levels/broken.map: the properties of object 2 stop at property 901 (type code 10), byte 64 of the record's "
        "67; the rest is left out",
        "levels/broken.map: 2 plain sprites announced, 1 found; the other 1 are left out",
        "levels/broken.map: layer 0 lists 2 member numbers that name no object; left out",
        "levels/broken.map: object 3 names parent -5 of 4 objects; not linked",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(world.GetObjectList().At<cInstance>(2)->GetParent(), nullptr);
}
