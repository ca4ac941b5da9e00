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

using TestSupport::RunProgram;
using TestSupport::RunResult;

}  // namespace SampleAppTest
