/*
 * Runs a shell command and gathers its standard output and exit code; RunProgram opens the pipe,
 * FinishProgram drains and closes it.
 */
#include "tests/support/run_program.hpp"

#include <sys/wait.h>

#include <cstdio>

namespace TestSupport {

RunResult RunProgram(const std::string& command)
{
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (p == nullptr)
        return RunResult{};
    return FinishProgram(p);
}

RunResult FinishProgram(FILE* pipe)
{
    RunResult r;
    char line[512];
    // A line over 511 characters arrives in pieces that join again here.
    while (std::fgets(line, sizeof line, pipe))
        r.output += line;
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace TestSupport
