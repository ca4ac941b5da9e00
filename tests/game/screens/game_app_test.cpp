#include "game/screens/game_app.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "platform/files/settings_store.hpp"

#include "framework/rasterizer/span_types.hpp"
#include "game/screens/base_menu.hpp"
#include "game/screens/intro_splash.hpp"
#include "game/effects/builtin_presets.hpp"
#include "game/world/res_ids.hpp"
#include "game/world/sound_table.hpp"
#include "platform/files/files.hpp"
#include "platform/window/window.hpp"
#include "tests/game/screens/screens_test_support.hpp"

namespace {

using namespace Orvo;
using ScreensTest::DataFolder;
using ScreensTest::TestGameApp;

TEST(GameApp, TakesItsSizeAndNameFromTheConfigurationAndFillsTheSpanTable)
{
    DataFolder folder;
    TestGameApp app(folder);
    EXPECT_TRUE(app.ConfigError().empty()) << app.ConfigError();
    EXPECT_EQ(app.width, 800);
    EXPECT_EQ(app.height, 600);
    EXPECT_EQ(app.title, "Orvo Cat - 1.0.0");
    EXPECT_EQ(app.registryKey, "Orvo Cat");
    EXPECT_TRUE(gTestMapName.empty());
    int filled = 0;
    for (const auto& entry : TriangleSpanTable)
        filled += entry != nullptr;
    EXPECT_GT(filled, 0);
}

TEST(GameApp, WithoutProfilesStartsFullScreenWithMusicHalfAndSoundSevenTenths)
{
    DataFolder folder;
    TestGameApp app(folder);
    app.Init();
    ASSERT_TRUE(app.exitCodes.empty());
    EXPECT_EQ(gGameApp, &app);
    EXPECT_EQ(gOptionFullScreen, 1);
    EXPECT_EQ(gOptionCustomCursor, 1);
    EXPECT_DOUBLE_EQ(app.musicVolume, 0.5);
    EXPECT_DOUBLE_EQ(app.sfxVolume, 0.7);
    EXPECT_EQ(gCurrentProfile, nullptr);
    // Fonts of the group "Loading" are in place; the splash is the first
    // screen and clears in from black.
    EXPECT_NE(FONT_GENERAL, nullptr);
    EXPECT_NE(dynamic_cast<cIntroSplash*>(app.Screen(SCREEN_SPLASH)), nullptr);
    EXPECT_EQ(app.Fade()->State(), FADE_CLEARING);
    EXPECT_EQ(gFadeAlpha, 255);
    EXPECT_EQ(gMusicTrack, 0);
}

TEST(GameApp, TakesTheCurrentProfilesOptionsAndSavesProfilesAtExit)
{
    DataFolder folder;
    {
        ClearProfiles();
        gOptionFullScreen = 0;
        ASSERT_TRUE(AddProfile("Ann"));
        gProfiles[0]->musicVolume = 0.25f;
        gProfiles[0]->soundVolume = 0.125f;
        gProfiles[0]->customCursor = 0;
        ASSERT_TRUE(SaveProfiles());
        ClearProfiles();
    }
    // Another game stored its own music volume and screen mode: this one
    // plays the player's, which is no change of the shared settings.
    Platform::SettingsStore shared(folder.dir.File("settings.dat"));
    const uint8_t volume[4] = {83, 0, 0, 0}, fullScreen[4] = {1, 0, 0, 0};
    ASSERT_TRUE(shared.SetValue("SOFTWARE\\Orvo Cat", "MusicVolume", Platform::SettingType::Integer, volume, 4));
    ASSERT_TRUE(shared.SetValue("SOFTWARE\\Orvo Cat", "ScreenMode", Platform::SettingType::Integer, fullScreen, 4));
    {
        TestGameApp app(folder);
        app.Init();
        ASSERT_NE(gCurrentProfile, nullptr);
        EXPECT_EQ(gOptionFullScreen, 0);
        EXPECT_EQ(gOptionCustomCursor, 0);
        EXPECT_DOUBLE_EQ(app.musicVolume, 0.25);
        EXPECT_DOUBLE_EQ(app.sfxVolume, 0.125);
        gCurrentProfile->score = 777;
    }
    ASSERT_TRUE(LoadProfiles());
    EXPECT_EQ(gProfiles[0]->score, 777u);
    ClearProfiles();
    Platform::SettingValue stored;
    ASSERT_TRUE(shared.GetValue("SOFTWARE\\Orvo Cat", "MusicVolume", stored));
    EXPECT_EQ(stored.data, std::vector<uint8_t>(volume, volume + 4));
    ASSERT_TRUE(shared.GetValue("SOFTWARE\\Orvo Cat", "ScreenMode", stored));
    EXPECT_EQ(stored.data, std::vector<uint8_t>(fullScreen, fullScreen + 4));
}

TEST(GameApp, LoadingFillsTheBarAndCompletesOnTheMainThread)
{
    DataFolder folder;
    TestGameApp app(folder);
    app.Init();
    ASSERT_TRUE(app.exitCodes.empty());
    app.LoadingThreadProc();  // here on the test's thread
    ASSERT_FALSE(app.shutdownRequested.load());
    ASSERT_GE(app.progress.size(), 4u);
    EXPECT_EQ(app.progress[0], 0.5f);
    EXPECT_EQ(app.progress.back(), 1.0f);
    for (size_t i = 1; i + 1 < app.progress.size(); ++i) {
        EXPECT_GE(app.progress[i], app.progress[i - 1]);
        EXPECT_LT(app.progress[i], 1.0f);
    }
    EXPECT_EQ(app.loadingTotal.load(), 135);
    EXPECT_NE(SOUND_SPLASH, -1);
    // The sound table names the extracted sounds; the particle presets have
    // their images from the UI database.
    ASSERT_NE(gGameSoundTable, nullptr);
    const SoundEntry* splash = FindSound(gGameSoundTable.get(), "SPLASH");
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->soundId, SOUND_SPLASH);
    ASSERT_NE(gBuiltinParticlePresets[83], nullptr);
    EXPECT_NE(gBuiltinParticlePresets[83]->image, nullptr);
    EXPECT_NE(gCursorImage, nullptr);
    EXPECT_EQ(gLoadingDone.load(), 0);
    app.LoadingThreadCompleted();
    EXPECT_EQ(gLoadingDone.load(), 1);
    EXPECT_EQ(gCursorKind, 0);
    EXPECT_EQ(app.cursorImages[0], gCursorImage);
}

