// The sound side of the game tests: an application on the headless backend
// whose sound manager is a FakeSoundManager recording every play, with the test's own temporary folder as the working folder (the
// game reads its INI files by relative path) and a fresh INI cache.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "game/world/ini_reader.hpp"
#include "tests/support/fake_sound_manager.hpp"
#include "tests/support/game_test_app.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/working_folder.hpp"

namespace TestSupport {

// Makes a folder the working folder until the end of the scope, with the
// INI cache forgotten on the way in and out (the game reads its INI files
// by relative path).
class ScopedWorkingDir {
public:
    explicit ScopedWorkingDir(const std::string& path) : mFolder(path) { ForgetIniCache(); }
    ~ScopedWorkingDir() { ForgetIniCache(); }
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
    static void ForgetIniCache()
    {
        IniReleaseCache();
        gIniCacheFileName.clear();
    }
    WorkingFolder mFolder;
};

struct GameSoundHarness {
    TempDir dir;
    ScopedWorkingDir cwd{dir.Path()};
    TestSupport::GameTestApp app{dir};
    FakeSoundManager* sounds = new FakeSoundManager();

    GameSoundHarness()
    {
        app.soundManager = sounds;  // the application deletes it
    }
    // Makes sound ids playable, as if loaded.
    void LoadIds(std::initializer_list<int> ids) const
    {
        for (int id : ids)
            sounds->loaded[id] = "sound" + std::to_string(id);
    }
    // Writes a file of the game's data under the working folder.
    void WriteData(const std::string& relative, const std::string& text) const { dir.Write(relative, text); }
};

// Gives sound resource slots (the SOUND_... globals) the ids first,
// first + 1, ... while it lives, so that a sound table read meanwhile
// resolves its entries to them; the slots get their values back at the end.
class ScopedSoundIds {
public:
    ScopedSoundIds(std::initializer_list<int*> slots, int first)
    {
        for (int* slot : slots) {
            mSaved.emplace_back(slot, *slot);
            *slot = first++;
        }
    }
    ~ScopedSoundIds()
    {
        for (const auto& [slot, value] : mSaved)
            *slot = value;
    }
    ScopedSoundIds(const ScopedSoundIds&) = delete;
    ScopedSoundIds& operator=(const ScopedSoundIds&) = delete;

private:
    std::vector<std::pair<int*, int>> mSaved;
};

}  // namespace TestSupport
