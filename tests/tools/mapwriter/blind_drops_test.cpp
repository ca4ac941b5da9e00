#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.hpp"
#include "tools/mapwriter/blind_drops.hpp"
#include "tools/mapwriter/tmx_level.hpp"

namespace {

using namespace MapWriter;

// A 1,000 x 1,000 map: ground at y 300 on both sides of a gap from x 400 to
// 600 whose walls go down to the map's bottom (the converter makes the map
// taller for them and puts the lose area across its bottom, at y 1100: 800
// below the ground). MARKS, SETTINGS and PIT are
// filled in by the cases.
constexpr const char* kGapMap = R"(<?xml version="1.0" encoding="UTF-8"?>
<map version="1.8" orientation="orthogonal" renderorder="right-down" width="32" height="32" tilewidth="32" tileheight="32" infinite="0">
 <properties>
  MARKS
  <property name="format_version" type="int" value="4"/>
  <property name="look" type="int" value="2"/>
  <property name="map_height" type="int" value="1000"/>
  <property name="map_width" type="int" value="1000"/>
  <property name="settings" value="SETTINGS"/>
 </properties>
 <objectgroup id="1" name="player">
  PIT_OBJECTS
 </objectgroup>
 <objectgroup id="2" name="terrain">
  <object id="1" type="Segment" x="0" y="300"><polyline points="0,0 400,0 400,700"/></object>
  <object id="2" type="Segment" x="600" y="1000"><polyline points="0,0 0,-700 400,-700"/></object>
  PIT_TERRAIN
 </objectgroup>
</map>
)";

struct GapMap {
    std::string marks;        // the map property "blind_drops", none when empty
    std::string settings = "01";
    std::string pitObjects;   // objects in the layer "player"
    std::string pitTerrain;   // more terrain
};

bool Check(const GapMap& gap, std::string* error)
{
    std::string text = kGapMap;
    auto replace = [&](const std::string& from, const std::string& to) { text.replace(text.find(from), from.size(), to); };
    replace("MARKS", gap.marks.empty() ? "" : "<property name=\"blind_drops\" value=\"" + gap.marks + "\"/>");
    replace("SETTINGS", gap.settings + std::string(128 - gap.settings.size(), '0'));
    replace("PIT_OBJECTS", gap.pitObjects);
    replace("PIT_TERRAIN", gap.pitTerrain);
    TestSupport::TempDir dir;
    dir.Write("gap.tmx", text);
    TmxLevel level;
    EXPECT_TRUE(ReadTmx(dir.File("gap.tmx"), &level, error)) << *error;
    error->clear();
    return CheckBlindDrops(level, dir.File("gap.tmx"), error);
}

// A lose area across the gap, its top at the y, over a floor 50 below it.
GapMap Pit(int top)
{
    GapMap gap;
    gap.pitObjects = "<object id=\"10\" type=\"LoseTrigger\" x=\"400\" y=\"" + std::to_string(top) +
                     "\" width=\"200\" height=\"40\"/>";
    gap.pitTerrain = "<object id=\"11\" type=\"Segment\" x=\"400\" y=\"" + std::to_string(top + 50) +
                     "\"><polyline points=\"0,0 200,0\"/></object>";
    return gap;
}

