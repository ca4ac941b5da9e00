/*
 * Checks sound buffers, the mixer's voices and the choice of audio device by rendering offline and
 * comparing exact samples. A buffer is created, locked, filled and unlocked, which publishes it;
 * only then can a mixer make voices from it. Each call to Render advances the playing voices by
 * the requested number of frames and returns interleaved 16-bit stereo, so successive calls within
 * a test continue where the last one ended. Volume, pan and frequency belong to a voice, while the
 * master gain scales the finished sum.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/sound/audio.hpp"

using namespace Platform;

namespace {

// A published 16-bit buffer holding the given samples (interleaved when
// stereo).
std::shared_ptr<SoundBuffer> Buffer16(const std::vector<int16_t>& samples, uint16_t channels = 1,
                                      uint32_t rate = kMixRate)
{
    // The size is in bytes, two per sample, whatever the channel count; a stereo caller passes two
    // samples per frame.
    auto buffer = SoundBuffer::Create({channels, rate, 16}, uint32_t(samples.size() * 2));
    uint8_t* p = buffer->Lock();
    for (size_t i = 0; i < samples.size(); ++i) {
        // Samples are stored low byte first. -200 is 0xFF38 and becomes 0x38, 0xFF; the cast to
        // unsigned keeps the right shift free of sign bits.
        p[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
        p[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    // Unlocking publishes the buffer, and CreateVoice refuses one that has not been through this
    // step.
    buffer->Unlock();
    return buffer;
}

std::vector<int16_t> Constant(int16_t value, size_t count) { return std::vector<int16_t>(count, value); }

// Output frames are left and right pairs, so frame 3 occupies elements 6 and 7.
int16_t Left(const std::vector<int16_t>& out, size_t frame) { return out[2 * frame]; }
int16_t Right(const std::vector<int16_t>& out, size_t frame) { return out[2 * frame + 1]; }

}  // namespace

// The cases sit on both sides of each limit: one or two channels, 8 or 16 bits, 100 to 200000
// samples per second and at least one byte.
TEST(AudioBuffer, CreateAcceptsOnlyPlayableFormats)
{
    struct Case {
        PcmFormat format;
        uint32_t bytes;
        bool ok;
    } cases[] = {
        {{1, 22050, 16}, 100, true},   {{2, 44100, 8}, 100, true},   {{1, 100, 8}, 1, true},
        {{1, 200000, 16}, 4, true},    {{0, 22050, 16}, 100, false}, {{3, 22050, 16}, 100, false},
        {{1, 22050, 24}, 100, false},  {{1, 22050, 32}, 100, false}, {{1, 99, 16}, 100, false},
        {{1, 200001, 16}, 100, false}, {{1, 22050, 16}, 0, false},
    };
    for (const Case& c : cases) {
        auto buffer = SoundBuffer::Create(c.format, c.bytes);
        EXPECT_EQ(buffer != nullptr, c.ok) << c.format.channels << " ch, " << c.format.samplesPerSecond
                                           << " Hz, " << c.format.bitsPerSample << " bits";
    }
}

TEST(AudioBuffer, IsWritableOnlyUntilPublished)
{
    // A stereo 16-bit frame takes 4 bytes, so 10 bytes hold two frames and leave two bytes over.
    auto buffer = SoundBuffer::Create({2, 22050, 16}, 10);
    EXPECT_EQ(buffer->FrameCount(), 2u) << "a trailing partial frame is not a frame";
    EXPECT_EQ(buffer->Data(), nullptr);
    auto mixer = AudioMixer::Create();
    EXPECT_EQ(mixer->CreateVoice(buffer), nullptr) << "an unpublished buffer cannot be played";
    ASSERT_NE(buffer->Lock(), nullptr);
    EXPECT_TRUE(buffer->Unlock());
    // Publishing is final: a second Lock gives null and a second Unlock fails, so the samples that
    // voices share can no longer be changed this way.
    EXPECT_EQ(buffer->Lock(), nullptr);
    EXPECT_FALSE(buffer->Unlock());
    EXPECT_NE(buffer->Data(), nullptr);
    EXPECT_NE(mixer->CreateVoice(buffer), nullptr);
}

TEST(AudioMixer, FullVolumeCentreCopiesMonoSamplesToBothSides)
{
    OfflineAudioDevice device;
    auto voice = device.Mixer().CreateVoice(Buffer16({100, -200, 32767, -32768}));
    // The silent render must not move the voice, since the first sample is still expected after
    // Play.
    EXPECT_TRUE(device.Render(2) == std::vector<int16_t>(4, 0)) << "a new voice is stopped";
    voice->Play(false);
    auto out = device.Render(6);
    std::vector<int16_t> expected{100, 100, -200, -200, 32767, 32767, -32768, -32768, 0, 0, 0, 0};
    EXPECT_EQ(out, expected);
    EXPECT_FALSE(voice->IsPlaying()) << "a one-shot voice stops at its end";
    // After the end the position is the frame count, one past the last frame.
    EXPECT_EQ(voice->Position(), 4u);
}

TEST(AudioMixer, EightBitAndStereoSamples)
{
    OfflineAudioDevice device;
    auto eight = SoundBuffer::Create({2, kMixRate, 8}, 4);
    uint8_t* p = eight->Lock();
    // Four bytes make two stereo frames. A byte b becomes (b - 128) * 256, so 255 gives 32512, 0
    // gives -32768 and 129 gives 256.
    p[0] = 128;  // silence in unsigned 8-bit
    p[1] = 255;
    p[2] = 0;
    p[3] = 129;
    eight->Unlock();
    auto voice = device.Mixer().CreateVoice(eight);
    voice->Play(false);
    auto out = device.Render(2);
    EXPECT_EQ(out, (std::vector<int16_t>{0, 127 * 256, -128 * 256, 256}));
}

// The gain is 10 to the power of volume / 2000, so -600 gives 10^-0.3, about 0.501, and 20000
// comes out near 10024. At -10000 that formula would leave only 0.2 of 20000, which lies within
// the tolerance of silence.
TEST(AudioMixer, VolumeIsHundredthsOfADecibel)
{
    struct Case {
        int32_t volume;
        double gain;
    } cases[] = {{0, 1.0}, {-600, 0.501187}, {-2000, 0.1}, {-6000, 0.001}, {-10000, 0.0}};
    for (const Case& c : cases) {
        OfflineAudioDevice device;
        auto voice = device.Mixer().CreateVoice(Buffer16(Constant(20000, 8)));
        ASSERT_TRUE(voice->SetVolume(c.volume));
        voice->Play(false);
        auto out = device.Render(1);
        EXPECT_NEAR(Left(out, 0), 20000 * c.gain, 1.0) << c.volume;
        EXPECT_EQ(Left(out, 0), Right(out, 0));
    }
    OfflineAudioDevice device;
    auto voice = device.Mixer().CreateVoice(Buffer16(Constant(1, 1)));
    EXPECT_FALSE(voice->SetVolume(1)) << "above full volume is refused";
    EXPECT_FALSE(voice->SetVolume(-10001));
    // A refused value leaves the volume as it was, here the initial 0.
    EXPECT_EQ(voice->Volume(), 0);
}

// A negative pan quietens the right side and a positive one the left, in the same units as volume.
// The two gains multiply: with volume -600 and pan -600, 16000 gives about 8019 on the left and
// 4019 on the right.
TEST(AudioMixer, PanAttenuatesTheOtherSide)
{
    struct Case {
        int32_t pan;
        double left;
        double right;
    } cases[] = {
        {0, 1.0, 1.0}, {-10000, 1.0, 0.0}, {10000, 0.0, 1.0}, {-600, 1.0, 0.501187}, {2000, 0.1, 1.0},
    };
    for (const Case& c : cases) {
        OfflineAudioDevice device;
        auto voice = device.Mixer().CreateVoice(Buffer16(Constant(16000, 4)));
        ASSERT_TRUE(voice->SetPan(c.pan));
        ASSERT_TRUE(voice->SetVolume(-600));
        voice->Play(false);
        auto out = device.Render(1);
        EXPECT_NEAR(Left(out, 0), 16000 * 0.501187 * c.left, 1.0) << c.pan;
        EXPECT_NEAR(Right(out, 0), 16000 * 0.501187 * c.right, 1.0) << c.pan;
    }
    OfflineAudioDevice device;
    auto voice = device.Mixer().CreateVoice(Buffer16(Constant(1, 1)));
    EXPECT_FALSE(voice->SetPan(10001));
    EXPECT_FALSE(voice->SetPan(-10001));
}

TEST(AudioMixer, FrequencyResamplesWithLinearInterpolation)
{
    OfflineAudioDevice device;
    auto voice = device.Mixer().CreateVoice(Buffer16({0, 1000, 2000, 3000}, 1, 22050));
    EXPECT_EQ(voice->Frequency(), 22050u) << "a voice starts at its buffer's rate";
    voice->Play(false);
    // The voice advances half an input frame per output frame. Output frame 1 reads position 0.5
    // and gives 500; frame 7 reads 3.5, where no next sample exists, and holds 3000; frame 8 would
    // read 4.0, the end, and is silent.
    auto out = device.Render(9);
    // Half speed: every second output frame lies halfway between two input
    // frames; after the last one the voice holds it and then stops.
    std::vector<int16_t> left;
    for (size_t i = 0; i < 9; ++i)
        left.push_back(Left(out, i));
    EXPECT_EQ(left, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 3000, 0}));

    // The voice has run to its end, so it is rewound before playing again. At 88200 it reads
    // positions 0 and 2, and the third step reaches 4, the end.
    voice->SetPosition(0);
    ASSERT_TRUE(voice->SetFrequency(88200));
    voice->Play(false);
    out = device.Render(3);
    EXPECT_EQ(Left(out, 0), 0);
    EXPECT_EQ(Left(out, 1), 2000);
    EXPECT_EQ(Left(out, 2), 0) << "double speed is done after two frames";

    // A voice accepts 100 to 100000, a narrower range than the 200000 allowed for a buffer's own
    // rate.
    EXPECT_FALSE(voice->SetFrequency(99));
    EXPECT_FALSE(voice->SetFrequency(100001));
    EXPECT_TRUE(voice->SetFrequency(100));
    EXPECT_EQ(voice->Frequency(), 100u);
}

TEST(AudioMixer, LoopingVoiceWrapsAndInterpolatesIntoItsStart)
{
    OfflineAudioDevice device;
    auto voice = device.Mixer().CreateVoice(Buffer16({0, 1000, 2000, 3000}, 1, 22050));
    voice->Play(true);
    auto out = device.Render(10);
    std::vector<int16_t> left;
    for (size_t i = 0; i < 10; ++i)
        left.push_back(Left(out, i));
    // At position 3.5 the loop blends the last sample with the first, (3000 + 0) / 2 = 1500, where
    // a one-shot voice would hold 3000. Position 4.0 then wraps to 0.
    EXPECT_EQ(left, (std::vector<int16_t>{0, 500, 1000, 1500, 2000, 2500, 3000, 1500, 0, 500}));
    EXPECT_TRUE(voice->IsPlaying());
    voice->Stop();
    EXPECT_FALSE(voice->IsPlaying());
    EXPECT_EQ(device.Render(1), (std::vector<int16_t>{0, 0}));
    voice->Play(true);
    // Ten half steps make 5.0, which wraps to 1.0 in a loop of four frames; the render while
    // stopped adds nothing to it.
    EXPECT_EQ(Left(device.Render(1), 0), 1000) << "stopping keeps the position";
}

TEST(AudioMixer, VoicesAddUpAndClip)
{
    OfflineAudioDevice device;
    auto buffer = Buffer16(Constant(20000, 4));
    auto a = device.Mixer().CreateVoice(buffer);
    auto b = device.Mixer().CreateVoice(buffer);
    auto c = device.Mixer().CreateVoice(Buffer16(Constant(-30000, 4)));
    a->Play(false);
    b->Play(false);
    EXPECT_EQ(device.Mixer().PlayingVoiceCount(), 2);
    EXPECT_EQ(Left(device.Render(1), 0), 32767) << "two voices sharing one buffer, clipped";
    c->Play(false);
    // The sum is clipped only once complete: 20000 + 20000 - 30000 = 10000. Clipping after the
    // first two voices would give 2767.
    EXPECT_EQ(Left(device.Render(1), 0), 10000);
    b->Stop();
    a->Stop();
    // Rewound and playing, this voice still has samples to give, so the silence below comes from
    // its destruction.
    c->SetPosition(0);
    c->Play(false);
    c.reset();  // a destroyed voice leaves the mix
    EXPECT_EQ(device.Render(1), (std::vector<int16_t>{0, 0}));
}

TEST(AudioMixer, MasterGainScalesTheOutput)
{
    OfflineAudioDevice device;
    auto voice = device.Mixer().CreateVoice(Buffer16(Constant(10000, 4)));
    voice->Play(false);
    device.Mixer().SetMasterGain(0.25);
    EXPECT_EQ(Left(device.Render(1), 0), 2500);
    // The gain is held between 0 and 1: 7.0 becomes 1.0, and -1.0 silences the output instead of
    // inverting it.
    device.Mixer().SetMasterGain(7.0);
    EXPECT_EQ(device.Mixer().MasterGain(), 1.0);
    device.Mixer().SetMasterGain(-1.0);
    EXPECT_EQ(Left(device.Render(1), 0), 0);
}

TEST(AudioMixer, StreamVoiceAddsItsFramesUnderTheMasterGainUntilDestroyed)
{
    OfflineAudioDevice device;
    EXPECT_EQ(device.Mixer().CreateStreamVoice(nullptr), nullptr);
    auto voice = device.Mixer().CreateVoice(Buffer16(Constant(1000, 8)));
    voice->Play(true);
    int calls = 0;
    // The callback adds to the floats it is given instead of assigning them, because they already
    // hold the mix. The counter is captured by reference and must outlive the stream voice.
    auto stream = device.Mixer().CreateStreamVoice([&](float* stereo, size_t frames) {
        ++calls;
        for (size_t i = 0; i < frames; ++i) {
            stereo[2 * i] += 30000.0f;
            stereo[2 * i + 1] -= float(i);
        }
    });
    device.Mixer().SetMasterGain(0.5);
    auto out = device.Render(3);
    // One Render of three frames reaches the callback as a single call here.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(Left(out, 0), 15500) << "added to the voices, then scaled and rounded";
    // The right side of frame 2 is (1000 - 2) * 0.5 = 499, which shows that the callback's frame
    // index starts at 0.
    EXPECT_EQ(Right(out, 2), 499);
    device.Mixer().SetMasterGain(1.0);
    EXPECT_EQ(Left(device.Render(1), 0), 31000);
    EXPECT_EQ(device.Mixer().PlayingVoiceCount(), 1) << "stream voices are not counted";
    stream.reset();
    EXPECT_EQ(Left(device.Render(1), 0), 1000);
    // Two renders ran while the stream lived; the third, after its destruction, must not call
    // back.
    EXPECT_EQ(calls, 2);
}

TEST(AudioMixer, VoiceOutlivesItsDevice)
{
    // Declared outside the block so that the device and its mixer are destroyed first; playing,
    // querying and destroying the voice must still work afterwards.
    std::unique_ptr<AudioVoice> voice;
    {
        OfflineAudioDevice device;
        voice = device.Mixer().CreateVoice(Buffer16(Constant(5, 4)));
    }
    voice->Play(true);
    EXPECT_TRUE(voice->IsPlaying());
    voice.reset();
}

TEST(AudioDevice, EnvironmentPicksTheBackend)
{
    // The variable is read when the device is opened, so it has to be set before the call.
    setenv("ORVO_AUDIO", "offline", 1);
    auto device = OpenAudioDevice();
    EXPECT_NE(dynamic_cast<OfflineAudioDevice*>(device.get()), nullptr);
    setenv("ORVO_AUDIO", "none", 1);
    EXPECT_EQ(OpenAudioDevice(), nullptr);
    // The environment belongs to the whole process, so the variable is removed to keep it from
    // steering later tests.
    unsetenv("ORVO_AUDIO");
}
