// The shared music library of the sample music back-end: one music stream
// player over the program's audio output, reached through a table of our own
// functions (decoded samples played on numbered channels, module music as
// songs) and shared by every user through a reference count.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/sound/music_stream_player.hpp"

namespace Orvo {

// Sample mode bits: how a sample's data are laid out and how it repeats.
constexpr int kSampleLoopOff = 0x01;
constexpr int kSampleLoopNormal = 0x02;
constexpr int kSample8Bits = 0x08;
constexpr int kSample16Bits = 0x10;
constexpr int kSampleMono = 0x20;
constexpr int kSampleStereo = 0x40;

// Volumes of channels and songs are whole percent, 0-100.
constexpr int kLibraryVolumeMax = 100;

using MusicSampleRef = std::shared_ptr<const MusicSample>;
using MusicSongHandle = MusicStreamPlayer::Handle;

class FMOD_INSTANCE {
public:
    FMOD_INSTANCE() = default;
    virtual ~FMOD_INSTANCE();
    FMOD_INSTANCE(const FMOD_INSTANCE&) = delete;
    FMOD_INSTANCE& operator=(const FMOD_INSTANCE&) = delete;

    // Binds the output once: the first user with a device makes the player;
    // until then (or with no device at all) everything plays silently.
    void AttachOutput(std::shared_ptr<Platform::AudioDevice> device);
    bool HasOutput();

    // Samples: whole decoded files, shared and never changed once made.
    MusicSampleRef SampleLoad(const std::string& path, std::string* error);
    // The joined sample: first then second; looping repeats the second part.
    // Null when the two differ in rate or mode.
    MusicSampleRef SampleJoin(const MusicSample& first, const MusicSample& second);
    static uint32_t SampleGetLength(const MusicSample& sample) { return sample.FrameCount(); }
    static uint32_t SampleGetRate(const MusicSample& sample) { return sample.rate; }
    static int SampleGetMode(const MusicSample& sample);

    // Channels, by number: a sample plays on one channel at a time.
    void PlaySound(int channel, MusicSampleRef sample);
    void StopSound(int channel);
    void SetVolume(int channel, int volume);
    void SetPaused(int channel, bool paused);
    // kSampleLoopNormal repeats, kSampleLoopOff plays once.
    void SetLoopMode(int channel, int mode);
    bool IsPlaying(int channel);
    // Frees the channel's track (the channel falls silent).
    void FreeChannel(int channel);

    // Songs: module music.
    MusicSongHandle SongLoad(const std::string& path, std::string* error);
    void SongFree(MusicSongHandle song);
    // Starts from the beginning.
    void SongPlay(MusicSongHandle song);
    void SongStop(MusicSongHandle song);
    // 1 plays once, 2 repeats.
    void SongSetLooping(MusicSongHandle song, int mode);
    void SongSetOrder(MusicSongHandle song, int order);
    void SongSetPaused(MusicSongHandle song, bool paused);
    void SongSetMasterVolume(MusicSongHandle song, int volume);
    bool SongIsPlaying(MusicSongHandle song);

    // The player behind the table (null before AttachOutput), for tests.
    MusicStreamPlayer* Player();

private:
    MusicStreamPlayer::Handle ChannelTrack(int channel);  // with mLock held

    std::mutex mLock;
    std::unique_ptr<MusicStreamPlayer> mPlayer;
    std::map<int, MusicStreamPlayer::Handle> mChannels;
};

// The process-wide library (null while no one holds a reference).
extern std::atomic<FMOD_INSTANCE*> gFmodInstance;

// Takes a reference, creating the library for the first user; never null.
FMOD_INSTANCE* AcquireFmodInstance();
// Drops a reference; the last one deletes the library.
void ReleaseFmodInstance();
// References held right now, for tests.
int FmodInstanceReferences();

}  // namespace Orvo
