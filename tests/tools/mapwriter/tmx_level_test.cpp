#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "game/effects/cloud.hpp"
#include "game/objects/jumpad.hpp"
#include "game/objects/static_coin.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/mapwriter/map_vocabulary.hpp"
#include "tools/mapwriter/map_writer.hpp"
#include "tools/mapwriter/tmx_level.hpp"

namespace {

using namespace MapWriter;

// Writes the level as an editor map and reads it back.
TmxLevel RoundTrip(const TmxLevel& level)
{
    std::string text, error;
    EXPECT_TRUE(WriteTmx(level, &text, &error)) << error;
    TestSupport::TempDir dir;
    dir.Write("level.tmx", text);
    TmxLevel back;
    EXPECT_TRUE(ReadTmx(dir.File("level.tmx"), &back, &error)) << error;
    return back;
}

// A small editor map: one layer "player" with a coin (object 1) whose
// proto is object 2, in a 640 x 320 map.
constexpr const char* kSmallMap = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" renderorder="right-down" width="20" height="10" tilewidth="32" tileheight="32" infinite="0">
 <properties>
  <property name="format_version" type="int" value="4"/>
  <property name="look" type="int" value="2"/>
  <property name="map_height" type="int" value="320"/>
  <property name="map_width" type="int" value="640"/>
  <property name="settings" value="01000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"/>
 </properties>
 <tileset firstgid="1" name="art" tilecount="4" tilewidth="32" tileheight="32"/>
 <objectgroup id="1" name="protos" visible="0">
  <object id="2" type="StaticCoin" x="0" y="0"><point/></object>
 </objectgroup>
 <objectgroup id="2" name="player">
  <object id="1" type="StaticCoin" x="100" y="50" width="24" height="24" GID>
   <properties>
    <property name="proto" type="object" value="2"/>
    <property name="PROPERTY" type="int" value="VALUE"/>
   </properties>
  </object>
 </objectgroup>
 <objectgroup id="3" name="terrain">
  <object id="3" x="0" y="300"><properties><property name="flags" type="int" value="1"/></properties><polyline points="0,0 320,0 640,-20"/></object>
 </objectgroup>
</map>
)";

std::string SmallMap(const std::string& property = "kind", const std::string& value = "18",
                     const std::string& gid = "")
{
    std::string text = kSmallMap;
    auto replace = [&](const std::string& from, const std::string& to) { text.replace(text.find(from), from.size(), to); };
    replace("PROPERTY", property);
    replace("VALUE", value);
    replace("GID", gid);
    return text;
}

// The small map with the coin's parent picked as an object (its id).
std::string ObjectParent(std::string text, const std::string& id)
{
    const std::string proto = "    <property name=\"proto\"";
    text.insert(text.find(proto), "    <property name=\"parent\" type=\"object\" value=\"" + id + "\"/>\n");
    return text;
}

bool ReadText(const std::string& text, TmxLevel* level, std::string* error)
{
    TestSupport::TempDir dir;
    dir.Write("small.tmx", text);
    return ReadTmx(dir.File("small.tmx"), level, error);
}

}  // namespace

TEST(TmxLevel, EveryRecordTheMapHoldsComesBackByteForByte)
{
    TmxLevel level;
    level.look = 3;
    Map& map = level.map;
    map.width = 3000;
    map.height = 1001;  // an odd height: the editor's places are half a pixel off the level's
    map.settings[0] = 6;
    map.settings[2] = 90;
    map.rawHeader[5] = 7;
    const int32_t back = AddLayer(map, "back", 0.5f, 0.25f);
    const int32_t player = AddLayer(map, "player");
    const uint16_t coin = AddProto(map, kTypeStaticCoin, Touched({String(PROP_IMAGE, "data/a & <b>.png")}));
    const uint16_t pad = AddProto(map, kTypeJumpad, {Byte(PROP_CONTACT_SHAPE, 1), Byte(PROP_DYNAMIC, 1)});
    const uint16_t folder = AddProto(map, kTypeFolder);
    AddObject(map, coin, player, -1499.75f, 0.1f, 24, 24,
              {Byte(PROP_STATIC_COIN_KIND, 18), U16(PROP_STATIC_COIN_LUCKY_STAR_NUMBER, 65535)});
    // Records in an order of their own, one of a type code the class does
    // not read it with, a zero size and a header of its own.
    AddObject(map, pad, back, 12.3456789f, -500.5f, 0, 48,
              {I16(PROP_JUMPAD_KICK_Y, -1200), I32(PROP_JUMPAD_KIND, 2), Float(PROP_ROTATION, 0.785398f)});
    std::swap(map.objects.back().properties[0], map.objects.back().properties[4]);
    map.objects.back().header.parent = 3;
    map.objects.back().header.corners[2] = {1, 2, 3, 4, 5, 6, 7};
    // An object in no layer, without a place.
    map.objects.push_back({folder, {}, {Float(PROP_WIDTH, 5)}, -1});
    map.segments = {{-1500, 400, 1500, 400.5f, 0, 1, 0}, {1499.9f, -0.3f, -1499.25f, 123.456f, -7, 25, 0}};

    const TmxLevel back_ = RoundTrip(level);
    EXPECT_EQ(back_.look, 3);
    EXPECT_EQ(EncodeMap(back_.map), EncodeMap(map));
    EXPECT_EQ(EncodeSegments(back_.map), EncodeSegments(map));
}

