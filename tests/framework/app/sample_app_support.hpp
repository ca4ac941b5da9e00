// Runs the sample application as a program of its own: its environment
// (window backend, settings file, instance folder) and its exit code and
// output.
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

#include "tests/support/temp_dir.hpp"

namespace SampleAppTest {

// The environment of one run: its own settings file and instance folder.
inline std::string Env(const TestSupport::TempDir& dir, const char* video)
{
    return std::string("ORVO_VIDEO=") + video + " ORVO_SETTINGS_FILE='" + dir.File("settings.dat") +
           "' XDG_RUNTIME_DIR='" + dir.Path() + "' SDL_AUDIODRIVER=dummy ";
}

struct RunResult {
    int exitCode = -1;
    std::string output;
};

// Runs the shell command; its standard output is kept, its errors dropped.
inline RunResult RunProgram(const std::string& command)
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

}  // namespace SampleAppTest
