// The sample music back-end: module music loaded as songs, other music
// decoded whole into samples (kept in the decoded-sound cache as WAV files
// that name their source) and played on the channel numbered by the track
// id; two samples can be joined into one whose second part repeats. Volumes
// are the track's volume times the global music volume. It plays through
// the shared sample music library.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/sound/fmod_instance.hpp"
#include "framework/sound/music_interface.hpp"

namespace Orvo {

// One loaded track of the sample music back-end.
struct SampleMusicRecord {
    MusicSampleRef sample;     // null for module music
    MusicSongHandle module = 0;  // 0 for sample tracks
    double volume = 0.0;
    double volumeStep = 0.0;
    double volumeCap = 1.0;
    bool stopWhenFaded = false;
    bool loop = false;  // given when the sample is loaded
};

// Decodes name + ".ogg" into a sample, or takes it from the decoded-sound
// cache ("cached\" + name + ".wav" under the application-data folder) while
// the cache file is younger than its source; a fresh decode rewrites the
// cache file (a failed write only skips it). Null when nothing decodes.
MusicSampleRef DecodeToCachedSample(FMOD_INSTANCE& library, const std::string& name);

class FModMusicInterface : public MusicInterface {
public:
    // Takes a reference to the shared library and gives it the device as
    // its output when it has none. Without a device the back-end logs it and
    // keeps working silently.
    explicit FModMusicInterface(std::shared_ptr<Platform::AudioDevice> device);
    // Frees every song and channel of its tracks, then drops the reference.
    ~FModMusicInterface() override;

    // Module music only. An id that is already loaded is freed first.
    bool LoadMusic(int id, const std::string& file) override;
    void PlayMusic(int id, int offset, bool noLoop) override;
    void StopMusic(int id) override;
    void PauseMusic(int id) override;
    void ResumeMusic(int id) override;
    void StopAllMusic() override;
    void FadeIn(int id, int offset, double speed, bool noLoop) override;
    void FadeOut(int id, bool stopWhenDone, double speed) override;
    void FadeOutAll(bool stopWhenDone, double speed) override;
    void SetTrackVolume(int id, double volume) override;
    // Asks the song or the channel.
    bool IsPlaying(int id) override;
    void SetVolume(double volume) override;
    void Update() override;

    // Loads first + ".ogg" and second + ".ogg" as one sample: the first part
    // plays once, then (with loop) the second repeats. False when either
    // fails or they differ in rate or channels.
    virtual bool LoadJoinedSample(int id, const std::string& first, const std::string& second, bool loop);
    // Loads name + ".ogg" (name without extension) as a sample track.
    virtual bool LoadSample(int id, const std::string& name, bool loop);

    bool GetRecord(int id, SampleMusicRecord& out);

private:
    SampleMusicRecord* Find(int id);  // with mLock held
    void Store(int id, SampleMusicRecord record);
    void FreeRecord(int id, const SampleMusicRecord& record);
    void ApplyVolume(int id, const SampleMusicRecord& record);
    void StartSample(int id, const SampleMusicRecord& record);
    void StopRecord(int id, SampleMusicRecord& record);

    std::recursive_mutex mLock;
    std::map<int, SampleMusicRecord> mTracks;
    double mVolume = 1.0;
    int mModuleVolumeScale = kLibraryVolumeMax;
    int mSampleVolumeScale = kLibraryVolumeMax;
    FMOD_INSTANCE* mLibrary;
};

}  // namespace Orvo
