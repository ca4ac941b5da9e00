// The music interface: tracks loaded under small integer ids chosen by the
// caller, then played, paused, faded and stopped by id. This base class is
// the silent interface the application uses while sound is off: every
// operation does nothing and the answers are false.
#pragma once

#include <string>

namespace Orvo {

class MusicInterface {
public:
    MusicInterface() = default;
    virtual ~MusicInterface() = default;
    MusicInterface(const MusicInterface&) = delete;
    MusicInterface& operator=(const MusicInterface&) = delete;

    // Volumes are 0.0-1.0; a speed is the volume change per Update; an
    // offset is a start position within the track (a byte offset of the
    // decoded 16-bit data for streams, an entry of the order list for module
    // music), -1 meaning that no position is set.
    virtual bool LoadMusic(int id, const std::string& file);
    virtual void PlayMusic(int id, int offset, bool noLoop);
    virtual void StopMusic(int id);
    virtual void PauseMusic(int id);
    virtual void ResumeMusic(int id);
    virtual void StopAllMusic();
    virtual void UnloadMusic(int id);
    virtual void UnloadAllMusic();
    virtual void PauseAllMusic();
    virtual void ResumeAllMusic();
    virtual void FadeIn(int id, int offset, double speed, bool noLoop);
    virtual void FadeOut(int id, bool stopWhenDone, double speed);
    virtual void FadeOutAll(bool stopWhenDone, double speed);
    virtual void SetTrackVolume(int id, double volume);
    virtual void SetTrackVolumeLimit(int id, double maxVolume);
    virtual bool IsPlaying(int id);
    // The global music volume.
    virtual void SetVolume(double volume);
    virtual void SetAmplification(int id, double amplify);
    // Steps the fades; the application calls it once per update.
    virtual void Update();
};

}  // namespace Orvo
