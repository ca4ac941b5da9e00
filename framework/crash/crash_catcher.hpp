// The crash catcher. Installed at start-up, it catches the fatal signals of
// the process. Its signal handler only writes a raw record of the crash
// (async-signal-safe calls only); a helper thread adds what the application
// can still tell (its report lines, its demo, finished and written, and its
// report fields) within a few seconds; then the handler starts the
// reporter - this same program in its reporter mode - and waits for it.
// The reporter writes "crash.txt", shows the report window, from which the
// user may send the report, and the crashed process ends by its signal.
#pragma once

#include <string>

namespace Orvo {

// The report server: a host name with an optional ":port", or an "http://"
// URL. Empty (the default) offers no upload. The environment variable
// ORVO_CRASH_REPORT_URL, when set, takes its place.
extern std::string gCrashReportUrl;

// The argument that starts the program as a reporter.
constexpr const char* kCrashReporterSwitch = "--crash-report";

// Installs the catcher for the process (once; later calls do nothing).
void InstallCrashCatcher();
// Takes the catcher out again (the default signal actions come back).
void RemoveCrashCatcher();

// When the command line asks for the reporter ("--crash-report=RECORD"):
// runs it and returns true with the exit code the program should return.
bool RunCrashReporterIfAsked(int argc, char** argv, int& exitCode);

// The report server from gCrashReportUrl and the environment.
std::string CrashReportUrlSetting();

}  // namespace Orvo
