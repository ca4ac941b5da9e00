// The game program: creates the game application, starts it, runs its main
// loop and deletes it. Besides the framework's switches (-record, -play,
// -changedir=FOLDER, ...) it takes the test switches of
// framework/app/test_switches.hpp. The game reads its data from the working
// folder (or the -changedir folder); an installed game from the data folder
// installed with it.
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "framework/app/command_line.hpp"
#include "framework/app/test_switches.hpp"
#include "framework/crash/program_start.hpp"
#include "game/screens/game_app.hpp"
#include "platform/files/files.hpp"
#include "platform/web/browser_page.hpp"

namespace {

std::string Usage()
{
    return std::string("usage: orvogame [switches]\n"
                       "Plays the game on the data in the working folder (or the -changedir folder), where it\n"
                       "also keeps profile.dat and highscore.dat. An installed game plays the data installed\n"
                       "with it and keeps the player files in $XDG_DATA_HOME (else ~/.local/share) under the\n"
                       "game's name (as does a game whose folder cannot be written to). A second start with\n"
                       "the player files of a running game ends with status 3.\n"
                       "\n"
                       "Switches (-name or -name=value):\n") +
           Orvo::kFrameworkSwitchesUsage + "\nTest switches:\n" + Orvo::TestSwitches::kUsage +
           "  --help, -h              show this text and end\n"
           "\n"
           "Environment: ORVO_VIDEO=sdl|headless (the window system), ORVO_AUDIO=sdl|offline|none,\n"
           "ORVO_3D=off|soft|gl, ORVO_SETTINGS_FILE (the settings file), ORVO_DEBUG_LOG (a file for\n"
           "the debug output).\n";
}

// The data folder of an installed program: the folder the install put
// beside the program (ORVO_INSTALLED_DATA, relative to the program's own
// folder, so that the installed tree can be moved as a whole) when it holds
// the game's UI database; empty for a program in a build tree or a folder of
// its own, which runs in its working folder.
std::string InstalledDataFolder()
{
#ifdef ORVO_INSTALLED_DATA
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return {};
    const std::filesystem::path folder = program.parent_path() / ORVO_INSTALLED_DATA;
    if (std::filesystem::is_regular_file(folder / "data" / "resources.dtm", error))
        return folder.lexically_normal().string();
#endif
    return {};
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
    // data folder is entered first: the -changedir folder, else the data an
    // installed program finds beside itself, else the working folder.
    const std::string startFolder = Platform::GetWorkingDirectory();
    bool changed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-changedir=", 11) == 0) {
            Platform::SetWorkingDirectory(argv[i] + 11);
            changed = true;
        }
    }
    bool installed = false;
    if (!changed) {
        if (const std::string folder = InstalledDataFolder(); !folder.empty())
            installed = Platform::SetWorkingDirectory(folder);
    }
    auto app = std::make_unique<Orvo::AppInstance<Orvo::GameApp>>();
    app->SetPlayerFilesApart(installed);
    if (Platform::GetWorkingDirectory() != startFolder)
        app->SetStartFolder(startFolder);
    app->SetCommandLine(argc, argv);
    app->Init();
    app->Start();
    app.reset();
    Platform::Web::EndProgram(Orvo::OrvoAppBase::ExitStatus());
    return Orvo::OrvoAppBase::ExitStatus();
}
