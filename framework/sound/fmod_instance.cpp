/*
 * Runs the music library that several users share: decoded samples play on numbered channels and
 * module songs by handle, all on one MusicStreamPlayer. A user acquires a reference, calls
 * AttachOutput, then loads and plays; before AttachOutput there is no player and the playing calls
 * do nothing. Channel calls turn the number into a track through ChannelTrack, while song handles
 * go to the player directly. gInstanceLock guards the library's creation and count, and mLock the
 * player and the channel map.
 */
#include "framework/sound/fmod_instance.hpp"

#include <algorithm>
#include <cmath>

namespace Orvo {

std::atomic<FMOD_INSTANCE*> gFmodInstance{nullptr};

namespace {

// Creation and deletion of the library happen under one lock, so a user
// taking the first reference never races the last user dropping it.
std::mutex gInstanceLock;
int gInstanceCount = 0;

}  // namespace

FMOD_INSTANCE* AcquireFmodInstance()
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    ++gInstanceCount;
    if (!gFmodInstance.load())
        gFmodInstance = new FMOD_INSTANCE();
    return gFmodInstance.load();
}

void ReleaseFmodInstance()
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    if (!gFmodInstance.load())
        return;
    // With two users the first release leaves 1 and the second deletes. The pointer is nulled
    // before the object is destroyed, so gFmodInstance reads as null from then on.
    if (--gInstanceCount <= 0) {
        gInstanceCount = 0;
        delete gFmodInstance.exchange(nullptr);
    }
}

int FmodInstanceReferences()
{
    std::lock_guard<std::mutex> guard(gInstanceLock);
    return gInstanceCount;
}

FMOD_INSTANCE::~FMOD_INSTANCE() = default;

void FMOD_INSTANCE::AttachOutput(std::shared_ptr<Platform::AudioDevice> device)
{
    std::lock_guard<std::mutex> guard(mLock);
    // A player with output is never replaced, and a silent one is kept too unless a device is now
    // offered. Later users therefore share the first output, whichever device they pass.
    if (mPlayer && (mPlayer->HasOutput() || !device))
        return;
    if (mPlayer) {
        // Tracks of the silent player cannot move to the new one.
        mChannels.clear();
    }
    mPlayer = std::make_unique<MusicStreamPlayer>(std::move(device));
}

bool FMOD_INSTANCE::HasOutput()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPlayer && mPlayer->HasOutput();
}

MusicStreamPlayer* FMOD_INSTANCE::Player()
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPlayer.get();
}

MusicSampleRef FMOD_INSTANCE::SampleLoad(const std::string& path, std::string* error)
{
    // No lock is taken: decoding touches no member, so a long load does not hold up playing.
    auto sample = std::make_shared<MusicSample>();
    if (!DecodeMusicSample(path, *sample, error))
        return nullptr;
    return sample;
}

int FMOD_INSTANCE::SampleGetMode(const MusicSample& sample)
{
    // Mono gives 0x30; any other channel count is taken as stereo and gives 0x50.
    return kSample16Bits | (sample.channels == 1 ? kSampleMono : kSampleStereo);
}

MusicSampleRef FMOD_INSTANCE::SampleJoin(const MusicSample& first, const MusicSample& second)
{
    if (first.rate != second.rate || SampleGetMode(first) != SampleGetMode(second))
        return nullptr;
    // Counted in samples, not frames, and summed in 64 bits so that the limit check itself cannot
    // overflow.
    if (uint64_t(first.samples.size()) + second.samples.size() > Platform::kBufferBytesMax / sizeof(int16_t))
        return nullptr;
    auto joined = std::make_shared<MusicSample>();
    joined->channels = first.channels;
    joined->rate = first.rate;
    joined->samples.reserve(first.samples.size() + second.samples.size());
    joined->samples = first.samples;
    joined->samples.insert(joined->samples.end(), second.samples.begin(), second.samples.end());
    // The loop runs from the first frame of the second part to the last frame.
    joined->loopStart = first.FrameCount();
    // loopEnd is inclusive: 1000 frames joined with 500 give loopStart 1000 and loopEnd 1499.
    joined->loopEnd = joined->FrameCount() - 1;
    return joined;
}

MusicStreamPlayer::Handle FMOD_INSTANCE::ChannelTrack(int channel)
{
    auto it = mChannels.find(channel);
    return it == mChannels.end() ? 0 : it->second;
}

