#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/objects/static_coin.hpp"
#include "tests/tools/datagen/datagen_test_support.hpp"
#include "tools/datagen/content/level_objects_data.hpp"
#include "tools/datagen/levels/objects_level.hpp"

TEST(LevelObjectData, EntranceIniIsByteExact)
{
    const std::string expected =
        "[flag]\r\nname=data\\objects\\entrance\\flag\r\nframes=4\r\ntime=400\r\nsprx=-16\r\nspry=0\r\n"
        "[eye_plate]\r\nx=24\r\ny=30\r\nimage=data\\objects\\entrance\\eye_plate\r\n"
        "[eye]\r\nradius=4\r\nx0=46\r\ny0=44\r\nx1=82\r\ny1=44\r\nimage=data\\objects\\entrance\\pupil\r\n"
        "[crystal]\r\nx=44\r\ny=56\r\nimage=data\\objects\\entrance\\crystal\r\n"
        "[gate]\r\nx=0\r\ny=0\r\nimage=data\\objects\\entrance\\gate\r\nblink=data\\objects\\entrance\\blink\r\n";
    EXPECT_EQ(DataGen::BuildEntranceIni(), expected);
}

TEST(LevelObjectData, CheckpointIniHoldsTheEightActionsInOrder)
{
    const std::string text = DataGen::BuildCheckpointIni();
    const std::string first =
        "[sleep]\r\nname=data\\objects\\checkpoint\\sleep\r\nframes=4\r\ntime=1200\r\nsprx=0\r\nspry=0\r\n"
        "bbx=0\r\nbby=0\r\nbbxs=48\r\nbbys=48\r\n[wake_up]\r\n";
    EXPECT_EQ(text.substr(0, first.size()), first);
    EXPECT_EQ(DataGenTest::IniSections(text),
              (std::vector<std::string>{"sleep", "wake_up", "idle1", "idle2", "idle3", "idle4", "idle5", "idle6"}));
}

TEST(LevelObjectData, BonusIniHasTheDefaultThenTheNineteenKinds)
{
    const std::string text = DataGen::BuildBonusIni();
    const std::string head =
        "[default]\r\nframes=6\r\ntime=600\r\nbbx=-12\r\nbby=-12\r\nbbxs=24\r\nbbys=24\r\nsprx=-12\r\nspry=-12\r\n"
        "[coin_small]\r\nname=data\\objects\\bonus\\coin_small\r\nscore=10\r\nsound=BONUS_COIN_SMALL\r\n"
        "destroy_time=8000\r\n[coin_big]\r\nname=data\\objects\\bonus\\coin_big\r\nscore=50\r\n"
        "sound=BONUS_COIN_BIG\r\ndestroy_time=8000\r\nglow0=data\\objects\\bonus\\glow_soft\r\n"
        "glow_rotate_period0=0\r\nglow_r0=240\r\nglow_g0=208\r\nglow_b0=80\r\nglow_a0=120\r\n"
        "glow_delta_a0=80.0\r\nglow_color_period0=700\r\nglow_size0=40.0\r\n[diamond1]\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(DataGenTest::IniSections(text),
              (std::vector<std::string>{"default", "coin_small", "coin_big", "diamond1", "diamond2", "diamond3",
                                        "diamond4", "eye", "ring", "crown", "goblet", "star1", "star2", "life",
                                        "armor", "freeze", "sleep", "lava_boots", "ice_boots", "lucky_star"}));
}

TEST(LevelObjectData, StripsAndTheGateWallArePixelExact)
{
    // A 4-pixel rhombus: only the four middle pixels lie inside; the shine
    // line of the first cel lights three of them.
    const DataGen::GeneratedImage rhombus = DataGen::DrawBonusStrip(4, 1, 1, 0x204060);
    ASSERT_EQ(rhombus.pixels.size(), 16u);
    const uint32_t lit = 0xFF604060;   // full colour with 0x404040 added
    const uint32_t dull = 0xFF1D3A56;  // 0x204060 shaded by 0.9
    EXPECT_EQ(rhombus.pixels, (std::vector<uint32_t>{0, 0, 0, 0, 0, lit, lit, 0, 0, lit, dull, 0, 0, 0, 0, 0}));
    const DataGen::GeneratedImage strip = DataGen::DrawBonusStrip(24, 6, 0, 0xE8C030);
    EXPECT_EQ(strip.width, 24);
    EXPECT_EQ(strip.height, 144);

    const DataGen::GeneratedImage wall = DataGen::DrawGateWall();
    ASSERT_EQ(wall.width, 128);
    ASSERT_EQ(wall.height, 128);
    EXPECT_EQ(wall.pixels[0] >> 24, 0u);            // the top corners are clear
    EXPECT_EQ(wall.pixels[127] >> 24, 0u);
    EXPECT_EQ(wall.pixels[2 * 128 + 64] >> 24, 255u);  // the arch's top
    EXPECT_EQ(wall.pixels[127 * 128] >> 24, 255u);  // the bottom is solid wall
    EXPECT_EQ(wall.pixels[7 * 128 + 64], 0xFF504840u);  // a mortar line
}

