// The game as a player installs it: `cmake --install` into a folder that is
// then moved elsewhere, the data folder read-only, the program started from
// a folder of the player's. It plays the installed data, keeps the player
// files in the player's application-data folder (bringing along a profile
// left in the folder it was started in, never one left in the installed
// folder, which it never writes, even where it could), and a second start
// with those files is refused as in a working folder.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "framework/resources/image_lib.hpp"
#include "game/profile/highscores.hpp"
#include "game/profile/player_profile.hpp"
#include "platform/files/files.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

// The game's name, which names its application-data folder.
constexpr const char* kGameName = "Orvo Cat";

std::string BuildFolder()
{
    std::string data = TestSupport::GameDataDir();
    return data.substr(0, data.find_last_of('/'));
}

// Every file under the folder with its size, by path.
void ListTree(const std::string& root, const std::string& under, std::map<std::string, std::string>& out)
{
    std::vector<Platform::DirEntry> entries;
    Platform::ListDirectory(root + under, "*", entries);
    for (const Platform::DirEntry& entry : entries) {
        const std::string path = under + "/" + entry.name;
        if (entry.isDirectory) {
            ListTree(root, path, out);
        } else {
            struct stat st;
            out[path] = stat((root + path).c_str(), &st) == 0 ? std::to_string(st.st_size) : "?";
        }
    }
}

std::string ReadAll(const std::string& path)
{
    std::vector<uint8_t> bytes;
    Platform::ReadWholeFile(path, bytes);
    return std::string(bytes.begin(), bytes.end());
}

bool HasSocket(const std::string& folder)
{
    std::vector<Platform::DirEntry> entries;
    Platform::ListDirectory(folder, "*.sock", entries);
    return !entries.empty();
}

class InstalledGame : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string prefix = root.File("staged");
        const TestSupport::RunResult install =
            TestSupport::RunProgram("cmake --install '" + BuildFolder() + "' --prefix '" + prefix + "' 2>&1");
        ASSERT_EQ(install.exitCode, 0) << install.output;
        // Installed trees may be moved as a whole.
        ASSERT_TRUE(Platform::RenameFile(prefix, root.File("moved")));
        data = root.File("moved/share/orvogame");
        program = root.File("moved/games/orvogame");
        ASSERT_EQ(TestSupport::RunProgram("chmod -R a-w '" + data + "'").exitCode, 0);
        chmod(runtime.Path().c_str(), 0700);
        ListTree(data, "", dataBefore);
        ASSERT_FALSE(dataBefore.empty());
    }
    void TearDown() override { TestSupport::RunProgram("chmod -R u+w '" + root.Path() + "'"); }

    // The installed program headless, started in the player's folder, its
    // standard error joining the output. Root
    // writes to any folder whatever its mode: its runs leave the two
    // capabilities that let it, so that the read-only data folder is
    // read-only to them as to a player.
    std::string Command(const std::string& switches, bool mayWriteAnywhere = false,
                        const std::string& environment = "") const
    {
        const std::string asPlayer = geteuid() == 0 && !mayWriteAnywhere
                                         ? "setpriv --bounding-set=-dac_override,-dac_read_search "
                                         : std::string();
        return "{ cd '" + start.Path() + "' && exec env XDG_DATA_HOME='" + appData.Path() + "' XDG_RUNTIME_DIR='" +
               runtime.Path() + "' ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE='" +
               root.File("settings.dat") + "' " + environment + " " + asPlayer + program + " " + switches + " 2>&1; }";
    }
    std::string PlayerFolder() const { return appData.Path() + "/" + kGameName; }

    TestSupport::TempDir root, start, appData, runtime;
    std::string data, program;
    std::map<std::string, std::string> dataBefore;
};

TEST_F(InstalledGame, PlaysItsOwnDataAndKeepsThePlayerFilesInThePlayersFolder)
{
    // A profile an earlier run kept in the folder the game is started in.
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile("Mia", start.File(kProfileFileName)));
    ClearProfiles();
    const std::string earlier = start.Read(kProfileFileName);

    const TestSupport::RunResult run =
        TestSupport::RunProgram(Command("--virtual-clock --quit-after=300 --screenshot=" + root.File("shot.png")));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The installed data drew the game's frames (the start folder holds none).
    std::unique_ptr<ImageLib::Image> shot(ImageLib::ReadPNGFile(root.File("shot.png")));
    ASSERT_NE(shot, nullptr) << run.output;
    EXPECT_EQ(shot->mWidth, 800);

    // The profile came along, the game saved it there, with the lock beside it.
    ASSERT_TRUE(LoadProfiles(PlayerFolder() + "/" + kProfileFileName));
    EXPECT_STREQ(gCurrentProfile->name, "Mia");
    ClearProfiles();
    EXPECT_TRUE(Platform::FileExists(PlayerFolder() + "/.Orvo_Cat.lock"));
    // Where it was stays as it was, and the data folder unchanged.
    EXPECT_EQ(start.Read(kProfileFileName), earlier);
    std::map<std::string, std::string> dataAfter;
    ListTree(data, "", dataAfter);
    EXPECT_EQ(dataAfter, dataBefore);
    EXPECT_FALSE(Platform::FileExists(start.File(".Orvo_Cat.lock")));
}