// Every play opens a new track, so a loop mode or volume set earlier on the channel went to the
// old one and has to be set again after this call.
void FMOD_INSTANCE::PlaySound(int channel, MusicSampleRef sample)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mPlayer || !sample)
        return;
    if (MusicStreamPlayer::Handle old = ChannelTrack(channel))
        mPlayer->Free(old);
    MusicStreamPlayer::Handle track = mPlayer->OpenSample(std::move(sample));
    // The old handle has been freed, so it must not stay in the map.
    if (track == 0) {
        mChannels.erase(channel);
        return;
    }
    mChannels[channel] = track;
    mPlayer->Play(track, true);
}

void FMOD_INSTANCE::StopSound(int channel)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mPlayer)
        mPlayer->Stop(ChannelTrack(channel));
}

void FMOD_INSTANCE::SetVolume(int channel, int volume)
{
    std::lock_guard<std::mutex> guard(mLock);
    // 50 becomes 0.5, while -1 and 150 are held to 0 and 1.0.
    if (mPlayer)
        mPlayer->SetVolume(ChannelTrack(channel), double(std::clamp(volume, 0, kLibraryVolumeMax)) / kLibraryVolumeMax);
}

// Unpausing acts only on a paused track, so it neither starts a stopped one nor disturbs one that
// is playing.
void FMOD_INSTANCE::SetPaused(int channel, bool paused)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mPlayer)
        return;
    MusicStreamPlayer::Handle track = ChannelTrack(channel);
    if (paused)
        mPlayer->Pause(track);
    else if (mPlayer->State(track) == MusicChannelState::kPaused)
        mPlayer->Play(track, false);
}

void FMOD_INSTANCE::SetLoopMode(int channel, int mode)
{
    std::lock_guard<std::mutex> guard(mLock);
    // Tests a bit, unlike SongSetLooping, which compares the whole value with 2: a mode of 3
    // repeats here but not there.
    if (mPlayer)
        mPlayer->SetLooping(ChannelTrack(channel), (mode & kSampleLoopNormal) != 0);
}

bool FMOD_INSTANCE::IsPlaying(int channel)
{
    std::lock_guard<std::mutex> guard(mLock);
    return mPlayer && mPlayer->State(ChannelTrack(channel)) == MusicChannelState::kPlaying;
}

void FMOD_INSTANCE::FreeChannel(int channel)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mPlayer)
        return;
    mPlayer->Free(ChannelTrack(channel));
    mChannels.erase(channel);
}

MusicSongHandle FMOD_INSTANCE::SongLoad(const std::string& path, std::string* error)
{
    // Decoding starts outside the lock: the loading thread loads songs while
    // the main thread plays.
    auto source = OpenMusicModuleSource(path, error);
    if (!source)
        return 0;
    std::lock_guard<std::mutex> guard(mLock);
    // A silent player is enough to load into; this fails only when AttachOutput has not been
    // called yet.
    if (!mPlayer) {
        if (error)
            *error = "the library has no output";
        return 0;
    }
    return mPlayer->OpenSource(std::move(source), true);
}

void FMOD_INSTANCE::SongFree(MusicSongHandle song)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mPlayer)
        mPlayer->Free(song);
}

void FMOD_INSTANCE::SongPlay(MusicSongHandle song)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mPlayer)
        mPlayer->Play(song, true);
}

void FMOD_INSTANCE::SongStop(MusicSongHandle song)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mPlayer)
        mPlayer->Stop(song);
}

void FMOD_INSTANCE::SongSetLooping(MusicSongHandle song, int mode)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mPlayer)
        mPlayer->SetLooping(song, mode == 2);
}

void FMOD_INSTANCE::SongSetOrder(MusicSongHandle song, int order)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mPlayer)
        mPlayer->SetOrder(song, order);
}

void FMOD_INSTANCE::SongSetPaused(MusicSongHandle song, bool paused)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (!mPlayer)
        return;
    if (paused)
        mPlayer->Pause(song);
    else if (mPlayer->State(song) == MusicChannelState::kPaused)
        mPlayer->Play(song, false);
}

void FMOD_INSTANCE::SongSetMasterVolume(MusicSongHandle song, int volume)
{
    std::lock_guard<std::mutex> guard(mLock);
    if (mPlayer)
        mPlayer->SetVolume(song, double(std::clamp(volume, 0, kLibraryVolumeMax)) / kLibraryVolumeMax);
}

bool FMOD_INSTANCE::SongIsPlaying(MusicSongHandle song)
{
    std::lock_guard<std::mutex> guard(mLock);
    // A paused song counts as not playing, just as a stopped one does.
    return mPlayer && mPlayer->State(song) == MusicChannelState::kPlaying;
}

}  // namespace Orvo
