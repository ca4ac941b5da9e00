#include "framework/crash/program_start.hpp"

#include "framework/app/test_switches.hpp"
#include "framework/crash/crash_catcher.hpp"
#include "platform/threads.hpp"

namespace Orvo {

bool StartProgram(int argc, char** argv, int& exitCode)
{
    if (RunCrashReporterIfAsked(argc, argv, exitCode))
        return false;
    InstallCrashCatcher();
    Platform::MarkMainThread();
    TestSwitches::ApplyEarly(argc, argv);
    return true;
}

}  // namespace Orvo
