// The game application on the headless window system, in a folder of its
// own that sees the generated sample data, for the front end's tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/widgets/widget_manager.hpp"
#include "game/profile/player_profile.hpp"
#include "game/screens/fade.hpp"
#include "game/screens/game_app.hpp"
#include "game/world/image_cache.hpp"
#include "platform/files/files.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/files/settings_store.hpp"
#include "tests/support/build_paths.hpp"
#include "tests/support/screens_test_access.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/working_folder.hpp"

namespace ScreensTest {

// A test folder holding links to the sample data; the test runs in it.
// With a manifest edit, "data" is a folder of links with the edited
// "data.xml" beside them.
class DataFolder {
public:
    explicit DataFolder(const std::function<std::string(std::string)>& editManifest = nullptr)
    {
        const std::string data = TestSupport::GameDataDir();
        EXPECT_TRUE(Platform::FileExists(data + "/data/resources.dtm")) << "the build writes the sample data";
        if (editManifest == nullptr) {
            EXPECT_EQ(symlink((data + "/data").c_str(), dir.File("data").c_str()), 0);
        } else {
            std::vector<uint8_t> manifest;
            EXPECT_TRUE(Platform::ReadWholeFile(data + "/data/data.xml", manifest));
            dir.Write("data/data.xml", editManifest(std::string(manifest.begin(), manifest.end())));
            std::vector<Platform::DirEntry> entries;
            EXPECT_TRUE(Platform::ListDirectory(data + "/data", "*", entries));
            for (const Platform::DirEntry& entry : entries) {
                if (entry.name == "data.xml" || entry.name == "." || entry.name == "..")
                    continue;
                const std::string from = data + "/data/" + entry.name, to = dir.File("data/" + entry.name);
                EXPECT_EQ(symlink(from.c_str(), to.c_str()), 0) << entry.name;
            }
        }
        setenv("XDG_DATA_HOME", dir.File("appdata").c_str(), 1);
        setenv("ORVO_AUDIO", "offline", 1);
        EXPECT_TRUE(mFolder.Enter(dir.Path()));
        ForgetProfiles();
    }
    ~DataFolder() { ForgetProfiles(); }
    static void ForgetProfiles()
    {
        ClearProfiles();
        gCurrentProfile = nullptr;
        gProfileHeader = ProfileFileHeader{};
    }

    TestSupport::TempDir dir;

private:
    TestSupport::WorkingFolder mFolder;
};

// Holds the settings store; as the first base it outlives the application
// part, whose destructor still stores settings.
struct StoreHolder {
    explicit StoreHolder(const std::string& path) : store(std::make_unique<Platform::SettingsStore>(path)) {}
    std::unique_ptr<Platform::SettingsStore> store;
};

class TestGameApp : private StoreHolder, public Orvo::GameApp {
public:
    explicit TestGameApp(const DataFolder& folder) : StoreHolder(folder.dir.File("settings.dat"))
    {
        auto ws = std::make_unique<Platform::HeadlessWindowSystem>();
        headless = ws.get();
        SetWindowSystem(std::move(ws));
        SetSettingsStore(store.get());
        singleInstanceFolder = folder.dir.Path();
        Orvo::gLoadingDone = 0;
        Orvo::gFadeAlpha = 255;
        // Play starts unpaused, as in a new process, whatever a dialog of an
        // earlier test left behind.
        Orvo::gGamePaused = 0;
    }
    void DoExit(int code) override { exitCodes.push_back(code); }
    void ReportLoadingProgress(float value) override
    {
        progress.push_back(value);
        GameApp::ReportLoadingProgress(value);
    }

    // One update as the loop runs it, with the deletions queued during it.
    void Tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            UpdateFrames();
            ProcessDeferredDeletes();
        }
    }
    // The window's messages through the application, as its loop takes
    // them: the window system's first, then those deferred meanwhile.
    void PumpMessages()
    {
        Platform::Message m;
        while (headless->PeekMessage(m))
            WindowProc(m);
        while (!messageQueue.empty())
            ProcessDeferredMessage();
    }
    // The window's messages, then one update, n times: as the loop runs.
    void PumpAndTick(int n)
    {
        for (int i = 0; i < n; ++i) {
            PumpMessages();
            Tick();
        }
    }
    // Updates until the overlay is idle (at most the limit).
    int TickUntilIdle(int limit = 1000)
    {
        int n = 0;
        while (Orvo::GetFadeState() != Orvo::FADE_IDLE && n < limit) {
            Tick();
            ++n;
        }
        return n;
    }

    // Switches straight to a screen and lets the overlay clear.
    template <typename Screen>
    Screen* ShowScreen(int id)
    {
        Orvo::SwitchScreen(-1, id);
        ScreensTestAccess::SetFadeState(*Fade(), Orvo::FADE_IDLE);
        return dynamic_cast<Screen*>(this->Screen(id));
    }
    // The change requested since the overlay was last cleared, or -1.
    int RequestedTo() const { return Fade()->State() == Orvo::FADE_DARKENING ? Fade()->To() : -1; }

    Platform::HeadlessWindowSystem* headless = nullptr;
    std::vector<int> exitCodes;
    std::vector<float> progress;
};

// The profile file in the working folder holds the players as they are in
// memory now (compared with a fresh save of them).
inline bool ProfilesOnDiskMatchMemory()
{
    // A save merges with what its file holds: the fresh copy starts from none.
    std::remove("profile_now.dat");
    std::vector<uint8_t> onDisk, fresh;
    return Platform::ReadWholeFile(kProfileFileName, onDisk) && SaveProfiles("profile_now.dat") &&
           Platform::ReadWholeFile("profile_now.dat", fresh) && onDisk == fresh;
}

// An image cache of its own, the game's while it lives: screens that draw
// level objects take their pictures through it.
class InstalledImageCache {
public:
    InstalledImageCache()
    {
        InitImageCache(&mCache);
        gImageCache = &mCache;
    }
    ~InstalledImageCache() { gImageCache = nullptr; }
    InstalledImageCache(const InstalledImageCache&) = delete;
    InstalledImageCache& operator=(const InstalledImageCache&) = delete;

private:
    cImageCache mCache;
};

// Starts the application with its overlay idle and a new current player.
// Starts the game with a new player on the world's levels: no test map an
// earlier test of the process named is played.
inline void StartWithPlayer(TestGameApp& app, const char* name)
{
    Orvo::gTestMapName.clear();
    app.Init();
    ASSERT_TRUE(app.exitCodes.empty());
    ScreensTestAccess::SetFadeState(*app.Fade(), Orvo::FADE_IDLE);
    ASSERT_TRUE(AddProfile(name));
}

}  // namespace ScreensTest
