/*
 * Mixes sound buffers and callback streams into interleaved 16-bit stereo. A buffer is filled
 * through Lock and published by Unlock, and only then can the mixer make voices on it. Mix adds
 * each voice and stream into one float accumulator, then applies the master gain and clips. Voices
 * hold a shared pointer to their mixer, while the mixer keeps plain pointers that the voices'
 * destructors take out again. The mixer's one lock guards those lists and all playback state.
 */
#include "platform/sound/audio.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/web/browser_page.hpp"
#include "platform/web/web_audio.hpp"

namespace Platform {

// The mixing code relies on this check: PickMixFunction takes whatever is not mono as stereo and
// whatever is not 8-bit as 16-bit.
bool IsSupportedFormat(const PcmFormat& format)
{
    return (format.channels == 1 || format.channels == 2) &&
           (format.bitsPerSample == 8 || format.bitsPerSample == 16) &&
           format.samplesPerSecond >= kBufferRateMin && format.samplesPerSecond <= kBufferRateMax;
}

// Decibels to an amplitude factor, 10^(dB / 20); the input is in hundredths, hence 2000. For
// example -600 (-6 dB) gives about 0.501, and 0 gives 1. The bottom of the range is true silence,
// not a very small gain.
float VolumeToGain(int32_t hundredthsDb)
{
    if (hundredthsDb <= kVolumeMin)
        return 0.0f;
    return float(std::pow(10.0, double(hundredthsDb) / 2000.0));
}

// ---------------------------------------------------------------------------
// SoundBuffer

SoundBuffer::SoundBuffer(const PcmFormat& format, uint32_t bytes) : mFormat(format), mData(bytes) {}

std::shared_ptr<SoundBuffer> SoundBuffer::Create(const PcmFormat& format, uint32_t bytes)
{
    if (!IsSupportedFormat(format) || bytes == 0 || bytes > kBufferBytesMax)
        return nullptr;
    return std::shared_ptr<SoundBuffer>(new SoundBuffer(format, bytes));
}

// Null once published, because voices read the samples while mixing. A pointer obtained earlier
// must not be written through after Unlock.
uint8_t* SoundBuffer::Lock() { return mPublished ? nullptr : mData.data(); }

// Publishing happens once and cannot be undone; a second call returns false.
bool SoundBuffer::Unlock()
{
    if (mPublished)
        return false;
    mPublished = true;
    return true;
}

// ---------------------------------------------------------------------------
// Sample reading and resampling, one instance per buffer format.

namespace {

// 2^-32, which turns the low half of a 32.32 position into a fraction of a frame.
constexpr float kFractionScale = 1.0f / 4294967296.0f;

struct StereoSample {
    float left;
    float right;
};

// Does no range check: the caller must keep frame below the buffer's frame count.
template <int Channels, int Bits>
StereoSample ReadFrame(const uint8_t* data, uint32_t frame)
{
    constexpr int kBytes = Bits / 8;
    const uint8_t* p = data + size_t(frame) * Channels * kBytes;
    // Both depths come out on the 16-bit scale: 8-bit 0, 128 and 255 become -32768, 0 and 32512.
    // The 16-bit samples are put together from little-endian bytes, so the data needs no
    // alignment.
    auto one = [](const uint8_t* s) -> float {
        if constexpr (Bits == 8)
            return float((int(s[0]) - 128) * 256);  // 8-bit samples are unsigned
        else
            return float(int16_t(uint16_t(s[0] | (s[1] << 8))));
    };
    float left = one(p);
    float right = Channels == 2 ? one(p + kBytes) : left;
    return {left, right};
}

// A working copy of a voice's playback state, which MixInto writes back after the run. Position
// and step are 32.32 fixed point in frames: 1.5 frames is 3 << 31.
struct VoiceCursor {
    uint64_t position;
    uint64_t step;
    uint32_t frameCount;
    bool looping;
    bool playing;
};

// Linear interpolation between a frame and the next; a looping voice takes
// the first frame after the last, a one-shot voice holds its last frame.
template <int Channels, int Bits>
void MixFrames(const uint8_t* data, VoiceCursor& c, float gainLeft, float gainRight, float* acc,
               size_t frames)
{
    const uint64_t end = uint64_t(c.frameCount) << 32;
    for (size_t i = 0; i < frames; ++i) {
        // Tested before a frame is read, so a one-shot voice that ends exactly with a block still
        // counts as playing until the next mix.
        if (c.position >= end) {
            if (!c.looping) {
                c.playing = false;
                // Parked at the end, so the position reads as the frame count. The rest of the
                // block keeps what other voices added.
                c.position = end;
                return;
            }
            // A remainder, not one subtraction, since a large step can pass a very short buffer
            // more than once. The fraction survives, which keeps the loop in time: with 4 frames,
            // 5.25 becomes 1.25.
            c.position %= end;
        }
        uint32_t index = uint32_t(c.position >> 32);
        // The cast drops the whole frames. At position 2.25 the index is 2 and the fraction 0.25,
        // so samples 100 and 200 give 125.
        float fraction = float(uint32_t(c.position)) * kFractionScale;
        uint32_t next = index + 1;
        if (next >= c.frameCount)
            next = c.looping ? 0 : index;
        StereoSample a = ReadFrame<Channels, Bits>(data, index);
        StereoSample b = ReadFrame<Channels, Bits>(data, next);
        float left = a.left + (b.left - a.left) * fraction;
        float right = a.right + (b.right - a.right) * fraction;
        acc[2 * i] += left * gainLeft;
        acc[2 * i + 1] += right * gainRight;
        c.position += c.step;
    }
}

using MixFunction = void (*)(const uint8_t*, VoiceCursor&, float, float, float*, size_t);

// Chosen once per voice and block, so the sample loop has no format tests.
MixFunction PickMixFunction(const PcmFormat& format)
{
    if (format.channels == 1)
        return format.bitsPerSample == 8 ? &MixFrames<1, 8> : &MixFrames<1, 16>;
    return format.bitsPerSample == 8 ? &MixFrames<2, 8> : &MixFrames<2, 16>;
}

// Source frames per output frame in 32.32: a frequency equal to kMixRate gives exactly 1 << 32,
// half of it 1 << 31.
uint64_t StepFor(uint32_t frequency) { return (uint64_t(frequency) << 32) / uint64_t(kMixRate); }

}  // namespace

// ---------------------------------------------------------------------------
// AudioVoice

AudioVoice::AudioVoice(std::shared_ptr<AudioMixer> mixer, std::shared_ptr<const SoundBuffer> buffer)
    : mMixer(std::move(mixer)), mBuffer(std::move(buffer))
{
    mFrequency = mBuffer->Format().samplesPerSecond;
    mStep = StepFor(mFrequency);
}

// Taking the lock waits for a running Mix to finish, so the mixer never follows a pointer to a
// destroyed voice.
AudioVoice::~AudioVoice()
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    auto& voices = mMixer->mVoices;
    voices.erase(std::remove(voices.begin(), voices.end(), this), voices.end());
}

