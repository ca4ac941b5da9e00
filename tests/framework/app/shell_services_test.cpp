// Application services: mute counting and volumes, popups and the
// screen-saver log, web addresses, shared images and cursors.
#include <gtest/gtest.h>

#include <memory>

#include "framework/graphics/dd_image.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "framework/graphics/image_registry.hpp"
#include "framework/sound/music_interface.hpp"
#include "platform/files/files.hpp"
#include "tests/framework/app/shell_test_support.hpp"
#include "tests/support/working_folder.hpp"

using namespace Orvo;
using ShellTest::TestApp;

namespace {

// Records the volume the application gives the music.
class VolumeMusic : public MusicInterface {
public:
    void SetVolume(double volume) override { lastVolume = volume; }
    double lastVolume = -1;
};

class ShellServicesTest : public ::testing::Test {
protected:
    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
};

// The application started with a 16x16 image as its pointer cursor, drawn
// by the software cursor into the frame, and the pointer in the window; the
// image is taken back before it goes.
struct SoftwareCursorApp {
    explicit SoftwareCursorApp(const TestSupport::TempDir& dir) : app(dir)
    {
        app.Init();
        cursor = std::make_unique<DDImage>(app.ddInterface);
        cursor->Create(16, 16);
        app.cursorImages[CURSOR_POINTER] = cursor.get();
        app.mouseInWindow = true;
        app.EnableCustomCursors(true);
    }
    ~SoftwareCursorApp()
    {
        app.cursorImages[CURSOR_POINTER] = nullptr;
        app.EnforceCursor();
    }
    TestApp app;
    std::unique_ptr<DDImage> cursor;
};

TEST_F(ShellServicesTest, MuteCountsNestAndUnmuteNeverGoesNegative)
{
    TestApp app(dir);
    auto* music = new VolumeMusic();
    app.musicInterface = music;
    app.SetMusicVolume(0.6);
    EXPECT_DOUBLE_EQ(music->lastVolume, 0.6);
    app.Mute(true);
    app.Mute(true);
    app.Unmute(true);
    EXPECT_TRUE(app.IsMuted());
    EXPECT_DOUBLE_EQ(music->lastVolume, 0.0);
    // A volume set while muted is kept and heard after the unmute.
    app.SetMusicVolume(0.3);
    EXPECT_DOUBLE_EQ(music->lastVolume, 0.0);
    app.Unmute(true);
    EXPECT_FALSE(app.IsMuted());
    EXPECT_DOUBLE_EQ(music->lastVolume, 0.3);
    music->lastVolume = -1;
    app.Unmute(true);  // at zero: counts unchanged, volumes re-applied
    EXPECT_EQ(app.muteCount, 0);
    EXPECT_EQ(app.autoMuteCount, 0);
    EXPECT_DOUBLE_EQ(music->lastVolume, 0.3);
    // A user's unmute does not eat the focus-loss part.
    app.Mute(true);
    app.Unmute(false);
    EXPECT_EQ(app.muteCount, 0);
    EXPECT_EQ(app.autoMuteCount, 0);
}

TEST_F(ShellServicesTest, SetMasterVolumeLeavesTheEffectsVolumeSetting)
{
    TestApp app(dir);
    app.sfxVolume = 0.7;
    app.SetMasterVolume(0.2);
    EXPECT_DOUBLE_EQ(app.sfxVolume, 0.7);
}

TEST_F(ShellServicesTest, PopupsShowAFatalBoxAndScreenSaverModeLogsInstead)
{
    TestApp app(dir);
    app.Init();
    app.Popup("Broken data");
    ASSERT_EQ(app.headless->MessageBoxLog().size(), 1u);
    EXPECT_EQ(app.headless->MessageBoxLog()[0].caption, "FATAL ERROR");
    EXPECT_EQ(app.headless->MessageBoxLog()[0].text, "Broken data");
    EXPECT_EQ(app.MsgBox(std::string("Keep?"), std::string("Q"), Platform::MsgBox::YesNo), Platform::MsgBox::IdYes);

    {
        TestSupport::WorkingFolder cwd;
        ASSERT_TRUE(cwd.Enter(dir.Path()));
        app.screenSaverMode = true;
        app.Popup("first");
        EXPECT_EQ(app.MsgBox(std::string("second"), std::string("c"), 0), 1);
    }
    EXPECT_EQ(app.headless->MessageBoxLog().size(), 2u);
    const std::string log = dir.Read("ScrError.txt");
    EXPECT_EQ(log.rfind("first ", 0), 0u);
    EXPECT_NE(log.find("\nsecond "), std::string::npos);
}

TEST_F(ShellServicesTest, OnlyHttpAddressesAreOpened)
{
    TestApp app(dir);
    app.Init();
    EXPECT_FALSE(app.OpenURL("file:///etc/passwd", false));
    EXPECT_FALSE(app.urlPending);
    EXPECT_FALSE(app.OpenURL("javascript:alert(1)", false));
    EXPECT_TRUE(app.OpenURL("https://example.com/update", true));
    EXPECT_TRUE(app.urlPending);
    EXPECT_TRUE(app.OpenURL("https://example.com/update", true));  // already under way
    EXPECT_EQ(app.headless->OpenedUrls(), std::vector<std::string>{"https://example.com/update"});
    // The browser taking the focus means it opened; the application ends.
    app.headless->InjectActivate(false);
    app.Steps(10);
    EXPECT_FALSE(app.urlPending);
    EXPECT_TRUE(app.shutdown);
}

TEST_F(ShellServicesTest, SharedImagesAreFoundByNameInAnyCase)
{
    TestApp app(dir);
    app.Init();
    bool isNew = false;
    SharedImageHandle a = app.GetSharedImage("!Made", "", &isNew);
    EXPECT_TRUE(isNew);
    ASSERT_NE(a.Get(), nullptr);
    SharedImageHandle b = app.GetSharedImage("!MADE", "", &isNew);
    EXPECT_FALSE(isNew);
    EXPECT_EQ(a.Get(), b.Get());
    SharedImageHandle missing = app.GetSharedImage("no/such/file.png", "", &isNew);
    EXPECT_TRUE(isNew);
    EXPECT_EQ(missing.Get(), nullptr);
}

TEST_F(ShellServicesTest, ImageCursorsReplaceTheSystemCursorOnlyWhenAllowed)
{
    TestApp app(dir);
    app.Init();
    DDImage cursor(app.ddInterface);
    cursor.Create(16, 16);
    app.cursorImages[CURSOR_POINTER] = &cursor;
    app.mouseInWindow = true;
    app.EnforceCursor();
    EXPECT_TRUE(app.cursorShown);
    EXPECT_EQ(app.ddInterface->cursorImage, nullptr);
    app.EnableCustomCursors(true);
    EXPECT_FALSE(app.cursorShown);
    EXPECT_EQ(app.ddInterface->cursorImage, &cursor);
    EXPECT_EQ(app.headless->CurrentCursorShape(), Platform::CursorShape::Hidden);
    app.SetCursor(CURSOR_HAND);  // no image for the hand
    EXPECT_TRUE(app.cursorShown);
    EXPECT_EQ(app.ddInterface->cursorImage, nullptr);
    EXPECT_EQ(app.headless->CurrentCustomCursor(), app.handCursor);
    app.cursorImages[CURSOR_POINTER] = nullptr;
}

TEST_F(ShellServicesTest, TheSoftwareCursorMovesAtOnceOnlyWhenNoPresentIsClose)
{
    SoftwareCursorApp rig(dir);
    TestApp& app = rig.app;

    // Just presented: the move waits for the next present.
    app.nextDrawTick = Platform::TickCount();
    app.pointerX = 100;
    app.pointerY = 90;
    app.cursorMoved = true;
    const int presents = app.headless->PresentCount();
    app.MoveSoftwareCursor();
    EXPECT_EQ(app.headless->PresentCount(), presents);
    EXPECT_EQ(app.ddInterface->cursorX, 100);
    EXPECT_EQ(app.ddInterface->cursorY, 90);
    EXPECT_TRUE(app.cursorMoved);

    // A refresh period and 5 ms later no present is close: it moves now.
    Platform::AdvanceVirtualClock(app.ddInterface->millisecondsPerFrame + 6);
    app.MoveSoftwareCursor();
    EXPECT_GT(app.headless->PresentCount(), presents);
    EXPECT_FALSE(app.cursorMoved);
}

// The cursor thread only looks every 10 ms: the step that sees the pointer
// elsewhere moves the cursor without waiting for it, so that where a frame
// shows the cursor never depends on when the thread ran.
TEST_F(ShellServicesTest, TheStepThatSeesThePointerMoveMovesTheCursorWithoutTheThreadsFlag)
{
    SoftwareCursorApp rig(dir);
    TestApp& app = rig.app;
    DDInterface& display = *app.ddInterface;

    // A quiet screen: moved at once, with no flag set.
    Platform::AdvanceVirtualClock(display.millisecondsPerFrame + 6);
    app.pointerX = 100;
    app.pointerY = 90;
    int presents = app.headless->PresentCount();
    app.MoveSoftwareCursor();
    EXPECT_EQ(display.drawnCursorX, 100);
    EXPECT_EQ(display.drawnCursorY, 90);
    EXPECT_GT(app.headless->PresentCount(), presents);

    // The thread's flag for the same move, coming late, changes nothing.
    app.cursorMoved = true;
    presents = app.headless->PresentCount();
    app.MoveSoftwareCursor();
    EXPECT_EQ(app.headless->PresentCount(), presents);
    EXPECT_FALSE(app.cursorMoved);

    // Away and back before the next present: the cursor stays where it is
    // drawn, and the present draws it there.
    app.nextDrawTick = Platform::TickCount();
    app.pointerX = 300;
    app.MoveSoftwareCursor();
    EXPECT_EQ(display.cursorX, 300);
    EXPECT_EQ(display.drawnCursorX, 100);
    app.pointerX = 100;
    app.MoveSoftwareCursor();
    EXPECT_EQ(display.cursorX, 100);
    EXPECT_EQ(display.cursorY, 90);
    EXPECT_FALSE(app.cursorMoved);
}

}  // namespace
