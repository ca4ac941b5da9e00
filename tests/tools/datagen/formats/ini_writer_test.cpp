/*
 * Compares INI text as whole strings, first from a writer fed by hand and then from the built
 * sound table, so order, spelling and the CRLF line ends all count.
 */
#include "tools/datagen/formats/ini_writer.hpp"

#include <gtest/gtest.h>

#include "tools/datagen/sample_data.hpp"

TEST(DataGenIni, SectionsAndKeysAreWrittenLineByLine)
{
    DataGen::IniWriter ini;
    ini.Section("BUTTON");
    ini.Key("vol", "0.9");
    ini.Section("GROUP");
    ini.Key("link0", "BUTTON");
    EXPECT_EQ(ini.Text(), "[BUTTON]\r\nvol=0.9\r\n[GROUP]\r\nlink0=BUTTON\r\n");
}

TEST(DataGenIni, SoundTableStartsWithTheFirstSoundsAndEndsWithTheGroups)
{
    const std::string text = DataGen::BuildSoundTableIni();
    const std::string head = "[BUTTON]\r\nvol=0.9\r\nmin_vol=0\r\n"
                             "[SPLASH]\r\nrad_vol=800\r\npan=0.5\r\nrad_pan=600\r\n"
                             "[HERO_RUN0]\r\ny_param=0.5\r\n"
                             "[HERO_RUN1]\r\n";
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail = "[HERO_DAMAGE]\r\nlink0=HERO_DAMAGE0\r\nlink1=HERO_DAMAGE1\r\n";
    // Guards the subtraction below: for a text shorter than the tail the unsigned difference would
    // wrap and substr would throw.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
    // Every group comes after the entries it links to.
    EXPECT_LT(text.find("[EXPLOSION2]"), text.find("[BOMB_EXPLOSON_1]"));
}
