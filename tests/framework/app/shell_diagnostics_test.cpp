// The debug keys of the application: overlay and speed switches, the
// screenshot, the image dump, the video statistics and the re-read of
// tunable values, on the headless window.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/color.hpp"
#include "framework/base/common.hpp"
#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/graphics/graphics.hpp"
#include "framework/resources/image_lib.hpp"
#include "framework/widgets/widget.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/files/files.hpp"
#include "tests/framework/app/shell_test_support.hpp"

namespace {

using ShellTest::TestApp;

// Drives the debug keys of a headless application that has already drawn a patterned frame. A key
// goes through Press, which sets the modifiers in the widget manager's key table and calls
// DebugKeyDown directly. The tests then read the effect from the application's fields, from files
// in the temporary folder or from the headless window's message box log. The application data
// folder is global state, so the fixture points it at the temporary folder after Init and restores
// it at the end.
constexpr int VK_SHIFT_KEY = 0x10;
constexpr int VK_CONTROL_KEY = 0x11;
constexpr int VK_MENU_KEY = 0x12;
constexpr int VK_F3_KEY = 0x72;
constexpr int VK_F8_KEY = 0x77;
constexpr int VK_F10_KEY = 0x79;
constexpr int VK_F11_KEY = 0x7A;

// Two colours, so a frame is more than one fill.
class PatternWidget : public Orvo::Widget {
public:
    // The second rectangle covers x 100 to 149 and y 100 to 119. The screenshot test relies on
    // this: pixel (120, 105) lies inside it and (5, 5) outside.
    void Draw(Orvo::Graphics* g) override
    {
        g->SetColor(Orvo::Color(200, 40, 90, 255));
        g->FillRect(0, 0, mWidth, mHeight);
        g->SetColor(Orvo::Color(10, 200, 30, 255));
        g->FillRect(100, 100, 50, 20);
    }
};

// An initialised application that has drawn a frame, writing its developer
// files into the test's folder.
class ShellDiagnosticsTest : public ::testing::Test {
protected:
    // The old folder is saved before Init, so TearDown can restore it whatever Init does. The
    // pattern is sized from the application after Init, then marked dirty so that Redraw has a
    // frame with both colours to show.
    void SetUp() override
    {
        savedAppData = Orvo::GetAppDataFolder();
        app.Init();
        ASSERT_NE(app.ddInterface, nullptr);
        pattern.Resize(0, 0, app.width, app.height);
        app.widgetManager->AddWidget(&pattern);
        app.StepUntilUpdates(3);
        pattern.MarkDirty();
        app.Redraw();
        Orvo::SetAppDataFolder(dir.Path() + "/");
    }
    void TearDown() override
    {
        // The manager holds a plain pointer to the pattern, and the pattern, declared after the
        // application, is destroyed before it. It must leave the manager here, or the application
        // would end with a dangling pointer.
        app.widgetManager->RemoveWidget(&pattern);
        Orvo::SetAppDataFolder(savedAppData);
    }

    // Presses a debug key with the modifiers held.
    bool Press(int key, bool shift = false, bool ctrl = false, bool alt = false)
    {
        // The modifiers are written straight into the key table, because DebugKeyDown receives
        // only the key itself. They are cleared after the call so that one press cannot leak
        // Shift, Ctrl or Alt into the next. The result tells whether the key was consumed.
        bool* down = app.widgetManager->mKeyDown;
        down[VK_SHIFT_KEY] = shift;
        down[VK_CONTROL_KEY] = ctrl;
        down[VK_MENU_KEY] = alt;
        const bool consumed = app.DebugKeyDown(key);
        down[VK_SHIFT_KEY] = down[VK_CONTROL_KEY] = down[VK_MENU_KEY] = false;
        return consumed;
    }
    std::string Path(const std::string& relative) const { return dir.File(relative); }

