// The game program: creates the game application, starts it, runs its main
// loop and deletes it. Besides the framework's switches (-record, -play,
// -changedir=FOLDER, ...) it takes the test switches of
// framework/app/test_switches.hpp. The game reads its data from the working
// folder (or the -changedir folder).
#include <cstring>
#include <memory>
#include <string>

#include "framework/app/command_line.hpp"
#include "framework/app/test_switches.hpp"
#include "framework/crash/program_start.hpp"
#include "game/screens/game_app.hpp"
#include "platform/files.hpp"

namespace {

std::string Usage()
{
    return std::string("usage: orvogame [switches]\n"
                       "Plays the game on the data in the working folder (or the -changedir folder), where it\n"
                       "also keeps profile.dat and highscore.dat. A second start in the folder of a running\n"
                       "game ends with status 3.\n"
                       "\n"
                       "Switches (-name or -name=value):\n") +
           Orvo::kFrameworkSwitchesUsage + "\nTest switches:\n" + Orvo::TestSwitches::kUsage +
           "  --help, -h              show this text and end\n"
           "\n"
           "Environment: ORVO_VIDEO=sdl|headless (the window system), ORVO_AUDIO=sdl|offline|none,\n"
           "ORVO_3D=off|soft|gl, ORVO_SETTINGS_FILE (the settings file), ORVO_DEBUG_LOG (a file for\n"
           "the debug output).\n";
}

}  // namespace

int main(int argc, char** argv)
{
    // Asked for its usage, or started as the reporter of a crashed run:
    // answer and end.
    int earlyExit = 0;
    if (!Orvo::StartProgram(argc, argv, Usage().c_str(), earlyExit))
        return earlyExit;
    // The application reads its UI database while it is constructed, so the
    // data folder is entered first.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-changedir=", 11) == 0)
            Platform::SetWorkingDirectory(argv[i] + 11);
    }
    auto app = std::make_unique<Orvo::AppInstance<Orvo::GameApp>>();
    app->SetCommandLine(argc, argv);
    app->Init();
    app->Start();
    app.reset();
    return Orvo::OrvoAppBase::ExitStatus();
}
