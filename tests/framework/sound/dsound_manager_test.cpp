/*
 * Plays short constant-level buffers through an offline audio device to check ids, volumes, pans,
 * pitch and the limited set of channels. A buffer is stored under an id, an instance is created
 * from that id and played, and a few rendered frames then show which volume or pan reached the
 * mix. Playback moves only when a test renders, and the sweep interval only when it advances the
 * virtual clock. Buffer reference counts show whether an instance still holds its voice.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/sound/dsound_manager.hpp"
#include "platform/sound/audio.hpp"
#include "platform/system/clock.hpp"

using namespace Orvo;

namespace {

// Mono 16-bit buffer with the same sample in each frame, hence two bytes per frame. The value goes
// through uint16_t before it is split, so a negative one keeps its two's complement bytes: -2
// becomes 0xFFFE and is stored as FE, FF.
std::shared_ptr<Platform::SoundBuffer> ConstantBuffer(int16_t value, uint32_t frames, uint32_t rate = 44100)
{
    auto buffer = Platform::SoundBuffer::Create({1, rate, 16}, frames * 2);
    uint8_t* p = buffer->Lock();
    for (uint32_t i = 0; i < frames; ++i) {
        p[2 * i] = uint8_t(uint16_t(value) & 0xFF);
        p[2 * i + 1] = uint8_t(uint16_t(value) >> 8);
    }
    buffer->Unlock();
    return buffer;
}

class SoundManagerTest : public ::testing::Test {
protected:
    void SetUp() override { Platform::UseVirtualClock(true, 0); }
    void TearDown() override { Platform::UseVirtualClock(false); }

    // The first output frame after the given instance starts playing alone.
    std::pair<int, int> FirstFrame()
    {
        // Rendering consumes what it returns: playing voices move on by one frame per call. Output
        // is interleaved, left sample first.
        auto out = device->Render(1);
        return {out[0], out[1]};
    }

    std::shared_ptr<Platform::OfflineAudioDevice> device = std::make_shared<Platform::OfflineAudioDevice>();
    DSoundManager manager{device, false};
};

}  // namespace

TEST(VolumeToDecibels, FollowsTheLogarithmicCurveAndSilencesQuietVolumes)
{
    // Decibels are in hundredths, so the amplitude factor is 10 to the power of value / 2000. The
    // cutoff lies between 0.0432, which still gives -2000, and 0.04, which drops straight to
    // -10000. Above 1.0 the result turns positive, so a limit to full level is not applied here.
    struct Case {
        double volume;
        int decibels;
    } cases[] = {
        {1.0, 0},      {0.5, -605},    {0.05, -1956},  {0.0432, -2000}, {0.04, -10000},
        {0.0, -10000}, {-0.2, -10000}, {-1.0, -10000}, {2.0, 650},      {NAN, -10000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VolumeToDecibels(c.volume), c.decibels) << c.volume;
}

TEST_F(SoundManagerTest, InstanceVolumesMultiplyAndReachTheMix)
{
    ASSERT_TRUE(manager.SetSoundBuffer(3, ConstantBuffer(20000, 64)));
    ASSERT_TRUE(manager.SetBaseVolume(3, 0.5));
    auto instance = manager.CreateInstance(3);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->GetVolume(), 1.0) << "a new instance is at volume 1.0";
    ASSERT_TRUE(instance->Play(false, false));
    // 10^(-605 / 2000) is about 0.498, so the expected sample is about 9966 and not the 10000 of a
    // linear scale.
    EXPECT_NEAR(FirstFrame().first, 20000 * std::pow(10.0, -605 / 2000.0), 1.0) << "base volume 0.5";

    instance->SetVolume(0.5);  // 0.25 overall
    EXPECT_NEAR(FirstFrame().first, 20000 * std::pow(10.0, VolumeToDecibels(0.25) / 2000.0), 1.0);
    manager.SetVolume(0.04);  // re-applied to playing instances: below the silence threshold
    EXPECT_EQ(FirstFrame().first, 0);
    manager.SetVolume(1.0);
    instance->SetVolume(8.0);  // louder than full stays full
    instance->SetBaseVolume(1.0);
    EXPECT_EQ(FirstFrame().first, 20000);
}

TEST_F(SoundManagerTest, PanAddsTheBasePanAndIsClamped)
{
    ASSERT_TRUE(manager.SetSoundBuffer(0, ConstantBuffer(16000, 64)));
    ASSERT_TRUE(manager.SetBasePan(0, -8000));
    auto instance = manager.CreateInstance(0);
    instance->Play(true, false);
    auto frame = FirstFrame();
    EXPECT_EQ(frame.first, 16000);
    // -8000 is 80 dB down, a factor of 0.0001, so the far side gets about 1.6 of 16000 while the
    // near side is not reduced.
    EXPECT_NEAR(frame.second, 16000 * 0.1 * 0.1 * 0.1 * 0.1, 1.0);
    instance->SetPan(-5000);  // -13000 together: clamped to full left
    frame = FirstFrame();
    EXPECT_EQ(frame.first, 16000);
    EXPECT_EQ(frame.second, 0);
    // The sum is clamped, not the argument: 20000 cut to 10000 first would give 10000 - 8000 =
    // 2000, and the left side would still be heard.
    instance->SetPan(20000);  // 12000: full right
    frame = FirstFrame();
    EXPECT_EQ(frame.first, 0);
    EXPECT_EQ(frame.second, 16000);
    instance->SetBasePan(0);
    instance->SetPan(0);
    frame = FirstFrame();
    EXPECT_EQ(frame.first, frame.second);
}

TEST_F(SoundManagerTest, PitchStepsScaleTheDefaultFrequency)
{
    ASSERT_TRUE(manager.SetSoundBuffer(1, ConstantBuffer(1, 64, 22050)));
    auto created = manager.CreateInstance(1);
    // The cast relies on the manager creating DSoundInstance objects; the raw pointer is valid as
    // long as created holds the instance.
    auto* instance = static_cast<DSoundInstance*>(created.get());
    // Twelve steps double the frequency, and the result is held within 100 to 100000: -120 steps
    // would give 22050 / 1024, about 21, and 120 steps over 22 million. One step gives 22050 x
    // 1.05946 = 23361.2, truncated to 23361.
    struct Case {
        double steps;
        uint32_t frequency;
    } cases[] = {{12, 44100}, {0, 22050}, {-12, 11024}, {-120, 100}, {120, 100000}, {1, 23361}, {0.5, 22696}};
    // -12 steps: the step constant to the -12th power lies just under 0.5 and
    // the frequency is truncated.
    for (const Case& c : cases) {
        // Steps count from the buffer's own rate, not from the previous setting; otherwise the 1
        // step after 120 could not come back to 23361.
        instance->SetPitchSteps(c.steps);
        EXPECT_EQ(instance->GetFrequency(), c.frequency) << c.steps;
    }
}

TEST_F(SoundManagerTest, ThirtyTwoChannelsThenNoneUntilOneIsReleased)
{
    ASSERT_TRUE(manager.SetSoundBuffer(0, ConstantBuffer(1, 8)));
    std::vector<std::shared_ptr<SoundInstance>> held;
    for (int i = 0; i < kSoundChannelCount; ++i) {
        held.push_back(manager.CreateInstance(0));
        ASSERT_NE(held.back(), nullptr) << i;
    }
    EXPECT_EQ(manager.CreateInstance(0), nullptr) << "all 32 channels hold unreleased instances";
    Platform::AdvanceVirtualClock(5000);
    EXPECT_EQ(manager.CreateInstance(0), nullptr) << "the sweep frees nothing unreleased";

    held[7]->Release();
    EXPECT_TRUE(held[7]->IsReleased());
    auto reused = manager.CreateInstance(0);
    EXPECT_NE(reused, nullptr) << "a released instance's channel is reused";
    EXPECT_EQ(manager.CreateInstance(0), nullptr);

    // The old owner's pointer stays usable: the reclaimed instance is silent.
    EXPECT_FALSE(held[7]->Play(false, false));
    EXPECT_FALSE(held[7]->IsPlaying());
    held[7]->SetVolume(0.5);
    held[7]->SetPitchSteps(3);
}

TEST_F(SoundManagerTest, FinishedAutoReleaseInstanceIsReclaimedByTheScan)
{
    // Three references exist while the sound plays: this variable, the manager's table and the
    // instance's voice. The count of 2 at the end means the voice is gone although oneShot is
    // still held.
    auto shortSound = ConstantBuffer(100, 4);
    ASSERT_TRUE(manager.SetSoundBuffer(0, ConstantBuffer(1, 8)));
    ASSERT_TRUE(manager.SetSoundBuffer(1, shortSound));
    std::vector<std::shared_ptr<SoundInstance>> held;
    for (int i = 0; i < kSoundChannelCount - 1; ++i)
        held.push_back(manager.CreateInstance(0));
    auto oneShot = manager.CreateInstance(1);
    ASSERT_TRUE(oneShot->Play(false, true));
    EXPECT_EQ(manager.CreateInstance(0), nullptr) << "still playing";
    device->Render(8);
    EXPECT_FALSE(oneShot->IsPlaying());
    EXPECT_NE(manager.CreateInstance(0), nullptr) << "finished: its channel is taken over";
    EXPECT_TRUE(oneShot->IsReleased());
    EXPECT_EQ(shortSound.use_count(), 2) << "the reclaimed instance dropped its voice";
}

TEST_F(SoundManagerTest, SweepReclaimsEveryFinishedInstanceOncePerSecond)
{
    auto shortSound = ConstantBuffer(100, 4);
    ASSERT_TRUE(manager.SetSoundBuffer(0, ConstantBuffer(1, 8)));
    ASSERT_TRUE(manager.SetSoundBuffer(1, shortSound));
    std::vector<std::shared_ptr<SoundInstance>> held;
    for (int i = 0; i < kSoundChannelCount - 1; ++i)
        held.push_back(manager.CreateInstance(0));
    held.push_back(manager.CreateInstance(1));  // channel 31
    held[31]->Play(false, true);
    device->Render(8);
    held[5]->Release();

    Platform::AdvanceVirtualClock(1000);  // not more than 1000 ms: no sweep
    EXPECT_NE(manager.CreateInstance(0), nullptr);
    EXPECT_EQ(shortSound.use_count(), 3) << "the scan stopped at channel 5";

    Platform::AdvanceVirtualClock(1);
    // The scan is again satisfied early, at channel 6, so only the sweep can explain channel 31
    // losing its voice. The clock stands at 1001 ms.
    held[6]->Release();
    EXPECT_NE(manager.CreateInstance(0), nullptr);
    EXPECT_EQ(shortSound.use_count(), 2) << "the sweep reclaimed channel 31 as well";
}

TEST_F(SoundManagerTest, StopAllSoundsKeepsAutoReleaseButNotPlainLoops)
{
    ASSERT_TRUE(manager.SetSoundBuffer(0, ConstantBuffer(1, 8)));
    std::vector<std::shared_ptr<SoundInstance>> held;
    for (int i = 0; i < kSoundChannelCount; ++i)
        held.push_back(manager.CreateInstance(0));
    held[0]->Play(true, true);   // looping, auto release
    held[1]->Play(true, false);  // looping, owned
    manager.StopAllSounds();
    EXPECT_FALSE(held[0]->IsPlaying());
    EXPECT_FALSE(held[1]->IsPlaying());
    EXPECT_EQ(device->Mixer().PlayingVoiceCount(), 0);
    EXPECT_NE(manager.CreateInstance(0), nullptr) << "the stopped auto-release instance is reclaimed";
    // The instance created just above was dropped at once, yet its channel stays taken: letting go
    // of the pointer does not release an instance.
    EXPECT_EQ(manager.CreateInstance(0), nullptr) << "the owned loop keeps its channel";
    EXPECT_FALSE(held[1]->IsReleased());
}

TEST_F(SoundManagerTest, PlayRestartsFromTheBeginning)
{
    // Four frames with the values 10, 20, 30 and 40, so a sample tells its position: resuming
    // after two rendered frames would give 30, restarting gives 10.
    auto buffer = Platform::SoundBuffer::Create({1, 44100, 16}, 8);
    uint8_t* p = buffer->Lock();
    for (int i = 0; i < 4; ++i) {
        p[2 * i] = uint8_t(10 * (i + 1));
        p[2 * i + 1] = 0;
    }
    buffer->Unlock();
    manager.SetSoundBuffer(0, buffer);
    auto instance = manager.CreateInstance(0);
    EXPECT_FALSE(instance->IsPlaying()) << "never played";
    instance->Play(false, false);
    device->Render(2);
    instance->Play(false, false);
    EXPECT_EQ(FirstFrame().first, 10);
    instance->Stop();
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_FALSE(instance->IsReleased()) << "stopping is not releasing";
}

TEST_F(SoundManagerTest, IdsOutsideTheTableAreRefusedEverywhere)
{
    // Valid ids run from 0 to 255. -256 and 256 have a low byte of 0 and would hit a real slot if
    // the id were narrowed before the check.
    for (int id : {-1, -256, 256, 1000}) {
        EXPECT_EQ(manager.CreateInstance(id), nullptr) << id;
        EXPECT_FALSE(manager.SetBaseVolume(id, 0.5)) << id;
        EXPECT_FALSE(manager.SetBasePan(id, 100)) << id;
        EXPECT_FALSE(manager.LoadSound(id, "whatever")) << id;
        EXPECT_FALSE(manager.SetSoundBuffer(id, ConstantBuffer(1, 2))) << id;
        manager.ReleaseSound(id);  // ignored
    }
    EXPECT_EQ(manager.CreateInstance(4), nullptr) << "an empty id gives no instance";
}

TEST_F(SoundManagerTest, IdTableCountsAndFreeIds)
{
    EXPECT_TRUE(manager.IsReady());
    EXPECT_EQ(manager.FindFreeSoundId(), 0);
    manager.SetSoundBuffer(0, ConstantBuffer(1, 2));
    manager.SetSoundBuffer(2, ConstantBuffer(1, 2));
    EXPECT_EQ(manager.FindFreeSoundId(), 1);
    EXPECT_EQ(manager.CountSounds(), 2);
    EXPECT_EQ(manager.GetBufferSize(2), 4);

    auto playing = manager.CreateInstance(2);
    playing->Play(true, false);
    // The table gives up its reference here; the instance's own keeps the buffer playing.
    manager.ReleaseSound(2);
    EXPECT_EQ(manager.CountSounds(), 1);
    EXPECT_TRUE(playing->IsPlaying()) << "a playing instance keeps its sound";
    EXPECT_EQ(FirstFrame().first, 1);
    manager.ReleaseAllSounds();
    EXPECT_EQ(manager.CountSounds(), 0);
}

TEST_F(SoundManagerTest, MasterVolumeIsASixteenBitProcessValue)
{
    manager.SetSoundBuffer(0, ConstantBuffer(20000, 8));
    auto instance = manager.CreateInstance(0);
    instance->Play(true, false);
    EXPECT_EQ(manager.GetMasterVolume(), 1.0);
    manager.SetMasterVolume(0.5);
    // 0.5 x 65535 = 32767.5 is truncated to 32767, so the value read back is slightly below the
    // one set.
    EXPECT_EQ(manager.GetMasterVolume(), 32767.0 / 65535.0);
    EXPECT_NEAR(FirstFrame().first, 10000, 1);
    manager.SetMasterVolume(3.0);
    EXPECT_EQ(manager.GetMasterVolume(), 1.0);
    manager.SetMasterVolume(-1.0);
    EXPECT_EQ(manager.GetMasterVolume(), 0.0);
    EXPECT_EQ(FirstFrame().first, 0);
}

TEST_F(SoundManagerTest, InstancesOutliveTheManagerSafely)
{
    std::shared_ptr<SoundInstance> kept;
    {
        DSoundManager local(device, false);
        local.SetSoundBuffer(0, ConstantBuffer(1, 8));
        kept = local.CreateInstance(0);
        kept->Play(true, true);
    }
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_TRUE(kept->IsReleased());
    kept->SetVolume(0.3);
    kept->Release();
}

TEST(SoundManagerWithoutDevice, HandsOutSilentInstances)
{
    DSoundManager manager(nullptr, false);
    EXPECT_FALSE(manager.IsReady());
    EXPECT_TRUE(manager.LoadSound(9, "no/such/sound")) << "loading without a device succeeds";
    EXPECT_EQ(manager.CountSounds(), 0);
    // Only 9 went through LoadSound, yet all three ids get an instance; with a device, an empty id
    // gives null.
    for (int id : {0, 9, 255}) {
        auto instance = manager.CreateInstance(id);
        ASSERT_NE(instance, nullptr) << id;
        EXPECT_FALSE(instance->Play(false, false));
        EXPECT_FALSE(instance->IsPlaying());
        instance->SetPitchSteps(4);
        instance->Release();
    }
    // A silent auto-release instance counts as finished at once.
    std::vector<std::shared_ptr<SoundInstance>> held;
    for (int i = 0; i < kSoundChannelCount; ++i)
        held.push_back(manager.CreateInstance(1));
    EXPECT_EQ(manager.CreateInstance(1), nullptr);
    // Play reports false but still records the auto-release request, which makes this channel
    // available to the next creation.
    held[3]->Play(false, true);
    EXPECT_NE(manager.CreateInstance(1), nullptr);
    EXPECT_EQ(manager.CreateInstance(-1), nullptr);
}