// Does not rewind. A one-shot voice that has run out needs SetPosition first, or the next mix
// stops it again at once.
void AudioVoice::Play(bool looping)
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    mLooping = looping;
    mPlaying = true;
}

// Keeps the position, so a later Play resumes from there.
void AudioVoice::Stop()
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    mPlaying = false;
}

void AudioVoice::SetPosition(uint32_t frame)
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    // A frame past the end becomes the end itself: a looping voice then wraps to frame 0, a
    // one-shot one stops at the next mix.
    mPosition = uint64_t(std::min(frame, mBuffer->FrameCount())) << 32;
}

uint32_t AudioVoice::Position() const
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    return uint32_t(mPosition >> 32);
}

bool AudioVoice::IsPlaying() const
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    return mPlaying;
}

bool AudioVoice::IsLooping() const
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    return mLooping;
}

// A value out of range is refused and the old volume stays. The gains are worked out here, so
// mixing needs no power function.
bool AudioVoice::SetVolume(int32_t hundredthsDb)
{
    if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax)
        return false;
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    mVolume = hundredthsDb;
    UpdateGains();
    return true;
}

int32_t AudioVoice::Volume() const
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    return mVolume;
}

bool AudioVoice::SetPan(int32_t hundredthsDb)
{
    if (hundredthsDb < kPanLeft || hundredthsDb > kPanRight)
        return false;
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    mPan = hundredthsDb;
    UpdateGains();
    return true;
}

int32_t AudioVoice::Pan() const
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    return mPan;
}

bool AudioVoice::SetFrequency(uint32_t samplesPerSecond)
{
    if (samplesPerSecond < kFrequencyMin || samplesPerSecond > kFrequencyMax)
        return false;
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    mFrequency = samplesPerSecond;
    // Only the step changes; the position stays, so the pitch can change in mid-sound without a
    // jump.
    mStep = StepFor(samplesPerSecond);
    return true;
}

uint32_t AudioVoice::Frequency() const
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    return mFrequency;
}

// Called with the mixer's lock held. A pan attenuates the side it turns
// away from: negative pans lower the right channel, positive ones the left.
void AudioVoice::UpdateGains()
{
    // For example volume -600 with pan -1000 gives about 0.501 on the left and 0.501 * 0.316 =
    // 0.158 on the right.
    float gain = VolumeToGain(mVolume);
    mGainLeft = gain;
    mGainRight = gain;
    if (mPan < 0)
        mGainRight = gain * VolumeToGain(mPan);
    else if (mPan > 0)
        mGainLeft = gain * VolumeToGain(-mPan);
}

