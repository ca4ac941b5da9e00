// Runs the real SDL output under SDL's "disk" audio driver, which writes the
// mixed stream to a file instead of a sound card.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/sound/audio.hpp"
#include "platform/system/clock.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Platform;

namespace {

std::shared_ptr<SoundBuffer> ConstantBuffer(int16_t value, uint32_t frames)
{
    auto buffer = SoundBuffer::Create({1, kMixRate, 16}, frames * 2);
    uint8_t* p = buffer->Lock();
    for (uint32_t i = 0; i < frames; ++i) {
        p[2 * i] = uint8_t(uint16_t(value) & 0xFF);
        p[2 * i + 1] = uint8_t(uint16_t(value) >> 8);
    }
    buffer->Unlock();
    return buffer;
}

}  // namespace

TEST(AudioSdlDisk, TwoPannedSoundsReachTheirOwnSides)
{
    TestSupport::TempDir dir;
    std::string output = dir.File("out.raw");
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    {
        auto device = OpenSdlAudioDevice();
        ASSERT_NE(device, nullptr) << SDL_GetError();
        const uint32_t frames = kMixRate / 10;
        auto left = device->Mixer().CreateVoice(ConstantBuffer(12000, frames));
        auto right = device->Mixer().CreateVoice(ConstantBuffer(-7000, frames));
        ASSERT_TRUE(left->SetPan(kPanLeft));
        ASSERT_TRUE(right->SetPan(kPanRight));
        left->Play(false);
        right->Play(false);
        // The disk driver paces itself like a sound card; wait (really) until
        // both sounds are done.
        for (int i = 0; i < 200 && (left->IsPlaying() || right->IsPlaying()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(left->IsPlaying());
        EXPECT_FALSE(right->IsPlaying());
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::string bytes = dir.Read("out.raw");
    ASSERT_EQ(bytes.size() % 4, 0u);
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(uint8_t(bytes[2 * i]) | (uint8_t(bytes[2 * i + 1]) << 8)));
    // The two voices may start in different periods, so count each side on
    // its own: every frame of each sound, nothing else.
    size_t leftFrames = 0, rightFrames = 0, strayFrames = 0;
    for (size_t f = 0; f < samples.size() / 2; ++f) {
        int16_t l = samples[2 * f], r = samples[2 * f + 1];
        leftFrames += l == 12000;
        rightFrames += r == -7000;
        strayFrames += (l != 0 && l != 12000) || (r != 0 && r != -7000);
    }
    EXPECT_EQ(leftFrames, size_t(kMixRate / 10));
    EXPECT_EQ(rightFrames, size_t(kMixRate / 10));
    EXPECT_EQ(strayFrames, 0u);
}

// Without a sound card (here: a driver that does not exist) the output is
// SDL's silent driver, which still pulls the mix at the card's pace, so
// sounds play to their end.
TEST(AudioSdlDisk, WithoutASoundCardSoundsPlaySilentlyToTheirEnd)
{
    setenv("SDL_AUDIODRIVER", "no_such_sound_card", 1);
    {
        auto device = OpenSdlAudioDevice();
        ASSERT_NE(device, nullptr);
        auto voice = device->Mixer().CreateVoice(ConstantBuffer(1000, kMixRate / 20));
        voice->Play(false);
        for (int i = 0; i < 200 && voice->IsPlaying(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(voice->IsPlaying());
    }
    unsetenv("SDL_AUDIODRIVER");
    // SDL's own choice works again afterwards.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    EXPECT_NE(OpenSdlAudioDevice(), nullptr);
    unsetenv("SDL_AUDIODRIVER");
}
