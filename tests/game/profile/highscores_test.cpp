#include "game/profile/highscores.hpp"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/profile/player_profile.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

class HighscoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::fill(std::begin(gHighscores), std::end(gHighscores), HighscoreEntry{});
        std::strcpy(player.name, "New");
        gCurrentProfile = &player;
    }
    void TearDown() override { gCurrentProfile = nullptr; }
    void Fill(std::vector<uint32_t> scores)
    {
        for (size_t i = 0; i < scores.size(); ++i) {
            std::snprintf(gHighscores[i].name, 20, "E%zu", i);
            gHighscores[i].score = scores[i];
        }
    }
    std::vector<uint32_t> Scores() const
    {
        std::vector<uint32_t> s;
        for (const HighscoreEntry& e : gHighscores)
            s.push_back(e.score);
        return s;
    }
    int Add(uint32_t score)
    {
        player.score = score;
        return AddHighscore(Path());
    }
    std::string Path() const { return dir.File("highscore.dat"); }

    PlayerProfile player;
    TestSupport::TempDir dir;
};

TEST_F(HighscoreTest, AnEqualScoreStaysAheadOfTheNewOne)
{
    Fill({5000, 3000});
    EXPECT_EQ(Add(3000), 3);
    EXPECT_EQ(Scores(), (std::vector<uint32_t>{5000, 3000, 3000, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(gHighscores[2].name, "New");
    EXPECT_EQ(dir.Read("highscore.dat").size(), 240u);
}

TEST_F(HighscoreTest, AHigherScoreMovesTheRestDown)
{
    Fill({5000, 3000});
    EXPECT_EQ(Add(4000), 2);
    EXPECT_EQ(Scores(), (std::vector<uint32_t>{5000, 4000, 3000, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(gHighscores[2].name, "E1");
}

TEST_F(HighscoreTest, AFullTableDropsTheTenthOrRefusesALowScore)
{
    Fill({9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1500, 1000});
    EXPECT_EQ(Add(1000), 0);
    EXPECT_FALSE(dir.Read("highscore.dat").size());
    EXPECT_EQ(Add(1001), 10);
    EXPECT_EQ(Scores().back(), 1001u);
    EXPECT_EQ(Add(4500), 6);
    EXPECT_EQ(Scores(), (std::vector<uint32_t>{9000, 8000, 7000, 6000, 5000, 4500, 4000, 3000, 2000, 1500}));
}

TEST_F(HighscoreTest, ZeroNeverEnters)
{
    EXPECT_EQ(Add(0), 0);
    EXPECT_EQ(Scores(), std::vector<uint32_t>(10, 0));
    gCurrentProfile = nullptr;
    EXPECT_EQ(AddHighscore(Path()), 0);
}

TEST_F(HighscoreTest, LoadingTakesAtMostTheTableAndCutsNames)
{
    std::string bytes(48, '\0');
    std::memset(bytes.data(), 'x', 20);  // a name with no terminator
    bytes[20] = char(0x10);
    bytes[24] = 'B';
    bytes[44] = 5;
    dir.Write("highscore.dat", bytes + std::string(1000, 'z'));
    ASSERT_TRUE(LoadHighscores(Path()));
    EXPECT_EQ(std::strlen(gHighscores[0].name), 19u);
    dir.Write("highscore.dat", bytes);
    ASSERT_TRUE(LoadHighscores(Path()));
    EXPECT_EQ(Scores(), (std::vector<uint32_t>{0x10, 5, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(gHighscores[1].name, "B");
    EXPECT_FALSE(LoadHighscores(dir.File("none.dat")));
    EXPECT_EQ(Scores(), std::vector<uint32_t>(10, 0));
}

TEST(FormatScoreTest, GroupsOfThreeDigits)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {100000, "100,000"}, {1234567, "1,234,567"},
        {4294967295u, "4,294,967,295"},
    };
    for (const auto& [score, text] : cases) {
        char out[kScoreTextSize];
        FormatScore(score, out);
        EXPECT_STREQ(out, text);
    }
}

}  // namespace
