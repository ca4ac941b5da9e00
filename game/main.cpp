// The game program: creates the game application, starts it, runs its main
// loop and deletes it. Besides the framework's switches (-record, -play,
// -changedir=FOLDER, ...) it takes the test switches of
// framework/app/test_switches.hpp. The game reads its data from the working
// folder (or the -changedir folder).
#include <cstring>
#include <memory>
#include <string>

#include "framework/crash/program_start.hpp"
#include "game/screens/game_app.hpp"
#include "platform/files.hpp"

int main(int argc, char** argv)
{
    // Started as the reporter of a crashed run: report and end.
    int reporterExit = 0;
    if (!Orvo::StartProgram(argc, argv, reporterExit))
        return reporterExit;
    // The application reads its UI database while it is constructed, so the
    // data folder is entered first.
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-changedir=", 11) == 0)
            Platform::SetWorkingDirectory(argv[i] + 11);
    }
    auto app = std::make_unique<Orvo::GameApp>();
    app->SetCommandLine(argc, argv);
    app->Init();
    app->Start();
    app.reset();
    return 0;
}
