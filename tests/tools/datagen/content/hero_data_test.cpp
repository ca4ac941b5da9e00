/*
 * Checks the hero's generated settings text and drawn frames against one shared table,
 * kHeroAnimations. The text is tested for its exact opening, its sections and its spacing. The
 * drawings are tested by counting colours, so a pose may change as long as each frame still shows
 * a cat.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/datagen/content/hero_data.hpp"

TEST(DataGenHero, CatIniOpensWithTheSharedDefaultsAndTheRunAnimation)
{
    // Only the start of the text is compared, down to the [stand] header, which also fixes that
    // section's place after [run]. The spry of -60 agrees with the paws resting on row 60 of the
    // frame.
    const std::string expected =
        "[default]\r\nsprx=-32\r\nspry=-60\r\nbbx=-14\r\nbby=-44\r\nbbxs=28\r\nbbys=44\r\nflip_dx=0\r\nflip_dy=0\r\n"
        "[run]\r\nname=data\\objects\\hero\\run\r\nframes=8\r\ntime=480\r\n"
        "[stand]\r\n";
    EXPECT_EQ(DataGen::BuildHeroIni().substr(0, expected.size()), expected);
}

TEST(DataGenHero, CatIniHasEverySectionTheHeroReadsWithoutBlanksAroundTheEquals)
{
    const std::string ini = DataGen::BuildHeroIni();
    // Header, name and frame count must follow each other directly, with the count taken from the
    // same table the strips are drawn from.
    for (const DataGen::HeroAnimation& animation : DataGen::kHeroAnimations)
        EXPECT_NE(ini.find(std::string("[") + animation.action + "]\r\nname=data\\objects\\hero\\" + animation.action +
                           "\r\nframes=" + std::to_string(animation.frames) + "\r\n"),
                  std::string::npos)
            << animation.action;
    for (const char* section : {"snd_run", "snd_walk", "snd_crouch", "snd_stair", "snd_rope", "snd_swim", "snd_clime",
                                "snd_air_warning"})
        EXPECT_NE(ini.find(std::string("[") + section + "]\r\nname=HERO_"), std::string::npos) << section;
    EXPECT_EQ(ini.find(" ="), std::string::npos);
    EXPECT_EQ(ini.find("= "), std::string::npos);
}

TEST(DataGenHero, EveryFrameIsACatOnAClearBackground)
{
    for (const DataGen::HeroAnimation& animation : DataGen::kHeroAnimations) {
        const std::vector<uint32_t> strip = DataGen::DrawHeroStrip(animation);
        ASSERT_EQ(strip.size(), size_t(64 * 64 * animation.frames));
        for (int frame = 0; frame < animation.frames; ++frame) {
            int fur = 0, eyes = 0, clear = 0;
            for (int i = 0; i < 64 * 64; ++i) {
                // Frames follow one another whole, 4096 pixels each, so frame 2 starts at index
                // 8192.
                const uint32_t p = strip[size_t(frame * 64 * 64 + i)];
                fur += p == 0xFFE8913Au;
                eyes += p == 0xFFFFFFFFu || p == 0xFF1A2A10u;
                clear += p == 0;
            }
            // A body of fur, a face, and mostly clear around it.
            EXPECT_GT(fur, 250) << animation.action << " " << frame;
            EXPECT_GT(eyes, 0) << animation.action << " " << frame;
            // More than 2048 of the 4096 pixels must be fully zero.
            EXPECT_GT(clear, 64 * 64 / 2) << animation.action << " " << frame;
        }
    }
    // Standing, the paws rest on the frame's row 60 (the hero's position)
    // and reach just below it.
    const std::vector<uint32_t> stand = DataGen::DrawHeroFrame("stand", 0.0);
    bool row62 = false;
    for (int x = 0; x < 64; ++x)
        row62 = row62 || stand[size_t(62 * 64 + x)] != 0;
    EXPECT_TRUE(row62);
}