// A stop asked of the loading (its end asked for), or the application
// shutting down (the player closed the window while it loaded), ends it at
// the next sound: nothing more is loaded and the bar is never full.
TEST(GameApp, LoadingAskedToStopOrShutDownEndsAtTheNextSound)
{
    for (const bool shuttingDown : {false, true}) {
        SCOPED_TRACE(shuttingDown ? "the application shutting down" : "the loading asked to stop");
        DataFolder folder;
        TestGameApp app(folder);
        app.Init();
        ASSERT_TRUE(app.exitCodes.empty());
        if (shuttingDown)
            app.Shutdown();
        else
            app.loadingStopRequested = true;
        app.LoadingThreadProc();  // here on the test's thread
        EXPECT_EQ(app.loadingProgress.load(), 1);
        ASSERT_FALSE(app.progress.empty());
        EXPECT_LT(app.progress.back(), 1.0f);
        EXPECT_FALSE(app.shutdownRequested.load());
        EXPECT_TRUE(app.LoadingError().empty());
    }
}

TEST(GameApp, RandomThemesAndTrackChanges)
{
    gMusicTrack = 0;
    gMusicPrevTrack = 0;
    PlayMusicTrack(3);  // right after the menu music started: nothing
    EXPECT_EQ(gMusicTrack, 0);
    for (int start : {0, -1, 2, 5}) {
        std::set<int> picked;
        for (int i = 0; i < 400; ++i) {
            gMusicTrack = start;
            PlayRandomTheme();
            picked.insert(gMusicTrack);
            EXPECT_EQ(gMusicPrevTrack, start);
        }
        const std::set<int> expected = start == 2 ? std::set<int>{1, 3, 4}
                                     : start == 5 ? std::set<int>{2, 3, 4}
                                                  : std::set<int>{1, 2, 3, 4};
        EXPECT_EQ(picked, expected) << "from " << start;
    }
    gMusicTrack = 2;
    gMusicPrevTrack = 0;
    PlayMusicTrack(0);
    EXPECT_EQ(gMusicTrack, 0);
    EXPECT_EQ(gMusicPrevTrack, 2);
    StopMusic();
    EXPECT_EQ(gMusicTrack, -1);
    EXPECT_EQ(gMusicPrevTrack, 0);
}

}  // namespace

