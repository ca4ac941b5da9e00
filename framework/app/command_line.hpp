// The application's command line: splitting the text after the program path
// into switches with optional values ("-name=value", quotes keep spaces),
// and the switches the framework knows.
#pragma once

#include <functional>
#include <string>

namespace Orvo {

// The text after the program path of a whole command line, or an empty
// string when there is none. A quoted program path without its closing
// quote gives no switches.
std::string CommandLineTail(const std::string& commandLine);

// One command line text from a process's arguments: the program path and
// every argument quoted when it holds a space, joined by spaces.
std::string BuildCommandLine(int argc, const char* const* argv);

// Splits the text into switches and calls handle(name, value) for each.
// A double quote toggles quoting (spaces inside are kept, the quote is
// dropped) and a closing quote ends the switch; '=' starts the value (also
// inside quotes); a space outside quotes ends the switch.
void ParseCommandLineText(const std::string& text,
                          const std::function<void(const std::string& name, const std::string& value)>& handle);

// A demo file name is used as it stands when it is absolute: a leading '/'
// or '\', a drive letter ("c:..."), or '\' as its third character;
// otherwise it is placed in the application-data folder.
bool IsAbsoluteDemoPath(const std::string& path);

// The fields the framework's switches set, with the inputs they need.
struct CommandLineSettings {
    // inputs
    std::string demoPrefix = "orvoapp";
    std::string appDataFolder;  // empty, or ends in a separator
    // results
    bool recordingDemo = false;
    bool playingDemo = false;
    std::string demoFileName = "orvoapp.dmo";
    bool screenSaverMode = false;
    std::string executableFolder;
};

enum class CommandLineResult {
    Handled,
    Unknown,  // the caller shows "Invalid command line parameter: " + name and exits
    Crash,  // "-crash": the caller runs the crash catcher's report path
};

// Acts on one switch. Names are compared exactly. Numbered demo files
// ("-recnum", "-playnum") are counted, pruned and played in the folder they
// are written to: the application-data folder unless the prefix is
// absolute.
CommandLineResult ApplyCommandLineParam(const std::string& name, const std::string& value,
                                        CommandLineSettings& settings);

// Whether an argument asks for the program's usage: "--help" or "-h".
bool AsksForHelp(int argc, const char* const* argv);

// The framework's switches, one a line, for the usage text of a program on
// the application shell.
extern const char kFrameworkSwitchesUsage[];

}  // namespace Orvo