TEST(TmxLevel, AMapLaidOutInTheEditorReadsAsTheLevelItShows)
{
    TmxLevel level;
    std::string error;
    ASSERT_TRUE(ReadText(SmallMap(), &level, &error)) << error;
    EXPECT_EQ(level.look, 2);
    ASSERT_EQ(level.map.objects.size(), 1u);
    const Object& coin = level.map.objects[0];
    EXPECT_EQ(level.map.protos[coin.proto].type, kTypeStaticCoin);
    // Places are the editor's less half the map; the records come as place,
    // size, then by id.
    Map expected;
    expected.protos = level.map.protos;
    expected.objects.push_back({0, {}, {Float(PROP_X, -220), Float(PROP_Y, -110), Float(PROP_WIDTH, 24),
                                        Float(PROP_HEIGHT, 24), Byte(PROP_STATIC_COIN_KIND, 18)}, 0});
    expected.layers = level.map.layers;
    expected.width = 640;
    expected.height = 320;
    EXPECT_EQ(EncodeMap(level.map), EncodeMap(expected));
    // Each edge of the polyline is a segment.
    ASSERT_EQ(level.map.segments.size(), 2u);
    EXPECT_EQ(level.map.segments[1].x0, 0.0f);
    EXPECT_EQ(level.map.segments[1].y0, 140.0f);
    EXPECT_EQ(level.map.segments[1].x1, 320.0f);
    EXPECT_EQ(level.map.segments[1].y1, 120.0f);
}

// The level's y 0 is the surface of its water: the map's middle, or the
// map's "water_line", on which the level is then centred, as tall as its
// farther edge needs (the map of 320 with its line at 80: 480, sky above).
TEST(TmxLevel, AMapsWaterLineIsTheLevelsMiddle)
{
    struct Case {
        const char* line;  // nullptr: none
        float coinY, segmentY;
        int32_t height;
    };
    // The coin's top at 50, the terrain's second edge from 300.
    const Case cases[] = {{nullptr, -110, 140, 320}, {"80", -30, 220, 480}, {"160", -110, 140, 320},
                          {"300", -250, 0, 600}};
    for (const Case& c : cases) {
        std::string text = SmallMap();
        if (c.line != nullptr)
            text.insert(text.find("  <property name=\"settings\""),
                        std::string("  <property name=\"water_line\" type=\"int\" value=\"") + c.line + "\"/>\n");
        TmxLevel level;
        std::string error;
        ASSERT_TRUE(ReadText(text, &level, &error)) << error;
        ASSERT_EQ(level.map.objects.size(), 1u);
        EXPECT_EQ(level.map.height, c.height) << (c.line ? c.line : "none");
        EXPECT_EQ(level.map.width, 640);
        bool found = false;
        for (const Property& p : level.map.objects[0].properties)
            if (p.id == PROP_Y) {
                EXPECT_EQ(p.value, Float(PROP_Y, c.coinY).value) << (c.line ? c.line : "none");
                found = true;
            }
        EXPECT_TRUE(found);
        ASSERT_EQ(level.map.segments.size(), 2u);
        EXPECT_EQ(level.map.segments[1].y0, c.segmentY) << (c.line ? c.line : "none");
    }
    // A line outside the map is refused.
    for (const char* line : {"0", "320", "-5", "high"}) {
        std::string text = SmallMap();
        text.insert(text.find("  <property name=\"settings\""),
                    std::string("  <property name=\"water_line\" type=\"int\" value=\"") + line + "\"/>\n");
        TmxLevel level;
        std::string error;
        EXPECT_FALSE(ReadText(text, &level, &error)) << line;
        EXPECT_NE(error.find("'water_line' is out of its range"), std::string::npos) << error;
    }
}

