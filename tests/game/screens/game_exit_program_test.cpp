// The game program's end while another program holds the locks of the
// settings file and the player's files: it ends within seconds, keeps the
// changes it could not write beside each file and tells the player once, in
// one box; the next start writes them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/files/files.hpp"
#include "platform/files/settings_store.hpp"
#include "tests/game/screens/game_program_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"

namespace {

using ScreensTest::DataFolder;

struct TimedRun {
    TestSupport::RunResult result;
    double seconds = 0;
    std::string log;  // the debug output
};

TimedRun RunTimed(const DataFolder& folder)
{
    Platform::RemoveFile(folder.dir.File("debug.log"));
    const auto start = std::chrono::steady_clock::now();
    TimedRun run;
    run.result = TestSupport::RunProgram("cd '" + folder.dir.Path() + "' && XDG_RUNTIME_DIR='" + folder.dir.Path() +
                                         "' ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat "
                                         "ORVO_DEBUG_LOG=debug.log " +
                                         TestSupport::GameProgram() + " --virtual-clock --quit-after=60");
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.log = folder.dir.Read("debug.log");
    return run;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

int InProgress(const DataFolder& folder)
{
    Platform::SettingsStore store(folder.dir.File("settings.dat"));
    Platform::SettingValue value;
    if (!store.GetValue("SOFTWARE\\Orvo Cat", "InProgress", value) || value.data.size() != 4)
        return -1;
    return value.data[0];
}

TEST(GameExit, WithEveryFileLockedTheEndTakesSecondsAndTheNextStartWritesWhatWasKept)
{
    DataFolder folder;
    ScreensTest::AddWindowedPlayer("Tester");
    const TimedRun free = RunTimed(folder);
    ASSERT_EQ(free.result.exitCode, 0) << free.log;
    EXPECT_EQ(InProgress(folder), 0);
    const std::string profile = folder.dir.Read("profile.dat");

    // Another program holds each file's lock through the whole run.
    std::vector<int> held;
    for (const char* name : {"settings.dat", "profile.dat", "highscore.dat"}) {
        const int fd = open(folder.dir.File(std::string(name) + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << name;
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << name;
        held.push_back(fd);
    }
    const TimedRun locked = RunTimed(folder);
    for (const int fd : held)
        close(fd);
    ASSERT_EQ(locked.result.exitCode, 0) << locked.log;
    // A generous bound: the end waited two minutes for each setting before.
    EXPECT_LE(locked.seconds, free.seconds + 5) << locked.log;
    EXPECT_TRUE(Platform::FileExists(folder.dir.File("settings.dat.journal")));
    EXPECT_TRUE(Platform::FileExists(folder.dir.File("profile.dat.journal")));
    EXPECT_EQ(folder.dir.Read("profile.dat"), profile);
    // The run's start marked it in progress; its end could not say it ended.
    EXPECT_EQ(InProgress(folder), 0) << "the start's mark was never written either";
    EXPECT_EQ(Count(locked.log, "message box"), 1u) << locked.log;
    EXPECT_EQ(Count(locked.log, "These files could not be saved now"), 1u) << locked.log;
    EXPECT_EQ(Count(locked.log, "settings.dat\""), 1u) << locked.log;
    EXPECT_EQ(Count(locked.log, "profile.dat\""), 1u) << locked.log;

    // The next start writes what was kept (the run ended normally) and
    // leaves no journal.
    const TimedRun next = RunTimed(folder);
    ASSERT_EQ(next.result.exitCode, 0) << next.log;
    EXPECT_NE(next.log.find("changes kept in"), std::string::npos) << next.log;
    EXPECT_FALSE(Platform::FileExists(folder.dir.File("settings.dat.journal")));
    EXPECT_FALSE(Platform::FileExists(folder.dir.File("profile.dat.journal")));
    EXPECT_EQ(folder.dir.Read("profile.dat"), profile);
    EXPECT_EQ(Count(next.log, "message box"), 0u) << next.log;
}

}  // namespace
