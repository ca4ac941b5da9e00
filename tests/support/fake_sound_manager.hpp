// A sound manager that loads nothing: it records the ids it hands out, the
// names loaded into them and the base volumes and pans set. Names containing
// "missing" fail to load; ids are handed out from 0 up to a limit.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/sound/sound_manager.hpp"

namespace TestSupport {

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
    std::shared_ptr<Orvo::SoundInstance> CreateInstance(int) override { return nullptr; }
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
};

}  // namespace TestSupport
