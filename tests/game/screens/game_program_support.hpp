// The game program run as a process by the end-to-end tests: headless in a
// test folder with an input script, and the pixels of its screenshots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "framework/resources/image_lib.hpp"
#include "game/profile/player_profile.hpp"
#include "tests/game/screens/screens_test_support.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/run_program.hpp"

namespace ScreensTest {

struct Rgb {
    int r, g, b;
};

inline Rgb PixelOf(const ImageLib::Image& image, int x, int y)
{
    const uint32_t p = image.mBits[y * image.mWidth + x];
    return {int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)};
}

// A screenshot of the folder, checked to be a whole 800 x 600 frame.
inline std::unique_ptr<ImageLib::Image> Shot(const DataFolder& folder, const std::string& name)
{
    std::unique_ptr<ImageLib::Image> image(ImageLib::ReadPNGFile(folder.dir.File(name)));
    EXPECT_NE(image, nullptr) << name;
    if (image != nullptr) {
        EXPECT_EQ(image->mWidth, 800);
        EXPECT_EQ(image->mHeight, 600);
    }
    return image;
}

// The game program headless in the folder. The single-instance lock lives
// there too, so that a game running elsewhere on the machine (or another
// test's) does not end this one.
inline TestSupport::RunResult RunGame(const DataFolder& folder, const std::string& switches)
{
    return TestSupport::RunProgram("cd '" + folder.dir.Path() + "' && XDG_RUNTIME_DIR='" + folder.dir.Path() +
                                   "' ORVO_VIDEO=headless ORVO_AUDIO=offline ORVO_SETTINGS_FILE=settings.dat " +
                                   TestSupport::GameProgram() + " " + switches);
}

// A saved profile of one windowed player, so that the frames are the
// game's own 800 x 600; the test forgets it again, the game reads it.
inline void AddWindowedPlayer(const char* name)
{
    gOptionFullScreen = 0;
    ASSERT_TRUE(AddProfile(name));
    DataFolder::ForgetProfiles();
}

}  // namespace ScreensTest
