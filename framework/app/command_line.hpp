// The application's command line: the process's arguments, each one switch
// with an optional value ("-name=value"), and the switches the framework
// knows. A command line given as one text (tests) is split into arguments
// first, quotes keeping spaces.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Orvo {

// The text after the program path of a whole command line, or an empty
// string when there is none. A quoted program path without its closing
// quote gives no switches.
std::string CommandLineTail(const std::string& commandLine);

// Splits a command line text into its arguments: a space outside quotes
// ends an argument, a double quote toggles quoting (spaces inside are kept,
// the quote is dropped) and a closing quote ends the argument. Empty
// arguments are left out.
std::vector<std::string> SplitCommandLineText(const std::string& text);

// One switch from one argument, every character kept: the name up to the
// first '=', the value after it ("-demofile=a=b.dmo" names "a=b.dmo").
// False for an argument without a name (empty, or starting with '=').
bool SplitSwitch(const std::string& argument, std::string& name, std::string& value);

// Splits the text into arguments and calls handle(name, value) for the
// switch of each.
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
