// The stream music back-end: every track is a channel of the music stream
// player (WAV, Ogg Vorbis and MP3 files as streams, anything else as module
// music), with its own volume, a cap that fades and plays rise to, and fades
// stepped once per update. The game's .ogg tracks play through it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "framework/sound/music_interface.hpp"
#include "framework/sound/music_stream_player.hpp"

namespace Orvo {

// One loaded track.
struct MusicRecord {
    MusicStreamPlayer::Handle module = 0;  // module music, 0 for streams
    MusicStreamPlayer::Handle stream = 0;  // streams, 0 for module music
    double volume = 0.0;
    double volumeStep = 0.0;  // change per Update while fading (positive in, negative out)
    double volumeCap = 1.0;   // the most a fade or PlayMusic raises the volume to
    // Set to noLoop by PlayMusic and FadeIn and to stopWhenDone by the
    // fade-outs; a fade-out that goes below 0 stops the channel when set.
    bool flag = false;

    MusicStreamPlayer::Handle Channel() const { return module != 0 ? module : stream; }
};

class BassMusicInterface : public MusicInterface {
public:
    // Plays into the device's mixer. Without a device the back-end logs it
    // and keeps working silently (tracks load, play and fade unheard).
    explicit BassMusicInterface(std::shared_ptr<Platform::AudioDevice> device);
    ~BassMusicInterface() override;

    // "wav", "ogg" and "mp3" files (by the extension of the name, in any
    // case) are streams; anything else is module music. An id that is
    // already loaded is unloaded first.
    bool LoadMusic(int id, const std::string& file) override;
    void PlayMusic(int id, int offset, bool noLoop) override;
    void StopMusic(int id) override;
    void PauseMusic(int id) override;
    void ResumeMusic(int id) override;
    void StopAllMusic() override;
    void UnloadMusic(int id) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int id, int offset, double speed, bool noLoop) override;
    void FadeOut(int id, bool stopWhenDone, double speed) override;
    void FadeOutAll(bool stopWhenDone, double speed) override;
    void SetTrackVolume(int id, double volume) override;
    void SetTrackVolumeLimit(int id, double maxVolume) override;
    bool IsPlaying(int id) override;
    void SetVolume(double volume) override;
    // Module music only: 0.5 renders as loaded, 1.0 twice as loud.
    void SetAmplification(int id, double amplify) override;
    void Update() override;

    // A copy of a track's record (false when the id is not loaded), for
    // tests and diagnostics.
    bool GetRecord(int id, MusicRecord& out);
    MusicStreamPlayer& Player() { return mPlayer; }

private:
    MusicRecord* Find(int id);  // with mLock held
    void ApplyVolume(const MusicRecord& record);
    void PlayModuleAt(MusicStreamPlayer::Handle module, int offset, bool loop);
    void PlayStream(const MusicRecord& record, int offset, bool loop);
    void StopRecord(MusicRecord& record);
    void FreeRecord(const MusicRecord& record);

    // Guards the track map: the loading thread loads tracks while the main
    // thread plays and fades them.
    std::recursive_mutex mLock;
    std::map<int, MusicRecord> mTracks;
    MusicStreamPlayer mPlayer;
};

}  // namespace Orvo