namespace {

// A game sound that does not load stops loading; the main thread tells the
// player which file is missing or damaged as it lies in the game's folder
// (or which sound the resource list lacks), under the game's name.
TEST(GameApp, AMissingGameSoundStopsLoadingAndIsToldByItsFileOnTheMainThread)
{
    struct Case {
        const char* what;
        const char* from;  // replaced in the resource list
        const char* to;
        bool damagedFile;  // the first game sound's file is there but damaged
        const char* told;
    };
    const Case cases[] = {
        {"a missing file", "path=\"blip\"", "path=\"no_such_file\"", false,
         "The game cannot start: its sound file \"data/sound/no_such_file\" (.wav or .ogg) is missing."},
        {"a damaged file", "", "", true, "The game cannot start: its sound file \"data/sound/blip.wav\" is damaged."},
        {"a sound the list does not name", "id=\"SOUND_BUTTON\"", "id=\"SOUND_BUTTONS\"", false,
         "The game cannot start: its file \"data/data.xml\" lists no sound \"SOUND_BUTTON\" among the game's "
         "sounds."},
    };
    for (const Case& c : cases) {
        DataFolder folder([&c](std::string manifest) {
            if (*c.from == 0)
                return manifest;
            const size_t at = manifest.find(c.from);
            EXPECT_NE(at, std::string::npos) << c.what;
            return manifest.replace(at, strlen(c.from), c.to);
        });
        if (c.damagedFile) {
            // The sound folder as links, but for a damaged "blip.wav".
            const std::string sounds = std::string(TestSupport::GameDataDir()) + "/data/sound";
            ASSERT_EQ(unlink(folder.dir.File("data/sound").c_str()), 0);
            std::vector<Platform::DirEntry> entries;
            ASSERT_TRUE(Platform::ListDirectory(sounds, "*", entries));
            folder.dir.Write("data/sound/blip.wav", "RIFF\x10\x00\x00\x00WAVEbroken");
            for (const Platform::DirEntry& entry : entries) {
                if (entry.name != "." && entry.name != ".." && entry.name != "blip.wav") {
                    ASSERT_EQ(symlink((sounds + "/" + entry.name).c_str(), folder.dir.File("data/sound/" + entry.name).c_str()), 0);
                }
            }
        }
        TestGameApp app(folder);
        app.Init();
        ASSERT_TRUE(app.exitCodes.empty()) << c.what;
        app.LoadingThreadProc();
        EXPECT_EQ(app.LoadingError(), c.told) << c.what;
        EXPECT_TRUE(app.shutdown.load()) << c.what;
        const auto& boxes = app.headless->MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u) << c.what;
        EXPECT_EQ(boxes[0].text, c.told) << c.what;
        EXPECT_EQ(boxes[0].caption, app.title) << c.what;
        EXPECT_EQ(boxes[0].flags & Platform::MsgBox::IconMask, Platform::MsgBox::IconError) << c.what;
        app.LoadingThreadCompleted();
        EXPECT_EQ(Orvo::gLoadingDone.load(), 0) << c.what;
    }
}

// Without its UI database the game cannot start: the player is told which
// file is missing (not an internal name) and the exit is not a success.
TEST(GameApp, AMissingOrDamagedUiDatabaseIsToldByItsFileAndEndsTheStart)
{
    for (bool damaged : {false, true}) {
        ScreensTest::DataFolder folder([](std::string manifest) { return manifest; });
        ASSERT_EQ(unlink(folder.dir.File("data/resources.dtm").c_str()), 0);
        if (damaged)
            folder.dir.Write("data/resources.dtm", "not a database");
        ScreensTest::TestGameApp app(folder);
        EXPECT_FALSE(app.ConfigError().empty());
        app.Init();
        ASSERT_EQ(app.exitCodes.size(), 1u);
        EXPECT_NE(app.exitCodes[0], 0);
        const auto& boxes = app.headless->MessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, damaged ? "The game cannot start: its file \"data/resources.dtm\" is damaged or "
                                           "holds no game settings."
                                         : "The game cannot start: its file \"data/resources.dtm\" is missing.");
        EXPECT_EQ(boxes[0].caption, "Orvo Cat");
        EXPECT_EQ(boxes[0].flags & Platform::MsgBox::IconMask, Platform::MsgBox::IconError);
    }
}

// A damaged profile file set aside and a save that fails are told in the
// window system's message box, once per cause; what killed saves of an
// earlier run left behind is gone at the next start.
TEST(GameApp, TellsOfADamagedProfileAndAFailedSaveAndCleansUpKilledSaves)
{
    ScreensTest::DataFolder folder;
    ASSERT_TRUE(AddProfile("Ann"));
    ClearProfiles();
    std::string damaged = folder.dir.Read("profile.dat") + "cut";
    folder.dir.Write("profile.dat", damaged);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(0);
    ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string killed[] = {"profile.dat.tmp" + std::to_string(child) + "_0",
                                  "highscore.dat.tmp" + std::to_string(child) + "_4"};
    for (const std::string& name : killed)
        folder.dir.Write(name, "half");

    ScreensTest::TestGameApp app(folder);
    app.Init();
    ASSERT_TRUE(app.exitCodes.empty());
    for (const std::string& name : killed)
        EXPECT_FALSE(Platform::FileExists(folder.dir.File(name))) << name;
    ASSERT_NE(gCurrentProfile, nullptr);
    EXPECT_STREQ(gCurrentProfile->name, "Ann");
    EXPECT_EQ(folder.dir.Read("profile.dat.damaged"), damaged);
    // A save that cannot be written, twice for one cause.
    EXPECT_FALSE(SaveProfiles("no/such/folder/profile.dat"));
    EXPECT_FALSE(SaveProfiles("no/such/folder/profile.dat"));
    const auto& boxes = app.headless->MessageBoxLog();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "\"profile.dat\" was damaged and could not be read whole.\nA copy of it is kept as "
                             "\"profile.dat.damaged\"; the game goes on with what it could read.");
    EXPECT_EQ(boxes[1].text, "\"no/such/folder/profile.dat\" could not be saved: " + std::string(strerror(ENOENT)) +
                                 ".\nWhat was saved before is kept; the changes since are kept only while the game runs.");
    for (const auto& box : boxes) {
        EXPECT_EQ(box.caption, app.title);
        EXPECT_EQ(box.flags & Platform::MsgBox::IconMask, Platform::MsgBox::IconWarning);
    }
}

}  // namespace
