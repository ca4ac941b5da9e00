/*
 * Checks how command line text becomes switch names and values, and how those change a
 * CommandLineSettings. Two helpers send whole lines through ParseCommandLineText: one flattens the
 * pairs for comparison, the other hands each pair to ApplyCommandLineParam. In text, quotes group
 * characters and are removed, whereas SplitSwitch takes one argument as it stands and keeps them.
 * The numbered demos are tested on real files in a temporary folder, because the chosen name
 * depends on what is found there.
 */
#include "framework/app/command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/files.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Orvo;

namespace {

// Joins each pair as name|value. A switch with an empty value appears as its bare name, so the two
// forms look alike here.
std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> out;
    ParseCommandLineText(text, [&](const std::string& name, const std::string& value) {
        out.push_back(value.empty() ? name : name + "|" + value);
    });
    return out;
}

// Works on its own copy of the settings, so one base can serve several runs. The result of
// ApplyCommandLineParam is dropped; the test for unknown switches calls that function directly.
CommandLineSettings RunSwitches(const std::string& text, CommandLineSettings settings = {})
{
    ParseCommandLineText(text, [&](const std::string& name, const std::string& value) {
        ApplyCommandLineParam(name, value, settings);
    });
    return settings;
}

}  // namespace

TEST(CommandLineTest, SplitsSwitchesAndValues)
{
    struct Case {
        std::string text;
        std::vector<std::string> expected;
    };
    // Quotes may enclose the value alone or the whole switch; both ways they go and the spaces
    // inside stay. Repeated spaces between switches add no empty entries.
    const std::vector<Case> cases = {
        {"", {}},
        {"   ", {}},
        {"-play", {"-play"}},
        {"-play -record", {"-play", "-record"}},
        {"-recnum=3  -screensaver", {"-recnum|3", "-screensaver"}},
        {"-demofile=\"C:\\my demos\\a.dmo\" -play", {"-demofile|C:\\my demos\\a.dmo", "-play"}},
        {"\"-demofile=/tmp/a b.dmo\"", {"-demofile|/tmp/a b.dmo"}},
        {"-a=b=c", {"-a|b=c"}},  // the value keeps every '=' after the first
        {"--screenshot=a=b.png", {"--screenshot|a=b.png"}},
        {"\"-demofile=x\"y", {"-demofile|x", "y"}},  // a closing quote ends the switch
        {"=lonely -play", {"-play"}},  // a value without a name is dropped
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split(c.text), c.expected) << c.text;
}

TEST(CommandLineTest, TailDropsTheProgramPath)
{
    EXPECT_EQ(CommandLineTail("game"), "");
    EXPECT_EQ(CommandLineTail("game -play"), "-play");
    // A quoted path ends at its closing quote, so the space inside it does not start the switches.
    EXPECT_EQ(CommandLineTail("\"/opt/my game/game\" -play -record"), "-play -record");
    EXPECT_EQ(CommandLineTail("\"/opt/my game/game -play"), "");  // no closing quote: no switches
}

TEST(CommandLineTest, AnArgumentIsOneSwitchWithEveryCharacterKept)
{
    struct Case {
        std::string argument, name, value;
        bool ok;
    } cases[] = {
        {"-play", "-play", "", true},
        {"-demofile=/tmp/a b.dmo", "-demofile", "/tmp/a b.dmo", true},
        {"--screenshot=a=b.png", "--screenshot", "a=b.png", true},
        {"-demofile=my \"best\" run.dmo", "-demofile", "my \"best\" run.dmo", true},
        {"-changedir=", "-changedir", "", true},
        {"-x=\"", "-x", "\"", true},
        {"=value", "", "value", false},
        {"", "", "", false},
    };
    // Name and value are checked on refusal too: "=value" fails for its empty name but still hands
    // back the value.
    for (const Case& c : cases) {
        std::string name, value;
        EXPECT_EQ(SplitSwitch(c.argument, name, value), c.ok) << c.argument;
        EXPECT_EQ(name, c.name) << c.argument;
        EXPECT_EQ(value, c.value) << c.argument;
    }
}

