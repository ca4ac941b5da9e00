// A sound manager that loads nothing: it records the ids it hands out, the
// names loaded into them and the base volumes and pans set. Names containing
// "missing" fail to load; ids are handed out from 0 up to a limit. With
// makeInstances set it hands out instances that record how they are played.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/sound/sound_manager.hpp"

namespace TestSupport {

// One playing copy as the game drives it: its sound id, the last volume and
// pan set, and how it was played and released.
class FakeSoundInstance : public Orvo::SoundInstance {
public:
    explicit FakeSoundInstance(int soundId) : id(soundId) {}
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

class FakeSoundManager : public Orvo::SoundManager {
public:
    bool IsReady() override { return true; }
    int FindOrLoadSound(const std::string&) override { return -1; }
    bool LoadSound(int id, const std::string& name) override
    {
        if (name.find("missing") != std::string::npos)
            return false;
        loaded[id] = name;
        return true;
    }
    void ReleaseSound(int id) override { loaded.erase(id); }
    void SetVolume(double) override {}
    bool SetBaseVolume(int id, double volume) override
    {
        baseVolume[id] = volume;
        return true;
    }
    bool SetBasePan(int id, int pan) override
    {
        basePan[id] = pan;
        return true;
    }
    std::shared_ptr<Orvo::SoundInstance> CreateInstance(int id) override
    {
        ++instanceRequests;
        if (!makeInstances)
            return nullptr;
        auto instance = std::make_shared<FakeSoundInstance>(id);
        instances.push_back(instance);
        return instance;
    }
    void ReleaseAllSounds() override { loaded.clear(); }
    void ReleaseAllInstances() override {}
    double GetMasterVolume() override { return 1.0; }
    void SetMasterVolume(double) override {}
    void Flush() override {}
    void AttachWindow(void*, bool) override {}
    void StopAllSounds() override {}
    int FindFreeSoundId() override
    {
        for (int id = 0; id < idLimit; ++id)
            if (!loaded.count(id))
                return id;
        return -1;
    }
    int CountSounds() override { return int(loaded.size()); }

    int idLimit = 256;
    std::map<int, std::string> loaded;
    std::map<int, double> baseVolume;
    std::map<int, int> basePan;
    bool makeInstances = false;
    int instanceRequests = 0;
    std::vector<std::shared_ptr<FakeSoundInstance>> instances;
};

}  // namespace TestSupport