// A run that may write into the installed folder (the superuser's, or an
// install prefix the player owns) keeps its files in the player's folder
// all the same, and what an older version left in the installed folder
// (the superuser's player and highscores, lock files) is no new player's:
// it is neither copied nor touched.
TEST_F(InstalledGame, ARunThatCouldWriteTheInstalledFolderLeavesItUntouched)
{
    ASSERT_EQ(TestSupport::RunProgram("chmod -R u+w '" + data + "'").exitCode, 0);
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile("Root", data + "/" + kProfileFileName));
    ClearProfiles();
    for (const char* name : {"highscore.dat", ".Orvo_Cat.lock", "profile.dat.lock"})
        TestSupport::RunProgram("printf older > '" + data + "/" + name + "'");
    dataBefore.clear();
    ListTree(data, "", dataBefore);
    const std::string rootsProfile = ReadAll(data + "/" + kProfileFileName);

    const TestSupport::RunResult run = TestSupport::RunProgram(Command("--virtual-clock --quit-after=200", true));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    std::map<std::string, std::string> dataAfter;
    ListTree(data, "", dataAfter);
    EXPECT_EQ(dataAfter, dataBefore);
    EXPECT_EQ(ReadAll(data + "/" + kProfileFileName), rootsProfile);
    // The new player starts with no player, in a folder of their own.
    EXPECT_TRUE(Platform::FileExists(PlayerFolder() + "/.Orvo_Cat.lock"));
    EXPECT_FALSE(LoadProfiles(PlayerFolder() + "/" + kProfileFileName));
    EXPECT_FALSE(Platform::FileExists(PlayerFolder() + "/" + kHighscoreFileName));
    ClearProfiles();
}

// With no folder of the player's it can write (a relative XDG_DATA_HOME is
// ignored, the home's is read-only), the game says so once, with each cause,
// and plays on without falling back to any other folder.
TEST_F(InstalledGame, WithoutAWritablePlayersFolderItSaysWhyAndWritesNowhere)
{
    ASSERT_TRUE(Platform::CreateDirectories(root.File("home")));
    ASSERT_EQ(TestSupport::RunProgram("chmod a-w '" + root.File("home") + "'").exitCode, 0);
    const TestSupport::RunResult run = TestSupport::RunProgram(Command(
        "--virtual-clock --quit-after=200", false, "XDG_DATA_HOME=rel/data HOME='" + root.File("home") + "'"));
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string box = "The player's files\" could not be saved: no folder of the player's can take them "
                            "(XDG_DATA_HOME (\"rel/data\") is not an absolute path; " + root.File("home") + ": " +
                            strerror(EACCES) + ")";
    EXPECT_NE(run.output.find(box), std::string::npos) << run.output;
    std::map<std::string, std::string> dataAfter;
    ListTree(data, "", dataAfter);
    EXPECT_EQ(dataAfter, dataBefore);
    std::map<std::string, std::string> startAfter, homeAfter;
    ListTree(start.Path(), "", startAfter);
    ListTree(root.File("home"), "", homeAfter);
    EXPECT_TRUE(startAfter.empty());
    EXPECT_TRUE(homeAfter.empty());
}

TEST_F(InstalledGame, ASecondStartWithTheSamePlayerFilesIsRefused)
{
    FILE* first = popen(("echo $$; " + Command("--quit-after=100000") + " >/dev/null").c_str(), "r");
    ASSERT_NE(first, nullptr);
    char pidLine[64] = {};
    ASSERT_NE(std::fgets(pidLine, sizeof pidLine, first), nullptr);
    const pid_t pid = pid_t(std::atoi(pidLine));
    for (int i = 0; i < 600 && !HasSocket(runtime.Path()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool listening = HasSocket(runtime.Path());

    const TestSupport::RunResult second = TestSupport::RunProgram(Command("--virtual-clock --quit-after=30"));
    if (pid > 0)
        kill(pid, SIGTERM);
    TestSupport::FinishProgram(first);

    ASSERT_TRUE(listening);
    EXPECT_EQ(second.exitCode, 3) << second.output;
    EXPECT_NE(second.output.find(std::string(kGameName) + " is already running in " + PlayerFolder() + "."),
              std::string::npos)
        << second.output;
}

}  // namespace
