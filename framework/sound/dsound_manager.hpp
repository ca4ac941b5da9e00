// The sound manager on the platform mixer: 256 ids of immutable sound
// buffers, 32 channels of instances, each instance a voice of its own.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "framework/sound/sound_manager.hpp"
#include "platform/sound/audio.hpp"

namespace Orvo {

class DSoundManager;

// A volume factor as hundredths of a decibel: (log10(9v + 1) - 1) x 2333,
// truncated toward zero; results below -2000 (volumes under about 0.043)
// and volumes with 9v + 1 not positive are -10000 (silence). Volumes above
// 1.0 give positive values.
int VolumeToDecibels(double volume);

class DSoundInstance : public SoundInstance {
public:
    // A voice of the source buffer, or a silent instance when the source is
    // null (no device).
    DSoundInstance(std::shared_ptr<const Platform::SoundBuffer> source, DSoundManager* manager);
    ~DSoundInstance() override = default;
    DSoundInstance(const DSoundInstance&) = delete;
    DSoundInstance& operator=(const DSoundInstance&) = delete;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void SetPitchSteps(double steps) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool autoRelease) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override;

    // False when a source was given but no voice could be made for it.
    bool IsValid() const { return mValid; }
    // The voice's current frequency (0 without a voice), for tests and tools.
    uint32_t GetFrequency() const;

private:
    friend class DSoundManager;

    void ApplyVolume();
    void ApplyPan();
    // Called by the manager when it reclaims the instance or goes away: the
    // voice is dropped and every later call is silent.
    void Detach();

    DSoundManager* mManager;
    std::unique_ptr<Platform::AudioVoice> mVoice;
    bool mValid = true;
    bool mAutoRelease = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    uint32_t mDefaultFrequency = 44100;
};

class DSoundManager : public SoundManager {
public:
    // A null device gives a manager without sound: it hands out silent
    // instances. useFmod enables the MP3 decoder for ".mp3" sources.
    DSoundManager(std::shared_ptr<Platform::AudioDevice> device, bool useFmod);
    ~DSoundManager() override;
    DSoundManager(const DSoundManager&) = delete;
    DSoundManager& operator=(const DSoundManager&) = delete;

    bool IsReady() override;
    int FindOrLoadSound(const std::string& name) override;
    bool LoadSound(int id, const std::string& name) override;  // sound_loader.cpp
    void ReleaseSound(int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(int id, double volume) override;
    bool SetBasePan(int id, int pan) override;
    std::shared_ptr<SoundInstance> CreateInstance(int id) override;
    void ReleaseAllSounds() override;
    void ReleaseAllInstances() override;
    double GetMasterVolume() override;
    void SetMasterVolume(double volume) override;
    void Flush() override;
    void AttachWindow(void* window, bool isWindowed) override;
    void StopAllSounds() override;
    int FindFreeSoundId() override;
    int CountSounds() override;

    // Used by the sound file readers. A buffer is given to its id only once
    // it is complete (published), so a thread playing other ids never sees a
    // half-filled sound.
    bool SetSoundBuffer(int id, std::shared_ptr<const Platform::SoundBuffer> buffer);
    std::shared_ptr<const Platform::SoundBuffer> GetSoundBuffer(int id);
    // Bytes of sample data of an id (0 when it has no sound).
    int32_t GetBufferSize(int id);
    bool UsesFmod() const { return mUseFmod; }
    double GetVolume() const { return mVolume; }

private:
    friend class DSoundInstance;

    // A free channel, reclaiming finished instances on the way; -1 when all
    // 32 are busy.
    int FindFreeInstanceSlot();
    void ReclaimFinishedInstances();

    // Guards the per-id tables: sounds are loaded on the loading thread while
    // the main thread plays.
    std::mutex mLock;
    std::array<std::shared_ptr<const Platform::SoundBuffer>, kSoundIdCount> mSoundBuffers;
    std::array<std::string, kSoundIdCount> mFileNames;
    std::array<double, kSoundIdCount> mBaseVolumes;
    std::array<int, kSoundIdCount> mBasePans;

    std::array<std::shared_ptr<DSoundInstance>, kSoundChannelCount> mChannels;
    double mVolume = 1.0;
    uint32_t mLastSweep = 0;
    // The output volume as the 16-bit value a volume control keeps.
    uint32_t mMasterValue = 65535;
    std::shared_ptr<Platform::AudioDevice> mDevice;
    bool mUseFmod;
};

}  // namespace Orvo
