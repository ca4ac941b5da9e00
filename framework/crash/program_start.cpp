/*
 * Runs the start of a program in a fixed order: the help and crash reporter requests are answered
 * first, so a run that ends there installs no crash catcher and applies no test switches.
 */
#include "framework/crash/program_start.hpp"

#include <cstdio>

#include "framework/app/command_line.hpp"
#include "framework/app/test_switches.hpp"
#include "framework/crash/crash_catcher.hpp"
#include "platform/system/threads.hpp"

namespace Orvo {

bool StartProgram(int argc, char** argv, const char* usage, int& exitCode)
{
    if (AsksForHelp(argc, argv)) {
        std::fputs(usage, stdout);
        exitCode = 0;
        return false;
    }
    if (RunCrashReporterIfAsked(argc, argv, exitCode))
        return false;
    InstallCrashCatcher();
    Platform::MarkMainThread();
    TestSwitches::ApplyEarly(argc, argv);
    return true;
}

}  // namespace Orvo
