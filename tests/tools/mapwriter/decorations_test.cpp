#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.hpp"
#include "tools/mapwriter/decorations.hpp"
#include "tools/mapwriter/tmx_level.hpp"

namespace {

using namespace MapWriter;

// A 1,000 x 600 map with a hero and a layer "decor" holding PIECES.
constexpr const char* kDecorMap = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" renderorder="right-down" width="32" height="20" tilewidth="32" tileheight="32" infinite="0">
 <properties>
  <property name="format_version" type="int" value="4"/>
  <property name="look" type="int" value="2"/>
  <property name="map_height" type="int" value="600"/>
  <property name="map_width" type="int" value="1000"/>
  <property name="settings" value="01000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"/>
 </properties>
 <objectgroup id="1" name="player">
  <object id="1" type="Hero" x="100" y="400"><point/></object>
 </objectgroup>
 <objectgroup id="2" name="terrain">
  <object id="2" type="Segment" x="0" y="460"><polyline points="0,0 1000,0"/></object>
 </objectgroup>
 <objectgroup id="3" name="decor">
  PIECES
 </objectgroup>
</map>
)";

bool Read(const std::string& pieces, TmxLevel* level, std::string* error)
{
    std::string text = kDecorMap;
    text.replace(text.find("PIECES"), 6, pieces);
    TestSupport::TempDir dir;
    dir.Write("decor.tmx", text);
    return ReadTmx(dir.File("decor.tmx"), level, error);
}

// A point stands the piece's usual size on its place, a box fills itself;
// the pieces are the map's art only, no objects or layer of the level.
TEST(Decorations, TheLayerDecorHoldsPiecesByNameStandingOnTheirPlaces)
{
    TmxLevel level;
    std::string error;
    // In the order of their ids, whatever the file's order (the editor
    // keeps a layer's objects as they were moved up and down).
    ASSERT_TRUE(Read("<object id=\"6\" name=\"fence\" x=\"400\" y=\"380\" width=\"120\" height=\"84\"/>"
                     "<object id=\"5\" name=\"sign\" x=\"300\" y=\"464\"><point/></object>",
                     &level, &error))
        << error;
    ASSERT_EQ(level.decorations.size(), 2u);
    const Decoration& sign = level.decorations[0];
    EXPECT_STREQ(kDecorationPieceNames[sign.piece], "sign");
    EXPECT_FLOAT_EQ(sign.x, 300 - 32 - 500);
    EXPECT_FLOAT_EQ(sign.y, 464 - 64 - 300);
    EXPECT_FLOAT_EQ(sign.width, kDecorationSize);
    const Decoration& fence = level.decorations[1];
    EXPECT_STREQ(kDecorationPieceNames[fence.piece], "fence");
    EXPECT_FLOAT_EQ(fence.x, -100);
    EXPECT_FLOAT_EQ(fence.y, 80);
    EXPECT_FLOAT_EQ(fence.width, 120);
    EXPECT_FLOAT_EQ(fence.height, 84);
    EXPECT_EQ(level.map.objects.size(), 1u);  // the hero alone
    EXPECT_EQ(FindLayer(level.map, kDecorLayer), -1);
}

TEST(Decorations, APieceWithoutAKnownNameOrOutsideTheMapIsRefusedWithItsIdAndPlace)
{
    struct Case {
        const char* piece;
        const char* says;
    } cases[] = {
        {"<object id=\"7\" name=\"statue\" x=\"300\" y=\"464\"><point/></object>",
         "decor.tmx: decoration 7 at (300, 464): a decoration is named after its piece (flowers, bush"},
        {"<object id=\"8\" x=\"300\" y=\"464\"><point/></object>", "decoration 8 at (300, 464)"},
        {"<object id=\"9\" name=\"rock\" x=\"1300\" y=\"464\"><point/></object>",
         "decoration 9 at (1300, 464): a place or size that is not a number, or a place outside the map"},
    };
    for (const Case& c : cases) {
        TmxLevel level;
        std::string error;
        EXPECT_FALSE(Read(c.piece, &level, &error)) << c.piece;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
    // The map's edges are on it: a piece at any of its corners is taken.
    for (const char* place : {"x=\"0\" y=\"0\"", "x=\"1000\" y=\"0\"", "x=\"0\" y=\"600\"", "x=\"1000\" y=\"600\""}) {
        TmxLevel level;
        std::string error;
        EXPECT_TRUE(Read(std::string("<object id=\"9\" name=\"rock\" ") + place + "><point/></object>", &level, &error))
            << place << ": " << error;
        EXPECT_EQ(level.decorations.size(), 1u) << place;
    }
}

}  // namespace
