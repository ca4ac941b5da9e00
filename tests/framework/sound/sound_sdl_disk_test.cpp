// The whole chain on the real SDL output: sound files loaded by the manager,
// two instances panned apart, played through SDL's "disk" audio driver,
// which writes the mixed stream to a file.
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "framework/sound/dsound_manager.hpp"
#include "platform/sound/audio.hpp"
#include "tests/support/temp_dir.hpp"

using namespace Orvo;

namespace {

// A mono 16-bit WAV file of a constant sample.
std::string ConstantWav(int16_t value, uint32_t frames)
{
    std::string out;
    // Bytes are appended low byte first whatever the host's byte order, as WAV requires; u32 sends
    // the low half before the high half for the same reason.
    auto u16 = [&](uint32_t v) {
        out += char(v & 0xFF);
        out += char((v >> 8) & 0xFF);
    };
    auto u32 = [&](uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    out += "RIFF";
    // The RIFF size counts what follows it: 36 header bytes plus two bytes a frame, so 4410 frames
    // give 36 + 8820 = 8856.
    u32(36 + frames * 2);
    out += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(44100);
    u32(88200);
    u16(2);
    u16(16);
    out += "data";
    u32(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
        u16(uint16_t(value));
    return out;
}

}  // namespace

TEST(SoundSdlDisk, TwoPannedInstancesAreWrittenToTheirSides)
{
    TestSupport::TempDir dir;
    const uint32_t frames = 4410;
    dir.Write("a.wav", ConstantWav(9000, frames));
    dir.Write("b.wav", ConstantWav(-4000, frames));
    std::string output = dir.File("out.raw");
    // SDL looks these variables up when audio starts, so they must be set before the device is
    // opened.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
    {
        std::shared_ptr<Platform::AudioDevice> device = Platform::OpenSdlAudioDevice();
        ASSERT_NE(device, nullptr) << SDL_GetError();
        DSoundManager manager(device, false);
        // Absolute names are loaded but never cached.
        ASSERT_TRUE(manager.LoadSound(0, dir.File("a")));
        ASSERT_TRUE(manager.LoadSound(1, dir.File("b")));
        auto left = manager.CreateInstance(0);
        auto right = manager.CreateInstance(1);
        left->SetPan(-10000);
        right->SetPan(10000);
        ASSERT_TRUE(left->Play(false, true));
        ASSERT_TRUE(right->Play(false, true));
        // The sounds last a tenth of a second (4410 / 44100); the loop gives them up to 200 * 10
        // ms = 2 s, so a stuck instance fails the checks below instead of hanging the test.
        for (int i = 0; i < 200 && (left->IsPlaying() || right->IsPlaying()); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_FALSE(left->IsPlaying());
        EXPECT_FALSE(right->IsPlaying());
    }
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");

    std::string bytes = dir.Read("out.raw");
    size_t leftFrames = 0, rightFrames = 0, strayFrames = 0;
    for (size_t f = 0; f + 4 <= bytes.size(); f += 4) {
        auto sample = [&](size_t at) {
            // The uint8_t casts keep a negative char from spreading its sign bits: -4000 is stored
            // as the bytes 60 F0 and must be rebuilt as 0xF060.
            return int16_t(uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8)));
        };
        int16_t l = sample(f), r = sample(f + 2);
        leftFrames += l == 9000;
        rightFrames += r == -4000;
        // Silence may surround the sounds, but any other value means that a sample was scaled or
        // leaked into the opposite side.
        strayFrames += (l != 0 && l != 9000) || (r != 0 && r != -4000);
    }
    EXPECT_EQ(leftFrames, frames);
    EXPECT_EQ(rightFrames, frames);
    EXPECT_EQ(strayFrames, 0u);
}
