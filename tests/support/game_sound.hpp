// The sound side of the game tests: an application on the headless backend
// whose sound manager hands out instances that record how they are played, with the test's own temporary folder as the working folder (the
// game reads its INI files by relative path) and a fresh INI cache.
#pragma once

#include <unistd.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "game/world/ini_reader.hpp"
#include "tests/framework/app/shell_test_support.hpp"
#include "tests/support/fake_sound_manager.hpp"
#include "tests/support/temp_dir.hpp"

namespace TestSupport {

// One playing copy as the game drives it: its sound id, the last volume and
// pan set, and how it was played and released.
class PlayedInstance : public Orvo::SoundInstance {
public:
    explicit PlayedInstance(int soundId) : id(soundId) {}
    void Release() override { released = true; }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void SetPitchSteps(double) override {}
    void SetVolume(double v) override { volume = v; }
    void SetPan(int p) override { pan = p; }
    bool Play(bool loop, bool autoRelease_) override
    {
        ++plays;
        looping = loop;
        autoRelease = autoRelease_;
        return true;
    }
    void Stop() override {}
    bool IsPlaying() override { return plays > 0 && !released; }
    bool IsReleased() override { return released; }
    double GetVolume() override { return volume; }

    int id;
    double volume = 1.0;
    int pan = 0;
    int plays = 0;
    bool looping = false;
    bool autoRelease = false;
    bool released = false;
};

// A fake sound manager that gives an instance for every id asked for and
// keeps them in order.
class InstanceRecordingSoundManager : public FakeSoundManager {
public:
    std::shared_ptr<Orvo::SoundInstance> CreateInstance(int id) override
    {
        ++instanceRequests;
        auto instance = std::make_shared<PlayedInstance>(id);
        instances.push_back(instance);
        return instance;
    }

    int instanceRequests = 0;
    std::vector<std::shared_ptr<PlayedInstance>> instances;
};

// Makes a folder the working folder until the end of the scope.
class ScopedWorkingDir {
public:
    explicit ScopedWorkingDir(const std::string& path)
    {
        char previous[PATH_MAX];
        if (getcwd(previous, sizeof previous) != nullptr)
            mPrevious = previous;
        if (chdir(path.c_str()) != 0)
            ADD_FAILURE() << "cannot enter " << path;
        IniReleaseCache();
        gIniCacheFileName.clear();
    }
    ~ScopedWorkingDir()
    {
        IniReleaseCache();
        gIniCacheFileName.clear();
        if (!mPrevious.empty() && chdir(mPrevious.c_str()) != 0)
            ADD_FAILURE() << "cannot return to " << mPrevious;
    }
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
    std::string mPrevious;
};

struct GameSoundHarness {
    TempDir dir;
    ScopedWorkingDir cwd{dir.Path()};
    ShellTest::TestApp app{dir};
    InstanceRecordingSoundManager* sounds = new InstanceRecordingSoundManager();

    GameSoundHarness()
    {
        app.soundManager = sounds;  // the application deletes it
    }
    // Writes a file of the game's data under the working folder.
    void WriteData(const std::string& relative, const std::string& text) const { dir.Write(relative, text); }
};

}  // namespace TestSupport
