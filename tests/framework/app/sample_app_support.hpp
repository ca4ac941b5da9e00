// Runs the sample application as a program of its own: its environment
// (window backend, settings file, instance folder) and its exit code and
// output.
#pragma once

#include <string>

#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace SampleAppTest {

// The environment of one run: its own settings file and instance folder.
inline std::string Env(const TestSupport::TempDir& dir, const char* video)
{
    return std::string("ORVO_VIDEO=") + video + " ORVO_SETTINGS_FILE='" + dir.File("settings.dat") +
           "' XDG_RUNTIME_DIR='" + dir.Path() + "' SDL_AUDIODRIVER=dummy ";
}

// The switch that makes a run work in the test's folder: the sample works
// in its program's folder otherwise, which the runs of tests going on at
// the same time share, and only one of them could run there.
inline std::string InFolder(const TestSupport::TempDir& dir) { return " -changedir='" + dir.Path() + "'"; }

using TestSupport::RunProgram;
using TestSupport::RunResult;

}  // namespace SampleAppTest