TEST(BlindDrops, AnUnmarkedBottomlessGapIsRefusedByTheMapsNameAndTheLedgesPlace)
{
    std::string error;
    EXPECT_FALSE(Check(GapMap{}, &error));
    EXPECT_NE(error.find("gap.tmx: a blind drop off the right end of the ground at (400, 300)"), std::string::npos)
        << error;
    EXPECT_NE(error.find("kills at y 1100 (the map's bottom), 800 px below"), std::string::npos) << error;
    EXPECT_NE(error.find("'blind_drops'"), std::string::npos) << error;
    EXPECT_NE(error.find("(1 more)"), std::string::npos) << error;  // the far bank's end at 600

    // Both ends of the gap, left to right.
    TestSupport::TempDir dir;
    std::string text = kGapMap;
    for (const char* hole : {"MARKS", "PIT_OBJECTS", "PIT_TERRAIN"})
        text.replace(text.find(hole), std::string(hole).size(), "");
    text.replace(text.find("SETTINGS"), 8, "01" + std::string(126, '0'));
    dir.Write("gap.tmx", text);
    TmxLevel level;
    ASSERT_TRUE(ReadTmx(dir.File("gap.tmx"), &level, &error)) << error;
    const std::vector<BlindDrop> drops = FindBlindDrops(level);
    ASSERT_EQ(drops.size(), 2u);
    EXPECT_EQ(drops[0].ledgeX, 400);
    EXPECT_EQ(drops[0].direction, 1);
    EXPECT_EQ(drops[1].ledgeX, 600);
    EXPECT_EQ(drops[1].direction, -1);
    EXPECT_TRUE(drops[0].mapBottom);
}

TEST(BlindDrops, AFallTheMapMarksAsMeantPassesAndOnlyThatOne)
{
    struct Case {
        const char* marks;
        bool passes;
        const char* says;  // a part of the error when refused
    } cases[] = {
        {"400, 600", true, ""},
        {"390-610", true, ""},
        {"412,588", true, ""},  // an x alone marks the ledge within 16 px
        {"400", false, "left end of the ground at (600, 300)"},
        {"380-399", false, "right end of the ground at (400, 300)"},
        {"600-400", false, "must list ledges' x's or spans"},
        {"400,,600", false, "must list ledges' x's or spans"},
        {"four hundred", false, "must list ledges' x's or spans"},
    };
    for (const Case& c : cases) {
        GapMap gap;
        gap.marks = c.marks;
        std::string error;
        EXPECT_EQ(Check(gap, &error), c.passes) << c.marks << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.marks << ": " << error;
    }
}

TEST(BlindDrops, WhatKillsSeenFromTheLedgeWaterOrGroundBelowPasses)
{
    struct Case {
        const char* name;
        GapMap gap;
        bool passes;
        const char* says;
    } cases[] = {
        // Spikes' lose area 150 below the ledge, over its floor: seen.
        {"a seen pit", Pit(450), true, ""},
        // The view reaches 210 below the cat: a pit just inside and just
        // past it.
        {"a pit at the view's edge", Pit(510), true, ""},
        {"a pit past the view", Pit(520), false, "kills at y 520 (a LoseTrigger), 220 px below"},
        // A level of water from y 0 down (the map's middle, 500): the fall
        // ends in water.
        {"water", {"", "03", "", ""}, true, ""},
        // Ground 100 below the ledge across the gap: a step down.
        {"a step down",
         {"", "01", "", "<object id=\"11\" type=\"Segment\" x=\"400\" y=\"400\"><polyline points=\"0,0 200,0\"/></object>"},
         true, ""},
        // A falling plate (an object's edge, flags 9) over the gap gives
        // way: the fall from it is as blind.
        {"plates",
         {"", "01", "",
          "<object id=\"11\" x=\"400\" y=\"300\"><properties><property name=\"flags\" type=\"int\" value=\"9\"/>"
          "</properties><polyline points=\"0,0 200,0\"/></object>"},
         false, "(400, 300)"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(Check(c.gap, &error), c.passes) << c.name << ": " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
    }
}

TEST(BlindDrops, AFloorEndingAtAWallThatRisesIsNoLedge)
{
    // The left ground's end meets a wall rising through it (the wall's end
    // lies below the floor): no fall off it, only off the far bank's end.
    GapMap gap;
    gap.pitTerrain = "<object id=\"11\" type=\"Segment\" x=\"400\" y=\"1000\"><polyline points=\"0,0 0,-900\"/></object>";
    std::string error;
    EXPECT_FALSE(Check(gap, &error));
    EXPECT_NE(error.find("left end of the ground at (600, 300)"), std::string::npos) << error;
    EXPECT_EQ(error.find("(1 more)"), std::string::npos) << error;
}

}  // namespace
