// The reporter mode of the program: reads the crashed process's raw record,
// writes "crash.txt" and shows the report windows.
#pragma once

#include <string>

#include "framework/crash/crash_record.hpp"
#include "framework/crash/crash_windows.hpp"

namespace Orvo {

// Runs the reporter on the record file (deleted once read); the exit code.
// The windows are skipped when ORVO_CRASH_WINDOW is "off" or nobody could
// see them (the headless window system, SDL's offscreen or dummy video).
int RunCrashReporter(const std::string& recordPath);

// The report of a record, named from "<program>.map" in the working folder
// when that map exists, and what the windows show.
CrashWindowInput PrepareCrashReport(const CrashRecord& record, const std::string& programName);

}  // namespace Orvo