TEST(CommandLineTest, DemoSwitches)
{
    CommandLineSettings base;
    // The folder ends in a slash because the file name is appended directly: "/data/app/" and
    // "run.dmo".
    base.appDataFolder = "/data/app/";

    // Playing and recording exclude each other, and the later switch wins by clearing the other's
    // flag.
    CommandLineSettings s = RunSwitches("-play -record", base);
    EXPECT_TRUE(s.recordingDemo);
    EXPECT_FALSE(s.playingDemo);
    s = RunSwitches("-record -play", base);
    EXPECT_TRUE(s.playingDemo);
    EXPECT_FALSE(s.recordingDemo);

    struct Case {
        std::string file;
        std::string expected;
    };
    // A plain name goes into the data folder, while the names with a slash, a backslash or a drive
    // colon stay as given. The name x covers one shorter than a drive prefix.
    for (const Case& c : std::vector<Case>{{"run.dmo", "/data/app/run.dmo"},
                                           {"/tmp/run.dmo", "/tmp/run.dmo"},
                                           {"c:run.dmo", "c:run.dmo"},
                                           {"ab\\run.dmo", "ab\\run.dmo"},
                                           {"\\\\server\\run.dmo", "\\\\server\\run.dmo"},
                                           {"x", "/data/app/x"}}) {
        s = RunSwitches("-demofile=\"" + c.file + "\"", base);
        EXPECT_EQ(s.demoFileName, c.expected) << c.file;
        // Naming a file starts neither playing nor recording.
        EXPECT_FALSE(s.playingDemo || s.recordingDemo);
    }

    s = RunSwitches("-screensaver -changedir=\"/opt/game dir\"", base);
    EXPECT_TRUE(s.screenSaverMode);
    EXPECT_EQ(s.executableFolder, "/opt/game dir");
}

TEST(CommandLineTest, UnknownSwitchesAndCrash)
{
    CommandLineSettings s;
    // Names must match in full, with their case and leading dash.
    EXPECT_EQ(ApplyCommandLineParam("-PLAY", "", s), CommandLineResult::Unknown);
    EXPECT_EQ(ApplyCommandLineParam("-plays", "", s), CommandLineResult::Unknown);
    EXPECT_EQ(ApplyCommandLineParam("play", "", s), CommandLineResult::Unknown);
    EXPECT_FALSE(s.playingDemo);
    // The request is only reported through the result; the call returns and the test goes on.
    EXPECT_EQ(ApplyCommandLineParam("-crash", "", s), CommandLineResult::Crash);
    // A value given to a switch that takes none does no harm.
    EXPECT_EQ(ApplyCommandLineParam("-play", "ignored", s), CommandLineResult::Handled);
    EXPECT_TRUE(s.playingDemo);
}

TEST(CommandLineTest, NumberedDemosLiveInTheFolderTheyAreWrittenTo)
{
    TestSupport::TempDir dir;
    // The gap at 3 and 4 shows whether numbers come from the highest file or from a count of
    // files.
    for (const char* name : {"orvoapp1.dmo", "orvoapp2.dmo", "orvoapp5.dmo"})
        dir.Write(name, "d");
    CommandLineSettings base;
    base.appDataFolder = dir.Path() + "/";

    // The number counts back from the highest file, with 1 as the newest: 5 for 1 and 4 for 2.
    // Text that is no number acts like 1.
    CommandLineSettings s = RunSwitches("-playnum=1", base);
    EXPECT_TRUE(s.playingDemo);
    EXPECT_EQ(s.demoFileName, dir.File("orvoapp5.dmo"));
    EXPECT_EQ(RunSwitches("-playnum=2", base).demoFileName, dir.File("orvoapp4.dmo"));  // need not exist
    EXPECT_EQ(RunSwitches("-playnum=junk", base).demoFileName, dir.File("orvoapp5.dmo"));
    EXPECT_TRUE(Platform::FileExists(dir.File("orvoapp1.dmo")));  // playing prunes nothing

    // A recording takes the highest number plus one, 5 + 1 = 6. Old files are pruned as the switch
    // is applied: with 1 gone, 2 and 5 plus the new one make the three asked for.
    s = RunSwitches("-recnum=3", base);
    EXPECT_TRUE(s.recordingDemo);
    EXPECT_FALSE(s.playingDemo);
    EXPECT_EQ(s.demoFileName, dir.File("orvoapp6.dmo"));
    EXPECT_FALSE(Platform::FileExists(dir.File("orvoapp1.dmo")));
    EXPECT_TRUE(Platform::FileExists(dir.File("orvoapp2.dmo")));

    // Without a count five are kept: two files left, nothing deleted.
    s = RunSwitches("-recnum", base);
    // The number is 6 again because the switch only chooses a name; no file was created, so 5 is
    // still the highest.
    EXPECT_EQ(s.demoFileName, dir.File("orvoapp6.dmo"));
    EXPECT_TRUE(Platform::FileExists(dir.File("orvoapp2.dmo")));

    // A prefix with format characters is used literally.
    base.demoPrefix = "demo%s%n";
    // Files with another prefix do not count, so numbering starts at 1. Used as a printf format,
    // %s and %n would reach for arguments that do not exist.
    EXPECT_EQ(RunSwitches("-recnum", base).demoFileName, dir.File("demo%s%n1.dmo"));
}