// Called with the mixer's lock held.
void AudioVoice::MixInto(float* accumulator, size_t frames)
{
    if (!mPlaying)
        return;
    VoiceCursor cursor{mPosition, mStep, mBuffer->FrameCount(), mLooping, true};
    // Create accepts a buffer smaller than one frame. With no frames the end would be 0, and a
    // looping voice would divide by zero in MixFrames.
    if (cursor.frameCount == 0) {
        mPlaying = false;
        return;
    }
    PickMixFunction(mBuffer->Format())(mBuffer->Data(), cursor, mGainLeft, mGainRight, accumulator, frames);
    mPosition = cursor.position;
    mPlaying = cursor.playing;
}

// ---------------------------------------------------------------------------
// AudioStreamVoice

AudioStreamVoice::AudioStreamVoice(std::shared_ptr<AudioMixer> mixer, FillCallback fill)
    : mMixer(std::move(mixer)), mFill(std::move(fill))
{
}

// Once this returns, the mixer no longer calls the fill callback.
AudioStreamVoice::~AudioStreamVoice()
{
    std::lock_guard<std::mutex> guard(mMixer->mLock);
    auto& voices = mMixer->mStreamVoices;
    voices.erase(std::remove(voices.begin(), voices.end(), this), voices.end());
}

// ---------------------------------------------------------------------------
// AudioMixer

std::shared_ptr<AudioMixer> AudioMixer::Create() { return std::shared_ptr<AudioMixer>(new AudioMixer()); }

std::unique_ptr<AudioVoice> AudioMixer::CreateVoice(std::shared_ptr<const SoundBuffer> buffer)
{
    if (!buffer || !buffer->IsPublished())
        return nullptr;
    // The voice shares ownership of the mixer, which therefore outlives it. The list entry below
    // owns nothing: the caller owns the voice.
    std::unique_ptr<AudioVoice> voice(new AudioVoice(shared_from_this(), std::move(buffer)));
    std::lock_guard<std::mutex> guard(mLock);
    mVoices.push_back(voice.get());
    return voice;
}

std::unique_ptr<AudioStreamVoice> AudioMixer::CreateStreamVoice(AudioStreamVoice::FillCallback fill)
{
    if (!fill)
        return nullptr;
    std::unique_ptr<AudioStreamVoice> voice(new AudioStreamVoice(shared_from_this(), std::move(fill)));
    std::lock_guard<std::mutex> guard(mLock);
    mStreamVoices.push_back(voice.get());
    return voice;
}

void AudioMixer::SetMasterGain(double gain)
{
    std::lock_guard<std::mutex> guard(mLock);
    mMasterGain = std::clamp(gain, 0.0, 1.0);
}

double AudioMixer::MasterGain() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mMasterGain;
}

void AudioMixer::Mix(int16_t* out, size_t frames)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Clears the sums of the previous block; voices only add to them.
    mAccumulator.assign(frames * kMixChannels, 0.0f);
    for (AudioVoice* voice : mVoices)
        voice->MixInto(mAccumulator.data(), frames);
    // Callbacks run with the lock held, so they must not call mixer or voice methods that take it:
    // the thread would wait for itself.
    for (AudioStreamVoice* stream : mStreamVoices)
        stream->mFill(mAccumulator.data(), frames);
    const float master = float(mMasterGain);
    for (size_t i = 0; i < frames * kMixChannels; ++i) {
        // Clipping comes after the master gain, so two samples of 30000 at gain 0.5 give 30000
        // undistorted. The clamp must precede the cast, as converting a float outside the
        // integer's range is undefined.
        float v = mAccumulator[i] * master;
        v = std::clamp(v, -32768.0f, 32767.0f);
        // Round half away from zero, so full-gain samples come out unchanged.
        out[i] = int16_t(v >= 0.0f ? v + 0.5f : v - 0.5f);
    }
}

// Counts buffer voices only, not streams.
int AudioMixer::PlayingVoiceCount() const
{
    std::lock_guard<std::mutex> guard(mLock);
    int count = 0;
    for (const AudioVoice* voice : mVoices)
        count += voice->mPlaying ? 1 : 0;
    return count;
}

// ---------------------------------------------------------------------------
// Device choice

std::unique_ptr<AudioDevice> OpenAudioDevice()
{
    // An unset variable or an unknown value falls through to a real device. With "none" the result
    // is null, which callers have to expect.
    const char* choice = std::getenv("ORVO_AUDIO");
    std::string kind = choice ? choice : "";
    if (kind == "none")
        return nullptr;
    if (kind == "offline")
        return std::make_unique<OfflineAudioDevice>();
    // The browser's audio events must not run the mixer (platform/web).
    if (Web::InBrowser())
        return Web::OpenBrowserAudioDevice();
    return OpenSdlAudioDevice();
}

}  // namespace Platform
