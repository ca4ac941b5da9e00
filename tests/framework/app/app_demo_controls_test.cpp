// The application's demo playback controls on the headless window system:
// the jump dialogs run modally with scripted window input, the typed time is
// remembered in the settings store, the application stands still while a
// dialog is open, and the sound switch keeps the volumes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "framework/app/demo_dialogs.hpp"
#include "framework/sound/music_interface.hpp"
#include "framework/widgets/widget_manager.hpp"
#include "platform/window/keys.hpp"
#include "tests/framework/app/shell_test_support.hpp"
#include "tests/framework/widgets/widget_test_support.hpp"

using namespace Orvo;

namespace {

const char kKey[] = "SOFTWARE\\OrvoTest\\Shell";

class VolumeMusic : public MusicInterface {
public:
    void SetVolume(double volume) override { lastVolume = volume; }
    double lastVolume = -1;
};

class AppDemoControlsTest : public ::testing::Test {
protected:
    void Start()
    {
        app.Init();
        ASSERT_FALSE(app.shutdown);
        app.demoEndTick = 50000;
    }
    void TypeAndEnter(const std::string& text)
    {
        if (!text.empty())
            app.headless->InjectText(text);
        app.headless->InjectKeyPress(Platform::Vk::Return);
    }
    std::optional<std::string> StoredJumpTime(const std::string& key = kKey)
    {
        Platform::SettingValue value;
        if (!app.store->GetValue(key, "DemoJumpTime", value))
            return std::nullopt;
        EXPECT_EQ(value.type, Platform::SettingType::String);
        return std::string(value.data.begin(), value.data.end());
    }
    // A double click (or a single click) at a logical screen position; the
    // headless window shows the screen unscaled.
    void InjectClick(int x, int y, bool twice)
    {
        int wx = x, wy = y;
        app.widgetManager->RemapMouse(wx, wy);
        ASSERT_EQ(wx, x);
        ASSERT_EQ(wy, y);
        app.headless->InjectMouseMove(x, y);
        app.headless->InjectMouseButton(1, true, x, y);
        app.headless->InjectMouseButton(1, false, x, y);
        if (twice) {
            app.headless->InjectMouseButton(1, true, x, y, true);
            app.headless->InjectMouseButton(1, false, x, y);
        }
    }
    // The centre of a line of the marker list as the application will show
    // it: the same dialog, placed the same way.
    Point MarkerLine(int index)
    {
        JumpPointListDialog probe(
            BuildDemoJumpList(app.demoJumpPoints, app.updateCount, app.demoEndTick, app.frameTime), app.updateCount);
        probe.PlaceOnScreen(app.widgetManager->mWidth, app.widgetManager->mHeight);
        ListBoxWidget* list = probe.GetList();
        EXPECT_LT(index, list->GetItemCount());
        const Rect r = list->GetItemRect(index);
        return Point{probe.mX + list->mX + r.mX + r.mWidth / 2, probe.mY + list->mY + r.mY + r.mHeight / 2};
    }
    void InjectAltF4()
    {
        app.headless->InjectKeyDown(Platform::Vk::Menu);
        app.headless->InjectKeyDown(Platform::Vk::F4);
        app.headless->InjectKeyUp(Platform::Vk::F4);
        app.headless->InjectKeyUp(Platform::Vk::Menu);
    }

    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
    ShellTest::TestApp app{dir};
};

TEST_F(AppDemoControlsTest, TheTypedTimeCountsBackFromTheEndAndIsRememberedSelected)
{
    Start();
    ASSERT_TRUE(app.store->CreateKey(kKey));
    app.nextDrawTick = 0;
    TypeAndEnter("2:00");
    app.ShowJumpToTime();
    EXPECT_EQ(app.demoJumpTarget, 50000 - 121 * 1000 / 10);
    EXPECT_EQ(app.demoJumpTarget, 37900);
    EXPECT_EQ(app.nextDrawTick.load(), Platform::TickCount());
    EXPECT_EQ(StoredJumpTime(), std::string("2:00", 5));  // with its terminating NUL

    // The remembered time comes back selected: typing replaces it...
    TypeAndEnter("1:30");
    app.ShowJumpToTime();
    EXPECT_EQ(app.demoJumpTarget, 50000 - 91 * 100);
    // ...and Enter alone takes it as it is.
    app.demoJumpTarget = 0;
    TypeAndEnter("");
    app.ShowJumpToTime();
    EXPECT_EQ(app.demoJumpTarget, 50000 - 91 * 100);
    EXPECT_EQ(StoredJumpTime(), std::string("1:30", 5));
}

TEST_F(AppDemoControlsTest, WithoutASettingsKeyTheFieldStartsEmptyAndNothingIsStored)
{
    Start();
    // A time remembered under the application's own key is not seen through
    // another key.
    ASSERT_TRUE(app.store->SetValue(kKey, "DemoJumpTime", Platform::SettingType::String, "3:00", 5));
    for (const std::string registryKey : {"OrvoTest\\Missing", ""}) {
        app.registryKey = registryKey;
        app.demoJumpTarget = 0;
        TypeAndEnter("");
        app.ShowJumpToTime();
        EXPECT_EQ(app.demoJumpTarget, 50000 - 100) << registryKey;
        EXPECT_FALSE(app.store->KeyExists("SOFTWARE\\OrvoTest\\Missing")) << registryKey;
        EXPECT_FALSE(StoredJumpTime("SOFTWARE")) << registryKey;
    }
    EXPECT_EQ(StoredJumpTime(), std::string("3:00", 5));
}

TEST_F(AppDemoControlsTest, AStoredTimeIsReadToItsEndAndCutToTheFieldsLimit)
{
    Start();
    ASSERT_TRUE(app.store->SetValue(kKey, "DemoJumpTime", Platform::SettingType::String, "0:10\0junk", 9));
    TypeAndEnter("");
    app.ShowJumpToTime();
    EXPECT_EQ(app.demoJumpTarget, 50000 - 11 * 100);

    const std::string longValue(2000, '5');
    ASSERT_TRUE(app.store->SetValue(kKey, "DemoJumpTime", Platform::SettingType::String, longValue.data(),
                                    longValue.size()));
    TypeAndEnter("");
    app.ShowJumpToTime();
    EXPECT_EQ(StoredJumpTime(), std::string(500, '5') + std::string(1, '\0'));
}

TEST_F(AppDemoControlsTest, ADoubleClickedMarkerBecomesTheJumpTarget)
{
    Start();
    app.demoJumpPoints = {{"past", 100}, {"now", 200}, {"boss", 300}, {"end", 400000}};
    app.updateCount = 200;
    app.demoEndTick = 500000;
    const Point end = MarkerLine(1);
    InjectClick(end.mX, end.mY, true);
    app.nextDrawTick = 0;
    app.ShowJumpPointList();
    EXPECT_EQ(app.demoJumpTarget, 400000);
    EXPECT_EQ(app.nextDrawTick.load(), Platform::TickCount());
    EXPECT_EQ(app.updateCount, 200);
}

TEST_F(AppDemoControlsTest, ASingleClickOnAMarkerOnlySelectsIt)
{
    Start();
    app.demoJumpPoints = {{"boss", 300}, {"end", 400000}};
    app.demoEndTick = 500000;
    const Point boss = MarkerLine(0);
    InjectClick(boss.mX, boss.mY, false);
    InjectAltF4();  // closes the dialog
    app.ShowJumpPointList();
    EXPECT_EQ(app.demoJumpTarget, 0);
    EXPECT_FALSE(app.shutdown);
}

// Ends itself on its third update.
class TimedDialog : public JumpToTimeDialog {
public:
    TimedDialog() : JumpToTimeDialog("") {}
    void Update() override
    {
        JumpToTimeDialog::Update();
        if (++updates == 3)
            EndDialog();
    }
    int updates = 0;
};

TEST_F(AppDemoControlsTest, TheApplicationStandsStillWhileADialogIsOpen)
{
    Start();
    OrvoTest::Log log;
    OrvoTest::LogWidget field(&log, "field", 0, 0, app.width, app.height);
    app.widgetManager->AddWidget(&field);
    app.widgetManager->SetFocus(&field);
    app.updateCount = 77;
    app.messageQueue.clear();
    log.clear();

    app.headless->InjectMouseMove(600, 450);
    app.headless->InjectMouseButton(1, true, 600, 450);
    app.headless->InjectMouseButton(1, false, 600, 450);
    app.headless->InjectText("q");
    app.headless->InjectActivate(false);
    TimedDialog dialog;
    RunDemoDialog(app, dialog);

    // The typed key went to the dialog; the application's widgets got
    // nothing, not even an update; other messages were queued as usual.
    EXPECT_EQ(dialog.updates, 3);
    EXPECT_EQ(dialog.GetEdit()->GetText(), "q");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(app.updateCount, 77);
    bool activateQueued = false;
    for (const QueuedMessage& m : app.messageQueue) {
        const auto kind = Platform::MessageKind(m.message);
        EXPECT_FALSE(Platform::IsMouseMessage(kind) || Platform::IsKeyMessage(kind)) << m.message;
        activateQueued = activateQueued || kind == Platform::MessageKind::ActivateApp;
    }
    EXPECT_TRUE(activateQueued);
    EXPECT_EQ(app.widgetManager->mFocusWidget, &field);

    // The dialog was shown in the frame, and the screen under it is redrawn
    // next.
    std::vector<uint32_t> frame;
    int w = 0, h = 0;
    ASSERT_TRUE(app.headless->CaptureFrame(frame, w, h));
    ASSERT_EQ(w, app.width);
    // The caption bar's colour (10, 36, 106), within the display's rounding.
    const uint32_t caption = frame[size_t((dialog.mY + 5) * w + dialog.mX + 10)];
    EXPECT_NEAR(int((caption >> 16) & 0xFF), 10, 2);
    EXPECT_NEAR(int((caption >> 8) & 0xFF), 36, 2);
    EXPECT_NEAR(int(caption & 0xFF), 106, 2);
    EXPECT_TRUE(field.mDirty);
    app.widgetManager->RemoveWidget(&field);
}

TEST_F(AppDemoControlsTest, ClosingTheWindowClosesTheDialogAndReachesTheApplication)
{
    Start();
    ASSERT_TRUE(app.store->CreateKey(kKey));
    app.messageQueue.clear();
    app.headless->InjectText("9");
    app.headless->InjectClose();
    app.ShowJumpToTime();
    EXPECT_EQ(app.demoJumpTarget, 0);
    EXPECT_FALSE(StoredJumpTime());
    ASSERT_FALSE(app.messageQueue.empty());
    EXPECT_EQ(app.messageQueue.back().message, uint32_t(Platform::MessageKind::Close));
}

TEST_F(AppDemoControlsTest, TheSoundSwitchSilencesAndGivesTheVolumesBack)
{
    auto* music = new VolumeMusic();  // the application deletes it
    app.musicInterface = music;
    app.SetMusicVolume(0.5);
    app.SetSfxVolume(0.7);

    app.ToggleDemoSound();
    EXPECT_EQ(app.GetMusicVolume(), 0.0);
    EXPECT_EQ(music->lastVolume, 0.0);
    EXPECT_EQ(app.savedMusicVolume, 0.5);
    EXPECT_EQ(app.GetSfxVolume(), 0.0);
    EXPECT_EQ(app.savedSfxVolume, 0.7);

    app.ToggleDemoSound();
    EXPECT_EQ(app.GetMusicVolume(), 0.5);
    EXPECT_EQ(music->lastVolume, 0.5);
    EXPECT_EQ(app.GetSfxVolume(), 0.7);

    // Each channel switches on its own: a silent one gets its kept volume.
    app.SetMusicVolume(0.0);
    app.ToggleDemoSound();
    EXPECT_EQ(app.GetMusicVolume(), 0.5);
    EXPECT_EQ(app.GetSfxVolume(), 0.0);
}

}  // namespace
