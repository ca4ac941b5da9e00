// The player files in a player folder of their own: the names the profile
// and highscore code use by default, and the one-time copy of files an
// earlier run kept in the data folder or the folder the game was started in.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/player_folder.hpp"
#include "game/profile/highscores.hpp"
#include "game/profile/player_files.hpp"
#include "game/profile/player_profile.hpp"
#include "platform/files/file_problems.hpp"
#include "platform/files/files.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

constexpr const char* kMark = kPlayerFilesCopiedMark;

class PlayerFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        Platform::ResetFileProblems();
        Platform::SetFileProblemHandler([this](const Platform::FileProblem& p) { problems.push_back(p); });
        Orvo::SetPlayerFolder(player.Path());
    }
    void TearDown() override
    {
        Orvo::SetPlayerFolder("");
        Platform::SetFileProblemHandler(nullptr);
        Platform::ResetFileProblems();
    }
    // Each file says where it was written first.
    static void Put(const TestSupport::TempDir& dir, const std::string& where, const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            dir.Write(name, where + ":" + name);
    }
    std::vector<std::string> Copy()
    {
        return CopyOverPlayerFiles({kProfileFileName, kHighscoreFileName}, {data.Path(), start.Path()});
    }

    TestSupport::TempDir player, data, start;
    std::vector<Platform::FileProblem> problems;
};

TEST_F(PlayerFolderTest, TheDefaultNamesFollowThePlayerFolder)
{
    EXPECT_EQ(PlayerFilePath(kProfileFileName), player.Path() + "/" + kProfileFileName);
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile("Mia"));
    EXPECT_TRUE(Platform::FileExists(player.File(kProfileFileName)));
    EXPECT_FALSE(Platform::FileExists(kProfileFileName));
    ClearProfiles();

    Orvo::SetPlayerFolder("");
    EXPECT_EQ(PlayerFilePath(kHighscoreFileName), kHighscoreFileName);
}

struct CopyCase {
    const char* what;
    std::vector<std::string> inPlayer, inData, inStart;
    // Where the player folder's profile and highscores come from afterwards:
    // "player" (its own), "data", "start", or "" (none there).
    std::string profileFrom, highscoreFrom;
};

TEST_F(PlayerFolderTest, CopiesEachMissingFileOnceFromTheFirstFolderThatHasIt)
{
    const CopyCase cases[] = {
        {"both in the data folder", {}, {kProfileFileName, kHighscoreFileName}, {}, "data", "data"},
        {"each from the first that has it", {}, {kHighscoreFileName}, {kProfileFileName, kHighscoreFileName}, "start",
         "data"},
        {"the player's own file stays", {kProfileFileName}, {kProfileFileName, kHighscoreFileName}, {}, "player",
         "data"},
        {"a folder filled before takes nothing", {kMark}, {kProfileFileName, kHighscoreFileName}, {}, "", ""},
        {"nothing to copy", {}, {}, {}, "", ""},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestSupport::TempDir p, d, s;
        Orvo::SetPlayerFolder(p.Path());
        Put(p, "player", c.inPlayer);
        Put(d, "data", c.inData);
        Put(s, "start", c.inStart);
        CopyOverPlayerFiles({kProfileFileName, kHighscoreFileName}, {d.Path(), s.Path()});

        for (const auto& [name, from] :
             {std::pair<std::string, std::string>{kProfileFileName, c.profileFrom}, {kHighscoreFileName, c.highscoreFrom}}) {
            if (from.empty())
                EXPECT_FALSE(Platform::FileExists(p.File(name))) << name;
            else
                EXPECT_EQ(p.Read(name), from + ":" + name);
        }
        // The earlier files stay where they were.
        for (const std::string& name : c.inData)
            EXPECT_EQ(d.Read(name), "data:" + name);
        for (const std::string& name : c.inStart)
            EXPECT_EQ(s.Read(name), "start:" + name);
        EXPECT_TRUE(Platform::FileExists(p.File(kMark)));
        EXPECT_TRUE(problems.empty());

        // Once is once: a file that turns up later is not taken.
        Put(d, "later", {kProfileFileName, kHighscoreFileName});
        Platform::RemoveFile(p.File(kHighscoreFileName));
        EXPECT_TRUE(CopyOverPlayerFiles({kProfileFileName, kHighscoreFileName}, {d.Path(), s.Path()}).empty());
        EXPECT_FALSE(Platform::FileExists(p.File(kHighscoreFileName)));
    }
}

TEST_F(PlayerFolderTest, AFileThatCannotBeReadIsToldAndTakenAtALaterStart)
{
    Put(data, "data", {kHighscoreFileName});
    ASSERT_TRUE(Platform::CreateDirectories(data.File(kProfileFileName)));  // a folder in the file's place
    EXPECT_EQ(Copy(), std::vector<std::string>{kHighscoreFileName});
    EXPECT_FALSE(Platform::FileExists(player.File(kProfileFileName)));
    EXPECT_FALSE(Platform::FileExists(player.File(kMark)));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].kind, Platform::FileProblem::Unreadable);
    EXPECT_EQ(problems[0].path, data.File(kProfileFileName));

    // Put right, it comes along at the next start, beside the copied file.
    ASSERT_TRUE(Platform::RemoveDirectory(data.File(kProfileFileName)));
    Put(data, "data", {kProfileFileName});
    EXPECT_EQ(Copy(), std::vector<std::string>{kProfileFileName});
    EXPECT_EQ(player.Read(kProfileFileName), std::string("data:") + kProfileFileName);
    EXPECT_TRUE(Platform::FileExists(player.File(kMark)));
}

TEST_F(PlayerFolderTest, WithoutAPlayerFolderOfItsOwnNothingIsCopied)
{
    Orvo::SetPlayerFolder("");
    Put(data, "data", {kProfileFileName});
    EXPECT_TRUE(Copy().empty());
    EXPECT_FALSE(Platform::FileExists(kMark));
}

}  // namespace
