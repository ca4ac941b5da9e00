// The application's settings in the settings store: value names with sub
// keys, typed reads, and the values StoreSettings and RestoreSettings keep.
#include <gtest/gtest.h>

#include <climits>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "framework/graphics/d3d_interface.hpp"
#include "framework/graphics/dd_interface.hpp"
#include "tests/framework/app/shell_test_support.hpp"

using namespace Orvo;
using ShellTest::TestApp;

namespace {

class SettingsRegistryTest : public ::testing::Test {
protected:
    ShellTest::VirtualClock clock;
    TestSupport::TempDir dir;
};

TEST_F(SettingsRegistryTest, NamesWithBackslashesAddressSubKeysSplitAtTheLastOne)
{
    TestApp app(dir);
    ASSERT_TRUE(app.RegistryWriteString("Test3D\\RuntimeError", "no device"));
    ASSERT_TRUE(app.RegistryWriteInteger("A\\B\\Value", 7));
    Platform::SettingValue v;
    ASSERT_TRUE(app.store->GetValue("SOFTWARE\\OrvoTest\\Shell\\Test3D", "RuntimeError", v));
    EXPECT_EQ(std::string(v.data.begin(), v.data.end()), "no device");  // no terminator stored
    EXPECT_EQ(v.type, uint32_t(REG_SZ));
    ASSERT_TRUE(app.store->GetValue("SOFTWARE\\OrvoTest\\Shell\\A\\B", "Value", v));
    EXPECT_EQ(v.type, uint32_t(REG_DWORD));
    int value = 0;
    EXPECT_TRUE(app.RegistryReadInteger("A\\B\\Value", &value));
    EXPECT_EQ(value, 7);
    app.RegistryEraseValue("A\\B\\Value");
    value = 3;
    EXPECT_FALSE(app.RegistryReadInteger("A\\B\\Value", &value));
    EXPECT_EQ(value, 3);  // unchanged on failure
}

TEST_F(SettingsRegistryTest, TypedReadsRejectOtherTypesAndNeverOverrunTheBuffer)
{
    TestApp app(dir);
    ASSERT_TRUE(app.RegistryWriteString("MusicVolume", "85"));
    int value = -1;
    EXPECT_FALSE(app.RegistryReadInteger("MusicVolume", &value));
    EXPECT_EQ(value, -1);
    bool flag = true;
    EXPECT_FALSE(app.RegistryReadBoolean("MusicVolume", &flag));

    ASSERT_TRUE(app.RegistryWriteString("Name", "abcdef"));
    uint8_t buffer[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    int type = 0;
    int size = 4;
    EXPECT_FALSE(app.RegistryGetRaw("Name", &type, buffer, &size));
    EXPECT_EQ(buffer[0], 0xEE);  // nothing written into a buffer too small
    size = 8;
    ASSERT_TRUE(app.RegistryGetRaw("Name", &type, buffer, &size));
    EXPECT_EQ(size, 6);
    EXPECT_EQ(buffer[6], 0xEE);
    std::string text;
    EXPECT_TRUE(app.RegistryReadString("Name", &text));
    EXPECT_EQ(text, "abcdef");
    EXPECT_FALSE(app.RegistryReadString("Name", &text, 3));  // longer than allowed
}

TEST_F(SettingsRegistryTest, AnEmptyKeyMakesEveryOperationFailAndAFailedWriteReportsIt)
{
    TestApp app(dir);
    app.registryKey.clear();
    EXPECT_FALSE(app.RegistryWriteInteger("X", 1));
    int value = 0;
    EXPECT_FALSE(app.RegistryReadInteger("X", &value));
    app.RegistryEraseValue("X");
    EXPECT_TRUE(dir.Read("settings.dat").empty());

    // A settings file that cannot be written: the write reports failure.
    dir.Write("blocker", "x");
    Platform::SettingsStore blocked(dir.File("blocker/settings.dat"));
    app.registryKey = "K";
    app.SetSettingsStore(&blocked);
    EXPECT_FALSE(app.RegistryWriteInteger("X", 1));
    app.SetSettingsStore(app.store.get());
}

TEST_F(SettingsRegistryTest, ShutdownWritesTheNineValuesAndTheNextRunRestoresThem)
{
    {
        TestApp app(dir);
        app.Init();
        int inProgress = -1;
        ASSERT_TRUE(app.RegistryReadInteger("InProgress", &inProgress));
        EXPECT_EQ(inProgress, 1);  // set while the program runs
        app.musicVolume = 0.5;
        app.sfxVolume = 0.6;
        app.Mute(false);
        app.Mute(true);  // focus loss does not count as the user's mute
        app.SwitchScreenMode(false);
        app.preferredX = 120;
        app.preferredY = 80;
        app.customCursors = true;
        app.waitForVSync = true;
        app.Shutdown();
    }
    TestApp reader(dir);
    const std::pair<const char*, int> expected[] = {
        {"MusicVolume", 50}, {"SfxVolume", 60}, {"Muted", 1},       {"ScreenMode", 1},   {"PreferredX", 120},
        {"PreferredY", 80},  {"CustomCursors", 1}, {"InProgress", 0}, {"WaitForVSync", 1},
    };
    for (const auto& [name, value] : expected) {
        int read = -1;
        EXPECT_TRUE(reader.RegistryReadInteger(name, &read)) << name;
        EXPECT_EQ(read, value) << name;
    }

    TestApp again(dir);
    again.Init();
    EXPECT_DOUBLE_EQ(again.musicVolume, 0.5);
    EXPECT_DOUBLE_EQ(again.sfxVolume, 0.6);
    EXPECT_EQ(again.muteCount - again.autoMuteCount, 1);  // muted by the user
    EXPECT_FALSE(again.windowed);
    EXPECT_EQ(again.preferredX, 120);
    EXPECT_TRUE(again.customCursors);
    EXPECT_TRUE(again.waitForVSync);
    EXPECT_TRUE(again.lastRunCompleted);
}

TEST_F(SettingsRegistryTest, RestoreKeepsDefaultsForMissingOrMistypedValuesAndClampsMuted)
{
    {
        TestApp writer(dir);
        writer.RegistryWriteString("MusicVolume", "20");
        writer.RegistryWriteInteger("Muted", 5);
        writer.RegistryWriteInteger("InProgress", 1);  // the last run did not finish
    }
    TestApp app(dir);
    app.RestoreSettings();
    EXPECT_TRUE(app.settingsRestored);
    EXPECT_DOUBLE_EQ(app.musicVolume, 0.85);
    EXPECT_DOUBLE_EQ(app.sfxVolume, 0.85);
    EXPECT_EQ(app.muteCount, 1);
    EXPECT_FALSE(app.lastRunCompleted);
    EXPECT_EQ(app.preferredX, -1);
}

// A stored window position is a number from a file: one beyond any desktop
// places the window four pixels inside the work area (a sum of it with the
// window's size would overflow), as a position just past the edge does.
TEST_F(SettingsRegistryTest, AStoredPositionBeyondAnyDesktopPlacesTheWindowInside)
{
    struct Case {
        int stored, x, y;
    };
    const Case cases[] = {{INT_MAX, 1920 - 4 - 640, 1040 - 4 - 480}, {INT_MIN, 4, 4}, {INT_MAX - 100, 1276, 556}};
    for (const Case& c : cases) {
        {
            TestApp writer(dir);
            writer.RegistryWriteInteger("ScreenMode", 0);
            writer.RegistryWriteInteger("PreferredX", c.stored);
            writer.RegistryWriteInteger("PreferredY", c.stored);
        }
        TestApp app(dir);
        app.Init();
        ASSERT_TRUE(app.windowed);
        const Platform::WindowPlacement p = app.headless->Placement();
        EXPECT_EQ(p.x, c.x) << c.stored;
        EXPECT_EQ(p.y, c.y) << c.stored;
    }
}

TEST_F(SettingsRegistryTest, TheStringTableOverridesTheKeyAndScreenSaverModeLeavesInProgress)
{
    {
        TestApp app(dir);
        app.SetString("RegistryKey", L"Other\\Key");
        app.screenSaverMode = true;
        app.RestoreSettings();
        EXPECT_EQ(app.registryKey, "Other\\Key");
        Platform::SettingValue v;
        EXPECT_FALSE(app.store->GetValue("SOFTWARE\\Other\\Key", "InProgress", v));
    }
}

// Two games sharing the settings, each changing one value while both run:
// each writes at its end only what it changed, so both changes stay; a
// value missing at their start is written then only when no other program
// has stored it meanwhile.
TEST_F(SettingsRegistryTest, TwoGamesChangingDifferentSettingsBothKeepTheirChange)
{
    TestApp other(dir);
    other.RestoreSettings();
    other.StoreSettings();
    other.RegistryWriteInteger("SfxVolume", 40);
    other.RegistryEraseValue("Muted");
    TestApp first(dir);
    TestApp second(dir);
    first.RestoreSettings();
    second.RestoreSettings();
    first.musicVolume = 0.3;
    second.preferredX = 200;
    other.RegistryWriteInteger("Muted", 1);  // stored by a third game meanwhile
    second.StoreSettings();
    first.StoreSettings();
    // The second game changes the music again after the first stored it: a
    // second store of the first leaves it alone.
    second.musicVolume = 0.1;
    second.StoreSettings();
    first.StoreSettings();

    TestApp reader(dir);
    const std::pair<const char*, int> expected[] = {
        {"MusicVolume", 10}, {"SfxVolume", 40},      {"Muted", 1},       {"ScreenMode", 0},   {"PreferredX", 200},
        {"PreferredY", -1},  {"CustomCursors", 0}, {"InProgress", 0}, {"WaitForVSync", 0},
    };
    for (const auto& [name, value] : expected) {
        int read = -7;
        EXPECT_TRUE(reader.RegistryReadInteger(name, &read)) << name;
        EXPECT_EQ(read, value) << name;
    }
}

// Another program holds the settings file's lock when the game ends and
// after (on the lock wait clock, no real sleeps): the end waits no more
// than a moment, keeps the changes in the journal beside the file, and the
// next start writes them, keeping what another program wrote meanwhile.
TEST_F(SettingsRegistryTest, SettingsStoredAtTheEndNeverWaitLongAndAreWrittenAtTheNextStart)
{
    TestApp app(dir);
    app.RestoreSettings();
    app.musicVolume = 0.25;
    app.preferredX = 200;
    const int holder = open((dir.File("settings.dat") + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
    int64_t now = 0;
    Platform::SetLockWaitClock({[&] { return now; }, [&](int ms) { now += ms; }});
    app.StoreSettings();
    EXPECT_LE(now, 5000);
    // The end stores once more (the shutdown's, then the start's): the
    // lock found held once, it is not waited for again.
    const int64_t again = now;
    app.StoreSettings();
    EXPECT_LE(now - again, 100) << "the second store at the end waited for the lock again";
    Platform::SetLockWaitClock({});
    EXPECT_TRUE(Platform::FileExists(dir.File("settings.dat.journal")));
    close(holder);
    TestApp other(dir);
    EXPECT_TRUE(other.RegistryWriteInteger("Test3D\\Runs", 40));
    int value = -1;
    ASSERT_TRUE(other.RegistryReadInteger("InProgress", &value));
    EXPECT_EQ(value, 1) << "not yet written";

    // A demo played meanwhile leaves the journal and the file as they are.
    {
        TestApp demo(dir);
        demo.playingDemo = true;
        demo.RestoreSettings();
        EXPECT_TRUE(Platform::FileExists(dir.File("settings.dat.journal"))) << "a demo played";
        TestApp reader(dir);
        value = -1;
        reader.RegistryReadInteger("PreferredX", &value);
        EXPECT_NE(value, 200) << "a demo played wrote the journal";
    }

    TestApp next(dir);
    next.RestoreSettings();
    EXPECT_FALSE(Platform::FileExists(dir.File("settings.dat.journal")));
    EXPECT_DOUBLE_EQ(next.musicVolume, 0.25);
    EXPECT_EQ(next.preferredX, 200);
    ASSERT_TRUE(next.RegistryReadInteger("Test3D\\Runs", &value));
    EXPECT_EQ(value, 40);
    EXPECT_TRUE(next.lastRunCompleted);
}

// A value applied at the start (a game's player's own volume) is no change
// of that run: game Y, whose player never touched the music volume, does
// not write the one it plays at over game X's.
TEST_F(SettingsRegistryTest, AValueAppliedAtTheStartIsNotWrittenAtTheEnd)
{
    TestApp x(dir);
    x.RestoreSettings();
    TestApp y(dir);
    y.RestoreSettings();
    y.SetMusicVolume(0.5);
    y.SettingsAppliedAtStart();
    y.preferredX = 120;
    x.musicVolume = 0.83;
    x.StoreSettings();
    y.StoreSettings();
    TestApp reader(dir);
    int value = -1;
    ASSERT_TRUE(reader.RegistryReadInteger("MusicVolume", &value));
    EXPECT_EQ(value, 83);
    ASSERT_TRUE(reader.RegistryReadInteger("PreferredX", &value));
    EXPECT_EQ(value, 120);
    // Changed again later in the run, it is written.
    y.SetMusicVolume(0.6);
    y.StoreSettings();
    ASSERT_TRUE(reader.RegistryReadInteger("MusicVolume", &value));
    EXPECT_EQ(value, 60);
}

// A setting written while the game runs (a 2D/3D switch, or the 3D
// renderer's error through the writer the application installs for it)
// while another program holds the lock for 40 s: the write waits at most a
// moment, the update loop writes it once the lock goes, and one still
// pending at the end is written by the settings stored then.
TEST_F(SettingsRegistryTest, ASettingWrittenInPlayNeverWaitsForAHeldLockAndIsNotLost)
{
    struct Case {
        bool rendererError;
        bool updatesAfterRelease;
    };
    for (const Case c : {Case{false, true}, Case{false, false}, Case{true, true}, Case{true, false}}) {
        SCOPED_TRACE(testing::Message() << "renderer error " << c.rendererError << ", updates after release "
                                        << c.updatesAfterRelease);
        unlink(dir.File("settings.dat").c_str());
        TestApp app(dir);
        app.RestoreSettings();
        const int holder = open((dir.File("settings.dat") + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(holder, 0);
        ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
        int64_t now = 0, waited = 0;
        bool held = true;
        auto release = [&] {
            if (held)
                close(holder);
            held = false;
        };
        Platform::SetLockWaitClock({[&] { return now; },
                                    [&](int ms) {
                                        now += ms;
                                        waited += ms;
                                        if (now >= 40000)
                                            release();
                                    }});
        // The value as another program reads it from the file.
        const auto inFile = [&](std::string& out) {
            Platform::SettingsStore fresh(dir.File("settings.dat"));
            Platform::SettingValue value;
            const bool found = c.rendererError
                                   ? fresh.GetValue("SOFTWARE\\OrvoTest\\Shell\\Test3D", "RuntimeError", value)
                                   : fresh.GetValue("SOFTWARE\\OrvoTest\\Shell", "Is3D", value);
            out.assign(value.data.begin(), value.data.end());
            return found;
        };
        std::string expected;
        if (c.rendererError) {
            EXPECT_TRUE(CheckDXError("SetTexture", int32_t(0x887601C2u)));
            expected = "SetTexture: DDERR_SURFACELOST";
        } else {
            EXPECT_TRUE(app.RegistryWriteBoolean("Is3D", c.updatesAfterRelease));
            expected = std::string{char(c.updatesAfterRelease ? 1 : 0), 0, 0, 0};
        }
        EXPECT_LE(waited, 500);
        std::string stored;
        EXPECT_FALSE(inFile(stored));
        if (c.updatesAfterRelease) {
            for (; now < 42000; now += 16) {
                if (now >= 40000)
                    release();
                app.UpdateFrames();
            }
            EXPECT_FALSE(app.store->HasPending());
        } else {
            now = 39000;
            app.StoreSettings();
        }
        Platform::SetLockWaitClock({});
        release();
        ASSERT_TRUE(inFile(stored));
        EXPECT_EQ(stored, expected);
    }
    gD3DErrorText.clear();
}

}  // namespace
