// The game program ended from outside at moments of its loading and of its
// play: its window closed, or an interrupt or termination signal. Each end
// is a normal one (status 0, no crash report, nothing from the sanitizers
// of the build it runs in) and leaves the player's file whole.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/profile/player_profile.hpp"
#include "platform/files/files.hpp"
#include "tests/game/screens/game_program_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using ScreensTest::DataFolder;

// When the end comes: the window system is up (so loading runs), a while
// after that, or once the loading thread has finished (the game plays on
// its title screens).
enum class Moment { WindowUp, WhileLoading, AfterLoading };

struct EndCase {
    const char* name;
    int signal;  // 0: the window is closed instead
    Moment moment;
};

std::string GameCommand(const DataFolder& folder, const std::string& environment, const std::string& switches)
{
    return "cd '" + folder.dir.Path() + "' && exec env XDG_RUNTIME_DIR='" + folder.dir.Path() +
           "' ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat ORVO_DEBUG_LOG=debug.log " + environment + " " +
           TestSupport::GameProgram() + " " + switches + " 2>&1";
}

bool WaitFor(const std::function<bool()>& ready, int seconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

bool HasSocket(const std::string& folder)
{
    std::vector<Platform::DirEntry> entries;
    Platform::ListDirectory(folder, "*.sock", entries);
    return !entries.empty();
}

// The loading thread writes its time to the debug output when it is over.
bool LoadingOver(const DataFolder& folder)
{
    return folder.dir.Read("debug.log").find("Resource Loading Time") != std::string::npos;
}

class GameEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(GameEnd, IsANormalEndThatKeepsThePlayersFile)
{
    const EndCase& c = GetParam();
    DataFolder folder;
    ScreensTest::AddWindowedPlayer("Tester");
    ASSERT_FALSE(folder.dir.Read("profile.dat").empty());

    TestSupport::RunResult run;
    if (c.signal == 0) {
        // The window closes at an update of the real clock's run: the first
        // one (loading runs beside it), or 30 after the loading was handed
        // over (the script's wait).
        const std::string switches = c.moment == Moment::AfterLoading
                                         ? "--input-script=script.txt --quit-after=40"
                                         : "--quit-after=1";
        folder.dir.Write("script.txt", "10 wait-loading\n");
        run = TestSupport::RunProgram(GameCommand(folder, "ORVO_VIDEO=headless", switches));
    } else {
        // The SDL window system (offscreen in the tests) turns the signals
        // into the end of the session once it is up. The video driver
        // libraries SDL loads leave allocations of their own at exit, which
        // the leak check of the sanitizer build cannot tell from the game's:
        // these runs check everything else (the headless runs above keep
        // the leak check).
        const std::string environment =
            "ORVO_VIDEO=sdl ASAN_OPTIONS=\"${ASAN_OPTIONS:-}:detect_leaks=0\"";
        FILE* pipe = popen(("echo $$; " + GameCommand(folder, environment, "--quit-after=1000000")).c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        char pidLine[64] = {};
        ASSERT_NE(std::fgets(pidLine, sizeof pidLine, pipe), nullptr);
        const pid_t pid = pid_t(std::atoi(pidLine));
        ASSERT_GT(pid, 0);
        bool reached = WaitFor([&] { return HasSocket(folder.dir.Path()); }, 120);
        if (reached && c.moment == Moment::WhileLoading)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (reached && c.moment == Moment::AfterLoading) {
            reached = WaitFor([&] { return LoadingOver(folder); }, 300);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        kill(pid, c.signal);
        run = TestSupport::FinishProgram(pipe);
        ASSERT_TRUE(reached) << run.output;
    }

    // A crash would have ended it by its signal once its report was made,
    // a sanitizer's finding with a status of its own.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << run.output;
    // The player's file reads back with the player in it.
    DataFolder::ForgetProfiles();
    ASSERT_TRUE(LoadProfiles()) << folder.dir.Read("profile.dat").size();
    ASSERT_EQ(gProfiles.size(), 1u);
    EXPECT_STREQ(gProfiles[0]->name, "Tester");
}

const EndCase kEnds[] = {
    {"WindowClosedWhileLoading", 0, Moment::WhileLoading},
    {"WindowClosedAfterLoading", 0, Moment::AfterLoading},
    {"TermAsTheWindowComesUp", SIGTERM, Moment::WindowUp},
    {"TermWhileLoading", SIGTERM, Moment::WhileLoading},
    {"TermAfterLoading", SIGTERM, Moment::AfterLoading},
    {"InterruptWhileLoading", SIGINT, Moment::WhileLoading},
    {"InterruptAfterLoading", SIGINT, Moment::AfterLoading},
};

INSTANTIATE_TEST_SUITE_P(Moments, GameEnd, ::testing::ValuesIn(kEnds),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

}  // namespace
