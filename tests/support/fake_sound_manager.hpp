// A sound manager that loads nothing: it records the ids it hands out, the
// names loaded into them, the base volumes and pans set, every play of an
// instance of a loaded sound (id, volume, pan, pitch, looping, auto
// release), and the instances it handed out with their current settings. Names
// containing "missing" fail to load; ids are handed out from 0 up to a limit.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/sound/sound_manager.hpp"

namespace TestSupport {

// One play of a sound instance, as the fake manager saw it.
struct RecordedPlay {
    int id = 0;
    double volume = 1.0;
    int pan = 0;
    double pitchSteps = 0.0;
    bool looping = false;
    bool autoRelease = false;
};

// An instance that keeps its settings and reports each play to its list.
class RecordingSoundInstance : public Orvo::SoundInstance {
public:
    RecordingSoundInstance(int id, std::vector<RecordedPlay>* plays) : mId(id), mPlays(plays) {}
    void Release() override { mReleased = true; }
    void SetBaseVolume(double) override {}
    void SetBasePan(int) override {}
    void SetPitchSteps(double steps) override { mPitch = steps; }
    void SetVolume(double volume) override { mVolume = volume; }
    void SetPan(int pan) override { mPan = pan; }
    bool Play(bool looping, bool autoRelease) override
    {
        mPlays->push_back({mId, mVolume, mPan, mPitch, looping, autoRelease});
        mPlaying = true;
        return true;
    }
    void Stop() override { mPlaying = false; }
    bool IsPlaying() override { return mPlaying; }
    bool IsReleased() override { return mReleased; }
    double GetVolume() override { return mVolume; }
    int Id() const { return mId; }
    int Pan() const { return mPan; }

private:
    int mId;
    std::vector<RecordedPlay>* mPlays;
    double mVolume = 1.0;
    int mPan = 0;
    double mPitch = 0.0;
    bool mPlaying = false;
    bool mReleased = false;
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
    // An instance of a loaded sound; null for an id with nothing loaded.
    std::shared_ptr<Orvo::SoundInstance> CreateInstance(int id) override
    {
        ++instanceRequests;
        if (!loaded.count(id))
            return nullptr;
        instances.push_back(std::make_shared<RecordingSoundInstance>(id, &plays));
        return instances.back();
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
    std::vector<RecordedPlay> plays;
    int instanceRequests = 0;  // loaded or not
    std::vector<std::shared_ptr<RecordingSoundInstance>> instances;
};

}  // namespace TestSupport
