// Runs a shell command line for a test and collects what it printed.
#pragma once

#include <cstdio>
#include <string>

namespace TestSupport {

struct RunResult {
    int exitCode = -1;  // -1 when the program did not end by itself
    std::string output; // its standard output; standard error is dropped
};

RunResult RunProgram(const std::string& command);

// Reads what a program started with popen prints until it ends, and closes
// it with its exit code.
RunResult FinishProgram(FILE* pipe);

}  // namespace TestSupport
