// The sound-effect mixer of the platform layer: immutable PCM sound buffers,
// voices that play them (each with its own position, volume, pan, frequency
// and loop flag), stream voices that a producer feeds while they play (the
// music bus), the mixer that sums the voices into 44,100 Hz 16-bit stereo,
// and the audio devices that pull from it (an SDL audio device for the
// program, an offline device that tests render by hand).
//
// Units follow the sound manager above: volume and pan are hundredths of a
// decibel (volume -10000..0, where -10000 is silence; pan -10000..10000,
// attenuating the other side), frequency is in samples per second.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Platform {

// The output format of every device.
constexpr int kMixRate = 44100;
constexpr int kMixChannels = 2;

constexpr int32_t kVolumeMin = -10000;  // silence
constexpr int32_t kVolumeMax = 0;
constexpr int32_t kPanLeft = -10000;
constexpr int32_t kPanRight = 10000;
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 100000;
// Sample rates a buffer may be created with.
constexpr uint32_t kBufferRateMin = 100;
constexpr uint32_t kBufferRateMax = 200000;
// Largest buffer, in bytes (the sizes are kept as 32-bit values above).
constexpr uint32_t kBufferBytesMax = 0x7FFFFFFFu;

struct PcmFormat {
    uint16_t channels = 1;
    uint32_t samplesPerSecond = 22050;
    uint16_t bitsPerSample = 16;

    uint16_t BlockAlign() const { return uint16_t(channels * bitsPerSample / 8); }
    uint32_t BytesPerSecond() const { return samplesPerSecond * BlockAlign(); }
};

// 1 or 2 channels, 8-bit (unsigned) or 16-bit (signed, little-endian)
// samples, a rate within kBufferRateMin..kBufferRateMax.
bool IsSupportedFormat(const PcmFormat& format);

// Gain factor of a volume in hundredths of a decibel: 10^(v/2000), and 0 for
// kVolumeMin (silence).
float VolumeToGain(int32_t hundredthsDb);

// PCM sample data. It is filled once between Lock and Unlock; Unlock
// publishes it, after which it never changes and any number of voices on any
// thread may play it.
class SoundBuffer {
public:
    // Null when the format is not supported or the size is 0 or above
    // kBufferBytesMax.
    static std::shared_ptr<SoundBuffer> Create(const PcmFormat& format, uint32_t bytes);

    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    const PcmFormat& Format() const { return mFormat; }
    uint32_t Size() const { return uint32_t(mData.size()); }
    // Whole frames of the data (a trailing partial frame is never played).
    uint32_t FrameCount() const { return Size() / mFormat.BlockAlign(); }

    // Writable bytes (Size() of them, zero-filled), or null once published.
    uint8_t* Lock();
    // Publishes the data; false when it was already published.
    bool Unlock();
    bool IsPublished() const { return mPublished; }

    // The published bytes (null before Unlock).
    const uint8_t* Data() const { return mPublished ? mData.data() : nullptr; }

private:
    SoundBuffer(const PcmFormat& format, uint32_t bytes);

    PcmFormat mFormat;
    std::vector<uint8_t> mData;
    bool mPublished = false;
};

class AudioMixer;

// One playing copy of a buffer. Created stopped at position 0, volume 0
// (full), pan 0 (centre), frequency = the buffer's rate, not looping.
// Every call may come from any thread; the mixer's lock keeps them apart
// from the audio callback.
class AudioVoice {
public:
    ~AudioVoice();
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;

    // Starts (or keeps) playing from the current position.
    void Play(bool looping);
    // Stops; the position is kept.
    void Stop();
    // Moves to a frame (clamped to the end of the data).
    void SetPosition(uint32_t frame);
    uint32_t Position() const;
    // True until Stop, or until a non-looping voice has played its last frame.
    bool IsPlaying() const;
    bool IsLooping() const;

    // False (value unchanged) outside kVolumeMin..kVolumeMax.
    bool SetVolume(int32_t hundredthsDb);
    int32_t Volume() const;
    // False (value unchanged) outside kPanLeft..kPanRight.
    bool SetPan(int32_t hundredthsDb);
    int32_t Pan() const;
    // False (value unchanged) outside kFrequencyMin..kFrequencyMax.
    bool SetFrequency(uint32_t samplesPerSecond);
    uint32_t Frequency() const;

