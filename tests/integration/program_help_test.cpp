// Every program the build makes answers --help (and -h, where the program
// is ours) with its usage on standard output and status 0, and changes
// nothing: run in an empty folder, with its home, settings, data and
// instance folders inside it, the folder stays empty. (The data generator's
// command line has tests of its own.)
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

struct Program {
    std::string name;
    std::string path;
};

std::vector<Program> Programs()
{
    std::vector<Program> programs;
    std::istringstream list(TestSupport::HelpPrograms());
    std::string item;
    while (std::getline(list, item, '|')) {
        const size_t eq = item.find('=');
        programs.push_back({item.substr(0, eq), item.substr(eq + 1)});
    }
    return programs;
}

std::vector<std::string> Contents(const std::string& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        found.push_back(entry.path().string());
    return found;
}

TEST(ProgramHelp, EveryProgramShowsItsUsageAndWritesNothing)
{
    const std::vector<Program> programs = Programs();
    ASSERT_GE(programs.size(), 6u);
    for (const Program& program : programs) {
        // Google Benchmark's own usage names its flags; it knows no "-h".
        const bool benchmark = program.name == "orvo_bench";
        const std::vector<std::string> asks = benchmark ? std::vector<std::string>{"--help"}
                                                        : std::vector<std::string>{"--help", "-h"};
        for (const std::string& ask : asks) {
            SCOPED_TRACE(program.name + " " + ask);
            TestSupport::TempDir dir;
            const TestSupport::RunResult r = TestSupport::RunProgram(
                "cd '" + dir.Path() + "' && HOME='" + dir.Path() + "' XDG_CONFIG_HOME='" + dir.File("config") +
                "' XDG_DATA_HOME='" + dir.File("data") + "' XDG_RUNTIME_DIR='" + dir.Path() +
                "' ORVO_SETTINGS_FILE='" + dir.File("settings.dat") + "' ORVO_VIDEO=headless '" + program.path +
                "' " + ask + " out.map out.pak");
            EXPECT_EQ(r.exitCode, 0) << r.output;
            if (benchmark)
                EXPECT_NE(r.output.find("--benchmark_filter"), std::string::npos) << r.output;
            else
                EXPECT_EQ(r.output.rfind("usage: " + program.name + " ", 0), 0u) << r.output;
            EXPECT_EQ(Contents(dir.Path()), std::vector<std::string>{});
        }
    }
}

}  // namespace
