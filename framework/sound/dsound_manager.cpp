/*
 * Plays sound buffers through the platform mixer, each instance driving at most one voice.
 * CreateInstance copies an id's buffer, base volume and base pan out of the tables and keeps one
 * reference to the new instance in a channel slot while the caller gets another. An instance
 * scales its volume by the manager's through a raw pointer, which Detach clears when the slot is
 * reclaimed or the manager goes away. Finished instances are looked for only when a new slot is
 * wanted. mLock covers the per-id tables; channels and volumes are used without it.
 */
#include "framework/sound/dsound_manager.hpp"

#include <algorithm>
#include <cmath>

#include "platform/system/clock.hpp"

namespace Orvo {

namespace {

constexpr double kSemitone = 1.0594630943592953;  // twelfth root of two
constexpr uint32_t kSweepIntervalMs = 1000;
constexpr uint32_t kMasterValueMax = 65535;

}  // namespace

int VolumeToDecibels(double volume)
{
    // Volume 1.0 gives level 10 and a result of 0; 0.5 gives level 5.5, log10 about 0.740, and
    // -605; 0 gives level 1 and -2333, which the cut below turns into kVolumeMin. The negated test
    // also sends NaN to silence.
    double level = 9.0 * volume + 1.0;
    if (!(level > 0.0))
        return Platform::kVolumeMin;
    double a = std::trunc((std::log10(level) - 1.0) * 2333.0);
    if (a < -2000.0)
        return Platform::kVolumeMin;
    // Huge volumes only need to stay representable; they are clamped later.
    return int(std::min(a, 1.0e6));
}

// ---------------------------------------------------------------------------
// DSoundInstance

DSoundInstance::DSoundInstance(std::shared_ptr<const Platform::SoundBuffer> source, DSoundManager* manager)
    : mManager(manager)
{
    // No source is not a failure: mValid stays true, so CreateInstance accepts the voiceless
    // instance. A source that gets no voice clears mValid instead.
    if (!source)
        return;
    if (manager && manager->mDevice)
        mVoice = manager->mDevice->Mixer().CreateVoice(std::move(source));
    if (!mVoice) {
        mValid = false;
        return;
    }
    mDefaultFrequency = mVoice->Frequency();
    ApplyVolume();
}

void DSoundInstance::Release()
{
    Stop();
    mReleased = true;
}

void DSoundInstance::SetBaseVolume(double volume)
{
    mBaseVolume = volume;
    ApplyVolume();
}

void DSoundInstance::SetBasePan(int pan)
{
    mBasePan = pan;
    ApplyPan();
}

void DSoundInstance::SetVolume(double volume)
{
    mVolume = volume;
    ApplyVolume();
}

void DSoundInstance::SetPan(int pan)
{
    mPan = pan;
    ApplyPan();
}

void DSoundInstance::SetPitchSteps(double steps)
{
    if (!mVoice)
        return;
    // Each call starts from mDefaultFrequency, so calls replace one another instead of adding up:
    // 12 steps double the frequency and -12 halve it.
    double frequency = double(mDefaultFrequency) * std::pow(kSemitone, steps);
    if (std::isnan(frequency))
        return;
    frequency = std::clamp(frequency, double(Platform::kFrequencyMin), double(Platform::kFrequencyMax));
    mVoice->SetFrequency(uint32_t(frequency));  // truncated toward zero
}

bool DSoundInstance::Play(bool looping, bool autoRelease)
{
    // Stop rewinds the voice and clears mAutoRelease, so the new flag has to be stored after it.
    Stop();
    // Set even without a voice, so a silent auto-release instance counts as finished at the next
    // IsReleased and its slot can be reclaimed.
    mHasPlayed = true;
    mAutoRelease = autoRelease;
    if (!mVoice)
        return false;
    mVoice->Play(looping);
    return true;
}

void DSoundInstance::Stop()
{
    if (!mVoice)
        return;
    mVoice->Stop();
    mVoice->SetPosition(0);
    mAutoRelease = false;
}

bool DSoundInstance::IsPlaying()
{
    if (!mHasPlayed)
        return false;
    return mVoice && mVoice->IsPlaying();
}

// Not a plain query: an auto-release instance that has played and gone quiet is released here. One
// that has not played yet is kept, so a caller can create it first and start it later.
bool DSoundInstance::IsReleased()
{
    if (!mReleased && mAutoRelease && mHasPlayed && !IsPlaying())
        Release();
    return mReleased;
}

double DSoundInstance::GetVolume() { return mVolume; }

uint32_t DSoundInstance::GetFrequency() const { return mVoice ? mVoice->Frequency() : 0; }

// The mixer takes -10000..0 only: louder than full is full.
void DSoundInstance::ApplyVolume()
{
    if (!mVoice || !mManager)
        return;
    // The three factors are multiplied before the conversion: 0.5 x 1.0 x 1.0 gives -605, while a
    // product of 2.0 gives 650 and is clamped to full volume.
    int decibels = VolumeToDecibels(mVolume * mBaseVolume * mManager->GetVolume());
    mVoice->SetVolume(std::clamp(decibels, Platform::kVolumeMin, Platform::kVolumeMax));
}

void DSoundInstance::ApplyPan()
{
    if (!mVoice)
        return;
    // Added in 64 bits, so two large pans cannot overflow before the clamp.
    int64_t pan = int64_t(mPan) + int64_t(mBasePan);
    mVoice->SetPan(int32_t(std::clamp<int64_t>(pan, Platform::kPanLeft, Platform::kPanRight)));
}

void DSoundInstance::Detach()
{
    mVoice.reset();
    mManager = nullptr;
    mReleased = true;
}

// ---------------------------------------------------------------------------
// DSoundManager

DSoundManager::DSoundManager(std::shared_ptr<Platform::AudioDevice> device, bool useFmod)
    : mDevice(std::move(device)), mUseFmod(useFmod)
{
    mBaseVolumes.fill(1.0);
    mBasePans.fill(0);
    if (mDevice)
        mDevice->Mixer().SetMasterGain(double(mMasterValue) / kMasterValueMax);
}

DSoundManager::~DSoundManager()
{
    // Instances go first: callers may keep their references longer than the manager lives, and
    // Detach takes the pointer to it away.
    ReleaseAllInstances();
    ReleaseAllSounds();
}

bool DSoundManager::IsReady() { return mDevice != nullptr; }

int DSoundManager::FindOrLoadSound(const std::string& name)
{
    if (name.empty())
        return -1;
    int freeId = -1;
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (int id = 0; id < kSoundIdCount; ++id) {
            if (mFileNames[id] == name)
                return id;
        }
        // New sounds take the highest free id, while FindFreeSoundId hands out the lowest, which
        // keeps the two apart until the table fills up.
        for (int id = kSoundIdCount - 1; id >= 0 && freeId < 0; --id) {
            if (!mSoundBuffers[id])
                freeId = id;
        }
    }
    // The guard has ended by now: mLock is not recursive, and SetSoundBuffer locks it to store a
    // buffer.
    if (freeId < 0 || !LoadSound(freeId, name))
        return -1;
    return freeId;
}