    const PcmFormat& Format() const { return mBuffer->Format(); }
    const std::shared_ptr<const SoundBuffer>& Buffer() const { return mBuffer; }

private:
    friend class AudioMixer;
    AudioVoice(std::shared_ptr<AudioMixer> mixer, std::shared_ptr<const SoundBuffer> buffer);

    // Adds this voice's next frames into the accumulator (interleaved stereo).
    void MixInto(float* accumulator, size_t frames);
    void UpdateGains();

    std::shared_ptr<AudioMixer> mMixer;
    std::shared_ptr<const SoundBuffer> mBuffer;
    // Position in frames, 32.32 fixed point.
    uint64_t mPosition = 0;
    uint64_t mStep = 0;
    uint32_t mFrequency = 0;
    int32_t mVolume = 0;
    int32_t mPan = 0;
    float mGainLeft = 1.0f;
    float mGainRight = 1.0f;
    bool mPlaying = false;
    bool mLooping = false;
};

// A voice whose samples come from a producer while it plays: on every mix the
// callback is asked for the next frames of 44,100 Hz interleaved stereo
// (2 x frames floats on the 16-bit scale, zero-filled) and adds its sound
// into them. The callback runs with the mixer's lock held, on the thread
// that mixes (the audio thread of a device), so it must never call back into
// the mixer. Destroying the voice takes it out of the mixer: the callback is
// never called again once the destructor has returned.
class AudioStreamVoice {
public:
    using FillCallback = std::function<void(float* stereo, size_t frames)>;

    ~AudioStreamVoice();
    AudioStreamVoice(const AudioStreamVoice&) = delete;
    AudioStreamVoice& operator=(const AudioStreamVoice&) = delete;

private:
    friend class AudioMixer;
    AudioStreamVoice(std::shared_ptr<AudioMixer> mixer, FillCallback fill);

    std::shared_ptr<AudioMixer> mMixer;
    FillCallback mFill;
};

// Sums the playing voices into the output format. Shared by the device and
// every voice it made, so voices may outlive the device safely.
class AudioMixer : public std::enable_shared_from_this<AudioMixer> {
public:
    static std::shared_ptr<AudioMixer> Create();

    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    // A new stopped voice of a published buffer; null for a null or
    // unpublished buffer.
    std::unique_ptr<AudioVoice> CreateVoice(std::shared_ptr<const SoundBuffer> buffer);
    // A stream voice fed by the callback from the next mix on; null for an
    // empty callback.
    std::unique_ptr<AudioStreamVoice> CreateStreamVoice(AudioStreamVoice::FillCallback fill);

    // Linear factor applied to the whole output, clamped to 0..1.
    void SetMasterGain(double gain);
    double MasterGain() const;

    // Renders frames of interleaved 16-bit stereo (2 x frames values).
    void Mix(int16_t* out, size_t frames);

    // Voices that are playing right now.
    int PlayingVoiceCount() const;

private:
    friend class AudioVoice;
    friend class AudioStreamVoice;
    AudioMixer() = default;

    mutable std::mutex mLock;
    std::vector<AudioVoice*> mVoices;
    std::vector<AudioStreamVoice*> mStreamVoices;
    std::vector<float> mAccumulator;
    double mMasterGain = 1.0;
};

// An output that pulls samples from a mixer.
class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    AudioMixer& Mixer() { return *mMixer; }
    const std::shared_ptr<AudioMixer>& SharedMixer() const { return mMixer; }

protected:
    AudioDevice() : mMixer(AudioMixer::Create()) {}

private:
    std::shared_ptr<AudioMixer> mMixer;
};

// A device with no sound card behind it: nothing plays until Render pulls
// the next frames, so tests see exactly what the mixer produced.
class OfflineAudioDevice : public AudioDevice {
public:
    // The next frames as interleaved 16-bit stereo (2 x frames values).
    std::vector<int16_t> Render(size_t frames);
};

// The SDL audio output (44,100 Hz, 16-bit stereo). Null when SDL has no
// audio device. Call on the main thread. SDL's own driver choice applies
// (SDL_AUDIODRIVER, so "disk" writes the output to a file and "dummy"
// discards it).
std::unique_ptr<AudioDevice> OpenSdlAudioDevice();

// The device the program uses: ORVO_AUDIO=offline gives an offline device,
// ORVO_AUDIO=none gives null (no sound); otherwise the SDL device (in the
// browser, the browser's own: platform/web/web_audio.hpp).
std::unique_ptr<AudioDevice> OpenAudioDevice();

}  // namespace Platform
