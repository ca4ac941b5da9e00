#include "tests/support/run_program.hpp"

#include <sys/wait.h>

#include <cstdio>

namespace TestSupport {

RunResult RunProgram(const std::string& command)
{
    RunResult r;
    FILE* p = popen((command + " 2>/dev/null").c_str(), "r");
    if (p == nullptr)
        return r;
    char line[512];
    while (std::fgets(line, sizeof line, p))
        r.output += line;
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace TestSupport
