/*
 * Tests the generated jump pad files, the crack picture and the sample platform level. Text and
 * names are compared with literals kept here, while the crack is read pixel by pixel. The level is
 * checked through its object list, where positions matter because folder members refer to their
 * folder by number.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "game/world/collision_grid.hpp"
#include "tools/datagen/content/platforms_data.hpp"
#include "tools/datagen/levels/platforms_level.hpp"

// Entry 8 of the table has to stay the ice sphere, since the expected text spells out that pad's
// pictures and sound.
TEST(PlatformsData, AJumpadIniIsByteExact)
{
    const std::string expected =
        "[idle]\r\nname=data\\objects\\jumpad\\ice_sphere_idle\r\nframes=4\r\ntime=800\r\n"
        "[active]\r\nname=data\\objects\\jumpad\\ice_sphere_active\r\nframes=4\r\ntime=400\r\n"
        "[offset]\r\nskew=0\r\nperiod=0\r\ndelta=0\r\n"
        "[deform]\r\nperiod=200\r\ndelta=0.3\r\n"
        "[breath]\r\nperiod=2400\r\ndelta=0.03\r\n"
        "[options]\r\ndestroy=0\r\nanimate=0\r\nsphere=1\r\ntime=800\r\nsound=JUMPAD_4_SPHERE\r\n";
    EXPECT_EQ(DataGen::BuildJumpadIni(DataGen::kJumpadFiles[8]), expected);
}

// A set ignores order, so the table may be rearranged as far as this test goes.
TEST(PlatformsData, TheTwelvePadFilesAreTheOnesTheKindsName)
{
    std::set<std::string> names;
    for (const DataGen::JumpadFile& file : DataGen::kJumpadFiles)
        names.insert(file.name);
    EXPECT_EQ(names, (std::set<std::string>{"island_ground", "lava_ground", "lava_air", "explode", "forest_ground",
                                            "forest_air", "ice_ground", "ice_air", "ice_sphere", "desert_ground",
                                            "desert_sphere", "desert_rotate"}));
}

TEST(PlatformsData, TheCrackGrowsOverItsNineCels)
{
    const DataGen::GeneratedImage crack = DataGen::DrawCrackStrip(16);
    ASSERT_EQ(crack.width, 16);
    ASSERT_EQ(crack.height, 16 * 9);
    // Cel 0 is clear; every later cel covers what the one before did and more.
    std::vector<int> covered(9, 0);
    // Cels are stacked downwards, 256 pixels each: pixel 5 of cel 3 is at 3 * 256 + 5 = 773. Cel 0
    // has no predecessor, so the comparison starts at cel 1.
    for (int cel = 0; cel < 9; ++cel) {
        for (int i = 0; i < 16 * 16; ++i) {
            const uint32_t pixel = crack.pixels[size_t(cel * 256 + i)];
            covered[size_t(cel)] += pixel != 0;
            if (cel > 0 && crack.pixels[size_t((cel - 1) * 256 + i)] != 0) {
                EXPECT_EQ(pixel, 0xE6201810u) << cel << " " << i;
            }
        }
    }
    EXPECT_EQ(covered[0], 0);
    for (int cel = 1; cel < 9; ++cel)
        EXPECT_GE(covered[size_t(cel)], covered[size_t(cel - 1)]) << cel;
    EXPECT_GT(covered[8], covered[1]);
}

TEST(PlatformsData, TheLevelHoldsThePlatformsWithTheirFoldersAndEdges)
{
    const MapWriter::Map map = DataGen::MakePlatformsLevel();
    std::vector<int16_t> types;
    for (const MapWriter::Object& object : map.objects)
        types.push_back(map.protos[object.proto].type);
    EXPECT_EQ(types, (std::vector<int16_t>{kTypeHero, kTypeFolder, kTypeDestroySurface, kTypeDestroySurface, kTypeFallSurface, kTypeElevator, kTypeFolder, kTypeElevator, kTypeWayPoint, kTypeWayPoint, kTypeWayPoint, kTypeElevator, kTypeJumpad,
                                           kTypeJumpad, kTypeJumpad, kTypeFolder, kTypeJumpadBack, kTypeJumpad}));
    // A parent number is the folder's index plus one: the folders at 1, 6 and 15 are 2, 7 and 16.
    // An object inserted before a folder shifts them.
    for (size_t i : {2, 3})
        EXPECT_EQ(map.objects[i].header.parent, 2);
    for (size_t i : {7, 8, 9, 10})
        EXPECT_EQ(map.objects[i].header.parent, 7);
    EXPECT_EQ(map.objects[16].header.parent, 16);
    EXPECT_EQ(map.objects[17].header.parent, 16);
    // Two tiles of three edges each, the plate's top and the floor.
    int switchable = 0;
    for (const cCollisionSegment& s : map.segments)
        switchable += (s.flags & SEGMENT_SWITCHABLE) != 0;
    // Six tile edges and the plate's top make 7; the floor is the eighth segment and lacks the
    // flag.
    EXPECT_EQ(switchable, 7);
    EXPECT_EQ(map.segments.size(), 8u);
}
