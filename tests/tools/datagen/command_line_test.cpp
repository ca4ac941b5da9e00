// The generator's command line: help asks for nothing to be written, and a
// switch it does not know is refused instead of becoming the output folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

struct GeneratorRun {
    TestSupport::RunResult result;
    bool wroteAnything = false;
};

// Runs the generator in an empty folder with the arguments.
GeneratorRun RunGenerator(const std::string& arguments)
{
    TestSupport::TempDir dir;
    GeneratorRun run;
    run.result = TestSupport::RunProgram("cd '" + dir.Path() + "' && '" + std::string(TestSupport::DataGenProgram()) + "' " + arguments);
    run.wroteAnything = !std::filesystem::is_empty(dir.Path());
    return run;
}

TEST(DatagenCommandLine, HelpPrintsTheUsageAndWritesNothing)
{
    for (const char* help : {"--help", "-h"}) {
        const GeneratorRun run = RunGenerator(help);
        EXPECT_EQ(run.result.exitCode, 0) << help;
        EXPECT_EQ(run.result.output.rfind("usage: datagen <output folder> [<levels folder>]\n", 0), 0u) << help;
        EXPECT_FALSE(run.wroteAnything) << help;
    }
}

TEST(DatagenCommandLine, UnknownSwitchesAndWrongCountsAreRefused)
{
    // A second folder is the levels folder: one that is not there is refused.
    // A level to convert that is not there writes nothing either.
    for (const char* arguments :
         {"--out", "-x", "", "one two", "one two three", "--export-levels", "--convert-level none.tmx out.map"}) {
        const GeneratorRun run = RunGenerator(arguments);
        EXPECT_NE(run.result.exitCode, 0) << arguments;
        EXPECT_FALSE(run.wroteAnything) << arguments;
    }
}

}  // namespace
