// The music stream player: tracks decoded while they play (WAV, Ogg Vorbis
// and MP3 files read through the pak-aware file calls, module music rendered
// by the module library) and decoded samples held in memory, mixed together
// into one stream voice of the platform mixer (the music bus). Tracks are
// addressed by non-zero handles; a handle that names no track is ignored by
// every call.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/sound/audio.hpp"

namespace Orvo {

// What a track is doing; the numbers are the ones the music back-ends test.
enum class MusicChannelState : int {
    kStopped = 0,
    kPlaying = 1,
    kPaused = 3,
};

// A whole decoded sound in memory: interleaved signed 16-bit frames of one
// or two channels, with the region a looping sample repeats.
struct MusicSample {
    uint16_t channels = 2;
    uint32_t rate = Platform::kMixRate;
    std::vector<int16_t> samples;  // channels x FrameCount() values
    uint32_t loopStart = 0;        // first frame of the repeated region
    uint32_t loopEnd = 0;          // last frame of it (inclusive); 0 = the last frame

    uint32_t FrameCount() const { return channels ? uint32_t(samples.size() / channels) : 0; }
};

// Decodes a whole WAV, Ogg Vorbis or MP3 file (told apart by their content)
// into a sample. False, with a reason in error when given, for a missing,
// unknown, damaged or empty file or one too long for a sample.
bool DecodeMusicSample(const std::string& path, MusicSample& out, std::string* error = nullptr);

// A source of 16-bit PCM frames: one decoder of one file.
class MusicSource {
public:
    virtual ~MusicSource() = default;
    virtual uint16_t Channels() const = 0;
    virtual uint32_t Rate() const = 0;
    // Up to frames whole frames, interleaved; 0 at the end of the data (a
    // damaged file ends where it stops decoding).
    virtual size_t Read(int16_t* out, size_t frames) = 0;
    // Moves to a frame from the start (for module music: restarts it). False
    // when the source cannot go there.
    virtual bool Seek(uint64_t frame) = 0;
    // Module music only: moves to an entry of the order list.
    virtual bool SetOrder(int /*order*/) { return false; }
};

// Opens a decoder for a WAV, Ogg Vorbis or MP3 file, told apart by their
// content; null (with a reason) when it is none of them or is damaged.
std::unique_ptr<MusicSource> OpenMusicStreamSource(const std::string& path, std::string* error = nullptr);
// Opens module music (read whole through the pak-aware file calls and
// rendered at the mix rate); null (with a reason) when the module library
// does not take it.
std::unique_ptr<MusicSource> OpenMusicModuleSource(const std::string& path, std::string* error = nullptr);

class MusicStreamPlayer {
public:
    using Handle = uint32_t;

    // Plays into the device's mixer; a null device gives a player whose
    // tracks load and change state but are never heard.
    explicit MusicStreamPlayer(std::shared_ptr<Platform::AudioDevice> device);
    ~MusicStreamPlayer();
    MusicStreamPlayer(const MusicStreamPlayer&) = delete;
    MusicStreamPlayer& operator=(const MusicStreamPlayer&) = delete;

    bool HasOutput() const { return mVoice != nullptr; }

    // New stopped tracks at full volume, not looping; 0 on failure (with a
    // reason in error when given).
    Handle OpenStream(const std::string& path, std::string* error = nullptr);
    Handle OpenModule(const std::string& path, std::string* error = nullptr);
    // A track playing a decoded sample (shared, never changed); it loops over
    // the sample's loop region when looping is set.
    Handle OpenSample(std::shared_ptr<const MusicSample> sample);
    // Adds a track of any source (tests and tools); 0 for a null source or
    // one with 0 or more than 2 channels or a rate outside the mixer's range.
    Handle OpenSource(std::unique_ptr<MusicSource> source, bool isModule);
    void Free(Handle handle);
    void FreeAll();
    bool IsValid(Handle handle) const;

    // Starts or continues playing. restart moves to the start first (a
    // track that had played to its end always starts again).
    void Play(Handle handle, bool restart);
    // Silences the track, keeping its position.
    void Stop(Handle handle);
    void Pause(Handle handle);
    MusicChannelState State(Handle handle) const;

    void SetLooping(Handle handle, bool looping);
    bool IsLooping(Handle handle) const;
    // Linear gain 0..1 of the track (values outside are clamped).
    void SetVolume(Handle handle, double volume);
    double Volume(Handle handle) const;
    // A further linear factor for module music, 1.0 = as rendered, at most 4.
    void SetAmplification(Handle handle, double factor);
    // Moves a stream or sample to a byte offset of its decoded 16-bit data
    // (whole frames); false for module music or a failed seek.
    bool SetBytePosition(Handle handle, uint64_t bytes);
    // Moves module music to an entry of its order list; false otherwise.
    bool SetOrder(Handle handle, int order);
    // The source frame a track will play next (0 for module music).
    uint64_t Position(Handle handle) const;

    // Linear gain 0..1 applied to every track.
    void SetGlobalVolume(double volume);
    double GlobalVolume() const;

    // Adds the playing tracks into an accumulator of 44,100 Hz interleaved
    // stereo (the mixer's callback; tests without a device may call it).
    void MixInto(float* stereo, size_t frames);

private:
    struct Track;

    Handle Insert(std::unique_ptr<Track> track);
    Track* Find(Handle handle) const;  // with mLock held

    mutable std::mutex mLock;
    std::map<Handle, std::unique_ptr<Track>> mTracks;
    Handle mNextHandle = 1;
    double mGlobalVolume = 1.0;
    std::unique_ptr<Platform::AudioStreamVoice> mVoice;
};

}  // namespace Orvo