void DSoundManager::ReleaseSound(int id)
{
    if (!IsValidSoundId(id))
        return;
    std::lock_guard<std::mutex> guard(mLock);
    if (mSoundBuffers[id]) {
        // The name goes with the buffer, or FindOrLoadSound would match it and return an id
        // without sound.
        mSoundBuffers[id].reset();
        mFileNames[id].clear();
    }
}

void DSoundManager::SetVolume(double volume)
{
    mVolume = volume;
    for (auto& instance : mChannels) {
        if (instance)
            instance->ApplyVolume();
    }
}

bool DSoundManager::SetBaseVolume(int id, double volume)
{
    if (!IsValidSoundId(id))
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    mBaseVolumes[id] = volume;
    return true;
}

bool DSoundManager::SetBasePan(int id, int pan)
{
    if (!IsValidSoundId(id))
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    mBasePans[id] = pan;
    return true;
}

std::shared_ptr<SoundInstance> DSoundManager::CreateInstance(int id)
{
    if (!IsValidSoundId(id))
        return nullptr;
    int slot = FindFreeInstanceSlot();
    if (slot < 0)
        return nullptr;
    std::shared_ptr<const Platform::SoundBuffer> buffer;
    double baseVolume;
    int basePan;
    {
        // Copied under the lock, so the loading thread can replace the buffer at this id while the
        // instance is built from the old one.
        std::lock_guard<std::mutex> guard(mLock);
        buffer = mSoundBuffers[id];
        baseVolume = mBaseVolumes[id];
        basePan = mBasePans[id];
    }
    if (mDevice && !buffer)
        return nullptr;
    // Without a device the instance is silent but accepts every call.
    auto instance = std::make_shared<DSoundInstance>(mDevice ? buffer : nullptr, this);
    if (!instance->IsValid())
        return nullptr;
    mChannels[slot] = instance;
    instance->SetBasePan(basePan);
    instance->SetBaseVolume(baseVolume);
    return instance;
}

