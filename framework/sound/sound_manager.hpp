// The sound-effect interfaces: a manager of up to 256 loaded sounds
// addressed by id (0-255) with 32 playback channels, and the instances it
// hands out, each one playing copy of a sound with its own volume, pan and
// pitch.
#pragma once

#include <memory>
#include <string>

namespace Orvo {

constexpr int kSoundIdCount = 256;
constexpr int kSoundChannelCount = 32;

// True for the ids 0-255; the game's sound table stores -1 for a missing
// sound, so every other value must be refused.
inline bool IsValidSoundId(int id) { return id >= 0 && id < kSoundIdCount; }

// One playing copy of a sound. It belongs to the manager, which reclaims its
// channel after Release (or when an auto-release instance has finished); the
// caller's shared pointer stays safe to use after that: a reclaimed instance
// is silent and accepts every call.
class SoundInstance {
public:
    virtual ~SoundInstance() = default;

    // Stops and marks the instance released: the manager may reclaim it.
    virtual void Release() = 0;
    virtual void SetBaseVolume(double volume) = 0;
    virtual void SetBasePan(int pan) = 0;
    // Pitch in semitones (fractional and negative steps allowed).
    virtual void SetPitchSteps(double steps) = 0;
    // Volume factor, 1.0 = full.
    virtual void SetVolume(double volume) = 0;
    // Pan in hundredths of a decibel, negative to the left.
    virtual void SetPan(int pan) = 0;
    // Starts from the beginning. True when sound actually plays.
    virtual bool Play(bool looping, bool autoRelease) = 0;
    // Stops and rewinds; clears the auto-release flag.
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    // True once released; an auto-release instance that has played and
    // finished releases itself here.
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
};

class SoundManager {
public:
    virtual ~SoundManager() = default;

    // True when sound reaches a device.
    virtual bool IsReady() = 0;
    // The id already holding this name, else a free id (the highest) loaded
    // with it; -1 when no id is free or the load fails.
    virtual int FindOrLoadSound(const std::string& name) = 0;
    // Loads a sound file (name without extension) into an id.
    virtual bool LoadSound(int id, const std::string& name) = 0;
    virtual void ReleaseSound(int id) = 0;
    // Volume factor of all sound effects.
    virtual void SetVolume(double volume) = 0;
    // Per-id volume factor and pan, for instances created afterwards.
    virtual bool SetBaseVolume(int id, double volume) = 0;
    virtual bool SetBasePan(int id, int pan) = 0;
    // A new instance of a loaded id, not yet playing; null for an invalid
    // or empty id or when all 32 channels are busy.
    virtual std::shared_ptr<SoundInstance> CreateInstance(int id) = 0;
    virtual void ReleaseAllSounds() = 0;
    virtual void ReleaseAllInstances() = 0;
    // The output volume of the whole process, 0.0-1.0.
    virtual double GetMasterVolume() = 0;
    virtual void SetMasterVolume(double volume) = 0;
    virtual void Flush() = 0;
    // Called after the main window was re-created; the window is not needed
    // for output here.
    virtual void AttachWindow(void* window, bool isWindowed) = 0;
    virtual void StopAllSounds() = 0;
    // The lowest id without a sound, -1 when all are used.
    virtual int FindFreeSoundId() = 0;
    virtual int CountSounds() = 0;
};

}  // namespace Orvo
