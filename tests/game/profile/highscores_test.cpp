#include "game/profile/highscores.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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
    // The table holds these scores alone.
    void Fill(std::vector<uint32_t> scores)
    {
        std::fill(std::begin(gHighscores), std::end(gHighscores), HighscoreEntry{});
        for (size_t i = 0; i < scores.size(); ++i) {
            std::snprintf(gHighscores[i].name, sizeof gHighscores[i].name, "E%u", unsigned(i % 1000));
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
    // Another process reads the file, then enters NAME with SCORE at place 2
    // (its child fails the check otherwise).
    void AnotherProcessEnters(const char* name, uint32_t score)
    {
        const pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            LoadHighscores(Path());
            std::strcpy(player.name, name);
            player.score = score;
            _exit(AddHighscore(Path()) == 2 ? 0 : 1);
        }
        int status = 0;
        waitpid(other, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }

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

// A clear is a change made here: the next score takes the first place and
// the file then holds only that score, in this process and at the next
// start.
TEST_F(HighscoreTest, AClearReachesTheFileWithTheNextScore)
{
    Fill({9000, 8000, 7000, 6000, 5000, 4000, 3000, 2000, 1500, 1000});
    ASSERT_TRUE(SaveHighscores(Path()));
    ASSERT_TRUE(LoadHighscores(Path()));
    const std::string before = dir.Read("highscore.dat");
    ClearHighscores();
    EXPECT_EQ(Scores(), std::vector<uint32_t>(10, 0));
    // The clear alone does not write the file.
    EXPECT_EQ(dir.Read("highscore.dat"), before);
    EXPECT_EQ(Add(50), 1);
    EXPECT_EQ(Scores(), (std::vector<uint32_t>{50, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(LoadHighscores(Path()));
    EXPECT_EQ(Scores(), (std::vector<uint32_t>{50, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(gHighscores[0].name, "New");
    // A later score merges as before: the cleared entries stay gone.
    EXPECT_EQ(Add(60), 1);
    EXPECT_EQ(Scores(), (std::vector<uint32_t>{60, 50, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// A score another process entered since this one read the table is kept
// beside this one's: the ten best of both, the earlier of an equal score
// ahead; the place told is the one written. A clear here meanwhile takes
// out the entries this process saw and keeps the other's new score.
TEST_F(HighscoreTest, AScoreEnteredByAnotherProcessIsKept)
{
    const struct {
        const char* what;
        bool clearedHere;
        uint32_t score;
        int place;
        std::vector<uint32_t> scores;
        std::vector<std::string> names;  // of the entries with a score
    } cases[] = {
        {"an equal score", false, 700, 3, {900, 700, 700, 500, 0, 0, 0, 0, 0, 0}, {"E0", "Other", "New", "E1"}},
        {"after a clear here", true, 300, 2, {700, 300, 0, 0, 0, 0, 0, 0, 0, 0}, {"Other", "New"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove(Path().c_str());
        Fill({900, 500});
        ASSERT_TRUE(SaveHighscores(Path()));
        ASSERT_TRUE(LoadHighscores(Path()));
        ASSERT_NO_FATAL_FAILURE(AnotherProcessEnters("Other", 700));
        if (c.clearedHere)
            ClearHighscores();
        EXPECT_EQ(Add(c.score), c.place);
        EXPECT_EQ(Scores(), c.scores);
        // The file, as the next start reads it.
        ASSERT_TRUE(LoadHighscores(Path()));
        EXPECT_EQ(Scores(), c.scores);
        for (size_t i = 0; i < c.names.size(); ++i)
            EXPECT_EQ(gHighscores[i].name, c.names[i]) << i;
    }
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

namespace {

// A clear takes out each entry this process saw once: an equal entry (the
// same name and score) another process entered since stays.
TEST_F(HighscoreTest, AClearTakesOutWhatItSawOnceAndAnEqualEntryEnteredElsewhereStays)
{
    Fill({900, 500});
    ASSERT_TRUE(SaveHighscores(Path()));
    ASSERT_TRUE(LoadHighscores(Path()));
    ASSERT_NO_FATAL_FAILURE(AnotherProcessEnters("E0", 900));
    ClearHighscores();
    EXPECT_EQ(Add(300), 2);
    ASSERT_TRUE(LoadHighscores(Path()));
    EXPECT_EQ(Scores(), (std::vector<uint32_t>{900, 300, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_STREQ(gHighscores[0].name, "E0");
    EXPECT_STREQ(gHighscores[1].name, "New");
}

}  // namespace
