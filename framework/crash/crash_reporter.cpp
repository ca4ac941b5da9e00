/*
 * Turns a raw crash record into a saved report and, where someone can answer it, a window.
 * RunCrashReporter parses the record before it removes the file, so a record that fails to parse
 * stays on the disk. PrepareCrashReport then composes the text, names it from the linker map and
 * hands on what the window needs. The text is saved before the window opens, so nothing done there
 * can lose it, and the exit code tells of the reading and the saving alone.
 */
#include "framework/crash/crash_reporter.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "framework/crash/crash_report.hpp"
#include "framework/crash/map_file.hpp"
#include "platform/window/display_presence.hpp"
#include "platform/files/files.hpp"

namespace Orvo {

namespace {

constexpr size_t kMaxRecordBytes = 64u * 1024u * 1024u;

// On failure out keeps what it held, so a caller that ignores the result goes on with its own
// empty string.
bool ReadText(const std::string& path, std::string& out, size_t limit)
{
    std::vector<uint8_t> bytes;
    if (!Platform::ReadWholeFile(path, bytes) || bytes.size() > limit)
        return false;
    out.assign(bytes.begin(), bytes.end());
    return true;
}

std::string OwnProgramName()
{
    char path[1024];
    // readlink writes no terminator, so one byte is held back for it. A failure gives -1 and so an
    // empty name, which makes PrepareCrashReport skip the linker map.
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    path[n > 0 ? n : 0] = '\0';
    return FileNamePart(path);
}

// A window is shown only where someone can see and answer it.
bool WindowWanted()
{
    // Only the exact text "off" rules the window out; with another value the display still
    // decides.
    const char* window = std::getenv("ORVO_CRASH_WINDOW");
    if (window != nullptr && std::strcmp(window, "off") == 0)
        return false;
    return Platform::DisplayIsSeenFromEnvironment();
}

}  // namespace

CrashWindowInput PrepareCrashReport(const CrashRecord& record, const std::string& programName)
{
    std::string ownMap;
    ReadText("/proc/self/maps", ownMap, kMaxRecordBytes);
    const CrashReport report = ComposeCrashReport(record, ownMap);

    CrashWindowInput input;
    input.report = report.text;
    input.title = report.title;
    // Only the program's own map: other ".map" files in the folder are the
    // game's levels.
    std::string mapText;
    if (!programName.empty() && ReadText(programName + ".map", mapText, kMaxRecordBytes)) {
        LinkerMap map;
        map.Parse(mapText);
        // This works on the copy in input.report, so it must come after that is filled and before
        // the caller saves it.
        map.Symbolise(input.report);
    }
    input.hadApp = record.hadApp;
    input.playingDemo = record.playingDemo;
    input.reportUrl = record.reportUrl;
    input.productName = record.productName;
    input.productVersion = record.productVersion;
    input.fields = record.fields;
    input.attachDemo = record.attachDemo;
    input.demoPath = record.demoPath;
    return input;
}

int RunCrashReporter(const std::string& recordPath)
{
    std::string bytes;
    const bool read = ReadText(recordPath, bytes, kMaxRecordBytes);
    CrashRecord record;
    std::string error;
    if (!read || !ParseCrashRecord(bytes, record, error)) {
        std::fprintf(stderr, "crash report: %s\n", read ? error.c_str() : "the crash record cannot be read");
        return 1;
    }
    // Only a crash record of the catcher's own naming is removed: the path
    // comes from the command line.
    if (FileNamePart(recordPath).rfind("orvo-crash-", 0) == 0)
        ::unlink(recordPath.c_str());
    const CrashWindowInput input = PrepareCrashReport(record, OwnProgramName());
    const std::string saved = SaveCrashReport(input.report, "", record.appDataFolder);
    if (saved.empty())
        std::fprintf(stderr, "crash report: crash.txt could not be written\n");
    else
        std::fprintf(stderr, "crash report written to %s\n", saved.c_str());

    if (WindowWanted())
        ShowCrashWindow(input);
    return saved.empty() ? 1 : 0;
}

}  // namespace Orvo