    // Members are destroyed in reverse order, so the clock and the folder, declared first, outlive
    // the application that uses them.
    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
    TestApp app{dir};
    PatternWidget pattern;
    std::string savedAppData;
};

TEST_F(ShellDiagnosticsTest, F3TogglesTheOverlayAndShiftF3CyclesItsKind)
{
    // F3 takes effect but is reported as not consumed, unlike the F8, F10 and F11 keys below.
    EXPECT_FALSE(Press(VK_F3_KEY));
    EXPECT_TRUE(app.showOverlay);
    EXPECT_EQ(app.overlayKind, 0);
    EXPECT_TRUE(app.fpsResetPending);
    EXPECT_FALSE(Press(VK_F3_KEY));
    EXPECT_FALSE(app.showOverlay);

    // Shift+F3 always turns it on and steps the kind, wrapping after two.
    for (int expected : {1, 0, 1}) {
        // The kind starts at 0, so three presses give 1, 0, 1. The loop ends with the overlay on
        // and kind 1, the state in which the pointer position is drawn below.
        Press(VK_F3_KEY, true);
        EXPECT_TRUE(app.showOverlay);
        EXPECT_EQ(app.overlayKind, expected);
    }

    // Drawn frames carry the overlay image: the pointer position.
    app.widgetManager->mLastMouseX = 12;
    app.widgetManager->mLastMouseY = 34;
    app.widgetManager->MarkAllDirty();
    app.Redraw();
    ASSERT_NE(app.overlayImage, nullptr);
    EXPECT_EQ(app.overlayImage->GetWidth(), 50);
}

TEST_F(ShellDiagnosticsTest, F10KeysStepAndChangeSpeed)
{
    // 1.5 is neither of the two speeds the key switches between. The first press gives 0.25 and
    // the second 1.0, which shows that the earlier speed is not remembered. Both values are exact
    // in binary, so plain equality is enough.
    app.updateSpeed = 1.5;
    EXPECT_TRUE(Press(VK_F10_KEY, false, true));
    EXPECT_EQ(app.updateSpeed, 0.25);
    EXPECT_TRUE(Press(VK_F10_KEY, false, true));
    EXPECT_EQ(app.updateSpeed, 1.0);
    EXPECT_TRUE(Press(VK_F10_KEY, false, true));
    EXPECT_EQ(app.updateSpeed, 0.25);

    EXPECT_TRUE(Press(VK_F10_KEY));
    EXPECT_EQ(app.stepMode, 1);
    EXPECT_TRUE(Press(VK_F10_KEY, true));
    EXPECT_EQ(app.stepMode, 0);
    EXPECT_FALSE(Press('Q'));
}

TEST_F(ShellDiagnosticsTest, ScreenshotContinuesTheNumberingAndHoldsTheFrame)
{
    Platform::CreateDirectories(Path("_screenshots"));
    // Numbers 2 and 4 are taken and 3 is free. The next shot must be 5, one above the highest, and
    // not fill the gap. Only the names count, as neither file holds a real image.
    dir.Write("_screenshots/image4.png", "not a real image");
    dir.Write("_screenshots/image2.png", "");
    EXPECT_TRUE(Press(VK_F11_KEY));
    EXPECT_FALSE(Platform::FileExists(Path("_screenshots/image3.png")));
    ASSERT_TRUE(Platform::FileExists(Path("_screenshots/image5.png")));
    EXPECT_TRUE(Press(VK_F11_KEY));
    ASSERT_TRUE(Platform::FileExists(Path("_screenshots/image6.png")));

    std::unique_ptr<ImageLib::Image> shot(ImageLib::LoadImageFile(Path("_screenshots/image5.png"), false));
    ASSERT_TRUE(shot);
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(app.headless->CaptureFrame(frame, w, h));
    ASSERT_EQ(shot->mWidth, w);
    ASSERT_EQ(shot->mHeight, h);
    int differing = 0;
    // The sizes were compared first, so equal indexes mean the same pixel. The mask drops the
    // alpha byte and compares colour only.
    for (size_t i = 0; i < frame.size(); ++i)
        differing += (shot->GetBits()[i] & 0xFFFFFF) != (frame[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(shot->GetBits()[105 * w + 120] & 0xFFFFFF, frame[105 * w + 120] & 0xFFFFFF);
    // Two places with different pattern colours must differ, so a blank shot matching a blank
    // frame would not pass.
    EXPECT_NE(shot->GetBits()[105 * w + 120] & 0xFFFFFF, shot->GetBits()[5 * w + 5] & 0xFFFFFF);
    // The draw surface is the display's again.
    EXPECT_NE(app.ddInterface->GetDrawSurface(), nullptr);
}

TEST_F(ShellDiagnosticsTest, ImageDumpRecreatesItsFolderWithAPageAndFilesPerImage)
{
    dir.Write("_dump/stale.txt", "old");
    EXPECT_TRUE(Press(VK_F11_KEY, true));
    EXPECT_FALSE(Platform::FileExists(Path("_dump/stale.txt")));
    const std::string html = dir.Read("_dump/imagelist.html");
    // A match of rfind at position 0 means that the page starts with this text.
    ASSERT_EQ(html.rfind("<HTML><BODY BGCOLOR=EEEEFF>", 0), 0u);
    EXPECT_NE(html.find("Total Image Allocation: "), std::string::npos);
    EXPECT_NE(html.find("<TD>Totals</TD>"), std::string::npos);

    size_t rows = 0;
    for (size_t at = html.find("<A HREF=img"); at != std::string::npos; at = html.find("<A HREF=img", at + 1))
        ++rows;
    // Without at least one row the loop below would check nothing and still pass.
    ASSERT_GT(rows, 0u);
    for (size_t i = 0; i < rows; ++i) {
        // Row 0 stands for img0000.png and thumb0000.jpg, and the numbering runs on without gaps.
        const std::string image = Orvo::StrFormat("_dump/img%04zu.png", i);
        const std::string thumb = Orvo::StrFormat("_dump/thumb%04zu.jpg", i);
        ASSERT_TRUE(Platform::FileExists(Path(image))) << image;
        std::unique_ptr<ImageLib::Image> t(ImageLib::LoadImageFile(Path(thumb), false));
        ASSERT_TRUE(t) << thumb;
        EXPECT_EQ(t->mWidth, 64);
        EXPECT_EQ(t->mHeight, 64);
    }
}

TEST_F(ShellDiagnosticsTest, ImageDumpNeverWritesThroughALink)
{
    // "_dump" is a link to a folder with a file of its own: the link goes,
    // the folder and its file stay, and a real "_dump" takes the page.
    dir.Write("elsewhere/keep.txt", "keep");
    ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("_dump").c_str()), 0);
    Press(VK_F11_KEY, true);
    EXPECT_EQ(dir.Read("elsewhere/keep.txt"), "keep");
    EXPECT_FALSE(Platform::FileExists(Path("elsewhere/imagelist.html")));
    EXPECT_FALSE(std::filesystem::is_symlink(Path("_dump")));
    EXPECT_TRUE(Platform::FileExists(Path("_dump/imagelist.html")));

    // A link inside the old folder is removed as a link.
    ASSERT_EQ(symlink(Path("elsewhere").c_str(), Path("_dump/inner").c_str()), 0);
    Press(VK_F11_KEY, true);
    EXPECT_EQ(dir.Read("elsewhere/keep.txt"), "keep");
    // symlink_status looks at the link itself, so a link left behind would be found even if its
    // target were gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(Path("_dump/inner"))));

    // A link to a file in its place is refused by the removal: nothing is
    // written, the file stays as it was.
    std::filesystem::remove_all(Path("_dump"));
    dir.Write("target.html", "mine");
    ASSERT_EQ(symlink(Path("target.html").c_str(), Path("_dump").c_str()), 0);
    Press(VK_F11_KEY, true);
    EXPECT_EQ(dir.Read("target.html"), "mine");
}

TEST_F(ShellDiagnosticsTest, F8ShowsVideoStats)
{
    // Boxes are counted relative to this size, so any logged earlier do not matter.
    const size_t before = app.headless->MessageBoxLog().size();
    EXPECT_TRUE(Press(VK_F8_KEY));
    ASSERT_EQ(app.headless->MessageBoxLog().size(), before + 1);
    const Platform::MessageBoxRecord& box = app.headless->MessageBoxLog().back();
    EXPECT_EQ(box.caption, "Video Stats");
    const std::string expectedStart = "3D-Mode is Off (3D is Unsupported on this system)\r\n\r\nNum Images: " +
                                      std::to_string(app.GetImageRegistry()->GetImageCount()) +
                                      "\r\nNum Sounds: 0\r\nVideo Memory: 0/0 KB\r\n";
    // Only the start of the text is compared; whatever follows the video memory line is left open.
    EXPECT_EQ(box.text.substr(0, expectedStart.size()), expectedStart);
}

TEST_F(ShellDiagnosticsTest, AltRWithoutTunableValuesWarnsAndForgetsHeldKeys)
{
    EXPECT_FALSE(Press('R'));  // without Alt: nothing
    const size_t before = app.headless->MessageBoxLog().size();
    // Press clears only the three modifiers, so W being released at the end must be the work of
    // the debug key.
    app.widgetManager->mKeyDown['W'] = true;
    EXPECT_FALSE(Press('R', false, false, true));
    ASSERT_EQ(app.headless->MessageBoxLog().size(), before + 1);
    EXPECT_EQ(app.headless->MessageBoxLog().back().caption, "MODVAL WARNING!");
    EXPECT_NE(app.headless->MessageBoxLog().back().text.find("Files parsed: \r\n  none"), std::string::npos);
    EXPECT_FALSE(app.widgetManager->mKeyDown['W']);
}

}  // namespace