void DSoundManager::ReleaseAllSounds()
{
    std::lock_guard<std::mutex> guard(mLock);
    for (auto& buffer : mSoundBuffers)
        buffer.reset();
}

void DSoundManager::ReleaseAllInstances()
{
    for (auto& instance : mChannels) {
        if (instance) {
            instance->Detach();
            instance.reset();
        }
    }
}

double DSoundManager::GetMasterVolume() { return double(mMasterValue) / kMasterValueMax; }

void DSoundManager::SetMasterVolume(double volume)
{
    // 0.5 becomes 32767.5 and is cut to 32767, so GetMasterVolume then returns slightly under 0.5.
    // The negated test below catches NaN along with negative volumes.
    double value = std::trunc(volume * kMasterValueMax);
    if (!(value >= 0.0))
        value = 0.0;
    mMasterValue = uint32_t(std::min(value, double(kMasterValueMax)));
    if (mDevice)
        mDevice->Mixer().SetMasterGain(GetMasterVolume());
}

void DSoundManager::Flush() {}

void DSoundManager::AttachWindow(void* /*window*/, bool /*isWindowed*/) {}

void DSoundManager::StopAllSounds()
{
    for (auto& instance : mChannels) {
        if (!instance)
            continue;
        // Stop clears mAutoRelease; putting it back lets fire-and-forget instances be reclaimed
        // after the stop.
        bool autoRelease = instance->mAutoRelease;
        instance->Stop();
        instance->mAutoRelease = autoRelease;
    }
}

int DSoundManager::FindFreeSoundId()
{
    std::lock_guard<std::mutex> guard(mLock);
    for (int id = 0; id < kSoundIdCount; ++id) {
        if (!mSoundBuffers[id])
            return id;
    }
    return -1;
}

int DSoundManager::CountSounds()
{
    std::lock_guard<std::mutex> guard(mLock);
    int count = 0;
    for (const auto& buffer : mSoundBuffers)
        count += buffer ? 1 : 0;
    return count;
}

bool DSoundManager::SetSoundBuffer(int id, std::shared_ptr<const Platform::SoundBuffer> buffer)
{
    if (!IsValidSoundId(id) || !buffer || !buffer->IsPublished())
        return false;
    std::lock_guard<std::mutex> guard(mLock);
    mSoundBuffers[id] = std::move(buffer);
    return true;
}

std::shared_ptr<const Platform::SoundBuffer> DSoundManager::GetSoundBuffer(int id)
{
    if (!IsValidSoundId(id))
        return nullptr;
    std::lock_guard<std::mutex> guard(mLock);
    return mSoundBuffers[id];
}

int32_t DSoundManager::GetBufferSize(int id)
{
    auto buffer = GetSoundBuffer(id);
    return buffer ? int32_t(buffer->Size()) : 0;
}

int DSoundManager::FindFreeInstanceSlot()
{
    uint32_t now = Platform::TickCount();
    // Unsigned subtraction survives the tick counter wrapping: from 0xFFFFFFF0 to 5 is 21 ms. The
    // sweep covers every slot, whereas the loop below stops at the first one it can use.
    if (uint32_t(now - mLastSweep) > kSweepIntervalMs) {
        ReclaimFinishedInstances();
        mLastSweep = now;
    }
    for (int slot = 0; slot < kSoundChannelCount; ++slot) {
        auto& instance = mChannels[slot];
        if (!instance)
            return slot;
        if (instance->IsReleased()) {
            instance->Detach();
            instance.reset();
            return slot;
        }
    }
    return -1;
}

void DSoundManager::ReclaimFinishedInstances()
{
    for (auto& instance : mChannels) {
        if (instance && instance->IsReleased()) {
            instance->Detach();
            instance.reset();
        }
    }
}

}  // namespace Orvo
