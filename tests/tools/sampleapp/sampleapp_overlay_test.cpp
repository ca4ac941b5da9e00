// The developer overlay in the sample application's last frame: the debug
// keys switched on and the overlay shown by its keys, headless in 2D and on
// the software 3D device. The overlay is a black box 50 pixels wide, 10
// pixels in from the frame's lower right corner, with white text.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/resources/image_lib.hpp"
#include "tests/framework/app/sample_app_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/temp_dir.hpp"

namespace {

#ifdef ORVO_HAVE_SAMPLEAPP

struct OverlayBox {
    int left = 640, top = 480, right = -1, bottom = -1;  // black pixels' bounds
    int black = 0;
    int white = 0;  // near-white pixels inside the bounds
};

// Runs the sample with the given extra switches and finds the black box in
// the lower right quarter of its last frame.
OverlayBox RunAndFindOverlay(const std::string& device, const std::string& switches)
{
    TestSupport::TempDir dir;
    const std::string shot = dir.File("shot.png");
    const auto r = SampleAppTest::RunProgram("env ORVO_3D=" + device + " " + SampleAppTest::Env(dir, "headless") +
                                             TestSupport::SampleAppProgram() + SampleAppTest::InFolder(dir) + " --quit-after=120 " + switches + " --screenshot='" +
                                             shot + "'");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    OverlayBox box;
    std::unique_ptr<ImageLib::Image> image(ImageLib::LoadImageFile(shot, false));
    if (!image || image->mWidth != 640 || image->mHeight != 480) {
        ADD_FAILURE() << "no 640 x 480 screenshot";
        return box;
    }
    auto at = [&](int x, int y) { return image->GetBits()[y * 640 + x] & 0xFFFFFF; };
    for (int y = 240; y < 480; ++y) {
        for (int x = 320; x < 640; ++x) {
            if (at(x, y) != 0)
                continue;
            ++box.black;
            box.left = std::min(box.left, x);
            box.right = std::max(box.right, x);
            box.top = std::min(box.top, y);
            box.bottom = std::max(box.bottom, y);
        }
    }
    for (int y = box.top; y <= box.bottom; ++y) {
        for (int x = box.left; x <= box.right; ++x) {
            const uint32_t c = at(x, y);
            box.white += (c & 0xFF) > 200 && ((c >> 8) & 0xFF) > 200 && ((c >> 16) & 0xFF) > 200;
        }
    }
    return box;
}

void ExpectOverlayBox(const OverlayBox& box)
{
    EXPECT_EQ(box.right, 640 - 10 - 1);
    EXPECT_EQ(box.bottom, 480 - 10 - 1);
    EXPECT_EQ(box.right - box.left + 1, 50);
    const int height = box.bottom - box.top + 1;
    EXPECT_GT(height, 8);
    EXPECT_LT(height, 30);
    EXPECT_GT(box.white, 10) << "the overlay's text";
    EXPECT_GT(box.black, 50 * height / 2);
}

TEST(SampleAppOverlayTest, FrameHasNoOverlayUnlessItsKeysArePressed)
{
    EXPECT_EQ(RunAndFindOverlay("off", "").black, 0);
}

TEST(SampleAppOverlayTest, FramesPerSecondOverlayIn2D)
{
    ExpectOverlayBox(RunAndFindOverlay("off", "--overlay=0"));
}

TEST(SampleAppOverlayTest, PointerOverlayOnTheSoftware3DDevice)
{
    ExpectOverlayBox(RunAndFindOverlay("soft", "--overlay=1"));
}

#endif

}  // namespace
