// The sample application as a program: each argument is one switch with
// every character kept, and every refusal or failure ends with a non-zero
// status instead of running on or saying success.
#include <gtest/gtest.h>

#include <string>

#include "framework/app/orvo_app_base.hpp"
#include "platform/files/files.hpp"
#include "tests/framework/app/sample_app_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

#ifdef ORVO_HAVE_SAMPLEAPP

using SampleAppTest::Env;
using SampleAppTest::RunProgram;
using SampleAppTest::RunResult;
using Orvo::OrvoAppBase;

// The sample application headless in the folder; a run that would never
// end is killed after 30 s (status 137: the program takes no notice of
// SIGTERM while it runs headless).
RunResult RunSample(const TestSupport::TempDir& dir, const std::string& switches)
{
    return RunProgram("cd '" + dir.Path() + "' && " + Env(dir, "headless") + "XDG_DATA_HOME='" +
                      dir.File("appdata") + "' timeout -s KILL 30 " + TestSupport::SampleAppProgram() + SampleAppTest::InFolder(dir) +
                      " " + switches);
}

TEST(CommandLineProgramTest, RefusedSwitchesAndFailuresEndWithTheirStatus)
{
    TestSupport::TempDir dir;
    dir.Write("plain", "a file where the recording's folder should be");
    struct Case {
        const char* name;
        std::string switches;
        int status;
    } cases[] = {
        {"a normal run", "--quit-after=20", 0},
        {"an unknown switch", "-bogus --quit-after=20", OrvoAppBase::kExitUsage},
        {"a switch in capitals", "-PLAY --quit-after=20", OrvoAppBase::kExitUsage},
        {"-play without its demo", "-play -demofile=" + dir.File("none.dmo") + " --quit-after=20",
         OrvoAppBase::kExitFailure},
        {"a quit count that is no number", "--quit-after=soon", OrvoAppBase::kExitUsage},
        {"a quit count of 0", "--quit-after=0", OrvoAppBase::kExitUsage},
        {"a recording that cannot be written", "-record -demofile=" + dir.File("plain") + "/run.dmo --quit-after=20",
         OrvoAppBase::kExitFailure},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunSample(dir, c.switches).exitCode, c.status) << c.name;
}

TEST(CommandLineProgramTest, EachArgumentKeepsEveryCharacterOfItsValue)
{
    TestSupport::TempDir dir;
    // '=', double quotes and spaces in one argument.
    const std::string trace = dir.File("a=b \"c\" d.txt");
    const RunResult r = RunSample(dir, "--quit-after=20 '--trace=" + trace + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Platform::FileExists(trace)) << r.output;

    // A recording under such a name is written there and plays back.
    const std::string demo = dir.File("run=1 \"x\".dmo");
    EXPECT_EQ(RunSample(dir, "-record '-demofile=" + demo + "' --quit-after=20").exitCode, 0);
    ASSERT_TRUE(Platform::FileExists(demo));
    EXPECT_EQ(RunSample(dir, "-play '-demofile=" + demo + "' --quit-after=20").exitCode, 0);
}

#endif

}  // namespace
