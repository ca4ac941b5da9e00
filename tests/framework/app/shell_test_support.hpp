// An application on the headless window system, the virtual clock and a
// settings file of its own, for the shell tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework/app/orvo_app_base.hpp"
#include "platform/system/clock.hpp"
#include "platform/headless/headless_window.hpp"
#include "platform/files/settings_store.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/working_folder.hpp"

namespace ShellTest {

// Holds the settings store; as the first base it outlives the application
// part, whose destructor still stores settings.
struct StoreHolder {
    explicit StoreHolder(const std::string& path) : store(std::make_unique<Platform::SettingsStore>(path)) {}
    std::unique_ptr<Platform::SettingsStore> store;
};

// Works in the test's folder while it lives: one application runs per
// working folder, and tests going on at the same time start theirs.
struct FolderHolder {
    explicit FolderHolder(const std::string& path) : folder(path) {}
    TestSupport::WorkingFolder folder;
};

class TestApp : private StoreHolder, private FolderHolder, public Orvo::OrvoAppBase {
public:
    explicit TestApp(const TestSupport::TempDir& dir) : StoreHolder(dir.File("settings.dat")), FolderHolder(dir.Path())
    {
        auto ws = std::make_unique<Platform::HeadlessWindowSystem>();
        headless = ws.get();
        SetWindowSystem(std::move(ws));
        SetSettingsStore(store.get());
        registryKey = "OrvoTest\\Shell";
        singleInstanceFolder = dir.Path();
        productName = "ShellTest";
        soundDisabled = true;
        executableFolder.clear();  // stay in the test's working folder
    }

    void DoExit(int code) override { exitCodes.push_back(code); }
    void UpdateFrames() override
    {
        ++updatesRun;
        OrvoAppBase::UpdateFrames();
    }
    bool Redraw() override
    {
        updatesAtDraw.push_back(updatesRun);
        return OrvoAppBase::Redraw();
    }
    void LoadingThreadProc() override {}
    void LoadingThreadCompleted() override { ++completions; }

    // Runs scheduler steps until the count of updates reached n (or the
    // step limit).
    void StepUntilUpdates(int n, int maxSteps = 100000)
    {
        for (int i = 0; i < maxSteps && updatesRun < n && !shutdown; ++i)
            UpdateAppStep(nullptr);
    }
    void Steps(int n)
    {
        for (int i = 0; i < n; ++i)
            UpdateAppStep(nullptr);
    }

    using StoreHolder::store;
    Platform::HeadlessWindowSystem* headless = nullptr;
    std::vector<int> exitCodes;
    std::vector<int> updatesAtDraw;  // updates run at each draw attempt
    int updatesRun = 0;
    int completions = 0;
};

// Turns the virtual clock on for one test.
class VirtualClock {
public:
    VirtualClock() { Platform::UseVirtualClock(true, 100000); }
    ~VirtualClock() { Platform::UseVirtualClock(false); }
};

}  // namespace ShellTest
