/*
 * Tests the generated data of the dog, the archer, the mine and the spikes, and the sample level
 * that places hazards. Ini texts are checked by their section order and a few chosen values,
 * pictures by size and single pixels. The level test then reads object types and the dog's patrol
 * distance from the built map.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/objects/enemy_unit.hpp"
#include "tests/tools/datagen/datagen_test_support.hpp"
#include "tools/datagen/content/warrior_data.hpp"
#include "tools/datagen/levels/hazard_level.hpp"

namespace {

// Returns a pointer into the caller's vector, so it is valid only while that vector lives
// unchanged. An unknown path gives null, which the tests assert against before reading the
// picture.
const DataGen::EnemySprite* Find(const std::vector<DataGen::EnemySprite>& images, const std::string& path)
{
    for (const DataGen::EnemySprite& image : images)
        if (image.path == path)
            return &image;
    return nullptr;
}

}  // namespace

TEST(WarriorData, TheDogIsASimpleKindWithIdle0MoveAndHitStart)
{
    const std::string text = DataGen::BuildDogIni();
    const std::string head =
        "[default]\r\nsprx=-24\r\nspry=-48\r\nbbx=-18\r\nbby=-36\r\nbbxs=36\r\nbbys=36\r\n"
        "[idle0]\r\nname=data\\objects\\dog\\dog_idle\r\nframes=4\r\ntime=800\r\n"
        "[move]\r\nname=data\\objects\\dog\\dog_move\r\nframes=4\r\ntime=400\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    // The head above fixes the exact bytes up to the move section; from there on only section
    // names and their order are held.
    EXPECT_EQ(DataGenTest::IniSections(text),
              (std::vector<std::string>{"default", "idle0", "move", "hit_start", "param", "sound", "snd_step", "damage",
                                        "drop_item"}));
    EXPECT_NE(text.find("[drop_item]\r\nmin=2\r\ndelta=3\r\n"), std::string::npos);
}

TEST(WarriorData, TheArcherHasAllEighteenAnimationsArrowsAndSleep)
{
    const std::string text = DataGen::BuildArcherIni();
    // The 25 names are default, the 18 animations and six sections of settings: param, sound,
    // snd_step, snd_run, damage and drop_item.
    const std::vector<std::string> expected = {
        "default",      "idle0",      "idle1",     "idle2",       "idle3",       "move",
        "run",          "attack_intro", "hit_prefix", "hit_start", "hit_process", "hit_postfix",
        "hit_delay",    "attack_outro", "throw_in",  "throw_out",   "throw_delay", "sleep",
        "sleep_out",    "param",      "sound",     "snd_step",    "snd_run",     "damage",
        "drop_item"};
    EXPECT_EQ(DataGenTest::IniSections(text), expected);
    EXPECT_NE(text.find("throw_id=2\r\n"), std::string::npos);
    EXPECT_NE(text.find("watch_dist=250\r\n"), std::string::npos);
    EXPECT_NE(text.find("[sleep]\r\nname=data\\objects\\archer\\archer_sleep\r\nframes=2\r\n"), std::string::npos);
    EXPECT_EQ(DataGen::BuildMineIni(),
              "[idle]\r\nname=data\\objects\\mine\\mine\r\nframes=4\r\ntime=600\r\nsprx=-16\r\nspry=-16\r\n"
              "bbx=-12\r\nbby=-12\r\nbbxs=24\r\nbbys=24\r\n");
}

TEST(WarriorData, StripsHoldTheirCelsAndTheMineBlinks)
{
    const std::vector<DataGen::EnemySprite> images = DataGen::DrawWarriorImages();
    const DataGen::EnemySprite* sleep = Find(images, "data/objects/archer/archer_sleep.tga");
    ASSERT_NE(sleep, nullptr);
    EXPECT_EQ(sleep->width, 48);
    // Two cels of 48 rows, matching frames=2 in the archer's sleep section.
    EXPECT_EQ(sleep->height, 96);
    // Every cel of every warrior strip shows something.
    for (const DataGen::EnemySprite& image : images) {
        ASSERT_EQ(image.pixels.size(), size_t(image.width) * size_t(image.height)) << image.path;
        // Width tells the warrior strips apart: the mine's cels are 32 pixels wide, so the
        // 48-pixel cel arithmetic below would not fit them.
        if (image.width != 48)
            continue;
        for (int cel = 0; cel < image.height / 48; ++cel) {
            int opaque = 0;
            for (int i = cel * 48 * 48; i < (cel + 1) * 48 * 48; ++i)
                opaque += image.pixels[size_t(i)] >> 24 == 0xFF;
            // A cel has 48 * 48 = 2304 pixels, so 200 fully opaque ones rule out an empty or
            // nearly empty cel without fixing the drawing.
            EXPECT_GT(opaque, 200) << image.path << " cel " << cel;
        }
    }
    // The mine's light: red at the centre of cels 0 and 1 only.
    const DataGen::EnemySprite* mine = Find(images, "data/objects/mine/mine.tga");
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(mine->height, 128);
    // Samples row 16, column 16 of each 32-pixel cel. For cel 2 that is row 80, index 80 * 32 + 16
    // = 2576, where the light is off.
    for (int cel = 0; cel < 4; ++cel)
        EXPECT_EQ(mine->pixels[size_t(cel * 32 + 16) * 32 + 16], cel < 2 ? 0xFFFF3020u : 0xFF3A3F48u) << cel;
    const DataGen::EnemySprite* spikes = Find(images, DataGen::kSpikeImage);
    ASSERT_NE(spikes, nullptr);
    EXPECT_EQ(spikes->pixels[0], 0u);                      // between two points
    EXPECT_EQ(spikes->pixels[size_t(15) * 64], 0xFF403830u);  // the base
}

TEST(WarriorData, TheHazardLevelHoldsAPatrollingDogAndEveryHazard)
{
    const MapWriter::Map map = DataGen::MakeHazardLevel();
    std::vector<int16_t> types;
    for (const MapWriter::Object& object : map.objects)
        types.push_back(map.protos[object.proto].type);
    EXPECT_EQ(types, (std::vector<int16_t>{kTypeHero, kTypeWarrior, kTypeWarrior, kTypeMine, kTypePressUnit, kTypePressUnit, kTypeSpike, kTypeSpike}));
    // The dog (kind 0) patrols 200 pixels.
    const MapWriter::Object& dog = map.objects[1];
    // Stays false when the dog has no such property, so a missing patrol fails as well as a wrong
    // distance. The expected bytes come from the map writer's own I16, which keeps the test free
    // of the byte layout.
    bool patrol = false;
    for (const MapWriter::Property& property : dog.properties)
        if (property.id == PROP_ENEMY_PATROL_EXTENT_X)
            patrol = property.value == MapWriter::I16(PROP_ENEMY_PATROL_EXTENT_X, 200).value;
    EXPECT_TRUE(patrol);
    EXPECT_FALSE(map.segments.empty());
}
