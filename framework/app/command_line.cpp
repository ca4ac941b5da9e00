/*
 * Turns command line text or single arguments into switches and applies them to a
 * CommandLineSettings. Text passes through SplitCommandLineText and SplitSwitch to a handler,
 * while ApplyCommandLineParam acts on one name and value at a time. Switches take effect in the
 * order they are applied, so a later one overrides an earlier one that sets the same field. The
 * inputs demoPrefix and appDataFolder must be filled in before any switch that builds a demo file
 * name.
 */
#include "framework/app/command_line.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "framework/app/demo_file.hpp"

namespace Orvo {

namespace {

// The demo folder as a prefix: the application-data folder for a relative
// name, nothing for an absolute one.
std::string InDemoFolder(const std::string& name, const CommandLineSettings& settings)
{
    // Joined without adding a separator, which is why the folder has to bring its own.
    return IsAbsoluteDemoPath(name) ? name : settings.appDataFolder + name;
}

std::string NumberedDemoName(const std::string& prefix, long long number)
{
    // Joined, not formatted: the prefix is not a format string.
    return prefix + std::to_string(number) + ".dmo";
}

}  // namespace

std::string CommandLineTail(const std::string& commandLine)
{
    size_t from = 0;
    if (!commandLine.empty() && commandLine[0] == '"') {
        size_t close = commandLine.find('"', 1);
        if (close == std::string::npos)
            return std::string();
        from = close + 1;
    }
    // For a quoted path the search starts behind the closing quote, so spaces inside the path do
    // not count. Only one space is removed; SplitCommandLineText drops further ones.
    size_t space = commandLine.find(' ', from);
    if (space == std::string::npos)
        return std::string();
    return commandLine.substr(space + 1);
}

std::vector<std::string> SplitCommandLineText(const std::string& text)
{
    std::vector<std::string> arguments;
    std::string argument;
    bool inQuotes = false;
    auto end = [&] {
        // Skipping empty text here is what makes runs of spaces and an empty pair of quotes yield
        // no argument.
        if (!argument.empty())
            arguments.push_back(argument);
        argument.clear();
    };
    for (const char c : text) {
        if (c == '"') {
            // An opening quote does not end the argument, so -demofile="a b.dmo" stays one piece,
            // -demofile=a b.dmo. The closing quote does, so a"b"c gives ab and c.
            if (inQuotes)
                end();
            inQuotes = !inQuotes;
        } else if (c == ' ' && !inQuotes) {
            end();
        } else {
            argument += c;
        }
    }
    // Stores the last argument, which has no space after it, and also one whose quote was never
    // closed.
    end();
    return arguments;
}

bool SplitSwitch(const std::string& argument, std::string& name, std::string& value)
{
    const size_t equals = argument.find('=');
    // Without an '=' the position is npos, and substr then takes the whole argument as the name.
    name = argument.substr(0, equals);
    value = equals == std::string::npos ? std::string() : argument.substr(equals + 1);
    return !name.empty();
}

void ParseCommandLineText(const std::string& text,
                          const std::function<void(const std::string& name, const std::string& value)>& handle)
{
    // Both strings are reused for each argument, so a handler that needs them after it returns
    // must copy them.
    std::string name;
    std::string value;
    for (const std::string& argument : SplitCommandLineText(text)) {
        if (SplitSwitch(argument, name, value))
            handle(name, value);
    }
}

bool IsAbsoluteDemoPath(const std::string& path)
{
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    // The length is tested before each index, so a one-character name is never read past its end.
    return path.size() >= 2 && (path[1] == ':' || (path.size() >= 3 && path[2] == '\\'));
}

CommandLineResult ApplyCommandLineParam(const std::string& name, const std::string& value,
                                        CommandLineSettings& settings)
{
    if (name == "-play") {
        // Recording and playing exclude each other: each switch that turns one on turns the other
        // off, and the last one given wins.
        settings.playingDemo = true;
        settings.recordingDemo = false;
    } else if (name == "-recnum") {
        const int count = std::atoi(value.c_str());
        // A missing, non-numeric, zero or negative count falls back to 5.
        const int keep = count > 0 ? count : 5;
        const std::string prefix = InDemoFolder(settings.demoPrefix, settings);
        const int newest = FindDemoNumbers(prefix, keep, true);
        // Widened before adding, so the largest int cannot overflow. If the newest number is 7,
        // recording goes to number 8.
        settings.demoFileName = NumberedDemoName(prefix, (long long)newest + 1);
        settings.recordingDemo = true;
        settings.playingDemo = false;
    } else if (name == "-playnum") {
        // Counts back from the newest: with 7 as the newest, -playnum=3 gives back = 2 and plays
        // number 5. A missing value or 0 plays the newest.
        const int back = std::max(std::atoi(value.c_str()) - 1, 0);
        const std::string prefix = InDemoFolder(settings.demoPrefix, settings);
        const int newest = FindDemoNumbers(prefix, back, false);
        settings.demoFileName = NumberedDemoName(prefix, (long long)newest - back);
        settings.recordingDemo = false;
        settings.playingDemo = true;
    } else if (name == "-record") {
        settings.recordingDemo = true;
        settings.playingDemo = false;
    } else if (name == "-demofile") {
        // Sets only the name; recording or playing still needs its own switch.
        settings.demoFileName = InDemoFolder(value, settings);
    } else if (name == "-crash") {
        return CommandLineResult::Crash;
    } else if (name == "-screensaver") {
        settings.screenSaverMode = true;
    } else if (name == "-changedir") {
        settings.executableFolder = value;
    } else {
        return CommandLineResult::Unknown;
    }
    return CommandLineResult::Handled;
}

bool AsksForHelp(int argc, const char* const* argv)
{
    // Starts at 1 because argv[0] is conventionally the program's own name. The whole argument
    // must match.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return true;
    }
    return false;
}

// Kept by hand beside ApplyCommandLineParam, so a switch added there needs its line here. The
// extern declaration in the header gives this constant external linkage; a namespace-scope const
// would otherwise be local to this file.
const char kFrameworkSwitchesUsage[] =
    "  -record                 record a demo of the whole run\n"
    "  -play                   replay the demo (typed keys steer it: + - = speed, p pause,\n"
    "                          n one step, m to the end, s sound)\n"
    "  -demofile=FILE          the demo file (orvoapp.dmo in the application-data folder)\n"
    "  -recnum=N               record to the next numbered demo, keeping N of them\n"
    "  -playnum=N              replay the Nth newest numbered demo\n"
    "  -screensaver            run as a screen saver\n"
    "  -changedir=FOLDER       work in FOLDER\n"
    "  -crash                  end as a crash would, through the crash catcher\n";

}  // namespace Orvo
