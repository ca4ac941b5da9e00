// The game program's single instance: one running game per working folder
// and user. A second start in the folder of a running game tells so and ends
// with status 3; scripted runs started at the same time in other folders run
// to their end beside it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/files.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using ScreensTest::DataFolder;

// The game headless in the folder, its instance lock in the shared runtime
// folder, as for runs of one user; standard error joins the output.
std::string GameCommand(const DataFolder& folder, const TestSupport::TempDir& runtime, const std::string& switches)
{
    return "cd '" + folder.dir.Path() + "' && exec env XDG_RUNTIME_DIR='" + runtime.Path() +
           "' ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat " + TestSupport::GameProgram() + " " +
           switches + " 2>&1";
}

bool HasSocket(const std::string& folder)
{
    std::vector<Platform::DirEntry> entries;
    Platform::ListDirectory(folder, "*.sock", entries);
    return !entries.empty();
}

// A game running on the real clock until the test ends it (also when the
// test stops early); its shell says its process number first.
struct RunningGame {
    FILE* pipe = nullptr;
    pid_t pid = 0;
    ~RunningGame()
    {
        if (pid > 0)
            kill(pid, SIGTERM);
        if (pipe != nullptr)
            TestSupport::FinishProgram(pipe);
    }
};

// Starts the game in the folder and waits until it listens for later starts
// (once its window system is up).
void StartRunningGame(RunningGame& running, const DataFolder& folder, const TestSupport::TempDir& runtime)
{
    running.pipe =
        popen(("echo $$; " + GameCommand(folder, runtime, "--quit-after=100000") + " >/dev/null").c_str(), "r");
    ASSERT_NE(running.pipe, nullptr);
    char pidLine[64] = {};
    ASSERT_NE(std::fgets(pidLine, sizeof pidLine, running.pipe), nullptr);
    running.pid = pid_t(std::atoi(pidLine));
    ASSERT_GT(running.pid, 0);
    for (int i = 0; i < 600 && !HasSocket(runtime.Path()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(HasSocket(runtime.Path()));
}

TEST(GameProgramInstance, ASecondStartInTheFolderSaysSoAndEndsWith3WhileRunsElsewhereGoOn)
{
    DataFolder first, second, third;
    TestSupport::TempDir runtime;

    // The first game runs until the test ends it.
    RunningGame running;
    StartRunningGame(running, first, runtime);
    if (HasFatalFailure())
        return;

    // Three starts together: scripted runs in two other folders and one more
    // in the first's folder.
    const std::string scripted = "--virtual-clock --quit-after=30 --screenshot=shot.png";
    FILE* inSecond = popen(GameCommand(second, runtime, scripted).c_str(), "r");
    FILE* inThird = popen(GameCommand(third, runtime, scripted).c_str(), "r");
    FILE* again = popen(GameCommand(first, runtime, scripted).c_str(), "r");
    ASSERT_TRUE(inSecond != nullptr && inThird != nullptr && again != nullptr);
    const TestSupport::RunResult secondRun = TestSupport::FinishProgram(inSecond);
    const TestSupport::RunResult thirdRun = TestSupport::FinishProgram(inThird);
    const TestSupport::RunResult againRun = TestSupport::FinishProgram(again);

    EXPECT_EQ(secondRun.exitCode, 0) << secondRun.output;
    EXPECT_EQ(thirdRun.exitCode, 0) << thirdRun.output;
    EXPECT_TRUE(Platform::FileExists(second.dir.File("shot.png")));
    EXPECT_TRUE(Platform::FileExists(third.dir.File("shot.png")));

    EXPECT_EQ(againRun.exitCode, 3) << againRun.output;
    EXPECT_FALSE(Platform::FileExists(first.dir.File("shot.png")));
    // Told on standard error, and in the message box, which headless goes to
    // the debug output (here standard error too).
    const std::string said = " is already running in " + first.dir.Path() + ".";
    EXPECT_NE(againRun.output.find(said + "\n"), std::string::npos) << againRun.output;
    EXPECT_NE(againRun.output.find("message box \""), std::string::npos) << againRun.output;
    EXPECT_NE(againRun.output.find(said + " -> 1"), std::string::npos) << againRun.output;
}

// The names and bytes of the files in a folder.
std::map<std::string, std::string> FolderContents(const TestSupport::TempDir& dir)
{
    std::map<std::string, std::string> contents;
    std::vector<Platform::DirEntry> entries;
    Platform::ListDirectory(dir.Path(), "*", entries);
    for (const Platform::DirEntry& entry : entries)
        contents[entry.name] = entry.isDirectory ? "(folder)" : dir.Read(entry.name);
    return contents;
}

// The guard holds in the folder itself: a second start there is refused
// whatever runtime folder it has (another one, none, or one open to others,
// whose guard cannot be set up), and the refused start writes nothing.
TEST(GameProgramInstance, ASecondStartInTheFolderIsRefusedWhateverItsRuntimeFolder)
{
    DataFolder folder;
    TestSupport::TempDir runtime, other, open;
    chmod(open.Path().c_str(), 0777);
    // The running game keeps its application data (the sounds it caches
    // while it loads, at its own pace) outside the folder, so that what
    // changes in the folder can only be the refused starts' doing; they keep
    // theirs in the folder.
    TestSupport::TempDir runningData;
    RunningGame running;
    setenv("XDG_DATA_HOME", runningData.File("appdata").c_str(), 1);
    StartRunningGame(running, folder, runtime);
    setenv("XDG_DATA_HOME", folder.dir.File("appdata").c_str(), 1);
    if (HasFatalFailure())
        return;
    // Its settings are written while it starts; once they are still, the
    // refused starts must leave them so.
    std::map<std::string, std::string> before = FolderContents(folder.dir);
    for (int i = 0; i < 60; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        std::map<std::string, std::string> now = FolderContents(folder.dir);
        if (now == before)
            break;
        before = std::move(now);
    }
    ASSERT_EQ(before.count("settings.dat"), 1u);

    // Standard error joins the output.
    const std::string game = "{ cd '" + folder.dir.Path() + "' && env ";
    const std::string rest = " ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat " +
                             std::string(TestSupport::GameProgram()) + " --virtual-clock --quit-after=30 2>&1; }";
    for (const std::string& environment :
         {"XDG_RUNTIME_DIR='" + other.Path() + "'", std::string("-u XDG_RUNTIME_DIR"),
          "XDG_RUNTIME_DIR='" + open.Path() + "'"}) {
        const TestSupport::RunResult second = TestSupport::RunProgram(game + environment + rest);
        EXPECT_EQ(second.exitCode, 3) << environment << "\n" << second.output;
        EXPECT_NE(second.output.find(" is already running in " + Platform::GetWorkingDirectory() + "."),
                  std::string::npos)
            << environment << "\n" << second.output;
        EXPECT_EQ(FolderContents(folder.dir), before) << environment;
    }
}

}  // namespace
