// The sample application drawing its widgets in 3D: headless on the
// software device, and in a real window under Xvfb on the software and the
// OpenGL device. Each run's screenshot shows the field, the modal dialog
// and the moving square in their colours.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "tests/framework/app/sample_app_support.hpp"
#include "tests/support/address_sanitizer.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

using SampleAppTest::RunProgram;
using SampleAppTest::RunResult;

#ifdef ORVO_HAVE_SAMPLEAPP

// One run of the sample application drawing through the named 3D device.
RunResult RunSample(const TestSupport::TempDir& dir, const char* video, const char* device, const std::string& prefix) {
    return RunProgram(prefix + "env ORVO_3D=" + device + " " + SampleAppTest::Env(dir, video) +
                      TestSupport::SampleAppProgram() + SampleAppTest::InFolder(dir) + " --quit-after=100 --screenshot='" + dir.File("shot.png") + "'");
}

bool Near(uint32_t got, uint32_t want, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// The widgets as the sample draws them: the field (24, 32, 64) all over,
// the dialog's grey body in the upper half with its yellow text, and the
// yellow (250, 200, 40) square 40 x 40 on the row band 400-439.
void ExpectWidgetsInScreenshot(const std::string& path) {
    std::unique_ptr<ImageLib::Image> shot(ImageLib::LoadImageFile(path, false));
    ASSERT_TRUE(shot);
    ASSERT_EQ(shot->mWidth, 640);
    ASSERT_EQ(shot->mHeight, 480);
    auto at = [&](int x, int y) { return shot->GetBits()[y * 640 + x] & 0xFFFFFF; };
    EXPECT_TRUE(Near(at(20, 20), 0x182040u, 2)) << std::hex << at(20, 20);
    EXPECT_TRUE(Near(at(600, 460), 0x182040u, 2)) << std::hex << at(600, 460);
    const uint32_t body = at(180, 200);
    EXPECT_FALSE(Near(body, 0x182040u, 2));
    EXPECT_EQ(body & 0xFF, (body >> 8) & 0xFF);
    EXPECT_EQ(body & 0xFF, (body >> 16) & 0xFF);
    int yellowText = 0;
    for (int y = 150; y < 195; ++y)
        for (int x = 180; x < 460; ++x)
            yellowText += Near(at(x, y), 0xFFFF00u, 40);
    EXPECT_GT(yellowText, 100) << "the dialog's text";
    // The square: one run of 40 yellow pixels across its middle row.
    int run = 0, longest = 0;
    for (int x = 0; x < 640; ++x) {
        run = Near(at(x, 420), 0xFAC828u, 3) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_EQ(longest, 40);
    EXPECT_TRUE(Near(at(20, 399), 0x182040u, 2));
}

TEST(SampleApp3DTest, DrawsItsWidgetsThroughTheSoftwareDeviceHeadless) {
    TestSupport::TempDir dir;
    const RunResult r = RunSample(dir, "headless", "soft", "");
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_NE(r.output.find("display soft"), std::string::npos) << r.output;
    ExpectWidgetsInScreenshot(dir.File("shot.png"));
}

TEST(SampleApp3DTest, DrawsItsWidgetsIn3DInARealWindowUnderXvfb) {
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "xvfb-run is not installed";
    if (kUnderAddressSanitizer) {
        // The X11 and OpenGL libraries keep allocations the leak checker of a
        // sanitizer build reports in the child program.
        GTEST_SKIP() << "the real-window runs are checked in the normal build";
    }
    // SDL's software renderer presents; the 3D device draws the frame.
    const std::string xvfb = "xvfb-run -a env SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0 ";
    for (const char* device : {"soft", "gl"}) {
        SCOPED_TRACE(device);
        TestSupport::TempDir dir;
        const RunResult r = RunSample(dir, "sdl", device, xvfb);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.output.find("ready"), std::string::npos) << r.output;
        if (std::string(device) == "gl" && r.output.find("display soft") != std::string::npos) {
            // No OpenGL context could be made: the software device stood in.
            std::printf("no OpenGL context under Xvfb here\n");
        } else {
            EXPECT_NE(r.output.find(std::string("display ") + device), std::string::npos) << r.output;
        }
        ExpectWidgetsInScreenshot(dir.File("shot.png"));
    }
}

#endif

}  // namespace