TEST(TmxLevel, ValuesTheGameCannotHoldAreRefusedByName)
{
    struct Case {
        const char* what;
        std::string from, to;  // the first `from` of the small map becomes `to`
        const char* says;
    };
    const Case cases[] = {
        {"an infinite float's width", "width=\"24\"", "width=\"1e300\"",
         "object 1 at (100, 50): width and height (1e+300, 24) out of range (each from 0 to 1048576)"},
        {"a negative height", "height=\"24\"", "height=\"-24\"", "object 1 at (100, 50): width and height (24, -24)"},
        {"a size past the largest map", "width=\"24\"", "width=\"1048577\"", "width and height (1.04858e+06, 24)"},
        {"a width that is no number", "width=\"24\"", "width=\"nan\"", "object 1 at (100, 50): a place or size that"},
        {"an object id of 0", "<object id=\"1\"", "<object id=\"0\"",
         "layer 'player': an object id out of range: '0' (1 to 2147483647)"},
        {"a negative object id", "<object id=\"1\"", "<object id=\"-5\"", "an object id out of range: '-5'"},
        {"an object id past 32 bits", "<object id=\"1\"", "<object id=\"4294967297\"",
         "an object id out of range: '4294967297'"},
        {"a parallax past the floats", "name=\"player\"", "name=\"player\" parallaxx=\"1e300\"",
         "layer 'player' has a bad parallax"},
        {"a tile set's first id past the tile ids", "firstgid=\"1\"", "firstgid=\"9223372036854775807\"",
         "a tile set without its first id (1 to 268435455)"},
        {"a tile count past the tile ids", "tilecount=\"4\"", "tilecount=\"9223372036854775807\"",
         "a tile set with a bad tile count (0 to 268435455)"},
        {"a float record past the floats", "type=\"StaticCoin\" x=\"0\" y=\"0\"><point/>",
         "type=\"StaticCoin\" x=\"0\" y=\"0\"><properties><property name=\"rotation\" type=\"float\" "
         "value=\"1e39\"/></properties><point/>",
         "proto 2: property 'rotation' has a value out of its range: '1e39'"},
    };
    for (const Case& c : cases) {
        std::string text = SmallMap();
        ASSERT_NE(text.find(c.from), std::string::npos) << c.what;
        text.replace(text.find(c.from), c.from.size(), c.to);
        TmxLevel level;
        std::string error;
        EXPECT_FALSE(ReadText(text, &level, &error)) << c.what;
        EXPECT_EQ(error.rfind("small.tmx: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
    // The edges of the ranges are taken.
    for (const auto& [from, to] : std::vector<std::pair<std::string, std::string>>{
             {"width=\"24\"", "width=\"1048576\""}, {"height=\"24\"", "height=\"0\""},
             {"<object id=\"1\"", "<object id=\"2147483647\""}, {"firstgid=\"1\"", "firstgid=\"268435452\""}}) {
        std::string text = SmallMap();
        text.replace(text.find(from), from.size(), to);
        TmxLevel level;
        std::string error;
        EXPECT_TRUE(ReadText(text, &level, &error)) << to << ": " << error;
    }
}

TEST(TmxLevel, OnlyRegularFilesOfABoundedSizeAreRead)
{
    TestSupport::TempDir dir;
    // A pipe as the map, and as the tile set of a map: refused at once. Were
    // the reader to wait on one, a writer that opens and closes it ends the
    // wait, and the test fails on the message rather than hanging.
    ASSERT_EQ(mkfifo(dir.File("pipe.tmx").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(dir.File("pipe.tsx").c_str(), 0600), 0);
    std::string text = SmallMap();
    text.replace(text.find(" <tileset"), text.find("<objectgroup") - text.find(" <tileset"),
                 " <tileset firstgid=\"1\" source=\"pipe.tsx\"/>\n ");
    dir.Write("piped.tmx", text);
    std::atomic<bool> read{false};
    std::thread unblock([&] {
        for (int i = 0; i < 500 && !read; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        while (!read) {
            for (const char* pipe : {"pipe.tmx", "pipe.tsx"}) {
                const int fd = open(dir.File(pipe).c_str(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0)
                    close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    TmxLevel level;
    std::string pipeError, tileSetError;
    EXPECT_FALSE(ReadTmx(dir.File("pipe.tmx"), &level, &pipeError));
    EXPECT_FALSE(ReadTmx(dir.File("piped.tmx"), &level, &tileSetError));
    read = true;
    unblock.join();
    EXPECT_EQ(pipeError, "pipe.tmx: cannot read: not a regular file");
    EXPECT_EQ(tileSetError, "piped.tmx: tile set pipe.tsx: cannot read: not a regular file");

    std::string error;
    EXPECT_FALSE(ReadTmx(dir.Path(), &level, &error));
    EXPECT_NE(error.find("cannot read: Is a directory"), std::string::npos) << error;
    EXPECT_FALSE(ReadTmx(dir.File("none.tmx"), &level, &error));
    EXPECT_EQ(error, "none.tmx: cannot open: no such file");
    // A file past 64 MiB (sparse: nothing of it is written or read).
    dir.Write("huge.tmx", SmallMap());
    ASSERT_EQ(truncate(dir.File("huge.tmx").c_str(), (off_t(64) << 20) + 1), 0);
    EXPECT_FALSE(ReadTmx(dir.File("huge.tmx"), &level, &error));
    EXPECT_EQ(error, "huge.tmx: too large: it holds 67108865 bytes, more than the 67108864 allowed");
}

TEST(TmxLevel, AMapNestedAMillionDeepIsRefusedAtTheNestingLimit)
{
    std::string text = "<map>";
    for (int i = 0; i < 1000000; ++i)
        text += "<g>";
    TmxLevel level;
    std::string error;
    EXPECT_FALSE(ReadText(text, &level, &error));
    EXPECT_EQ(error, "small.tmx: line 1: Elements Nested Deeper Than 256");
}

TEST(TmxLevel, AMapTheGameCannotReadFailsWithTheMapAndTheObjectsPlace)
{
    struct Case {
        const char* what;
        std::string text;
        const char* says;
    };
    std::string outside = SmallMap();
    outside.replace(outside.find("x=\"100\""), 7, "x=\"700\"");
    // The coin's kind both by its name and with a type code of its own.
    std::string twice = SmallMap("kind:u16");
    twice.insert(twice.find("    <property name=\"proto\""), "    <property name=\"kind\" type=\"int\" value=\"1\"/>\n");
    std::string farTerrain = SmallMap();
    farTerrain.replace(farTerrain.find("640,-20"), 7, "640,1e300");
    std::string noProto = SmallMap();
    const std::string protoTwo = "type=\"object\" value=\"2\"";
    noProto.replace(noProto.find(protoTwo), protoTwo.size(), "type=\"object\" value=\"9\"");
    std::string unknownType = SmallMap();
    unknownType.replace(unknownType.find("type=\"StaticCoin\" x=\"0\""), 17, "type=\"StaticCoins\"");
    const std::string solid = "<property name=\"flags\" type=\"int\" value=\"1\"/>";
    std::string noFlags = SmallMap(), badFlags = SmallMap(), leftPlank = SmallMap(), uprightPlank = SmallMap();
    noFlags.replace(noFlags.find(solid), solid.size(), "");
    badFlags.replace(badFlags.find(solid), solid.size(), "<property name=\"flags\" type=\"int\" value=\"3\"/>");
    const std::string plank = "<property name=\"flags\" type=\"int\" value=\"0\"/>";
    leftPlank.replace(leftPlank.find(solid), solid.size(), plank);
    leftPlank.replace(leftPlank.find("640,-20"), 7, "100,-20");
    uprightPlank.replace(uprightPlank.find(solid), solid.size(), plank);
    uprightPlank.replace(uprightPlank.find("320,0 640,-20"), 13, "10,-200");
    // A tutorial sign (object 4) of a proto (object 5) without a tip key.
    std::string noTip = SmallMap();
    noTip.insert(noTip.find(" </objectgroup>\n <objectgroup id=\"2\""),
                 "  <object id=\"5\" type=\"Tutorial\" x=\"0\" y=\"0\"><point/></object>\n");
    noTip.insert(noTip.find(" </objectgroup>\n <objectgroup id=\"3\""),
                 "  <object id=\"4\" name=\"sign\" type=\"Tutorial\" x=\"10\" y=\"10\"><properties>"
                 "<property name=\"proto\" type=\"object\" value=\"5\"/></properties></object>\n");
    std::string below = SmallMap();
    below.replace(below.find("y=\"50\""), 6, "y=\"400\"");
    // The coin's parent another coin, object 7 'gem'.
    std::string coinParent = ObjectParent(SmallMap(), "7");
    coinParent.insert(coinParent.find(" </objectgroup>\n <objectgroup id=\"3\""),
                      "  <object id=\"7\" name=\"gem\" type=\"StaticCoin\" x=\"20\" y=\"30\"><properties>"
                      "<property name=\"proto\" type=\"object\" value=\"2\"/></properties></object>\n");
    const Case cases[] = {
        {"unknown property", SmallMap("kindd"), "object 1 at (100, 50): unknown property 'kindd' of a StaticCoin"},
        {"property of another kind", SmallMap("kick_x"), "object 1 at (100, 50): unknown property 'kick_x'"},
        {"value out of its range", SmallMap("kind", "256"), "object 1 at (100, 50): property 'kind' has a value out"},
        {"value not a number", SmallMap("kind", "many"), "property 'kind' has a value out of its range: 'many'"},
        {"unknown value type", SmallMap("kind:u9"), "unknown value type in 'kind:u9'"},
        {"tile outside its set", SmallMap("kind", "1", "gid=\"5\""), "object 1 at (100, 50): tile 5 lies outside"},
        {"object outside the map", outside, "object 1 at (700, 50): lies outside the map (640 x 320)"},
        {"object below the map", below, "object 1 at (100, 400): lies outside the map (640 x 320)"},
        {"unknown object type", unknownType, "proto 2: unknown object type 'StaticCoins'"},
        {"missing proto", noProto, "object 1 at (100, 50): names a proto the map lacks: '9'"},
        {"property given twice", twice, "object 1 at (100, 50): property 'kind' given twice"},
        {"parent by its number", SmallMap("parent", "1"), "object 1 at (100, 50): its 'parent' is a int: a parent is"},
        {"parent that is no folder", ObjectParent(SmallMap(), "1"), "object 1 at (100, 50): its parent, object 1 at (100, 50), is no folder"},
        {"parent another object, no folder", coinParent,
         "object 1 at (100, 50): its parent, object 7 'gem' at (20, 30), is no folder"},
        {"parent a negative id", ObjectParent(SmallMap(), "-7"), "object 1 at (100, 50): a parent that is not an object id: '-7'"},
        {"parent that is a proto", ObjectParent(SmallMap(), "2"), "object 1 at (100, 50): its parent, object 2, is not among the map's objects"},
        {"parent deleted", ObjectParent(SmallMap(), "9"), "object 1 at (100, 50): its parent, object 9, is not among"},
        {"kind outside its table", SmallMap("kind", "19"), "object 1 at (100, 50): property 'kind' is 19, outside a StaticCoin's table (0 to 18)"},
        {"ground without flags", noFlags, "terrain 3 at (0, 300): a ground piece without its 'flags'"},
        {"unknown ground flags", badFlags, "terrain 3 at (0, 300): flags 3 hold a bit the game does not know"},
        {"plank going left", leftPlank, "terrain 3 at (0, 300): edge 2 is a one-way plank (flags 0) drawn going left"},
        {"upright plank", uprightPlank, "terrain 3 at (0, 300): edge 1 is a one-way plank (flags 0) drawn upright"},
        {"tutorial without its tip", noTip, "object 4 'sign' at (10, 10): a tutorial without its 'tip_key'"},
        {"terrain far away", farTerrain, "terrain 3 at (0, 300): a point far outside the map"},
        {"not a map", "<tileset/>", "not an editor map"},
        {"truncated", SmallMap().substr(0, 900), "small.tmx: "},
    };
    for (const Case& c : cases) {
        TmxLevel level;
        std::string error;
        EXPECT_FALSE(ReadText(c.text, &level, &error)) << c.what;
        EXPECT_EQ(error.rfind("small.tmx: ", 0), 0u) << c.what << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    }
    // A piece of the type Segment without flags is the type's solid ground.
    std::string typedSegment = noFlags;
    typedSegment.replace(typedSegment.find("<object id=\"3\""), 14, "<object id=\"3\" type=\"Segment\"");
    TmxLevel ground;
    std::string why;
    ASSERT_TRUE(ReadText(typedSegment, &ground, &why)) << why;
    EXPECT_EQ(ground.map.segments[0].flags, SEGMENT_SOLID);
    // An object on the map's right and bottom edges lies inside it.
    std::string edge = SmallMap();
    const std::string place = "x=\"100\" y=\"50\"";
    edge.replace(edge.find(place), place.size(), "x=\"640\" y=\"320\"");
    TmxLevel onEdge;
    EXPECT_TRUE(ReadText(edge, &onEdge, &why)) << why;
    // A tile inside its set is taken.
    TmxLevel level;
    std::string error;
    EXPECT_TRUE(ReadText(SmallMap("kind", "1", "gid=\"4\""), &level, &error)) << error;
}

TEST(TmxLevel, AFolderIsLinkedByItsIdWhateverObjectsComeBeforeItOrAreDeleted)
{
    // The coin (object 1) in a folder (object 10, of proto 11); the map
    // file links it by the folder's number in the objects' order by id.
    std::string text = ObjectParent(SmallMap(), "10");
    text.insert(text.find(" </objectgroup>\n <objectgroup id=\"2\""),
                "  <object id=\"11\" type=\"Folder\" x=\"0\" y=\"0\"><point/></object>\n");
    const std::string folder =
        "  <object id=\"10\" name=\"path\" type=\"Folder\" x=\"0\" y=\"0\"><properties>"
        "<property name=\"proto\" type=\"object\" value=\"11\"/>PARENT</properties></object>\n";
    const std::string coin = "  <object id=\"ID\" type=\"StaticCoin\" x=\"5\" y=\"5\"><properties>"
                             "<property name=\"proto\" type=\"object\" value=\"2\"/></properties></object>\n";
    auto with = [&](std::string map, const std::string& objects) {
        map.insert(map.find(" </objectgroup>\n <objectgroup id=\"3\""), objects);
        return map;
    };
    auto coinOf = [&](const std::string& id) { return std::string(coin).replace(coin.find("ID"), 2, id); };
    auto noParent = [](std::string f) { return f.replace(f.find("PARENT"), 6, ""); };
    struct Case {
        const char* what;
        std::string text;
        int16_t parent;  // of object 1, the first by id
    };
    const Case cases[] = {
        {"folder second", with(text, noParent(folder)), 2},
        // An object added between them (a new id), the folder written
        // before its child, or objects deleted: the link stays on its folder.
        {"an object between", with(text, coinOf("6") + noParent(folder)), 3},
        {"the folder first in the file", with(text, coinOf("12") + noParent(folder)), 2},
    };
    for (const Case& c : cases) {
        TmxLevel level;
        std::string error;
        ASSERT_TRUE(ReadText(c.text, &level, &error)) << c.what << ": " << error;
        EXPECT_EQ(level.map.objects[0].header.parent, c.parent) << c.what;
        EXPECT_EQ(level.map.protos[level.map.objects[size_t(c.parent) - 1].proto].type, kTypeFolder) << c.what;
        // Written for the editor and read again, the child names the same
        // folder (the last of the objects in two of the cases).
        const TmxLevel back = RoundTrip(level);
        ASSERT_EQ(back.map.objects.size(), level.map.objects.size()) << c.what;
        EXPECT_EQ(back.map.objects[0].header.parent, c.parent) << c.what;
    }
    // A folder in itself is refused by its name.
    std::string loop = folder;
    loop.replace(loop.find("PARENT"), 6, "<property name=\"parent\" type=\"object\" value=\"10\"/>");
    TmxLevel level;
    std::string error;
    EXPECT_FALSE(ReadText(with(text, loop), &level, &error));
    EXPECT_NE(error.find("small.tmx: object 10 'path' at (0, 0): lies in a loop of folders"), std::string::npos) << error;

    // Two folders, the map's only objects, each in the other: the loop
    // takes in every object.
    std::string pair = text;
    const std::string coinStart = "  <object id=\"1\" type=\"StaticCoin\"";
    const size_t from = pair.find(coinStart);
    pair.erase(from, pair.find("  </object>\n", from) + 12 - from);
    auto folderIn = [&](const char* id, const char* parent) {
        std::string f = folder;
        f.replace(f.find("id=\"10\""), 7, std::string("id=\"") + id + "\"");
        f.replace(f.find("PARENT"), 6, std::string("<property name=\"parent\" type=\"object\" value=\"") + parent + "\"/>");
        return f;
    };
    TmxLevel both;
    EXPECT_FALSE(ReadText(with(pair, folderIn("10", "12") + folderIn("12", "10")), &both, &error));
    EXPECT_NE(error.find("lies in a loop of folders"), std::string::npos) << error;
}

TEST(TmxLevel, AnObjectPlacedByItsTypeAloneStandsOnItsKindsUsualProtoAndSize)
{
    // Two warriors by their type alone (a point and a rectangle of its
    // own size), no proto, no tile, no kind.
    std::string text = SmallMap();
    text.insert(text.find(" </objectgroup>\n <objectgroup id=\"3\""),
                "  <object id=\"7\" type=\"Warrior\" x=\"200\" y=\"100\"><point/></object>\n"
                "  <object id=\"8\" type=\"Warrior\" x=\"300\" y=\"100\" width=\"60\" height=\"50\"/>\n");
    TmxLevel level;
    std::string error;
    ASSERT_TRUE(ReadText(text, &level, &error)) << error;
    ASSERT_EQ(level.map.objects.size(), 3u);
    const Object& point = level.map.objects[1];
    const Object& box = level.map.objects[2];
    EXPECT_EQ(point.proto, box.proto);
    const Proto& proto = level.map.protos[point.proto];
    EXPECT_EQ(proto.type, kTypeWarrior);
    Map shown, expected;
    shown.protos = {proto};
    expected.protos = {{kTypeWarrior, {Byte(PROP_DYNAMIC, 1), Byte(PROP_UPDATED, 1), Byte(PROP_CONTACT_SHAPE, 1)}}};
    std::sort(expected.protos[0].properties.begin(), expected.protos[0].properties.end(),
              [](const MapWriter::Property& a, const MapWriter::Property& b) { return a.id < b.id; });
    EXPECT_EQ(EncodeMap(shown), EncodeMap(expected));
    // The point takes a warrior's usual size; the rectangle keeps its own.
    ASSERT_EQ(point.properties.size(), 4u);
    EXPECT_EQ(point.properties[2].value, Float(PROP_WIDTH, 48).value);
    EXPECT_EQ(point.properties[3].value, Float(PROP_HEIGHT, 48).value);
    EXPECT_EQ(box.properties[2].value, Float(PROP_WIDTH, 60).value);

    // A kind without usual settings needs a proto.
    std::string water = SmallMap();
    water.insert(water.find(" </objectgroup>\n <objectgroup id=\"3\""),
                 "  <object id=\"7\" type=\"WaterPlane\" x=\"200\" y=\"100\"/>\n");
    EXPECT_FALSE(ReadText(water, &level, &error));
    EXPECT_NE(error.find("object 7 at (200, 100): names no proto and shows no tile (a WaterPlane needs a proto"),
              std::string::npos)
        << error;
}

TEST(TmxLevel, ALevelToPlayNeedsOneHeroAndAGate)
{
    TmxLevel level;
    level.map.protos = {{kTypeHero, {}}, {kTypeEntrance, {}}};
    auto objects = [&](std::vector<uint16_t> protos) {
        level.map.objects.clear();
        for (uint16_t proto : protos)
            level.map.objects.push_back({proto, {}, {}, 0});
    };
    struct Case {
        std::vector<uint16_t> protos;
        const char* says;  // empty when playable
    };
    const Case cases[] = {
        {{0, 1}, ""},
        {{1}, "map1-9.tmx: no hero: a level starts where"},
        {{0, 0, 1}, "map1-9.tmx: 2 heroes"},
        {{0}, "map1-9.tmx: no gate"},
    };
    for (const Case& c : cases) {
        objects(c.protos);
        std::string error;
        EXPECT_EQ(CheckPlayableLevel(level, "data/levels/map1-9.tmx", &error), *c.says == 0) << c.says;
        EXPECT_EQ(error.rfind(c.says, 0), 0u) << error;
    }
}

TEST(TmxLevel, TheObjectTypesOfferEveryKindWithWhatADesignerSetsButNotItsGeometryOrRawFields)
{
    const std::string types = ObjectTypesXml();
    for (const ObjectKind& kind : ObjectKinds()) {
        const size_t at = types.find("<objecttype name=\"" + std::string(kind.name) + "\"");
        ASSERT_NE(at, std::string::npos) << kind.name;
        const std::string entry = types.substr(at, types.find("</objecttype>", at) - at);
        for (const PropertyName& p : kind.properties) {
            const bool geometry = p.id == PROP_X || p.id == PROP_Y || p.id == PROP_WIDTH || p.id == PROP_HEIGHT;
            const bool raw = p.id == PROP_STORED_2000 || p.id == PROP_DYNAMIC || p.id == PROP_SHAPE_FIRST;
            const bool offered = entry.find("name=\"" + std::string(p.name) + "\"") != std::string::npos;
            EXPECT_EQ(offered, p.designer) << kind.name << "." << p.name;
            EXPECT_FALSE(offered && (geometry || raw)) << kind.name << "." << p.name;
        }
    }
    const ObjectKind* jumpad = FindKind("Jumpad");
    ASSERT_NE(jumpad, nullptr);
    ASSERT_NE(FindProperty(*jumpad, "kick_y"), nullptr);
    EXPECT_EQ(FindProperty(*jumpad, "kick_y")->id, PROP_JUMPAD_KICK_Y);
    EXPECT_EQ(FindProperty(*jumpad, "kick_y")->typeCode, TYPE_I16);
    // With the class's defaults, not a 0 for all.
    EXPECT_NE(types.find("<property name=\"base_alpha\" type=\"int\" default=\"255\"/>"), std::string::npos);
}

TEST(TmxLevel, ATileWithoutAProtoIsASpriteOfItsTilesImage)
{
    TestSupport::TempDir dir;
    std::vector<ArtImage> art = {{"data/images/a.png", 64, 32}, {"data/images/scenery/b.png", 128, 16}};
    dir.Write("art.tsx", ArtTileSetXml(art, "../../build/gamedata/"));
    std::string text = SmallMap();
    text.replace(text.find(" <tileset"), text.find("<objectgroup") - text.find(" <tileset"),
                 " <tileset firstgid=\"5\" source=\"art.tsx\"/>\n ");
    // Two objects of the second tile, one a cloud of the first.
    const std::string tiles =
        "  <object id=\"7\" gid=\"6\" x=\"10\" y=\"40\" width=\"128\" height=\"16\"/>\n"
        "  <object id=\"8\" gid=\"6\" x=\"300\" y=\"100\" width=\"128\" height=\"16\"/>\n"
        "  <object id=\"9\" type=\"Cloud\" gid=\"5\" x=\"20\" y=\"60\" width=\"64\" height=\"32\"/>\n";
    text.insert(text.find(" </objectgroup>\n <objectgroup id=\"3\""), tiles);
    dir.Write("tiles.tmx", text);
    TmxLevel level;
    std::string error;
    ASSERT_TRUE(ReadTmx(dir.File("tiles.tmx"), &level, &error)) << error;
    EXPECT_EQ(level.tileSet, "art.tsx");
    ASSERT_EQ(level.map.objects.size(), 4u);
    ASSERT_EQ(level.map.protos.size(), 3u);  // the coin's, then one per kind and image
    const Object& first = level.map.objects[1];
    EXPECT_EQ(first.proto, level.map.objects[2].proto);
    EXPECT_EQ(level.map.protos[first.proto].type, kTypePlain);
    Map shown, expected;
    shown.protos = {level.map.protos[first.proto]};
    expected.protos = {{kTypePlain, {String(PROP_IMAGE, "data/images/scenery/b.png")}}};
    EXPECT_EQ(EncodeMap(shown), EncodeMap(expected));
    // The tile stands on its place: the level's place is its top left.
    EXPECT_EQ(first.properties[0].value, Float(PROP_X, 10 - 320).value);
    EXPECT_EQ(first.properties[1].value, Float(PROP_Y, 40 - 16 - 160).value);
    EXPECT_EQ(level.map.protos[level.map.objects[3].proto].type, kTypeCloud);

    // A tile past the set's count, and a set outside the map's folder.
    std::string past = text;
    past.replace(past.find("gid=\"6\""), 7, "gid=\"7\"");
    dir.Write("past.tmx", past);
    EXPECT_FALSE(ReadTmx(dir.File("past.tmx"), &level, &error));
    EXPECT_NE(error.find("past.tmx: object 7 at (10, 40): tile 7 lies outside its tile sets"), std::string::npos) << error;
    std::string away = text;
    away.replace(away.find("source=\"art.tsx\""), 16, "source=\"../art.tsx\"");
    dir.Write("away.tmx", away);
    EXPECT_FALSE(ReadTmx(dir.File("away.tmx"), &level, &error));
    EXPECT_NE(error.find("must lie beside the map"), std::string::npos) << error;
}

// A map marked "object_places" = "corner" gives each object's top left, as
// the editor draws it; the game's place is the kind's anchor on it (a
// coin's centre, a warrior's feet) or, for a kind drawn from its place, the
// corner moved back by the object's offsets. A map without the mark gives
// the game's places themselves.
TEST(TmxLevel, ACornerMapPlacesEachObjectByItsKindsAnchor)
{
    const std::string corner = "  <property name=\"object_places\" value=\"corner\"/>\n";
    auto marked = [&](std::string text) {
        text.insert(text.find("  <property name=\"settings\""), corner);
        return text;
    };
    auto place = [](const TmxLevel& level) {
        const auto& records = level.map.objects.at(0).properties;
        float x = 0, y = 0;
        for (const Property& p : records) {
            if (p.id == PROP_X)
                memcpy(&x, p.value.data(), 4);
            if (p.id == PROP_Y)
                memcpy(&y, p.value.data(), 4);
        }
        return std::pair<float, float>(x, y);
    };
    struct Case {
        const char* kind;
        const char* offsets;
        float x, y;  // the game's place of the object at (100, 50), 24 x 24, in the 640 x 320 map
    };
    const Case cases[] = {
        {"StaticCoin", "", -220 + 12, -110 + 12},
        {"Warrior", "", -220 + 12, -110 + 24},
        {"Box", "", -220, -110},
        {"Stair", "<property name=\"offset_x\" type=\"float\" value=\"-12\"/><property name=\"offset_y\" "
                  "type=\"float\" value=\"-6\"/>",
         -220 + 12, -110 + 6},
    };
    for (const Case& c : cases) {
        std::string text = SmallMap("kind", "0");
        for (const char* from : {"type=\"StaticCoin\" x=\"0\"", "type=\"StaticCoin\" x=\"100\""}) {
            const std::string to = std::string(from).replace(6, 10, c.kind);
            text.replace(text.find(from), strlen(from), to);
        }
        text.replace(text.find("    <property name=\"kind\" type=\"int\" value=\"0\"/>\n"),
                     strlen("    <property name=\"kind\" type=\"int\" value=\"0\"/>\n"), c.offsets);
        TmxLevel level, before;
        std::string error;
        ASSERT_TRUE(ReadText(marked(text), &level, &error)) << c.kind << ": " << error;
        EXPECT_EQ(place(level), std::make_pair(c.x, c.y)) << c.kind;
        // Unmarked, the same text gives the game's place as it stands.
        ASSERT_TRUE(ReadText(text, &before, &error)) << c.kind << ": " << error;
        EXPECT_EQ(place(before), std::make_pair(-220.0f, -110.0f)) << c.kind;
        // Written back, a level keeps its places through the corners.
        EXPECT_EQ(place(RoundTrip(level)), place(level)) << c.kind;
    }
    std::string text = SmallMap();
    text.insert(text.find("  <property name=\"settings\""), "  <property name=\"object_places\" value=\"feet\"/>\n");
    TmxLevel level;
    std::string error;
    EXPECT_FALSE(ReadText(text, &level, &error));
    EXPECT_NE(error.find("'object_places' must be 'corner'"), std::string::npos) << error;
}

// The edges of what a map names: a map side of 0 is refused, a tile set's
// tiles are numbered below its count, and a tile the editor flipped (the
// three high bits of its id) is still its set's tile.
TEST(TmxLevel, TheEdgesOfAMapsSidesTileSetsAndTileIds)
{
    for (const char* side : {"map_width", "map_height"}) {
        std::string text = SmallMap();
        const std::string from = std::string("<property name=\"") + side + "\" type=\"int\" value=\"";
        const size_t at = text.find(from) + from.size();
        text.replace(at, text.find('"', at) - at, "0");
        TmxLevel level;
        std::string error;
        EXPECT_FALSE(ReadText(text, &level, &error)) << side;
        EXPECT_NE(error.find(std::string("the map property '") + side + "' is out of its range"), std::string::npos)
            << error;
    }

    const std::string set = "tilecount=\"4\" tilewidth=\"32\" tileheight=\"32\"/>";
    for (const auto& [id, taken] : {std::pair{"3", true}, std::pair{"4", false}}) {
        std::string text = SmallMap();
        text.replace(text.find(set), set.size(),
                     "tilecount=\"4\" tilewidth=\"32\" tileheight=\"32\"><tile id=\"" + std::string(id) +
                         "\"><image source=\"a.png\"/></tile></tileset>");
        TmxLevel level;
        std::string error;
        EXPECT_EQ(ReadText(text, &level, &error), taken) << "tile " << id << ": " << error;
        if (!taken) {
            EXPECT_NE(error.find("a tile set's tile lies outside its count"), std::string::npos) << error;
        }
    }

    // Tile 4 flipped across, upside down and on its diagonal.
    for (const char* gid : {"2147483652", "1073741828", "536870916", "3758096388"}) {
        TmxLevel level;
        std::string error;
        EXPECT_TRUE(ReadText(SmallMap("kind", "1", std::string("gid=\"") + gid + "\""), &level, &error))
            << gid << ": " << error;
    }
}
