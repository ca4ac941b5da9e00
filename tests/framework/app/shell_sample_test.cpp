// The sample application as a program: it starts, shows its dialog, ends
// cleanly when its window is closed with its settings stored, and a second
// start hands over to the first.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <memory>

#include "framework/resources/image_lib.hpp"
#include "platform/files/files.hpp"
#include "platform/files/png_file.hpp"
#include "platform/files/settings_store.hpp"
#include "tests/framework/app/sample_app_support.hpp"
#include "tests/support/address_sanitizer.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

#ifdef ORVO_HAVE_SAMPLEAPP

using SampleAppTest::Env;
using SampleAppTest::InFolder;
using SampleAppTest::RunProgram;
using SampleAppTest::RunResult;

void ExpectStoredSettings(const TestSupport::TempDir& dir)
{
    Platform::SettingsStore store(dir.File("settings.dat"));
    const char* names[] = {"MusicVolume", "SfxVolume",     "Muted",      "ScreenMode",  "PreferredX",
                           "PreferredY",  "CustomCursors", "InProgress", "WaitForVSync"};
    for (const char* name : names) {
        Platform::SettingValue v;
        EXPECT_TRUE(store.GetValue("SOFTWARE\\Orvo\\Sample", name, v)) << name;
    }
    Platform::SettingValue inProgress;
    ASSERT_TRUE(store.GetValue("SOFTWARE\\Orvo\\Sample", "InProgress", inProgress));
    EXPECT_EQ(inProgress.data, (std::vector<uint8_t>{0, 0, 0, 0}));  // the run ended normally
}

// The dialog is drawn in the middle of the upper half: a grey body over the
// dark blue field.
void ExpectDialogInScreenshot(const std::string& path)
{
    std::unique_ptr<ImageLib::Image> shot(ImageLib::LoadImageFile(path, false));
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->mWidth, 640);
    ASSERT_EQ(shot->mHeight, 480);
    auto at = [&](int x, int y) { return shot->GetBits()[y * 640 + x] & 0xFFFFFF; };
    // The field (24, 32, 64), within the drawing's rounding.
    auto near = [](uint32_t got, uint32_t want) {
        for (int shift = 0; shift < 24; shift += 8)
            if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 2)
                return false;
        return true;
    };
    EXPECT_TRUE(near(at(20, 20), 0x182040u)) << std::hex << at(20, 20);
    // The dialog's body: grey, with equal channels.
    const uint32_t body = at(180, 200);
    EXPECT_FALSE(near(body, 0x182040u));
    EXPECT_EQ(body & 0xFF, (body >> 8) & 0xFF);
    EXPECT_EQ(body & 0xFF, (body >> 16) & 0xFF);
}

TEST(ShellSampleTest, RunsHeadlessShowsItsDialogAndStoresItsSettingsOnClose)
{
    TestSupport::TempDir dir;
    const RunResult r = RunProgram(Env(dir, "headless") + TestSupport::SampleAppProgram() + InFolder(dir) + " --quit-after=120 --screenshot='" +
                            dir.File("shot.png") + "'");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("ready"), std::string::npos);
    EXPECT_NE(r.output.find("updates 120"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("screenshot"), std::string::npos) << r.output;
    ExpectStoredSettings(dir);
    ExpectDialogInScreenshot(dir.File("shot.png"));
}

TEST(ShellSampleTest, ASecondStartSaysSoEndsWithStatus3AndBringsTheFirstToTheFront)
{
    TestSupport::TempDir dir;
    FILE* first = popen((Env(dir, "headless") + TestSupport::SampleAppProgram() + InFolder(dir) + " --quit-on-notify --quit-after=6000 2>/dev/null").c_str(), "r");
    ASSERT_NE(first, nullptr);
    char line[512];
    std::string output;
    while (output.find("ready") == std::string::npos && std::fgets(line, sizeof line, first))
        output += line;
    ASSERT_NE(output.find("ready"), std::string::npos);

    // Its standard error joins the output: the player is told there and in
    // the headless window system's message box (which goes to the debug
    // output), and a script tells the status from success.
    const RunResult second =
        RunProgram("{ " + Env(dir, "headless") + TestSupport::SampleAppProgram() + InFolder(dir) + " --quit-after=6000 2>&1; }");
    EXPECT_EQ(second.exitCode, 3);
    EXPECT_EQ(second.output.find("ready\n"), std::string::npos);  // it never started its window
    const std::string said = "OrvoSample is already running in " + dir.Path() + ".";
    EXPECT_NE(second.output.find(said + "\n"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("message box \"Orvo sample application\": " + said), std::string::npos)
        << second.output;

    while (std::fgets(line, sizeof line, first))
        output += line;
    const int status = pclose(first);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(output.find("brought to the front"), std::string::npos) << output;
    ExpectStoredSettings(dir);
}

TEST(ShellSampleTest, RunsInARealWindowUnderXvfb)
{
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    if (kUnderAddressSanitizer) {
        // The X11 and D-Bus libraries the real window loads keep allocations the
        // leak checker of a sanitizer build reports in the child program.
        GTEST_SKIP() << "the real-window run is checked in the normal build";
    }
    TestSupport::TempDir dir;
    // SDL's software renderer loads no GL driver (whose own allocations a
    // sanitizer build would report as leaks).
    const RunResult r = RunProgram("xvfb-run -a env SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 " +
                                   Env(dir, "sdl") + TestSupport::SampleAppProgram() + InFolder(dir) + " --quit-after=100 --screenshot='" +
                            dir.File("shot.png") + "'");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("ready"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("screenshot"), std::string::npos) << r.output;
    ExpectStoredSettings(dir);
    ExpectDialogInScreenshot(dir.File("shot.png"));
}

#endif

}  // namespace