TEST(LevelObjectData, TheLevelHoldsOneOfEveryObjectWithItsFolders)
{
    const MapWriter::Map map = DataGen::MakeObjectsLevel();
    std::vector<int16_t> types;
    for (const MapWriter::Object& object : map.objects)
        types.push_back(map.protos[object.proto].type);
    EXPECT_EQ(types, (std::vector<int16_t>{kTypeHero, kTypeStaticCoin, kTypeStaticCoin, kTypeStaticCoin,
                                           kTypeStaticCoin, kTypeStaticCoin, kTypeBox, kTypeFolder,
                                           kTypeSecretTrigger, kTypeSecretTrigger, kTypeCheckpoint, kTypeLoseTrigger,
                                           kTypeFolder, kTypeEntrance, kTypeEntranceFlag}));
    // The two triggers share the first folder, the gate and its flag the second.
    EXPECT_EQ(map.objects[8].header.parent, 8);
    EXPECT_EQ(map.objects[9].header.parent, 8);
    EXPECT_EQ(map.objects[13].header.parent, 13);
    EXPECT_EQ(map.objects[14].header.parent, 13);
    // The coins carry their kinds.
    const std::vector<MapWriter::Property>& third = map.objects[3].properties;
    const auto kind =
        std::find_if(third.begin(), third.end(), [](const auto& p) { return p.id == PROP_STATIC_COIN_KIND; });
    ASSERT_NE(kind, third.end());
    EXPECT_EQ(kind->value, (MapWriter::Bytes{2}));
    EXPECT_EQ(map.segments.size(), 4u);
}

// The sheen's picture is added to the open gate's colour, whatever its
// alpha: it must be black (add nothing) everywhere but along its band, or
// the whole gate turns white. Its edges, which the texture's clamping
// repeats, are black too.
TEST(LevelObjectData, TheGateSheenAddsLightOnlyAlongItsBand)
{
    const DataGen::GeneratedImage sheen = DataGen::DrawGateSheen();
    ASSERT_EQ(sheen.width, 64);
    ASSERT_EQ(sheen.height, 64);
    const auto light = [&](int x, int y) {
        const uint32_t p = sheen.pixels[size_t(y * 64 + x)];
        return int(p >> 16 & 255) + int(p >> 8 & 255) + int(p & 255);
    };
    for (int i = 0; i < 64; ++i) {
        EXPECT_EQ(light(i, 0), 0) << i;
        EXPECT_EQ(light(0, i), 0) << i;
        EXPECT_EQ(light(i, 63), 0) << i;
        EXPECT_EQ(light(63, i), 0) << i;
    }
    EXPECT_EQ(light(10, 10), 0);   // off the band
    EXPECT_EQ(light(54, 54), 0);
    EXPECT_GT(light(32, 32), 300);  // on it
}

// The open gate has the wall's outline (what crumbles away uncovers it) and
// a doorway clear enough for the crystal drawn behind it to show.
TEST(LevelObjectData, TheOpenGateIsAnArchWithAClearDoorway)
{
    const DataGen::GeneratedImage gate = DataGen::DrawOpenGate();
    const DataGen::GeneratedImage wall = DataGen::DrawGateWall();
    ASSERT_EQ(gate.width, 128);
    ASSERT_EQ(gate.height, 128);
    const auto alpha = [](const DataGen::GeneratedImage& image, int x, int y) {
        return int(image.pixels[size_t(y * 128 + x)] >> 24);
    };
    for (const auto& [x, y] : {std::pair{0, 0}, std::pair{127, 0}, std::pair{4, 20}})
        EXPECT_EQ(alpha(gate, x, y), 0) << x << "," << y;
    for (const auto& [x, y] : {std::pair{64, 3}, std::pair{8, 100}, std::pair{120, 100}, std::pair{64, 124}})
        EXPECT_EQ(alpha(gate, x, y), 255) << x << "," << y;
    // Where the wall is clear, so is the gate.
    for (int y = 0; y < 128; y += 3)
        for (int x = 0; x < 128; x += 3)
            if (alpha(wall, x, y) == 0) {
                EXPECT_EQ(alpha(gate, x, y), 0) << x << "," << y;
            }
    // The crystal stands in the doorway (40 x 56 at 44, 56).
    for (int y = 60; y < 110; y += 7)
        for (int x = 48; x < 80; x += 7)
            EXPECT_LT(alpha(gate, x, y), 128) << x << "," << y;
}
